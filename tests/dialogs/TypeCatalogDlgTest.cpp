// The type catalogue and its item editor against their files: what the lists
// show, every byte of "WheelType.qav", "DiskType.qod" and "param.qav" after
// apply, delete, new, edit and close, in millimetres and in inches, and the
// settings file as it was before New and Edit whatever the editor's settings
// screens wrote.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "dialogs/TypeCatalogDlg.h"
#include "dialogs/TypeItemDlg.h"
#include "scheme/SchemeFile.h"
#include "tests/dialogs/SettingsScreenTestSupport.h"
#include "tests/support/Fields.h"
#include "tests/support/faults/CardFaults.h"

using namespace qtest;

namespace {

using Catalog = CTypeCatalogDlg;
using Item = CTypeItemDlg;

WheelTypeRecord WheelType(const char16_t* name, LONG base)
{
    WheelTypeRecord r{};
    for (auto [field, text] : {std::pair{r.name, name}, {r.referName, u"Ref wheel"}, {r.schemeName, u"Train A"},
                               {r.toleranceName, u"Tol A"}})
        CopyName(field, text);
    // With base 1000, dimension k holds 1000 + 1000k, so k = 0 gives 1000 and k = 2 gives 3000.
    // DIM_L16 stays 0, so a byte compare shows any place where L16 is carried into a type or taken
    // from one.
    for (int k = 0; k < PARAM_DIMENSION_COUNT; ++k) r.dimensions[k] = k == DIM_L16 ? 0 : base + 1000 * k;
    r.option1 = r.option3 = r.wheelTypeOption = 2;
    r.option2 = 3;
    // The switches follow a pattern of 2 at every third index and 1 elsewhere. Index 21 is
    // divisible by 3, so it holds 2, and the switch screen's toggle turns it into 1.
    for (int k = 0; k < PARAM_SWITCH_COUNT; ++k) r.switches[k] = k % 3 == 0 ? 2 : 1;
    return r;
}

// This is the disc counterpart of WheelType. Its names match the disc scheme "Disc train" and the
// tolerance set "Tol D" written in ADiscEntryIsWrittenFromTheDiscSettings.
DiskTypeRecord DiskType(const char16_t* name, LONG base)
{
    DiskTypeRecord r{};
    for (auto [field, text] : {std::pair{r.name, name}, {r.referName, u"Ref disc"}, {r.schemeName, u"Disc train"},
                               {r.toleranceName, u"Tol D"}})
        CopyName(field, text);
    r.discL1 = base;
    // L2 is base + 5 so the two lengths always differ, and a swap between them shows up in the
    // bytes.
    r.discL2 = base + 5;
    // The pattern is 2, 1, 2, 1, so switches[3] is 1 and the fake switch screen's value of 2 is
    // visible in the entry.
    for (int k = 0; k < 4; ++k) r.switches[k] = k % 2 ? 1 : 2;
    r.discOption1 = r.headMode = 1;
    return r;
}

// Tolerance sets that have only their names.
template <class Set>
std::string NamedSets(std::initializer_list<const char16_t*> names)
{
    // Each record comes from emplace_back() with no arguments, so it is value-initialised to zeros
    // before its name is written.
    std::vector<Set> sets;
    for (const char16_t* name : names) CopyName(sets.emplace_back().name, name);
    return Bytes(sets);
}

// What applying a wheel type does to a block.
ParamBlock Applied(ParamBlock p, const WheelTypeRecord& r)
{
    // The result starts as a copy of the block, so every field the loop and the lines below do not
    // touch keeps the block's bytes. The four record names land in the block's type name and its
    // qav reference, scheme and tolerance names.
    for (auto [field, name] : {std::pair{p.wheelTypeName, r.name}, {p.qavReferName, r.referName},
                               {p.qavSchemeName, r.schemeName}, {p.qavToleranceName, r.toleranceName}})
        CopyName(field, name);
    // L16 is skipped, so the block's own L16 survives; Wheel sets it to 4242 to make that visible.
    for (int k = 0; k < PARAM_DIMENSION_COUNT; ++k)
        if (k != DIM_L16) p.dimensions[k] = r.dimensions[k];
    p.option1 = r.option1;
    p.option2 = r.option2;
    p.option3 = r.option3;
    p.wheelTypeOption = r.wheelTypeOption;
    std::memcpy(p.switches, r.switches, sizeof p.switches);
    return p;
}

HWND List(HWND dlg) { return GetDlgItem(dlg, Catalog::kListId); }

// What the editor's settings screens do in these tests: each makes a change
// of its own to the entry's values, as the real screens do.
int g_screensRun = 0;
// RewriteSettings applies the change straight to the values the editor passes and counts the run
// in g_screensRun. It returns TRUE, so the editor sees a screen that completed.
BOOL RewriteSettings(ParamBlock* values, void (*change)(ParamBlock&))
{
    change(*values);
    ++g_screensRun;
    return TRUE;
}
// One field of a wheel type (L1), one field a type never holds (L16) and one field of a disc type
// (discL1) are changed. A wheel entry should therefore show only the L1 change, and a disc entry
// only the discL1 change.
BOOL ChangeDimensions(HINSTANCE, HWND, ParamBlock* values)
{
    return RewriteSettings(values, [](ParamBlock& p) {
        p.dimensions[DIM_L1] = 123456;
        p.dimensions[DIM_L16] = 999;  // not part of a type
        p.discL1 = 77000;
    });
}
// For a wheel entry only option2 = 4 should reach the record. For a disc entry only discHeadMode =
// 2 should reach it, as headMode.
BOOL ChangeOptions(HINSTANCE, HWND, ParamBlock* values)
{
    return RewriteSettings(values, [](ParamBlock& p) {
        p.option2 = 4;
        p.option4 = p.option4 == 2 ? 1 : 2;  // not part of a type either
        p.discHeadMode = 2;
    });
}
// switches[21] is toggled rather than set, so the change is visible whatever the block held.
// discSwitches[3] = 2 differs from DiskType's 1.
BOOL ChangeSwitches(HINSTANCE, HWND, ParamBlock* values)
{
    return RewriteSettings(values, [](ParamBlock& p) {
        p.switches[21] = p.switches[21] == 2 ? 1 : 2;
        p.discSwitches[3] = 2;
    });
}

// The entry of a combo box the editor has chosen.
std::u16string Chosen(CComboBoxCtl& list)
{
    // The buffer holds 100 characters, which is enough for the names used here. The combo box must
    // have a selection for GetCurSel to name a valid entry.
    WCHAR text[100] = {};
    list.GetLBText(list.GetCurSel(), text, 100);
    return text;
}

// Each test in this fixture runs with the three fake settings screens in place of the editor's
// real ones.
class TypeCatalog : public SettingsScreenTest {
protected:
    void SetUp() override
    {
        SettingsScreenTest::SetUp();
        // The real screens are saved after the base SetUp and restored in TearDown before the base
        // TearDown. Tests in other fixtures then see the screens as they were.
        saved = g_typeItemScreens;
        g_typeItemScreens = {ChangeDimensions, ChangeOptions, ChangeSwitches};
        // The counter is reset only here, once per test, and not between loop passes inside a
        // test.
        g_screensRun = 0;
    }
    void TearDown() override
    {
        g_typeItemScreens = saved;
        SettingsScreenTest::TearDown();
    }
    // Each step receives the window in front when its turn comes: the catalogue, the editor, a
    // message box or the keyboard.
    BOOL Run(std::vector<Step> steps) { return RunWith<Catalog>(std::move(steps)); }
    void WriteWheelTypes(const std::vector<WheelTypeRecord>& r) { root.WriteFile(kWheelTypePath, Bytes(r)); }
    void WriteDiskTypes(const std::vector<DiskTypeRecord>& r) { root.WriteFile(kDiskTypePath, Bytes(r)); }
    // Wheel settings whose current type is the record `current` applied.
    ParamBlock Wheel(BYTE unit, const WheelTypeRecord& current)
    {
        // Params(1, unit) gives the wheel block for the chosen unit system, and the current record
        // is then applied on top of it.
        ParamBlock p = Applied(Params(1, unit), current);
        // 4242 is a value no record built here has for L16, since those keep 0. Any L16 carried
        // from the block into an entry, or from an entry into the block, changes the bytes.
        p.dimensions[DIM_L16] = 4242;
        return p;
    }
    // What the catalogue shows.
    struct Listed {
        // The names come from list column 0 and the bullet marks from column 1.
        std::vector<std::u16string> names, marks;
        std::u16string title, label, box;
        // MarkedRow is read from the dialog itself, not derived from the marks column. When a name
        // appears twice, the two can therefore be compared.
        int marked = -1;
        bool boxReadOnly = false;
    };
    static Listed Look(HWND dlg)
    {
        const HWND box = GetDlgItem(dlg, Catalog::kNameBoxId);
        return {Column(List(dlg), 0), Column(List(dlg), 1), Catalog::Current()->TitleText(),
                WindowText(GetDlgItem(dlg, Catalog::kLabelId)), WindowText(box), Catalog::Current()->MarkedRow(),
                (GetWindowLongW(box, GWL_STYLE) & ES_READONLY) != 0};
    }
    static Step Select(int row)
    {
        // The tap goes to column 0 of the row, as a stylus would, rather than setting the
        // selection by message.
        return [row](HWND dlg) { TapCell(List(dlg), row, 0); };
    }
    // Types the name into the editor's name box and confirms it.
    static Step NameAndOk(const char16_t* name)
    {
        // The text is set directly in the name box, with no keyboard involved, and OK is posted so
        // it runs from the editor's own message loop.
        return [name](HWND editor) {
            SetWindowTextW(GetDlgItem(editor, Item::kNameBoxId), name);
            PostCommand(editor, Item::kOkId);
        };
    }
    // Waits inside the editor's loop until its focus timer has fired.
    static void AwaitKeyboardReady()
    {
        // The loop makes up to 200 rounds of 5 ms, about one second, and pumps messages so the
        // timer can fire. It returns without failing if the editor never becomes ready; the later
        // tap then shows the result.
        for (int i = 0; i < 200 && !Item::Current()->KeyboardReady(); ++i) {
            Sleep(5);
            qplat::ProcessPendingMessages();
        }
    }

    TypeItemSettingsScreens saved{};
};

// ---------------------------------------------------------------- the list

TEST_F(TypeCatalog, OpeningListsTheWheelTypesAndMarksTheCurrentOne)
{
    // Record b appears twice, at rows 1 and 3, so the test shows how a repeated current name is
    // marked.
    const WheelTypeRecord b = WheelType(u"B", 2000);
    WriteWheelTypes({WheelType(u"A", 1000), b, WheelType(u"C", 3000), b});
    WriteParams(Wheel(1, b));
    Listed shown;
    // The first step reads the screen while the catalogue is up, and Close() then ends it.
    EXPECT_TRUE(Run({[&](HWND dlg) { shown = Look(dlg); }, Close()}));
    EXPECT_EQ(shown.names, (std::vector<std::u16string>{u"A", u"B", u"C", u"B"}));
    EXPECT_EQ(shown.marks, (std::vector<std::u16string>{u"", u"\u2022", u"", u"\u2022"})) << "both rows of the name";
    EXPECT_EQ(shown.marked, 3) << "the last of them";
    EXPECT_EQ(shown.title, Text(40023));
    EXPECT_EQ(shown.label, Text(40425));
    EXPECT_EQ(shown.box, u"B");
    EXPECT_TRUE(shown.boxReadOnly) << "the current type changes only through apply";
}

TEST_F(TypeCatalog, TheDiscDeviceShowsTheDiscTypes)
{
    // Device 4 is the one whose catalogue is expected to show the disc records.
    WriteDiskTypes({DiskType(u"Disc 1", 100000), DiskType(u"Disc 2", 120000)});
    ParamBlock p = Params(4, 1);
    CopyName(p.discTypeName, u"Disc 2");
    // The wheel type name does not match any disc record, so only discTypeName can produce the
    // mark on "Disc 2".
    CopyName(p.wheelTypeName, u"A wheel");
    WriteParams(p);
    Listed shown;
    Run({[&](HWND dlg) { shown = Look(dlg); }, Close()});
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(shown.names, (std::vector<std::u16string>{u"Disc 1", u"Disc 2"})),
                                 FIELD_IS(shown.marks, (std::vector<std::u16string>{u"", u"\u2022"})),
                                 FIELD_IS(shown.title, Text(40028)), FIELD_IS(shown.label, Text(40432)),
                                 FIELD_IS(shown.box, u"Disc 2")));
}

// A catalogue that cannot be read (a link out of the root, a pipe or a folder in its place, more
// entries than a list holds) is told at open, over the empty list, and stays as it is.
TEST_F(TypeCatalog, ACatalogueThatCannotBeReadIsToldAtOpen)
{
    namespace fs = std::filesystem;
    // The settings are valid in every case, so the notice can come only from the catalogue file.
    WriteParams(Wheel(1, WheelType(u"A", 1000)));
    const fs::path file = root.Host(kWheelTypePath), outside = root.Beside("-outside");
    // The file holds kMaxRecords + 1 records of 0x01 bytes, one more than the list can hold.
    const std::string many((CWheelTypeList::kMaxRecords + 1) * sizeof(WheelTypeRecord), '\1');
    // Each entry puts a different thing at the catalogue's path. The symlink case points outside
    // the test root.
    const std::function<void()> puts[] = {[&] { fs::create_symlink(outside, file); },
                                          [&] { ::mkfifo(file.c_str(), 0644); }, [&] { fs::create_directory(file); },
                                          [&] { root.WriteFile(kWheelTypePath, many); }};
    for (size_t i = 0; i < std::size(puts); ++i) {
        // remove_all clears what the previous case left. For the symlink it removes the link
        // itself, not the target outside the root.
        fs::remove_all(file);
        puts[i]();
        // The file type is recorded before the run so the check can show the catalogue did not
        // replace, remove or follow what was there.
        const fs::file_type before = fs::symlink_status(file).type();
        std::u16string notice;  // the notice comes once the screen is up
        Listed shown;
        // The empty first step lets the screen come up; the notice then arrives as a box, which
        // Answer confirms and records.
        Run({[](HWND) {}, Answer(true, &notice), [&](HWND dlg) { shown = Look(dlg); }, Close()});
        EXPECT_TRUE(FieldsAre(FIELD_IS(notice, Text(50143)), FIELD_IS(shown.names.size(), 0u),
                              FIELD_IS(fs::symlink_status(file).type(), before))) << i;
    }
    // The last case, the oversized file, is still in place after the loop. Its full size shows the
    // catalogue did not truncate or rewrite it.
    EXPECT_EQ(root.ReadFile(kWheelTypePath).size(), many.size());
}

// ---------------------------------------------------------------- apply

TEST_F(TypeCatalog, ApplyCopiesTheTypeExceptL16AndMovesTheMark)
{
    // Unit systems 1 and 2 are the millimetre and inch settings. Each pass rewrites both files, so
    // the passes do not depend on each other.
    for (BYTE unit : {1, 2}) {
        const WheelTypeRecord a = WheelType(u"A", 1000), b = WheelType(u"B", 2000);
        WriteWheelTypes({a, b});
        const ParamBlock before = Wheel(unit, b);
        WriteParams(before);
        // The catalogue bytes are kept so the test can check that apply changes only the settings
        // file.
        const std::string catalog = root.ReadFile(kWheelTypePath);
        // The current type again: not a byte changes.
        Run({Select(1), Command(Catalog::kApplyId), Close()});
        EXPECT_EQ(root.ReadFile(kParamPath), Bytes(before));

        Listed shown;
        // Applying row 0 makes A current, and the screen is read before closing to see the moved
        // mark and the name box.
        Run({Select(0), Command(Catalog::kApplyId), [&](HWND dlg) { shown = Look(dlg); }, Close()});
        EXPECT_EQ(shown.marks, (std::vector<std::u16string>{u"\u2022", u""}));
        EXPECT_EQ(shown.box, u"A");
        const ParamBlock after = ReadParams();
        // Before came from Wheel, so its L16 is 4242, while a's L16 is 0. Keeping 4242 shows that
        // L16 was skipped.
        EXPECT_EQ(after.dimensions[DIM_L16], 4242) << "L16 keeps its value";
        EXPECT_EQ(qplat::FieldText(after.wheelTypeName, PARAM_NAME_CHARS), u"A");
        // The type's own fields come from the record, and every other byte of
        // the block is as it was.
        EXPECT_EQ(Bytes(after), Bytes(Applied(before, a))) << "unit system " << int(unit);
        // The catalogue file itself is untouched by apply.
        EXPECT_EQ(root.ReadFile(kWheelTypePath), catalog);
    }
}

TEST_F(TypeCatalog, ApplyingADiscTypeCopiesItsFields)
{
    // With base 100000 the record has discL1 = 100000 and discL2 = 100005.
    const DiskTypeRecord d = DiskType(u"Disc 1", 100000);
    WriteDiskTypes({d});
    // These are the disc settings with unit 2. Their disc type name does not match "Disc 1", so
    // applying it is a real change.
    ParamBlock before = Params(4, 2);
    WriteParams(before);
    Run({Select(0), Command(Catalog::kApplyId), Close()});
    ParamBlock expected = before;
    // The record's four names go into the disc type name and the qod reference, scheme and
    // tolerance names.
    for (auto [field, name] : {std::pair{expected.discTypeName, d.name}, {expected.qodReferName, d.referName},
                               {expected.qodSchemeName, d.schemeName}, {expected.qodToleranceName, d.toleranceName}})
        CopyName(field, name);
    expected.discL1 = d.discL1;
    expected.discL2 = d.discL2;
    // Exactly four switch bytes are copied, the four that DiskType fills.
    std::memcpy(expected.discSwitches, d.switches, 4);
    expected.discOption1 = d.discOption1;
    expected.discHeadMode = d.headMode;
    // Every other byte of the block, wheel fields included, must stay as Params(4, 2) produced it.
    EXPECT_EQ(root.ReadFile(kParamPath), Bytes(expected));
}

TEST_F(TypeCatalog, ApplyThatCannotSaveChangesNothing)
{
    const WheelTypeRecord a = WheelType(u"A", 1000), b = WheelType(u"B", 2000);
    WriteWheelTypes({a, b});
    WriteParams(Wheel(1, b));
    const std::string before = root.ReadFile(kParamPath);
    std::u16string message;
    Listed shown;
    // The row is tapped and writes are set to fail from the first one, both in the same step, so
    // nothing is written before the apply.
    Run({[](HWND dlg) {
             TapCell(List(dlg), 0, 0);
             qplat::FailFileWritesAfter(0);
         },
         Command(Catalog::kApplyId), Answer(true, &message),
         [&](HWND dlg) {
             // Writes are allowed again before the screen is read, so the later New, Back and
             // Close run against a working file system.
             qplat::FailFileWritesAfter(-1);
             shown = Look(dlg);
         },
         // A later New restores the settings as the screen holds them: still B's.
         Command(Catalog::kNewId), [](HWND editor) { PostCommand(editor, Item::kBackId); }, Close()});
    // Apply reports the failed save through a box.
    EXPECT_EQ(message, Text(TEXT_SAVE_FAILED));
    // The mark and the name box still show B, as if apply had never run.
    EXPECT_EQ(shown.marks, (std::vector<std::u16string>{u"", u"\u2022"}));
    EXPECT_EQ(shown.box, u"B");
    // After the failed apply and the New/Back round trip, the settings file is byte for byte as it
    // was.
    EXPECT_EQ(root.ReadFile(kParamPath), before);
}

TEST_F(TypeCatalog, CommandsWithoutASelectedRowSaySo)
{
    // Nothing is selected after opening, so Edit, Delete and Apply each find no row.
    WriteWheelTypes({WheelType(u"A", 1000)});
    WriteParams(Wheel(1, WheelType(u"A", 1000)));
    const std::string before = root.ReadFile(kParamPath);
    std::u16string edit, remove, apply;
    Run({Command(Catalog::kEditId), Answer(true, &edit), Command(Catalog::kDeleteId), Answer(true, &remove),
         Command(Catalog::kApplyId), Answer(true, &apply), Close()});
    // All three commands report the same message.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(edit, Text(50047)), FIELD_IS(remove, Text(50047)),
                                 FIELD_IS(apply, Text(50047))));
    EXPECT_EQ(root.ReadFile(kParamPath), before);
    // Edit stops before the editor opens, so none of the settings screens run.
    EXPECT_EQ(g_screensRun, 0);
}

// ---------------------------------------------------------------- delete

TEST_F(TypeCatalog, DeletingMovesTheLaterRowsUpAndRefusesTheCurrentType)
{
    for (BYTE unit : {1, 2}) {
        std::vector<WheelTypeRecord> types;
        // All five records share base 1000 and differ only in their names, so only the names tell
        // the rows apart.
        for (const char16_t* n : {u"T0", u"T1", u"T2", u"T3", u"T4"}) types.push_back(WheelType(n, 1000));
        WriteWheelTypes(types);
        // Making T1 current means its row must be refused on delete.
        WriteParams(Wheel(unit, types[1]));
        const std::string params = root.ReadFile(kParamPath);
        std::u16string refused, question;
        std::vector<std::u16string> names;
        int selected = -1;
        // Deleting row 1 (T1) is refused. Deleting row 2 (T2) asks, and is confirmed by the Answer
        // step.
        Run({Select(1), Command(Catalog::kDeleteId), Answer(true, &refused),
             Select(2), Command(Catalog::kDeleteId), Answer(true, &question),
             [&](HWND dlg) {
                 names = Column(List(dlg), 0);
                 // LVM_GETNEXTITEM from -1 with LVNI_SELECTED returns the first selected row, or
                 // -1 if none is selected.
                 selected =
                     static_cast<int>(SendMessageW(List(dlg), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
             },
             Close()});
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(refused, Text(50049)), FIELD_IS(question, Text(50048)),
                                     FIELD_IS(names, (std::vector<std::u16string>{u"T0", u"T1", u"T3", u"T4"})),
                                     FIELD_IS(selected, 0)));
        // T2's bytes are gone and the records after it follow T1 in their old order, with no gap
        // or padding left in the file.
        EXPECT_EQ(root.ReadFile(kWheelTypePath),
                  Bytes(std::vector<WheelTypeRecord>{types[0], types[1], types[3], types[4]}));
        EXPECT_EQ(root.ReadFile(kParamPath), params) << "unit system " << int(unit);
    }
}

TEST_F(TypeCatalog, WithNoCurrentTypeATypeWithoutANameIsNeitherMarkedNorKept)
{
    // Both the current name and the first record's name are empty.
    const WheelTypeRecord nameless = WheelType(u"", 1000), b = WheelType(u"B", 2000);
    WriteWheelTypes({nameless, b});
    ParamBlock p = Wheel(1, b);
    // The block's wheel type name is cleared after Wheel applied b, so no type is current.
    CopyName(p.wheelTypeName, u"");
    WriteParams(p);
    std::vector<std::u16string> marks;
    std::u16string question;
    Run({[&](HWND dlg) {
             // The marks are read first, and then the nameless row is tapped and deleted in the
             // same step.
             marks = Column(List(dlg), 1);
             TapCell(List(dlg), 0, 0);
             PostCommand(dlg, Catalog::kDeleteId);
         },
         Answer(true, &question), Close()});
    // Two empty names do not count as a match, so no row is marked.
    EXPECT_EQ(marks, (std::vector<std::u16string>{u"", u""}));
    EXPECT_EQ(question, Text(50048)) << "asked, not refused as the current type";
    // Only b's record remains in the file.
    EXPECT_EQ(root.ReadFile(kWheelTypePath), Bytes(std::vector<WheelTypeRecord>{b}));
}

TEST_F(TypeCatalog, DeletingTheLastRecordLeavesAnEmptyFile)
{
    WriteDiskTypes({DiskType(u"Old", 1000)});
    ParamBlock p = Params(4, 1);
    // The current disc type is not in the catalogue, so its only record can be deleted.
    CopyName(p.discTypeName, u"Current");
    WriteParams(p);
    int rows = -1;
    std::u16string question;
    Run({Select(0), Command(Catalog::kDeleteId), Answer(true, &question),
         [&](HWND dlg) { rows = RowCount(List(dlg)); }, Close()});
    // The last remaining record draws a question of its own, unlike the one asked in the five-row
    // test.
    EXPECT_EQ(question, Text(50063));
    EXPECT_EQ(rows, 0);
    // Deleting every record leaves the file in place with zero bytes rather than removing it.
    EXPECT_TRUE(root.Exists(kDiskTypePath));
    EXPECT_EQ(root.ReadFile(kDiskTypePath), "");
}

// ---------------------------------------------------------------- new and edit

TEST_F(TypeCatalog, NewTakesTheSettingsScreensValuesAndLeavesTheSettingsFileAsItWas)
{
    for (BYTE unit : {1, 2}) {
        const WheelTypeRecord a = WheelType(u"A", 1000);
        WriteWheelTypes({a});
        const ParamBlock before = Wheel(unit, a);
        WriteParams(before);
        std::u16string title, box;
        int rows = -1;
        // New opens the editor with no row selected.
        Run({Command(Catalog::kNewId),
             [&](HWND editor) {
                 title = Item::Current()->TitleText();
                 box = WindowText(GetDlgItem(editor, Item::kNameBoxId));
                 // The tap must come after the focus timer, or no keyboard opens. Type then enters
                 // "Wheel B" through the keyboard.
                 AwaitKeyboardReady();
                 TapWindow(GetDlgItem(editor, Item::kNameBoxId));
             },
             Type(u"Wheel B"), Command(Item::kDimensionsId), Command(Item::kOptionsId), Command(Item::kSwitchesId),
             Command(Item::kOkId), [&](HWND dlg) { rows = RowCount(List(dlg)); }, Close()});
        // g_screensRun is reset only in SetUp, so it builds up across the loop. Each pass runs
        // three screens, giving 3 after unit 1 and 6 after unit 2, which is 3 * unit.
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(title, Text(40426)), FIELD_IS(box, Text(40435)), FIELD_IS(rows, 2),
                                     FIELD_IS(g_screensRun, 3 * unit)));
        // The fake screens changed the editor's values, but the settings file is restored to its
        // state before New.
        EXPECT_EQ(root.ReadFile(kParamPath), Bytes(before)) << "unit system " << int(unit);

        // The new entry is appended after A, and A's bytes are unchanged.
        const auto types = Records<WheelTypeRecord>(root.ReadFile(kWheelTypePath));
        ASSERT_EQ(types.size(), 2u);
        EXPECT_EQ(Bytes(types[0]), Bytes(a));
        // The new entry: the name, the lists' choices, and the settings as
        // the screens left them, with "L16" not carried.
        WheelTypeRecord expected{};
        CopyName(expected.name, u"Wheel B");  // no reference profiles, schemes or sets on this card: no names
        // before's dimensions are a's except L16, which is 4242 there. The entry drops L16 and
        // keeps 0.
        for (int k = 0; k < PARAM_DIMENSION_COUNT; ++k)
            expected.dimensions[k] = k == DIM_L16 ? 0 : before.dimensions[k];
        // L1 comes from the fake dimension screen. Its L16 and discL1 changes leave no trace in a
        // wheel entry.
        expected.dimensions[DIM_L1] = 123456;
        expected.option1 = before.option1;
        // option2 comes from the fake option screen, and option4 is not part of a record.
        expected.option2 = 4;
        expected.option3 = before.option3;
        expected.wheelTypeOption = before.wheelTypeOption;
        std::memcpy(expected.switches, before.switches, sizeof expected.switches);
        // a.switches[21] is 2, so the toggled value is 1.
        expected.switches[21] = before.switches[21] == 2 ? 1 : 2;
        EXPECT_EQ(Bytes(types[1]), Bytes(expected));
    }
}

TEST_F(TypeCatalog, EditStartsFromTheEntryAndWritesItBackInPlace)
{
    // A card with reference profiles, schemes and tolerance sets to choose from.
    CSchemeFile schemes;
    // Three schemes are written, including "Train A", the one WheelType names, and "Disc train",
    // the one DiskType names.
    ASSERT_EQ(schemes.Write(1, 2, 1, u"Train 0", 1, 1), 1);
    ASSERT_EQ(schemes.Write(1, 2, 1, u"Train A", 1, 1), 1);
    ASSERT_EQ(schemes.Write(1, 2, 1, u"Disc train", 1, 4), 1);
    // Two profile files exist, and the second one's first line is WheelType's reference name.
    root.WriteFile(kProgramFolder + u"Refer\\r0.ref", "Ref 0\r\n1000;500\r\n");
    root.WriteFile(kProgramFolder + u"Refer\\r1.ref", "Ref wheel\r\n1000;500\r\n");
    // The tolerance file holds two sets, the second named as in WheelType.
    root.WriteFile(kDopuskQavPath, NamedSets<DopuskQavRecord>({u"Tol 0", u"Tol A"}));

    for (BYTE unit : {1, 2}) {
        // a is made current through Wheel, so editing B does not touch the current type.
        const WheelTypeRecord a = WheelType(u"A", 1000), b = WheelType(u"B", 2000);
        WriteWheelTypes({a, b});
        ParamBlock before = Wheel(unit, a);
        WriteParams(before);
        std::u16string title, box, refer, scheme, tolerance;
        // Row 1 (B) is opened for editing.
        Run({Select(1), Command(Catalog::kEditId),
             [&](HWND editor) {
                 title = Item::Current()->TitleText();
                 box = WindowText(GetDlgItem(editor, Item::kNameBoxId));
                 refer = Chosen(Item::Current()->m_referList);
                 scheme = Chosen(Item::Current()->m_schemeList);
                 tolerance = Chosen(Item::Current()->m_toleranceList);
                 // Only the switch screen runs, posted from inside the editor before OK.
                 PostCommand(editor, Item::kSwitchesId);
             },
             Command(Item::kOkId), Close()});
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(title, Text(40427)), FIELD_IS(box, u"B"), FIELD_IS(refer, u"Ref wheel"),
                                     FIELD_IS(scheme, u"Train A"), FIELD_IS(tolerance, u"Tol A")));
        EXPECT_EQ(root.ReadFile(kParamPath), Bytes(before)) << "unit system " << int(unit);
        const auto types = Records<WheelTypeRecord>(root.ReadFile(kWheelTypePath));
        ASSERT_EQ(types.size(), 2u);
        // Only the switch toggle separates the saved entry from b: b.switches[21] goes from 2 to
        // 1.
        WheelTypeRecord expected = b;
        expected.switches[21] = b.switches[21] == 2 ? 1 : 2;
        EXPECT_EQ(Bytes(types[0]), Bytes(a));
        EXPECT_EQ(Bytes(types[1]), Bytes(expected)) << "the same entry, changed by the switch screen only";
    }
}

TEST_F(TypeCatalog, ClosingTheEditorWritesNoCatalogueAndTheSettingsComeBack)
{
    for (BYTE unit : {1, 2}) {
        // The disc record is the one edited and then left by Back.
        const DiskTypeRecord d = DiskType(u"Disc 1", 100000);
        WriteDiskTypes({d});
        ParamBlock before = Params(4, unit);
        // The current disc name matches no record, so neither pass involves the current type.
        CopyName(before.discTypeName, u"Other");
        WriteParams(before);
        const std::string catalog = root.ReadFile(kDiskTypePath);
        // Edit runs two screens and leaves by Back. New then leaves by WM_CLOSE, with no screen
        // run.
        Run({Select(0), Command(Catalog::kEditId), Command(Item::kDimensionsId),
             Command(Item::kOptionsId), Command(Item::kBackId), Command(Catalog::kNewId),
             [](HWND editor) { PostMessageW(editor, WM_CLOSE, 0, 0); }, Close()});
        // Neither way out saves, so the catalogue keeps its bytes.
        EXPECT_EQ(root.ReadFile(kDiskTypePath), catalog);
        EXPECT_EQ(root.ReadFile(kParamPath), Bytes(before)) << "unit system " << int(unit);
    }
    // A card whose files cannot be read under a screen: the editor reads
    // nothing of it, so there is nothing to tell.
    g_typeItemScreens.dimensions = [](HINSTANCE i, HWND o, ParamBlock* v) {
        const BOOL done = ChangeDimensions(i, o, v);
        // The comma operator runs FailFileReadsAfter(0) first and then returns the screen's
        // result.
        return qplat::FailFileReadsAfter(0), done;
    };
    std::u16string told;
    Run({Select(0), Command(Catalog::kEditId), Command(Item::kDimensionsId),
         [](HWND) { qplat::FailFileReadsAfter(-1); },
         [&](HWND front) { told = GetDlgItem(front, kBoxText) ? WindowText(GetDlgItem(front, kBoxText)) : u""; },
         Command(Item::kBackId), Close()});
    EXPECT_EQ(told, u"");
}

TEST_F(TypeCatalog, ADiscEntryIsWrittenFromTheDiscSettings)
{
    CSchemeFile schemes;
    // Only the two schemes written with last argument 4 should be offered for a disc entry, as the
    // check on offered shows.
    ASSERT_EQ(schemes.Write(1, 2, 1, u"Wheel train", 1, 1), 1);
    ASSERT_EQ(schemes.Write(1, 2, 1, u"Disc 0", 1, 4), 1);
    ASSERT_EQ(schemes.Write(1, 2, 1, u"Disc train", 1, 4), 1);
    // The disc tolerance file holds two sets, the second matching DiskType's tolerance name.
    root.WriteFile(kDopuskQodPath, NamedSets<DopuskQodRecord>({u"Tol 0", u"Tol D"}));
    const DiskTypeRecord d = DiskType(u"Disc 1", 100000);
    WriteDiskTypes({d});
    ParamBlock before = Params(4, 1);
    CopyName(before.discTypeName, u"Disc 1");
    WriteParams(before);
    std::vector<std::u16string> offered;
    std::u16string scheme, tolerance;
    Run({Select(0), Command(Catalog::kEditId),
         [&](HWND) {
             Item* item = Item::Current();
             // Every entry of the scheme list is collected, not just the chosen one.
             const int n = static_cast<int>(SendMessageW(item->m_schemeList.m_hWnd, CB_GETCOUNT, 0, 0));
             WCHAR text[100] = {};
             for (int i = 0; i < n; ++i) {
                 item->m_schemeList.GetLBText(i, text, 100);
                 offered.push_back(text);
             }
             scheme = Chosen(item->m_schemeList);
             tolerance = Chosen(item->m_toleranceList);
         },
         Command(Item::kDimensionsId), Command(Item::kOptionsId), Command(Item::kSwitchesId), Command(Item::kOkId),
         Close()});
    // Sorting means the check compares which schemes are offered, not their order.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::u16string>{u"Disc 0", u"Disc train"})) << "the disc schemes only";
    EXPECT_EQ(scheme, u"Disc train");
    EXPECT_EQ(tolerance, u"Tol D");
    EXPECT_EQ(root.ReadFile(kParamPath), Bytes(before));
    const auto types = Records<DiskTypeRecord>(root.ReadFile(kDiskTypePath));
    ASSERT_EQ(types.size(), 1u);
    DiskTypeRecord expected = d;
    // No disc reference profiles on this card: the entry keeps its own.
    expected.discL1 = 77000;
    expected.headMode = 2;
    expected.switches[3] = 2;
    EXPECT_EQ(Bytes(types[0]), Bytes(expected));
}

TEST_F(TypeCatalog, AListWithoutTheEntrysNameFallsBackToItsFirstEntryButTheReferenceIsKept)
{
    root.WriteFile(kDopuskQavPath, NamedSets<DopuskQavRecord>({u"Tol 0", u"Tol A"}));
    root.WriteFile(kProgramFolder + u"Refer\\r0.ref", "Ref 0\r\n1000;500\r\n");
    WheelTypeRecord a = WheelType(u"A", 1000);
    // The tolerance name matches neither set in the file.
    CopyName(a.toleranceName, u"Deleted set");
    WriteWheelTypes({a});
    // The block's names match no record, so editing row 0 does not edit the current type.
    WriteParams(Params(1, 2));
    std::u16string shownRefer;
    Run({Select(0), Command(Catalog::kEditId),
         [&](HWND editor) {
             shownRefer = Chosen(Item::Current()->m_referList);
             PostCommand(editor, Item::kOkId);
         },
         Close()});
    const auto types = Records<WheelTypeRecord>(root.ReadFile(kWheelTypePath));
    ASSERT_EQ(types.size(), 1u);
    // The missing tolerance set falls back to the first set in the file.
    EXPECT_EQ(Name(types[0].toleranceName), u"Tol 0");
    // The entry's profile is on another card: its name is offered and kept.
    EXPECT_EQ(shownRefer, u"Ref wheel");
    EXPECT_EQ(Name(types[0].referName), u"Ref wheel");
}

// Each way of leaving the editor is tried after all three screens have rewritten the values, once
// from New and once from Edit.
TEST_F(TypeCatalog, EveryWayOutOfTheEditorLeavesTheSettingsFileByteForByte)
{
    const WheelTypeRecord a = WheelType(u"A", 1000), b = WheelType(u"B", 2000);
    // A settings file longer than the block: its tail must survive as well.
    const std::string settings = Bytes(Wheel(1, a)) + std::string("tail of a longer file");
    // Edit opens row 1, which is B.
    auto opened = [](bool edit) -> std::vector<Step> {
        if (!edit) return {Command(Catalog::kNewId)};
        return {Select(1), Command(Catalog::kEditId)};
    };
    // Every way runs the three settings screens first, which write the file.
    const std::vector<Step> screens = {Command(Item::kDimensionsId), Command(Item::kOptionsId),
                                       Command(Item::kSwitchesId)};
    std::vector<DWORD> power;
    bool openAfterPower = false;
    // Each way pairs a name for failure messages with the steps that follow the screens.
    const std::vector<std::pair<const char*, std::vector<Step>>> ways = {
        {"confirm", {NameAndOk(u"C")}},
        {"a refused confirm, then back", {NameAndOk(u"A"), Answer(true), Command(Item::kBackId)}},
        {"the keyboard cancelled, then back", {[](HWND editor) {
                                                   AwaitKeyboardReady();
                                                   TapWindow(GetDlgItem(editor, Item::kNameBoxId));
                                               },
                                               CancelKeyboard(), Command(Item::kBackId)}},
        {"back", {Command(Item::kBackId)}},
        {"close", {Close()}},
        {"the power key", {[](HWND editor) {
                               // Earlier power requests are cleared, so only this key's requests
                               // are recorded.
                               qplat::ClearPowerStateRequests();
                               PostMessageW(editor, WM_POWERKEY, 0, 0);
                           },
                           Answer(true),
                           [&](HWND editor) {
                               // The requests are read while the editor is still up, after the
                               // power prompt was confirmed.
                               power = qplat::PowerStateRequests();
                               // The handheld sleeps; the editor is there when it wakes.
                               openAfterPower = Item::Current() != nullptr && editor == Item::Current()->m_hWnd;
                               PostCommand(editor, Item::kBackId);
                           }}},
    };
    // There are 2 openings × 6 ways, so 12 runs, and each rewrites both files first.
    for (bool edit : {false, true}) {
        for (const auto& [way, steps] : ways) {
            WriteWheelTypes({a, b});
            root.WriteFile(kParamPath, settings);
            power.clear();
            openAfterPower = false;
            // Each run opens the editor, runs the three screens, takes the way out, and closes the
            // catalogue.
            Run(Join(Join(opened(edit), Join(screens, steps)), {Close()}));
            // The whole file, including the tail past the block, must match what was written
            // before the run.
            EXPECT_EQ(root.ReadFile(kParamPath), settings) << (edit ? "edit, " : "new, ") << way;
            if (std::string(way) == "the power key") {
                // The key must have asked for exactly one state, POWER_STATE_OFF.
                EXPECT_EQ(power, std::vector<DWORD>{POWER_STATE_OFF}) << (edit ? "edit" : "new");
                EXPECT_TRUE(openAfterPower) << (edit ? "edit" : "new");
            }
        }
    }
}

// ---------------------------------------------------------------- the editor's name

TEST_F(TypeCatalog, TheEditorRefusesANameAnotherEntryHas)
{
    // The current type is A, with the same bytes as the first record.
    WriteWheelTypes({WheelType(u"A", 1000), WheelType(u"B", 2000)});
    WriteParams(Wheel(1, WheelType(u"A", 1000)));
    const std::string before = root.ReadFile(kWheelTypePath);
    std::u16string newMessage, editMessage;
    // The new entry and entry A named B; then A's own name again, which is accepted.
    Run({Command(Catalog::kNewId), NameAndOk(u"B"), Answer(true, &newMessage), Command(Item::kBackId), Select(0),
         Command(Catalog::kEditId), NameAndOk(u"B"), Answer(true, &editMessage), NameAndOk(u"A"), Close()});
    // New and Edit refuse a duplicate name with the same message.
    EXPECT_EQ(newMessage, Text(50050));
    EXPECT_EQ(editMessage, Text(50050));
    const auto types = Records<WheelTypeRecord>(root.ReadFile(kWheelTypePath));
    ASSERT_EQ(types.size(), 2u);
    // A's L16 is still 0 after the save, although the block it was edited against holds 4242.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(Name(types[0].name), u"A"), FIELD_IS(Name(types[1].name), u"B"),
                                 FIELD_IS(types[0].dimensions[DIM_L16], 0)));
}

TEST_F(TypeCatalog, WithAnEmptyCatalogueAnyNameIsAcceptedAndTheFileMade)
{
    // No disc catalogue exists before the run.
    ASSERT_FALSE(root.Exists(kDiskTypePath));
    WriteParams(Params(4, 1));
    bool madeByReading = true;
    // The file's existence is checked as soon as the catalogue is up, before New.
    Run({[&](HWND dlg) { madeByReading = root.Exists(kDiskTypePath); PostCommand(dlg, Catalog::kNewId); },
         NameAndOk(u"A name far longer than the forty-nine characters a field keeps"), Close()});
    EXPECT_FALSE(madeByReading);
    const auto types = Records<DiskTypeRecord>(root.ReadFile(kDiskTypePath));
    ASSERT_EQ(types.size(), 1u);
    // The name keeps its first 49 characters, and the spare bytes after it stay 0.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(Name(types[0].name), u"A name far longer than the forty-nine characters "),
                                 FIELD_IS(types[0].spare[0], 0), FIELD_IS(types[0].spare[1], 0)));
}

TEST_F(TypeCatalog, TheKeyboardOpensOnlyForATapAfterTheFirstFocus)
{
    // An empty catalogue is written, so New is the only way into the editor.
    WriteWheelTypes({});
    WriteParams(Params(1, 1));
    bool readyAtOpen = true;
    HWND focusAtOpen = nullptr, nameBox = nullptr, focusAfter = nullptr;
    std::u16string box;
    int keyboards = 0;
    Run({Command(Catalog::kNewId),
         [&](HWND editor) {
             // Right after opening, the editor is not yet ready for the keyboard, though focus is
             // already on the name box.
             readyAtOpen = Item::Current()->KeyboardReady();
             nameBox = GetDlgItem(editor, Item::kNameBoxId);
             focusAtOpen = GetFocus();
             AwaitKeyboardReady();
             TapWindow(nameBox);
         },
         [&](HWND keyboard) {
             // A window with a kKeyboardEdit control counts as one keyboard.
             keyboards += GetDlgItem(keyboard, kKeyboardEdit) != nullptr;
             // The keyboard returns an empty text.
             Type(u"")(keyboard);
         },
         [&](HWND editor) {
             box = WindowText(nameBox);
             focusAfter = GetFocus();
             PostCommand(editor, Item::kBackId);
         },
         Close()});
    EXPECT_FALSE(readyAtOpen);
    EXPECT_EQ(focusAtOpen, nameBox) << "the first focus opens no keyboard";
    EXPECT_EQ(keyboards, 1);
    EXPECT_EQ(box, Text(40426)) << "an empty name becomes the default name";
    // After the keyboard closes, focus is no longer on the name box, so the next focus does not
    // reopen it.
    EXPECT_NE(focusAfter, nameBox);
}

// ---------------------------------------------------------------- looking

TEST_F(TypeCatalog, SnapshotsOfTheCatalogueAndTheEditor)
{
    const WheelTypeRecord a = WheelType(u"Freight wheel", 1000);
    WriteWheelTypes({a, WheelType(u"Passenger wheel", 2000)});
    WriteParams(Wheel(1, a));
    bool catalogue = false, editor = false;
    // labelInk starts white, and the scan stops at the first pixel that differs.
    COLORREF labelInk = 0xFFFFFF;
    Run({[&](HWND) {
             catalogue = SaveShot("type_catalogue.png");
         },
         Select(0), Command(Catalog::kEditId),
         [&](HWND dlg) {
             editor = SaveShot("type_item.png");
             // Some ink of the label "Name" left of the name box.
             POINT o{0, 0};
             ClientToScreen(dlg, &o);
             // The scan covers client pixels x 10–59 and y 70–89, which are shifted to screen
             // coordinates with the client origin o.
             for (int y = 70; y < 90 && labelInk == 0xFFFFFF; ++y)
                 for (int x = 10; x < 60 && labelInk == 0xFFFFFF; ++x)
                     if (qplat::ScreenPixel(o.x + x, o.y + y) != 0xFFFFFFu)
                         labelInk = qplat::ScreenPixel(o.x + x, o.y + y);
             PostCommand(dlg, Item::kBackId);
         },
         Close()});
    EXPECT_TRUE(catalogue);
    EXPECT_TRUE(editor);
    EXPECT_NE(labelInk, 0xFFFFFFu);

    // After the language switch, the same screens are shot again. New shows the editor's title in
    // that language.
    UseLanguage("RUS.LNG");
    std::u16string title;
    Run({[&](HWND) {
             catalogue = SaveShot("type_catalogue_ru.png");
         },
         Command(Catalog::kNewId),
         [&](HWND dlg) {
             editor = SaveShot("type_item_ru.png");
             title = Item::Current()->TitleText();
             PostCommand(dlg, Item::kBackId);
         },
         Close()});
    EXPECT_TRUE(catalogue);
    EXPECT_TRUE(editor);
    EXPECT_EQ(title, u"Новый тип колеса");
}

}  // namespace
