// The paired-sensor list: the device type chosen here is saved at once, the
// list shows that type's sensors with the current one marked, selecting makes
// one current, deleting refuses the current one, and the screen answers
// whether the program's sensor changed. Pairing itself runs against the
// sensor simulator: a search finds it, adding it makes it current, and the
// link monitor then connects with its PIN.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/WinComm.h"
#include "platform/WinKernel.h"
#include "sensor/LinkMonitor.h"
#include "sensor/ui/BTDeviceListDlg.h"
#include "sensor/ui/DlgFindBTD.h"
#include "tests/sensor_ui/SensorScreensTestSupport.h"
#include "tests/support/Fields.h"
#include "tests/support/faults/CardFaults.h"

namespace {

using namespace qtest;

constexpr int kRadioType1 = CBTDeviceListDlg::kFirstRadioId;
constexpr int kRadioType2 = CBTDeviceListDlg::kFirstRadioId + 1;
constexpr int kRadioType3 = CBTDeviceListDlg::kFirstRadioId + 2;

class BTDeviceListTest : public sensorui::SensorScreensTest {
protected:
    static CBTDeviceListDlg& Screen() { return *CBTDeviceListDlg::Current(); }
    static std::vector<std::u16string> Rows() { return ColumnTexts(Screen().m_list, 0); }
    static std::vector<std::u16string> Marks() { return ColumnTexts(Screen().m_list, 1); }
    static int Row(const std::u16string& name) { return FindRow(Screen().m_list, 0, name); }
    // The row chosen and deleted, the box that asks or refuses answered with
    // `button`.
    static void Delete(HWND dlg, int row, std::vector<std::u16string>* boxes, int button = kBoxFirstButton)
    {
        Screen().m_list.SelectItem(row);
        AnswerBox(boxes, button);
        Press(dlg, CBTDeviceListDlg::kDeleteId);
    }
    BOOL Run(std::function<void(HWND)> steps, CLinkMonitor* monitor = nullptr)
    {
        Then([steps] { steps(FrontDialog()); });
        CLinkMonitor own;
        return RunScreen<CBTDeviceListDlg>(nullptr, owner, monitor ? monitor : &own);
    }
    // Two heads and a gauge in the file, the first head current.
    void ThreeSensors()
    {
        WriteRecords({Record(1, u"LX412 11111", u"126f000011"), Record(2, u"QUN 22222", u"126f000022"),
                      Record(1, u"LX412 33333", u"126f000033")});
        WriteSettings(1, [](ParamBlock& b) {
            MakeCurrent(b, 1, u"LX412 11111", u"00126f000011", u"1111");
            MakeCurrent(b, 2, u"QUN 22222", u"00126f000022", u"2222");
        });
    }
};

TEST_F(BTDeviceListTest, ChoosingADeviceTypeSavesItAtOnceAndTellsTheChange)
{
    ThreeSensors();
    int typeAfterRadio = 0;
    std::vector<std::u16string> heads, gauges, headMarks;
    EXPECT_TRUE(Run([&](HWND dlg) {
        EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioType1), BST_CHECKED);
        heads = Rows();
        headMarks = Marks();
        EXPECT_EQ(Screen().m_list.GetSelected(), Row(u"LX412 11111")) << "the current one is selected";
        EXPECT_FALSE(HighlightStopsShort(Screen().m_list.m_hWnd, Row(u"LX412 11111"), 1)) << "short of the frame";
        sensorui::Snapshot("bt_device_list.png");
        Press(dlg, kRadioType2);
        typeAfterRadio = ReadSettings().deviceType;
        EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioType2), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioType1), BST_UNCHECKED);
        gauges = Rows();
        Press(dlg, CBTDeviceListDlg::kBackId);
    })) << "the gauge's sensor is another than the head's";
    EXPECT_EQ(typeAfterRadio, 2);
    EXPECT_EQ(heads, (std::vector<std::u16string>{u"LX412 11111", u"LX412 33333"}));
    EXPECT_EQ(headMarks, (std::vector<std::u16string>{u"\u2022", u""}));
    EXPECT_EQ(gauges, std::vector<std::u16string>{u"QUN 22222"});

    // Opened and closed: nothing changed.
    EXPECT_FALSE(Run([&](HWND dlg) { Press(dlg, CBTDeviceListDlg::kBackId); }));
    // Back to the head and again to the gauge: the same sensor as at opening.
    EXPECT_FALSE(Run([&](HWND dlg) {
        Press(dlg, kRadioType1);
        Press(dlg, kRadioType2);
        SendMessageW(dlg, WM_CLOSE, 0, 0);
    }));
    // Two types whose sensors have the same (empty) name: the type itself
    // changed, so the program's sensor did.
    WriteSettings(3, [](ParamBlock& b) {
        MakeCurrent(b, 3, u"", u"", u"");
        MakeCurrent(b, 4, u"", u"", u"");
    });
    EXPECT_TRUE(Run([&](HWND dlg) {
        EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioType3), BST_CHECKED);
        Press(dlg, CBTDeviceListDlg::kFirstRadioId + 3);
        Press(dlg, CBTDeviceListDlg::kBackId);
    }));
    EXPECT_EQ(ReadSettings().deviceType, 4);
}

TEST_F(BTDeviceListTest, DeletingRefusesTheCurrentSensorAndRewritesTheFile)
{
    ThreeSensors();
    std::vector<std::u16string> boxes;
    bool deleteEnabledAtEnd = true;
    Run([&](HWND dlg) {
        Delete(dlg, Row(u"LX412 11111"), &boxes);
        Delete(dlg, Row(u"LX412 33333"), &boxes, kBoxSecondButton);
        EXPECT_EQ(ReadRecords().size(), 3u) << "no: nothing removed";
        Delete(dlg, Row(u"LX412 33333"), &boxes);
        EXPECT_EQ(Rows(), std::vector<std::u16string>{u"LX412 11111"});
        // The gauge's sensor, the last one of its type: the current one stays
        // too, until another type is chosen.
        Press(dlg, kRadioType3);
        EXPECT_EQ(Screen().m_list.GetItemCount(), 0);
        AnswerBox(&boxes);
        Press(dlg, CBTDeviceListDlg::kDeleteId);
        AnswerBox(&boxes);
        Press(dlg, CBTDeviceListDlg::kSelectId);
        Press(dlg, kRadioType2);
        Delete(dlg, Row(u"QUN 22222"), &boxes);
        Press(dlg, kRadioType1);
        Delete(dlg, Row(u"LX412 11111"), &boxes);
        deleteEnabledAtEnd = IsWindowEnabled(GetDlgItem(dlg, CBTDeviceListDlg::kDeleteId)) != 0;
        Press(dlg, CBTDeviceListDlg::kBackId);
    });
    EXPECT_EQ(boxes, (std::vector<std::u16string>{LanguageText(50042), LanguageText(50043), LanguageText(50043),
                                                   LanguageText(50005), LanguageText(50005), LanguageText(50042),
                                                   LanguageText(50042)}));
    EXPECT_EQ(Names(ReadRecords()), (std::vector<std::u16string>{u"LX412 11111", u"QUN 22222"}));
    EXPECT_TRUE(deleteEnabledAtEnd);

    // Removing the last remaining record leaves an empty file, and the
    // delete button off.
    WriteRecords({Record(1, u"LX412 11111", u"126f000011")});
    WriteSettings(1, [](ParamBlock& b) { MakeCurrent(b, 1, u"", u"", u""); });
    Run([&](HWND dlg) {
        Delete(dlg, 0, &boxes);
        deleteEnabledAtEnd = IsWindowEnabled(GetDlgItem(dlg, CBTDeviceListDlg::kDeleteId)) != 0;
        Press(dlg, CBTDeviceListDlg::kBackId);
    });
    EXPECT_TRUE(root.Exists(u"\\SDMMC\\Autorun\\BTDevice.qav"));
    EXPECT_TRUE(ReadRecords().empty());
    EXPECT_FALSE(deleteEnabledAtEnd);

    // The settings removed by a computer under the open list: the delete is
    // judged on the factory settings the program then runs on (whose head is
    // none of these), nothing is said to have changed, the list still shows
    // the heads, and no settings are written.
    ThreeSensors();
    boxes.clear();
    std::vector<std::u16string> rows;
    Run([&](HWND dlg) {
        std::filesystem::remove(root.Host(std::u16string(kAutorun) + u"param.qav"));
        Delete(dlg, Row(u"LX412 33333"), &boxes);
        rows = Rows();
        Press(dlg, CBTDeviceListDlg::kBackId);
    });
    EXPECT_EQ(boxes, std::vector<std::u16string>{LanguageText(50043)});
    EXPECT_EQ(rows, std::vector<std::u16string>{u"LX412 11111"});
    EXPECT_EQ(Names(ReadRecords()), (std::vector<std::u16string>{u"LX412 11111", u"QUN 22222"}));
    EXPECT_FALSE(root.Exists(std::u16string(kAutorun) + u"param.qav"));
}

TEST_F(BTDeviceListTest, WithNoCurrentSensorARecordWithoutANameIsNeitherMarkedNorKept)
{
    WriteRecords({Record(1, u"", u"126f000011"), Record(1, u"LX412 33333", u"126f000033")});
    WriteSettings(1, [](ParamBlock& b) { MakeCurrent(b, 1, u"", u"", u""); });
    std::vector<std::u16string> boxes, marks;
    Run([&](HWND dlg) {
        marks = Marks();
        Delete(dlg, Row(u""), &boxes);
        Press(dlg, CBTDeviceListDlg::kBackId);
    });
    EXPECT_EQ(marks, (std::vector<std::u16string>{u"", u""}));
    EXPECT_EQ(boxes, std::vector<std::u16string>{LanguageText(50043)}) << "asked, not refused as the current one";
    EXPECT_EQ(Names(ReadRecords()), std::vector<std::u16string>{u"LX412 33333"});
}

TEST_F(BTDeviceListTest, AFailedSaveIsShownAndTheTypeStays)
{
    ThreeSensors();
    std::vector<std::u16string> boxes;
    EXPECT_FALSE(Run([&](HWND dlg) {
        qplat::FailFileWritesAfter(0);
        AnswerBox(&boxes);
        Press(dlg, kRadioType2);
        AnswerBox(&boxes);
        Screen().m_list.SelectItem(Row(u"LX412 33333"));
        Press(dlg, CBTDeviceListDlg::kSelectId);
        qplat::FailFileWritesAfter(-1);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioType1), BST_CHECKED);
        EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"LX412 11111", u"LX412 33333"}));
        EXPECT_EQ(Marks(), (std::vector<std::u16string>{u"\u2022", u""}));
        // Nor can the list be read to check the sensor.
        qplat::FailFileReadsAfter(0);
        AnswerBox(&boxes);
        Press(dlg, CBTDeviceListDlg::kSelectId);
        qplat::FailFileReadsAfter(-1);
        Press(dlg, CBTDeviceListDlg::kBackId);
    }));
    EXPECT_EQ(boxes, (std::vector<std::u16string>{LanguageText(50015), LanguageText(50015), LanguageText(50126)}));
    EXPECT_EQ(ReadSettings().deviceType, 1);
}

// A paired-sensor file that cannot be read (a link out of the root, a pipe or a folder in its
// place, more records than a list holds) is told at open, over the empty list, and stays as it is.
TEST_F(BTDeviceListTest, AListThatCannotBeReadIsToldAtOpen)
{
    namespace fs = std::filesystem;
    ThreeSensors();
    const fs::path file = root.Host(std::u16string(kAutorun) + u"BTDevice.qav"), outside = root.Beside("-outside");
    const std::vector<BTDeviceRecord> many(CPairedSensorList::kMaxRecords + 1, Record(1, u"LX412 1", u"126f000011"));
    const std::function<void()> puts[] = {[&] { fs::create_symlink(outside, file); },
                                          [&] { ::mkfifo(file.c_str(), 0644); }, [&] { fs::create_directory(file); },
                                          [&] { WriteRecords(many); }};
    for (size_t i = 0; i < std::size(puts); ++i) {
        fs::remove_all(file);
        puts[i]();
        const fs::file_type before = fs::symlink_status(file).type();
        std::vector<std::u16string> boxes, rows{u"never looked at"};
        Steps({[](HWND) {},  // the notice comes once the screen is up
               [&](HWND box) { boxes = {WindowText(GetDlgItem(box, kBoxTextId))}, Press(box, kBoxFirstButton); },
               [&](HWND dlg) { rows = Rows(), PostMessageW(dlg, WM_COMMAND, CBTDeviceListDlg::kBackId, 0); }});
        CLinkMonitor own;
        RunScreen<CBTDeviceListDlg>(nullptr, owner, &own);
        EXPECT_TRUE(FieldsAre(FIELD_IS(boxes, std::vector<std::u16string>{LanguageText(50144)}),
                              FIELD_IS(rows.size(), 0u), FIELD_IS(fs::symlink_status(file).type(), before))) << i;
    }
    EXPECT_EQ(ReadRecords().size(), many.size());
}

TEST_F(BTDeviceListTest, TheDeviceTypeFrameHoldsItsFourChoicesInEitherLanguage)
{
    ThreeSensors();
    for (const char* language : {"ENG.LNG", "RUS.LNG"}) {
        UseLanguage(language);
        RECT last{};
        COLORREF bottomEdge = 0, below = 0;
        Run([&](HWND dlg) {
            // Each choice's text fits beside its mark.
            HDC dc = GetDC(dlg);
            HGDIOBJ old = SelectObject(dc, Screen().m_font);
            for (int i = 0; i < 4; ++i) {
                HWND radio = GetDlgItem(dlg, kRadioType1 + i);
                const std::u16string text = WindowText(radio);
                SIZE size{};
                GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
                RECT r;
                GetClientRect(radio, &r);
                EXPECT_LE(size.cx + 18, r.right) << language << " " << qplat::ToUtf8(text);
            }
            SelectObject(dc, old);
            ReleaseDC(dlg, dc);
            GetWindowRect(GetDlgItem(dlg, kRadioType1 + 3), &last);
            MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&last), 2);
            sensorui::Snapshot(std::string("bt_device_list_") + language + ".png");
            bottomEdge = ClientPixel(dlg, 60, 65 + 130 - 1);
            below = ClientPixel(dlg, 60, 65 + 130 + 2);
            Press(dlg, CBTDeviceListDlg::kBackId);
        });
        EXPECT_EQ(bottomEdge, 0x000000u) << language;
        EXPECT_EQ(below, 0xFFFFFFu) << language;
        EXPECT_LT(last.bottom, 65 + 130 - 1) << "the fourth choice inside the frame";
        EXPECT_GT(last.top, 65);
    }
}

// The whole road with the simulator: a wheel head and a type-2 gauge are in
// reach; the gauge is searched for, added with its PIN, made current, and the
// link monitor connects to it.
TEST_F(BTDeviceListTest, PairsWithASimulatedGaugeAndTheMonitorConnects)
{
    qplat::ResetCommDevices();
    const auto sims = StartSimulators();
    WriteSettings(1);

    CLinkMonitor monitor;
    std::vector<std::u16string> found, boxes, marks;
    const BOOL changed = Run(
        [&](HWND dlg) {
            Press(dlg, kRadioType2);
            Then([&] {
                HWND search = FrontDialog();
                sensorui::RunSearch(search);
                found = ColumnTexts(CDlgFindBTD::Current()->m_list, 0);
                CDlgFindBTD::Current()->m_list.SelectItem(0);
                Press(search, CDlgFindBTD::kAddId);
            });
            Press(dlg, CBTDeviceListDlg::kSearchId);
            marks = Marks();
            EXPECT_EQ(Rows(), std::vector<std::u16string>{u"QUN 54321"});
            // The new sensor is the current one now: it stays.
            Delete(dlg, 0, &boxes);
            sensorui::Snapshot("bt_device_list_paired.png");
            Press(dlg, CBTDeviceListDlg::kBackId);
        },
        &monitor);
    EXPECT_TRUE(changed);
    EXPECT_EQ(found, std::vector<std::u16string>{u"QUN 54321"}) << "the head's name has no two letters of the word";
    EXPECT_EQ(marks, std::vector<std::u16string>{u"\u2022"});
    EXPECT_EQ(boxes, std::vector<std::u16string>{LanguageText(50042)});
    EXPECT_EQ(Names(ReadRecords()), std::vector<std::u16string>{u"QUN 54321"});

    // What the settings menu does then: the monitor starts again, without a
    // link, and connects to the new sensor with its PIN.
    monitor.MarkDisconnected();
    monitor.Start(nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!monitor.m_connected.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    monitor.Stop();
    EXPECT_EQ(monitor.m_connected.load(), 1);
    EXPECT_EQ(monitor.Params().deviceType, 2);
    EXPECT_EQ(qplat::StoredPin(0x00126FA00C01ULL), "5431");
    EXPECT_EQ(qplat::StoredPin(0x00126FA00B7CULL), "") << "the head was not paired";
    monitor.ClosePort();
    qplat::ResetCommDevices();
}

}  // namespace
