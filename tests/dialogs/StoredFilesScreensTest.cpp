// Every screen that writes a stored file, with each act it offers, on five
// cards: the card it read (every file as it is written today, byte for byte),
// another card put in under the open screen, its own card with files a
// computer changed meanwhile (the settings too), one whose files a cut-off
// save holds back, and its own card on which a computer made the entries the
// acts name current; the settings screens' Confirm on each.
// On the others nothing the screen never showed may be lost: every file stays
// as that card holds it, the operator is told which, and the list shows the
// card's current entry.

#include <cctype>
#include <map>
#include <tuple>

#include "dialogs/ChoiceDlgs.h"
#include "dialogs/ParamOptionsDlg.h"
#include "dialogs/ParamSwitchesDlg.h"
#include "dialogs/ParamTableDlg.h"
#include "dialogs/ToleranceEditorDlg.h"
#include "dialogs/TypeCatalogDlg.h"
#include "dialogs/TypeItemDlg.h"
#include "journal/JournalListDlg.h"
#include "scheme/SchemeFile.h"
#include "scheme/ui/ReferListDlg.h"
#include "scheme/ui/SchemeEditDlg.h"
#include "scheme/ui/SchemeListDlg.h"
#include "sensor/ui/BTDeviceListDlg.h"
#include "settings/StoredModels.h"
#include "tests/dialogs/SettingsScreenTestSupport.h"

using namespace qtest;

namespace {

using Files = std::map<std::u16string, std::string>;
enum Card { kAsRead, kSwapped, kByComputer, kHeldBack, kMadeCurrent };
const char* const kCardNames[] = {"the card as read", "another card put in", "a file changed by a computer",
                                  "files held back by a cut-off save", "entries made current by a computer"};

const std::u16string kSensors = kProgramFolder + u"BTDevice.qav";
const std::u16string kRefer2 = kProgramFolder + u"Refer\\a2.ref";
const std::u16string kScheme2 = kProgramFolder + u"Schemes\\A scheme 2.sch";
const std::u16string kNewScheme = kProgramFolder + u"Schemes\\New scheme.sch";
const std::u16string kJournal2 = kProgramFolder + u"DB\\A jour 2.qav";

WheelTypeRecord Type(const char16_t* name, LONG base)
{
    WheelTypeRecord r{};
    for (auto [field, text] : {std::pair{r.name, name}, {r.referName, u"A ref"}, {r.schemeName, u"A scheme"},
                               {r.toleranceName, u"Demo"}})
        CopyName(field, text);
    for (int k = 0; k < PARAM_DIMENSION_COUNT; ++k) r.dimensions[k] = k == DIM_L16 ? 0 : base + k;
    r.option1 = r.option2 = r.option3 = r.wheelTypeOption = 1;
    for (BYTE& s : r.switches) s = 1;
    return r;
}
DopuskQavRecord Set(const char16_t* name, LONG base)
{
    DopuskQavRecord r{};
    CopyName(r.name, name);
    for (int i = 0; i < QAV_LIMIT_COUNT; ++i) r.upper[i] = base + i;
    return r;
}
BTDeviceRecord Sensor(const char16_t* name, const char16_t* address)
{
    BTDeviceRecord r{1, {}, {}, {}};
    qplat::CopyField(r.name, std::size(r.name), name);
    qplat::CopyField(r.address, std::size(r.address), address);
    SerialFromSensorName(r.name, std::size(r.name), r.serial, std::size(r.serial));
    return r;
}
// The row of a list whose column holds `text`.
Step TapNamed(int listId, int column, std::u16string text)
{
    return [=](HWND dlg) {
        const std::vector<std::u16string> cells = Column(GetDlgItem(dlg, listId), column);
        for (size_t row = 0; row < cells.size(); ++row)
            if (cells[row] == text) TapCell(GetDlgItem(dlg, listId), static_cast<int>(row), 0);
    };
}
// Notes the text of the box in front, if one is, and closes it.
Step Told(std::u16string* text)
{
    return [text](HWND front) {
        if (!GetDlgItem(front, kBoxText)) return;
        *text = WindowText(GetDlgItem(front, kBoxText));
        PostCommand(front, kBoxFirst);
    };
}

// Closes an editor a refusal kept open.
Step CloseEditor()
{
    return [](HWND front) {
        const bool editor = (CTypeItemDlg::Current() && front == CTypeItemDlg::Current()->m_hWnd) ||
                            (CSchemeEditDlg::Current() && front == CSchemeEditDlg::Current()->m_hWnd);
        if (editor) Close()(front);
    };
}

class StoredFilesScreens : public SettingsScreenTest {
protected:
    void SetUp() override
    {
        SettingsScreenTest::SetUp();
        HKEY usb = nullptr;  // the USB screen sets the driver before it saves
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Drivers\\USB\\FunctionDrivers\\", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &usb, nullptr), 0);
        RegCloseKey(usb);
        newScheme = Scheme(u"New scheme", 4, 2);  // the editor's first choices
        ParamBlock a = Params(1, 1), b = Params(1, 1);
        ApplyType(a, Type(u"A type 1", 1000));
        CopyName(a.qavJournalName, u"A jour");
        ApplyType(b, Type(u"B type 1", 5000));
        for (auto [field, name] : {std::pair{&ParamBlock::qavReferName, u"B ref"},
                                   {&ParamBlock::qavToleranceName, u"B tol 1"},
                                   {&ParamBlock::qavJournalName, u"B jour"}})
            CopyName(b.*field, name);
        const std::vector<BTDeviceRecord> sensorsA = {Sensor(u"LX412 10001", u"00a0a0a0a001"),
                                                      Sensor(u"LX412 10002", u"00a0a0a0a002")};
        qplat::CopyField(a.qavSensors[0].name, 12, u"LX412 10001");
        cards[kAsRead] = {
            {kParamPath, Bytes(a)},
            {kWheelTypePath, Bytes(std::vector<WheelTypeRecord>{Type(u"A type 1", 1000), Type(u"A type 2", 2000),
                                                                 Type(u"A type 3", 3000)})},
            {kDopuskQavPath,
             Bytes(std::vector<DopuskQavRecord>{Set(u"Demo", 0), Set(u"A tol 1", 100), Set(u"A tol 2", 200)})},
            {kSensors, Bytes(sensorsA)},
            {kProgramFolder + u"Refer\\a1.ref", "A ref\r\n1000;500\r\n"}, {kRefer2, "A ref 2\r\n1000;600\r\n"},
            {kProgramFolder + u"Schemes\\A scheme.sch", Scheme(u"A scheme")}, {kScheme2, Scheme(u"A scheme 2")},
            {kProgramFolder + u"DB\\A jour.qav", ""}, {kJournal2, std::string(32, 'j')},
        };
        std::vector<WheelTypeRecord> typesB;
        std::vector<DopuskQavRecord> setsB = {Set(u"Demo", 0)};
        for (const char16_t* n : {u"B type 1", u"B type 2", u"B type 3", u"B type 4", u"B type 5"})
            typesB.push_back(Type(n, 5000));
        for (const char16_t* n : {u"B tol 1", u"B tol 2", u"B tol 3", u"B tol 4"}) setsB.push_back(Set(n, 300));
        cards[kSwapped] = {
            {kParamPath, Bytes(b)}, {kWheelTypePath, Bytes(typesB)}, {kDopuskQavPath, Bytes(setsB)},
            {kSensors, Bytes(std::vector<BTDeviceRecord>{Sensor(u"QUN 20001", u"00b0b0b0b001"),
                                                         Sensor(u"QEM 20002", u"00b0b0b0b002"),
                                                         Sensor(u"LX412 20003", u"00b0b0b0b003")})},
            {kProgramFolder + u"Refer\\b1.ref", "B ref\r\n1000;700\r\n"}, {kNewScheme, Scheme(u"New scheme")},
            {kProgramFolder + u"Schemes\\B scheme.sch", Scheme(u"B scheme")}, {kProgramFolder + u"DB\\B jour.qav", ""},
        };
        // The computer changes the second entry of every list and adds one (a
        // tolerance set ahead of it: the later rows move).
        Files& pc = cards[kByComputer] = cards[kAsRead];
        pc[kWheelTypePath] = Bytes(std::vector<WheelTypeRecord>{Type(u"A type 1", 1000), Type(u"A type 2", 2500),
                                                                 Type(u"A type 3", 3000), Type(u"PC type", 9000)});
        pc[kDopuskQavPath] = Bytes(std::vector<DopuskQavRecord>{Set(u"Demo", 0), Set(u"PC tol", 900),
                                                                Set(u"A tol 1", 150), Set(u"A tol 2", 200)});
        // The first sensor keeps its address and PIN, its name changes; the
        // second keeps its name and address, its PIN changes.
        BTDeviceRecord renamed = sensorsA[0], pin = sensorsA[1];
        qplat::CopyField(renamed.name, std::size(renamed.name), u"LX412 10008");
        qplat::CopyField(pin.serial, std::size(pin.serial), u"4242");
        pc[kSensors] = Bytes(std::vector<BTDeviceRecord>{renamed, pin, Sensor(u"LX412 10009", u"00c0c0c0c009")});
        // And in the settings a dimension, the units, a current name and a
        // sensor's name.
        ParamBlock byPc = a;
        byPc.dimensions[DIM_L1] = 7777;
        byPc.unitSystem = 2;
        CopyName(byPc.qodSchemeName, u"PC scheme");
        qplat::CopyField(byPc.qavSensors[1].name, 12, u"QUN 77777");
        pc[kParamPath] = Bytes(byPc);
        pc[kRefer2] = "A ref 2\r\n1000;650;1\r\n";
        pc[kScheme2] = Scheme(u"A scheme 2") + "\r\n";
        pc[kJournal2] = std::string(64, 'k');
        pc[kNewScheme] = newScheme.substr(0, newScheme.size() / 2);  // a copy cut short: it does not load
        Files& held = cards[kHeldBack] = cards[kAsRead];
        for (const std::u16string& file : {kWheelTypePath, kDopuskQavPath, kSensors, kJournal2})
            held[file + u".undo"] = "";
        ParamBlock made = a;
        for (auto [field, name] : {std::pair{&ParamBlock::wheelTypeName, u"A type 2"},
                                   {&ParamBlock::qavToleranceName, u"A tol 1"},
                                   {&ParamBlock::qavSchemeName, u"A scheme 2"}, {&ParamBlock::qavReferName, u"A ref 2"},
                                   {&ParamBlock::qavJournalName, u"A jour 2"}})
            CopyName(made.*field, name);
        qplat::CopyField(made.qavSensors[0].name, 12, u"LX412 10002");
        qplat::CopyField(made.qavSensors[0].address, 20, u"00a0a0a0a002");
        qplat::CopyField(made.qavSensors[0].pin, 5, sensorsA[1].serial);
        (cards[kMadeCurrent] = cards[kAsRead])[kParamPath] = Bytes(made);
    }
    // A scheme file of one car of two axles, as the scheme editor writes it.
    std::string Scheme(const char16_t* name, int axles = 2, int layout = 1)
    {
        CSchemeFile file;
        file.Write(1, axles, 1, name, layout, 1);
        const std::u16string path = kProgramFolder + u"Schemes\\" + name + u".sch";
        std::string bytes = root.ReadFile(path);
        DeleteFileW(path.c_str());
        return bytes;
    }
    // Puts the card's files in, and takes every other file of the cards out.
    // A roll-back is put in read-only, as a PC's read-only attribute leaves it.
    // A file the card already holds as given is left alone.
    void PutIn(const Files& card)
    {
        namespace fs = std::filesystem;
        for (const Files& any : cards)
            for (const auto& [path, bytes] : any) {
                std::error_code ec;
                fs::permissions(root.Host(path), fs::perms::owner_write, fs::perm_options::add, ec);
                if (!card.count(path)) DeleteFileW(path.c_str());
            }
        for (const auto& [path, bytes] : card) {
            if (root.Exists(path) && root.ReadFile(path) == bytes) continue;  // untouched, its time too
            root.WriteFile(path, bytes);
            if (path.ends_with(u".undo"))
                fs::permissions(root.Host(path), fs::perms::owner_write, fs::perm_options::remove);
        }
    }
    Files Held()  // every file of any card that the card holds now
    {
        Files held;
        for (const Files& any : cards)
            for (const auto& file : any)
                if (root.Exists(file.first)) held[file.first] = root.ReadFile(file.first);
        return held;
    }

    Files cards[5];
    std::string newScheme;
};

template <class Screen>
BOOL RunAlone(HWND owner)
{
    return RunScreen<Screen>(nullptr, owner);
}

using Types = CTypeCatalogDlg;
using Item = CTypeItemDlg;
using Tol = CToleranceEditorDlg;
enum Screen { kTypes, kTolerances, kSensorList, kSchemes, kReferences, kJournals, kDimensions, kOptions, kSwitches,
              kUnits, kUsb, kMode };
// How each screen runs, where its list shows its entries' names and its current mark, the settings field
// that names the current one, and the record file whose entries are its rows.
using Current = std::u16string (*)(const ParamBlock&);
const struct Marks {
    BOOL (*run)(HWND owner);
    int list = 0, name = 0, mark = 0;
    Current current = nullptr;
    std::u16string file = {};
    size_t recordSize = 0;
} kMarks[] = {
    {[](HWND o) { return RunScreen<Types>(nullptr, o); }, Types::kListId, 0, 1,
     [](const ParamBlock& p) { return Name(p.wheelTypeName); }, kWheelTypePath, sizeof(WheelTypeRecord)},
    {[](HWND o) { return RunScreen<Tol>(nullptr, o); }, Tol::kSetListId, 0, 1,
     [](const ParamBlock& p) { return Name(p.qavToleranceName); }, kDopuskQavPath, sizeof(DopuskQavRecord)},
    {[](HWND o) { return RunScreen<CBTDeviceListDlg>(nullptr, o, nullptr); }, CBTDeviceListDlg::kListId, 0, 1,
     [](const ParamBlock& p) { return qplat::FieldText(p.qavSensors[0].name, 12); }, kSensors, sizeof(BTDeviceRecord)},
    {[](HWND o) { return RunScreen<CSchemeListDlg>(nullptr, o); }, CSchemeListDlg::kListId, 1, 2,
     [](const ParamBlock& p) { return Name(p.qavSchemeName); }},
    {[](HWND o) { return RunScreen<CReferListDlg>(nullptr, o); }, CReferListDlg::kListId, 1, 2,
     [](const ParamBlock& p) { return Name(p.qavReferName); }},
    {[](HWND o) { return RunScreen<CJournalListDlg>(nullptr, o); }, CJournalListDlg::kListId, 0, 1,
     [](const ParamBlock& p) { return Name(p.qavJournalName) + u".qav"; }},
    // The settings screens, no list: Confirm ends them.
    {RunAlone<CParamTableDlg>}, {RunAlone<CParamOptionsDlg>}, {RunAlone<CParamSwitchesDlg>},
    {RunAlone<CUnitsDlg>},      {RunAlone<CUsbModeDlg>},      {RunAlone<CModeOptionDlg>},
};

struct Act {
    const char* act;
    Screen screen;
    std::vector<Step> before, after;  // the taps before the card changes, and after
    std::function<void(Files&)> asRead;  // what the act writes where it is made
    int told[5] = {};  // none where left out
};
// Each act a screen offers, on a card of these entries and new scheme; a new tolerance set is offered as `newSet`.
std::vector<Act> Acts(const std::vector<WheelTypeRecord>& types = {}, const std::vector<DopuskQavRecord>& sets = {},
                      const std::vector<BTDeviceRecord>& sensors = {}, const std::string& newScheme = {},
                      const std::u16string& newSet = {})
{
    // The texts; the last three: a roll-back that cannot be removed (read-only) holds its file back.
    const int changed = SCREEN_CARD_CHANGED, gone = SCREEN_ALREADY_GONE, catalogue = 50118, sensorList = 50119,
              journal = SCREEN_CUT_OFF_SAVE_STUCK;
    // The settings as the card holds them, changed by `edit`, and with `typeGoes` the type's name gone.
    auto settings = [](const std::function<void(ParamBlock&)>& edit, bool typeGoes = false) {
        return [=](Files& f) {
            ParamBlock p{};
            std::memcpy(&p, f[kParamPath].data(), sizeof p);
            edit(p);
            if (typeGoes) CopyName(p.wheelTypeName, u"");
            f[kParamPath] = Bytes(p);
        };
    };
    // The wheel sensor the k-th paired one.
    auto paired = [&](int k) {
        return settings([&, k](ParamBlock& p) {
            for (auto [to, from, n] : {std::tuple{p.qavSensors[0].name, sensors[k].name, 12},
                                       {p.qavSensors[0].address, sensors[k].address, 20},
                                       {p.qavSensors[0].pin, sensors[k].serial, 5}})
                qplat::CopyField(to, n, qplat::FieldText(from, n).c_str());
        });
    };
    // A setting made current on the wheel devices no longer names the type,
    // where the card named another.
    auto current = [&](WCHAR(ParamBlock::*field)[PARAM_NAME_CHARS], const char16_t* name, bool typeGoes) {
        return settings([=](ParamBlock& p) {
            if (typeGoes && Name(p.*field) != name) CopyName(p.wheelTypeName, u"");
            CopyName(p.*field, name);
        });
    };
    // The operator's changes on the dimension, option and switch screens (a double tap on a row's value): L2 to
    // 71 mm, the flange-thickness base to its second radio, the first switch on.
    const std::vector<Step> dimension = {[](HWND d) {
        TapCell(GetDlgItem(d, CParamTableDlg::kListId), CParamTableDlg::Current()->RowOfDimension(DIM_L2), 1, true);
    }, qtest::Type(u"71"), Command(CParamTableDlg::kOkId)},
                            option = {Tap(460), Command(CParamOptionsDlg::kOkId)},
                            switchOn = {[](HWND d) { TapCell(GetDlgItem(d, CParamSwitchesDlg::kListId), 0, 1, true); },
                                        Command(CParamSwitchesDlg::kOkId)};
    // A delete's card changes while its question is open.
    return {
        {"wheel types: edit, confirm", kTypes,
         {TapNamed(Types::kListId, 0, u"A type 2"), Command(Types::kEditId)}, {Command(Item::kOkId)},
         [](Files&) {}, {0, changed, changed, catalogue, 0}},
        {"wheel types: edit, a settings screen, back", kTypes,
         {TapNamed(Types::kListId, 0, u"A type 2"), Command(Types::kEditId)},
         Join({Command(Item::kDimensionsId)}, Join(dimension, {Command(Item::kBackId)})), [](Files&) {}},
        // The settings screens work on the entry: the card's settings are neither taken nor written.
        {"wheel types: edit, the card changed under a settings screen, back", kTypes,
         {TapNamed(Types::kListId, 0, u"A type 2"), Command(Types::kEditId), Command(Item::kDimensionsId)},
         Join(dimension, {Command(Item::kBackId)}), [](Files&) {}},
        {"wheel types: edit, the card changed under its dimension screen, confirm there, on its option and switch "
         "screens and in the editor", kTypes,
         {TapNamed(Types::kListId, 0, u"A type 2"), Command(Types::kEditId), Command(Item::kDimensionsId)},
         Join(Join(Join(dimension, {Command(Item::kOptionsId)}), Join(option, {Command(Item::kSwitchesId)})),
              Join(switchOn, {Command(Item::kOkId)})),
         [&](Files& f) {
             std::vector<WheelTypeRecord> edited = types;
             edited[1].dimensions[DIM_L2] = 71000;
             edited[1].option1 = edited[1].switches[0] = 2;
             f[kWheelTypePath] = Bytes(edited);
         },
         {0, changed, changed, catalogue, 0}},
        {"wheel types: new", kTypes,
         {Command(Types::kNewId)},
         {[](HWND e) {
             SetWindowTextW(GetDlgItem(e, Item::kNameBoxId), u"New A");
             PostCommand(e, Item::kOkId);
         }},
         // The current settings' values (those of "A type 1") and the names the lists show current.
         [](Files& f) { f[kWheelTypePath] += Bytes(Type(u"New A", 1000)); },
         {0, changed, changed, catalogue, 0}},
        // The type's fields, written out: its names, the dimensions but L16, options 1-3 and 5, the switches.
        {"wheel types: apply", kTypes,
         {TapNamed(Types::kListId, 0, u"A type 3")}, {Command(Types::kApplyId)},
         settings([](ParamBlock& p) {
             for (auto [field, name] : {std::pair{&ParamBlock::wheelTypeName, u"A type 3"},
                                        {&ParamBlock::qavReferName, u"A ref"}, {&ParamBlock::qavToleranceName, u"Demo"},
                                        {&ParamBlock::qavSchemeName, u"A scheme"}})
                 CopyName(p.*field, name);
             for (int k = 0; k < PARAM_DIMENSION_COUNT; ++k)
                 if (k != DIM_L16) p.dimensions[k] = 3000 + k;
             p.option1 = p.option2 = p.option3 = p.wheelTypeOption = 1;
             std::memset(p.switches, 1, sizeof p.switches);
         }),
         {0, changed, 0, 0, 0}},
        {"wheel types: delete", kTypes,
         {TapNamed(Types::kListId, 0, u"A type 2"), Command(Types::kDeleteId)}, {Answer(true)},
         [&](Files& f) { f[kWheelTypePath] = Bytes(std::vector<WheelTypeRecord>{types[0], types[2]}); },
         {0, changed, changed, catalogue, 50049}},
        {"tolerance sets: edit, save", kTolerances,
         {TapNamed(Tol::kSetListId, 0, u"A tol 1"), Command(Tol::kEditId)}, {Command(Tol::kSaveId)},
         [](Files&) {}, {0, changed, changed, catalogue, 0}},
        // The name goes first, where the card names the set current, and back where the set is refused.
        {"tolerance sets: edit the current set, rename, save", kTolerances,
         {TapNamed(Tol::kSetListId, 0, u"Demo"), Command(Tol::kEditId)},
         {[](HWND d) { TapWindow(GetDlgItem(d, Tol::kNameFieldId)); }, qtest::Type(u"Renamed"), Command(Tol::kSaveId)},
         [&](Files& f) {
             std::vector<DopuskQavRecord> renamed = sets;
             CopyName(renamed[0].name, u"Renamed");
             f[kDopuskQavPath] = Bytes(renamed);
             settings([](ParamBlock& p) {
                 if (Name(p.qavToleranceName) == u"Demo") CopyName(p.qavToleranceName, u"Renamed");
             })(f);
         },
         {0, changed, changed, catalogue, 0}},
        {"tolerance sets: new, save", kTolerances,
         {Command(Tol::kNewId)}, {Command(Tol::kSaveId)},
         [&](Files& f) {
             DopuskQavRecord r{};
             CopyName(r.name, newSet.c_str());
             f[kDopuskQavPath] += Bytes(r);
         },
         {0, changed, changed, catalogue, 0}},
        {"tolerance sets: make current", kTolerances,
         {TapNamed(Tol::kSetListId, 0, u"A tol 2")}, {Command(Tol::kMakeCurrentId)},
         current(&ParamBlock::qavToleranceName, u"A tol 2", true), {0, changed, 0, 0, 0}},
        {"tolerance sets: make current a set both cards hold", kTolerances,
         {TapNamed(Tol::kSetListId, 0, u"Demo")}, {Command(Tol::kMakeCurrentId)},
         current(&ParamBlock::qavToleranceName, u"Demo", true), {0, 0, 0, 0, 0}},
        {"tolerance sets: delete", kTolerances,
         {TapNamed(Tol::kSetListId, 0, u"A tol 1"), Command(Tol::kDeleteId)}, {Answer(true)},
         [&](Files& f) { f[kDopuskQavPath] = Bytes(std::vector<DopuskQavRecord>{sets[0], sets[2]}); },
         {0, changed, changed, catalogue, 50014}},
        {"paired sensors: select", kSensorList,
         {TapNamed(CBTDeviceListDlg::kListId, 0, u"LX412 10002")}, {Command(CBTDeviceListDlg::kSelectId)},
         paired(1), {0, changed, changed, 0, 0}},
        {"paired sensors: select the current one", kSensorList,
         {TapNamed(CBTDeviceListDlg::kListId, 0, u"LX412 10001")}, {Command(CBTDeviceListDlg::kSelectId)},
         paired(0), {0, changed, changed, 0, 0}},
        {"paired sensors: delete", kSensorList,
         {TapNamed(CBTDeviceListDlg::kListId, 0, u"LX412 10002"), Command(CBTDeviceListDlg::kDeleteId)}, {Answer(true)},
         [&](Files& f) { f[kSensors] = Bytes(std::vector<BTDeviceRecord>{sensors[0]}); },
         {0, changed, changed, sensorList, 50042}},
        {"schemes: make current", kSchemes,
         {TapNamed(CSchemeListDlg::kListId, 1, u"A scheme 2")}, {Command(CSchemeListDlg::kMakeCurrentId)},
         current(&ParamBlock::qavSchemeName, u"A scheme 2", true), {0, gone, changed, 0, 0}},
        {"schemes: delete", kSchemes,
         {TapNamed(CSchemeListDlg::kListId, 1, u"A scheme 2"), Command(CSchemeListDlg::kDeleteId)}, {Answer(true)},
         [](Files& f) { f.erase(kScheme2); }, {0, gone, changed, 0, 50041}},
        {"schemes: new, confirm", kSchemes,
         {Command(CSchemeListDlg::kNewId)}, {Command(CSchemeEditDlg::kSaveId)},
         [&](Files& f) { f[kNewScheme] = newScheme; }, {0, 50124, 50124, 0, 0}},
        {"reference profiles: make current", kReferences,
         {TapNamed(CReferListDlg::kListId, 1, u"A ref 2")}, {Command(CReferListDlg::kMakeCurrentId)},
         current(&ParamBlock::qavReferName, u"A ref 2", true), {0, gone, changed, 0, 0}},
        {"reference profiles: delete", kReferences,
         {TapNamed(CReferListDlg::kListId, 1, u"A ref 2"), Command(CReferListDlg::kDeleteId)}, {Answer(true)},
         [](Files& f) { f.erase(kRefer2); }, {0, gone, changed, 0, 50040}},
        {"journals: make current", kJournals,
         {TapNamed(CJournalListDlg::kListId, 0, u"A jour 2.qav")}, {Command(CJournalListDlg::kMakeCurrentId)},
         current(&ParamBlock::qavJournalName, u"A jour 2", false), {0, gone, changed, 0, 0}},
        {"journals: delete", kJournals,
         {TapNamed(CJournalListDlg::kListId, 0, u"A jour 2.qav"), Command(CJournalListDlg::kDeleteId)}, {Answer(true)},
         [](Files& f) { f.erase(kJournal2); }, {0, gone, changed, journal, 50039}},
        {"dimensions: confirm", kDimensions, {}, dimension,
         settings([](ParamBlock& p) { p.dimensions[DIM_L2] = 71000; }, true)},
        {"options: confirm", kOptions, {}, option, settings([](ParamBlock& p) { p.option1 = 2; }, true)},
        {"switches: confirm", kSwitches, {}, switchOn, settings([](ParamBlock& p) { p.switches[0] = 2; }, true)},
        {"units: confirm", kUnits, {}, {Tap(CUnitsDlg::kRadio2Id), Command(CUnitsDlg::kOkId)},
         settings([](ParamBlock& p) { p.unitSystem = 2; })},
        // The restart it offers is declined.
        {"USB mode: confirm", kUsb, {}, {Tap(CUsbModeDlg::kRadio2Id), Command(CUsbModeDlg::kOkId), Answer(false)},
         settings([](ParamBlock& p) { p.usbMode = 0; })},
        {"measuring mode: confirm", kMode, {}, {Tap(CModeOptionDlg::kRadio2Id), Command(CModeOptionDlg::kOkId)},
         settings([](ParamBlock& p) { p.measureMode = 0; })},
    };
}

class StoredFilesScreen : public StoredFilesScreens, public testing::WithParamInterface<std::tuple<size_t, Card>> {};

// One act on one card a case, so that a crash names its case.
TEST_P(StoredFilesScreen, NoEntryTheScreenNeverShowedIsLostAndTheCardsStateIsTold)
{
    // Not a structured binding: clang 14 cannot capture one in a lambda.
    const size_t index = std::get<0>(GetParam());
    const Card card = std::get<1>(GetParam());
    // Named here: the acts' steps refer to them.
    const auto types = Records<WheelTypeRecord>(cards[kAsRead][kWheelTypePath]);
    const auto sets = Records<DopuskQavRecord>(cards[kAsRead][kDopuskQavPath]);
    const auto sensors = Records<BTDeviceRecord>(cards[kAsRead][kSensors]);
    const std::u16string newSet = Text(40415);
    const Act act = Acts(types, sets, sensors, newScheme, newSet)[index];
    std::u16string told;  // the text the act was answered with
    PutIn(cards[kAsRead]);
    const Step change = [&](HWND) { if (card != kAsRead) PutIn(cards[card]); };
    std::u16string marked = u"(none)";
    std::vector<std::u16string> shown;
    const Step mark = [&](HWND dlg) {
        const HWND list = GetDlgItem(dlg, kMarks[act.screen].list);
        const std::vector<std::u16string> marks = Column(list, kMarks[act.screen].mark);
        shown = Column(list, kMarks[act.screen].name);
        for (size_t row = 0; row < marks.size(); ++row)
            if (!marks[row].empty()) marked = shown[row];
    };
    const bool listed = kMarks[act.screen].list != 0;  // a list screen, closed at the end
    // A settings screen's box is answered before the screen ends, else its last step runs after it.
    const std::vector<Step> end = listed ? std::vector<Step>{Told(&told), CloseEditor(), mark, Close()}
                                         : std::vector<Step>{Told(&told)};
    Steps(Join(Join(act.before, {change}), Join(act.after, end)));
    kMarks[act.screen].run(owner);
    if (!listed) qplat::ProcessPendingMessages();
    EXPECT_TRUE(Actions().empty()) << "steps left";
    Files expected = cards[card];
    if (act.told[card] == 0) act.asRead(expected);  // made
    EXPECT_EQ(told, act.told[card] ? Text(act.told[card]) : u"");
    // The list marks the card's current entry, where it lists it.
    ParamBlock p{};
    std::memcpy(&p, expected[kParamPath].data(), sizeof p);
    const std::u16string current = listed ? kMarks[act.screen].current(p) : u"(none)";
    EXPECT_EQ(marked, std::find(shown.begin(), shown.end(), current) != shown.end() ? current : u"(none)");
    if (const auto& m = kMarks[act.screen]; m.recordSize) {
        EXPECT_EQ(shown.size(), expected[m.file].size() / m.recordSize) << "rows not the card's";
    }
    const Files held = Held();
    for (const auto& [path, bytes] : expected)
        EXPECT_TRUE(held.count(path) && held.at(path) == bytes) << "not as expected: " << qplat::ToUtf8(path);
    for (const auto& [path, bytes] : held)
        EXPECT_TRUE(expected.count(path)) << "no file made: " << qplat::ToUtf8(path);
}

// The acts and cards as the test's names: "WheelTypesNew_AnotherCardPutIn".
std::string CaseName(const testing::TestParamInfo<std::tuple<size_t, Card>>& info)
{
    const auto& [act, card] = info.param;
    const std::string words = Acts()[act].act + std::string(" _ ") + kCardNames[card];
    std::string name;
    for (size_t i = 0; i < words.size(); ++i)
        if (std::isalnum(static_cast<unsigned char>(words[i])) || words[i] == '_')
            name += i && std::isalnum(static_cast<unsigned char>(words[i - 1])) ? words[i] : std::toupper(words[i]);
    return name;
}
INSTANTIATE_TEST_SUITE_P(EveryActOnEveryCard, StoredFilesScreen,
                         testing::Combine(testing::Range<size_t>(0, Acts().size()),
                                          testing::Values(kAsRead, kSwapped, kByComputer, kHeldBack, kMadeCurrent)),
                         CaseName);

}  // namespace
