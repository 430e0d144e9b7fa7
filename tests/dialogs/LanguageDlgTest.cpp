// The language screen against the language folder: the list and its mark,
// apply switching the screen's own texts in place (English to Russian and
// back), "Language.ini" as written, and the screens opened afterwards.

#include "dialogs/LanguageDlg.h"

#include "dialogs/ChoiceDlgs.h"
#include "platform/WinKernel.h"
#include "tests/dialogs/SettingsScreenTestSupport.h"
#include "tests/support/Fields.h"
#include "tests/support/faults/CardFaults.h"

using namespace qtest;

namespace {

using Dlg = CLanguageDlg;

const std::u16string kIniPath = kProgramFolder + u"Language\\Language.ini";

HWND List(HWND dlg) { return GetDlgItem(dlg, Dlg::kListId); }

int Selected(HWND list)
{
    // Searching from index -1 starts at the first row, so this gives the first selected row, or -1
    // when none is selected.
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The row of a language name.
int RowOf(HWND list, const std::u16string& name)
{
    // Names are compared exactly against the first column's texts; -1 comes back when no row
    // carries the name.
    const auto names = Column(list, 0);
    for (size_t r = 0; r < names.size(); ++r)
        if (names[r] == name) return static_cast<int>(r);
    return -1;
}

class LanguageScreen : public SettingsScreenTest {
protected:
    BOOL Run(std::vector<Step> steps) { return RunWith<Dlg>(std::move(steps)); }
    // The tap and the apply form one step, so whatever apply brings (a repaint, a message box) is
    // met by the next step.
    static Step Choose(const std::u16string& name)
    {
        return [name](HWND dlg) {
            TapCell(List(dlg), RowOf(List(dlg), name), 0);
            PostCommand(dlg, Dlg::kApplyId);
        };
    }
    // A snapshot of the screen taken inside a step, so the test can check it after the run has
    // ended.
    struct Shown {
        std::vector<std::u16string> names, marks;
        // This starts at -2 so that a snapshot that was never taken differs from -1, which means
        // no row is selected.
        int selected = -2;
        std::u16string current, button;
        int rowWidth = 0, listWidth = 0;  // the columns' and the list's inner width
        // This stays true unless a row is selected, because it is measured only in that case.
        bool gapAfterHighlight = true;    // the selected row's line shows background before the frame
    };
    static Shown Look(HWND dlg)
    {
        Shown s;
        s.names = Column(List(dlg), 0);
        s.marks = Column(List(dlg), 1);
        s.selected = Selected(List(dlg));
        s.current = Dlg::Current()->Language().GetCurrentFileName();
        // The second button's caption is compared with the apply text 50108 in English and with
        // "Выбрать" in Russian.
        s.button = Dlg::Current()->m_buttons[1].m_caption;
        // The widths of both columns are added, so the sum equals the list's width when the mark
        // column fills the row.
        for (int c = 0; c < 2; ++c) s.rowWidth += static_cast<int>(SendMessageW(List(dlg), LVM_GETCOLUMNWIDTH, c, 0));
        RECT client{};
        GetClientRect(List(dlg), &client);
        // The client rectangle starts at 0, so its right edge is the inner width.
        s.listWidth = client.right;
        if (s.selected >= 0) s.gapAfterHighlight = HighlightStopsShort(List(dlg), s.selected, 1);
        return s;
    }
};

TEST_F(LanguageScreen, TheCurrentLanguageIsMarkedAndSelected)
{
    WriteParams(Params(1, 1));
    Shown s;
    Run({[&](HWND dlg) { s = Look(dlg); }, Close()});
    ASSERT_EQ(s.names.size(), 2u);
    // No order is assumed for the two rows; English is found at row 0 or row 1.
    const int english = s.names[0] == u"English" ? 0 : 1;
    EXPECT_EQ(s.names[1 - english], u"Русский");
    EXPECT_EQ(s.marks[english], u"\u2022");
    EXPECT_EQ(s.marks[1 - english], u"");
    EXPECT_EQ(s.selected, english);
    // The mark's column fills the row: the highlight runs to the list's frame.
    EXPECT_EQ(s.rowWidth, s.listWidth);
    EXPECT_FALSE(s.gapAfterHighlight);

    // More languages than rows bring a scroll strip, which the row leaves room for.
    const std::string englishFile = root.ReadFile(kProgramFolder + u"Language\\ENG.LNG");
    // Five copies of ENG.LNG named Z0 to Z4 make seven files. That is more rows than the list
    // shows, so a scroll strip takes less than 30 pixels of the width. The copies are deleted
    // afterwards so the later runs see two files again.
    for (int i = 0; i < 5; ++i)
        root.WriteFile(kProgramFolder + u"Language\\Z" + qplat::FromUtf8(std::to_string(i)) + u".LNG", englishFile);
    Run({[&](HWND dlg) { s = Look(dlg); }, Close()});
    ASSERT_EQ(s.names.size(), 7u);
    EXPECT_LT(s.rowWidth, s.listWidth);
    EXPECT_GT(s.rowWidth, s.listWidth - 30);
    EXPECT_FALSE(s.gapAfterHighlight);
    for (int i = 0; i < 5; ++i)
        DeleteFileW((kProgramFolder + u"Language\\Z" + qplat::FromUtf8(std::to_string(i)) + u".LNG").c_str());

    // One language file: one row, marked and selected.
    DeleteFileW((kProgramFolder + u"Language\\RUS.LNG").c_str());
    Run({[&](HWND dlg) { s = Look(dlg); }, Close()});
    EXPECT_EQ(s.names, std::vector<std::u16string>{u"English"});
    EXPECT_EQ(s.marks, std::vector<std::u16string>{u"\u2022"});
    EXPECT_EQ(s.selected, 0);
}

TEST_F(LanguageScreen, AnIniNamingNoListedFileMarksNothingAndSelectsRowZero)
{
    WriteParams(Params(1, 1));
    // The first ini names a file the folder lacks and the second has no key at all; in both cases
    // no row is marked and row 0 is selected.
    for (const char* ini : {"File_Language=GER.LNG", "nothing"}) {
        root.WriteFile(kIniPath, ini);
        Shown s;
        Run({[&](HWND dlg) { s = Look(dlg); }, Close()});
        EXPECT_EQ(s.marks, (std::vector<std::u16string>{u"", u""})) << ini;
        EXPECT_EQ(s.selected, 0) << ini;
    }
}

TEST_F(LanguageScreen, ApplySwitchesTheTextsInPlaceAndBack)
{
    WriteParams(Params(1, 1));
    Shown english, russian, back;
    HWND first = nullptr, second = nullptr;
    std::string iniRussian;
    // The pixels of the title and of the button's caption, which differ
    // between the two languages once they are painted again.
    auto pixels = [](RECT r) {
        std::vector<COLORREF> out;
        for (int y = r.top; y < r.bottom; y += 2)
            for (int x = r.left; x < r.right; x += 2) out.push_back(qplat::ScreenPixel(x, y));
        return out;
    };
    const RECT title{150, 10, 330, 32}, caption{205, 234, 300, 254};
    std::vector<COLORREF> titleEnglish, titleRussian, captionEnglish, captionRussian;
    bool blueTitle = false;
    // The steps run in order: look at English, choose Russian, look again, choose English, look
    // once more, close.
    EXPECT_TRUE(Run({[&](HWND dlg) {
                         ASSERT_TRUE(SaveShot("language_en.png"));
                         english = Look(dlg);
                         first = dlg;
                         titleEnglish = pixels(title);
                         captionEnglish = pixels(caption);
                     },
                     Choose(u"Русский"),
                     [&](HWND dlg) {
                         ASSERT_TRUE(SaveShot("language_ru.png"));
                         russian = Look(dlg);
                         second = dlg;
                         iniRussian = root.ReadFile(kIniPath);
                         titleRussian = pixels(title);
                         captionRussian = pixels(caption);
                         blueTitle = AnyPixel(title, Blue);
                     },
                     Choose(u"English"), [&](HWND dlg) { back = Look(dlg); }, Close()}));
    // The window handle is the same before and after apply, so apply changes the texts without
    // opening the dialog again.
    EXPECT_EQ(first, second) << "the screen stays open";
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(iniRussian, "File_Language=RUS.LNG"), FIELD_IS(english.button, Text(50108)),
                                 FIELD_IS(russian.button, u"Выбрать"), FIELD_IS(russian.current, u"RUS.LNG")));
    EXPECT_NE(titleEnglish, titleRussian) << "the title repainted in Russian";
    EXPECT_NE(captionEnglish, captionRussian) << "the button repainted in Russian";
    EXPECT_TRUE(blueTitle);
    // The mark moved to Russian, which stays selected; and back again.
    const int russianRow = russian.names[0] == u"Русский" ? 0 : 1;
    EXPECT_EQ(russian.marks[russianRow], u"\u2022");
    EXPECT_EQ(russian.marks[1 - russianRow], u"");
    EXPECT_EQ(russian.selected, russianRow);
    EXPECT_EQ(back.marks, english.marks);
    EXPECT_EQ(back.button, english.button);
    EXPECT_EQ(root.ReadFile(kIniPath), "File_Language=ENG.LNG");
}

TEST_F(LanguageScreen, ScreensOpenedAfterApplySpeakTheNewLanguage)
{
    WriteParams(Params(1, 1));
    Run({Choose(u"Русский"), Close()});
    std::u16string radio;
    Steps({[&](HWND dlg) {
               radio = WindowText(GetDlgItem(dlg, CUnitsDlg::kRadio1Id));
               PostMessageW(dlg, WM_CLOSE, 0, 0);
           }});
    RunScreen<CUnitsDlg>(nullptr, owner);
    EXPECT_EQ(radio, u"Миллиметры");
}

TEST_F(LanguageScreen, ApplyingTheCurrentLanguageRewritesTheIniAndChangesNothingElse)
{
    WriteParams(Params(1, 1));
    // The stored name is in lowercase and ends with CRLF; apply writes the listed name exactly as
    // listed and adds no line end.
    root.WriteFile(kIniPath, "File_Language=eng.lng\r\n");
    Shown before, after;
    Run({[&](HWND dlg) {
             before = Look(dlg);
             PostCommand(dlg, Dlg::kApplyId);
         },
         [&](HWND dlg) { after = Look(dlg); }, Close()});
    EXPECT_EQ(root.ReadFile(kIniPath), "File_Language=ENG.LNG") << "rewritten with the listed file name";
    EXPECT_EQ(after.names, before.names);
    EXPECT_EQ(after.marks, before.marks);
    EXPECT_EQ(after.selected, before.selected);
    EXPECT_EQ(after.button, before.button);
}

TEST_F(LanguageScreen, ApplyWithoutASelectionOrWithoutAWritableIniSaysSo)
{
    WriteParams(Params(1, 1));
    const std::string ini = root.ReadFile(kIniPath);
    std::u16string none, failed;
    Shown after;
    Run({[](HWND dlg) {
             // A zeroed item with this mask clears the selected and focused states, and index -1
             // applies that to every row, so apply then finds no selection.
             LVITEMW item{};
             item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
             SendMessageW(List(dlg), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
             PostCommand(dlg, Dlg::kApplyId);
         },
         Answer(true, &none),
         [](HWND dlg) {
             // Every file write fails from the first one on. The last step passes -1 before it
             // reads the screen, so the close does not meet the fault.
             qplat::FailFileWritesAfter(0);
             Choose(u"Русский")(dlg);
         },
         Answer(true, &failed),
         [&](HWND dlg) {
             qplat::FailFileWritesAfter(-1);
             after = Look(dlg);
             PostMessageW(dlg, WM_CLOSE, 0, 0);
         }});
    EXPECT_EQ(none, Text(50046));
    EXPECT_EQ(failed, Text(SCREEN_SAVE_FAILED));
    // Neither attempt touched the ini: the first had no row to apply and the second failed to
    // write.
    EXPECT_EQ(root.ReadFile(kIniPath), ini);
    EXPECT_EQ(after.button, Text(50108)) << "still English";
    const int english = after.names[0] == u"English" ? 0 : 1;
    EXPECT_EQ(after.marks[english], u"\u2022");
    // A write-protected card says so and keeps the choice; one in place whose folder the card did not confirm
    // is made, and said as a warning.
    for (const auto& [fault, told] : {std::pair<std::function<void(bool)>, int>{&qplat::WriteProtectCard, 50141},
                                      {[](bool on) { qplat::FailFileSyncsAfter(on ? 1 : -1, 1); }, 50099}}) {
        std::u16string notice;
        int box = -1;
        // The structured binding is copied into the captures because a C++17 lambda cannot capture
        // a structured binding.
        Run({[&, fault = fault](HWND dlg) { fault(true), Choose(u"Русский")(dlg); },
             [&, fault = fault](HWND b) {
                 // The fault is lifted inside the message box step, before the answer, so that the
                 // close and the next pass run without it.
                 fault(false), box = Dlg::Current()->m_messageBox.m_type, Answer(true, &notice)(b);
             },
             Close()});
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(notice, Text(told)),
                                     FIELD_IS(box, told == 50141 ? MESSAGE_FAILURE : MESSAGE_WARNING),
                                     FIELD_IS(root.ReadFile(kIniPath) == ini, told == 50141)));
    }
}

// A language file emptied or spoilt after the list was filled (to nothing,
// to a byte-order mark, to blanks and tabs, to its name alone, its name line
// lost, its apply caption blank) is no choice: apply says that no language is
// selected, "Language.ini" stays as it was, and the refreshed list no longer
// offers the file: a tap where its row was selects nothing.
TEST_F(LanguageScreen, ApplyingAFileEmptiedMeanwhileWritesNothingAndDropsItsRow)
{
    WriteParams(Params(1, 1));
    const std::string ini = root.ReadFile(kIniPath);
    const std::string russian = root.ReadFile(kProgramFolder + u"Language\\RUS.LNG");
    // Both keys must be present, or the spoilt variants built from them below would be
    // meaningless.
    const size_t nameLine = russian.find("10000=");
    const size_t apply = russian.find("50108=");
    ASSERT_NE(nameLine, std::string::npos);
    ASSERT_NE(apply, std::string::npos);
    // The first character of "10000=" is overwritten with '#', so the name key is lost while the
    // rest of the file stays intact.
    const std::string nameless = russian.substr(0, nameLine) + "#" + russian.substr(nameLine + 1);
    // The text after "50108=" up to that line's carriage return is replaced with two blanks and a
    // tab.
    const std::string blankApply = russian.substr(0, apply + 6) + "  \t" + russian.substr(russian.find('\r', apply));
    const std::vector<std::string> spoilt = {"", "\xEF\xBB\xBF", " \t\r\n\t\r\n",
                                             russian.substr(0, russian.find('\n', nameLine) + 1), nameless, blankApply};
    for (size_t k = 0; k < spoilt.size(); ++k) {
        const std::string& emptied = spoilt[k];
        SCOPED_TRACE(k);
        // RUS.LNG is restored at the start of each pass, so the list always begins with two rows
        // before the file is spoilt.
        root.WriteFile(kProgramFolder + u"Language\\RUS.LNG", russian);
        std::u16string said, saidAgain;
        Shown before, after;
        POINT wasRussian{};
        Run({[&](HWND dlg) {
                 before = Look(dlg);
                 // The centre of the Russian row is taken while the row still exists, so a later
                 // tap can land where it was.
                 wasRussian = CellCentre(List(dlg), RowOf(List(dlg), u"Русский"), 0);
                 // The file is spoilt only after the list has been filled, inside the running
                 // dialog, and just before the choice is made.
                 root.WriteFile(kProgramFolder + u"Language\\RUS.LNG", emptied);
                 Choose(u"Русский")(dlg);
             },
             Answer(true, &said),
             [&](HWND dlg) {
                 after = Look(dlg);
                 // Once the list is refreshed, this tap lands where the Russian row used to be,
                 // and the apply that follows must again find no selection.
                 qplat::StylusTap(wasRussian.x, wasRussian.y);
                 PostCommand(dlg, Dlg::kApplyId);
             },
             Answer(true, &saidAgain), [](HWND dlg) { PostMessageW(dlg, WM_CLOSE, 0, 0); }});
        EXPECT_EQ(before.names.size(), 2u);
        EXPECT_EQ(said, Text(50046));
        EXPECT_EQ(saidAgain, Text(50046)) << "the tap where the row was chose something";
        EXPECT_EQ(root.ReadFile(kIniPath), ini);
        // The refreshed list keeps only English, which is still the current language and so still
        // carries the mark.
        EXPECT_EQ(after.names, std::vector<std::u16string>{u"English"});
        EXPECT_EQ(after.marks, std::vector<std::u16string>{u"\u2022"});
        EXPECT_EQ(after.button, Text(50108)) << "still English";
    }
}

}  // namespace
