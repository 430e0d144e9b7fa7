// The tolerance-set editor against its files: what it shows for which
// settings, and every byte it writes to "Dopusk.qav", "Dopusk.qod" and
// "param.qav" for save, cancel, new, edit, delete, make-current and close, in
// millimetres and in inches.

#include "dialogs/ToleranceEditorDlg.h"
#include "settings/writer/ParamBlockWriter.h"

#include "tests/dialogs/SettingsScreenTestSupport.h"
#include "tests/support/Fields.h"
#include "tests/support/faults/CardFaults.h"

using namespace qtest;

namespace {

using Dlg = CToleranceEditorDlg;

// Each limit entry k gets four distinct values that rise in the order lower, lower warning, upper
// warning, upper, so a word that lands in the wrong array or slot changes the bytes. For base 1000
// and k 0 the values are 1001, 1003, 1007 and 1009, which the opening test expects to show in
// millimetres as 1.00, 1.00, 1.01 and 1.01, rounded to two places.
DopuskQavRecord QavSet(const char16_t* name, LONG base)
{
    DopuskQavRecord r{};
    CopyName(r.name, name);
    for (int k = 0; k < QAV_LIMIT_COUNT; ++k) {
        r.lower[k] = base + 10 * k + 1;
        r.lowerWarning[k] = base + 10 * k + 3;
        r.upperWarning[k] = base + 10 * k + 7;
        r.upper[k] = base + 10 * k + 9;
    }
    // A non-zero spare word lets the byte comparisons catch a save that clears or drops the word
    // after the limits.
    r.spare = 0x12345678;
    return r;
}

// Word i holds base + 111·i, so every word differs from its neighbours and from zero; with base
// 1000, word 0 is 1000 and word 4 is 1444. A word the screen zeroes or shifts then shows up in the
// byte-level checks, and the spare word is a non-zero marker for the same reason.
DopuskQodRecord QodSet(const char16_t* name, LONG base)
{
    DopuskQodRecord r{};
    CopyName(r.name, name);
    for (int i = 0; i < QOD_LIMIT_COUNT; ++i) r.limits[i] = base + 111 * i;
    r.spare = 0x0BADF00D;
    return r;
}

// Both helpers look the list controls up on the dialog by the ids the dialog class publishes, so
// each step finds them again from the handle it is given.
HWND SetList(HWND dlg) { return GetDlgItem(dlg, Dlg::kSetListId); }
HWND ValueList(HWND dlg) { return GetDlgItem(dlg, Dlg::kValueListId); }

// The value list's headers and its value and unit cells that do not show
// whole (column 0 is the long row label, which its column cannot hold).
std::vector<std::u16string> CutTexts(HWND list)
{
    // The headers and cells of columns 1 to 5 are each tested against their column's width. An
    // empty result means everything fits, which the snapshot test asserts in English and in
    // Russian.
    std::vector<std::u16string> cut;
    for (int c = 1; c <= 5; ++c) {
        if (!FitsColumn(list, c, ColumnHeader(list, c))) cut.push_back(ColumnHeader(list, c));
        for (int r = 0; r < RowCount(list); ++r)
            if (!FitsColumn(list, c, CellText(list, r, c))) cut.push_back(CellText(list, r, c));
    }
    return cut;
}

// The first rows' row labels, too long for their column, end in "...": the
// most pixel rows with ink that one shows in the last 8 columns before its
// cell's right padding (4 pixels); dots fill a row or three, a letter cut
// there many.
int LabelEndInkRows(HWND list)
{
    // Only column 0 is measured, since that is where the labels are. For a width of 40 and a cell
    // centred at x 20, textEnd is 20 − 20 + 40 − 4 = 36, and pixels 28 to 35 are scanned on the 17
    // pixel rows from 8 above to 8 below the centre. The result is the largest count over at most
    // the first three rows, so a list with no rows gives 0.
    int most = 0;
    const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
    for (int r = 0; r < std::min(3, RowCount(list)); ++r) {
        const POINT c = CellCentre(list, r, 0);
        const int textEnd = c.x - width / 2 + width - 4;
        int rows = 0;
        for (int y = c.y - 8; y <= c.y + 8; ++y) {
            bool ink = false;
            // Any pixel other than pure white counts as ink, so the measure assumes a white cell
            // background behind the label's end.
            for (int x = textEnd - 8; x < textEnd; ++x) ink = ink || qplat::ScreenPixel(x, y) != 0xFFFFFFu;
            rows += ink ? 1 : 0;
        }
        most = std::max(most, rows);
    }
    return most;
}

// Fixture for the screen: Run hands the steps to RunWith for this dialog, and each step gets the
// window the tests treat as the one in front, either the dialog itself or a keyboard or message
// box it opened. The helpers below write the sets' files and the settings before a run.
class ToleranceEditor : public SettingsScreenTest {
protected:
    BOOL Run(std::vector<Step> steps) { return RunWith<Dlg>(std::move(steps)); }
    // Tapping the name field opens the on-screen keyboard, so a TapName step is followed by a step
    // that types into that keyboard.
    static Step TapName()
    {
        return [](HWND dlg) { TapWindow(GetDlgItem(dlg, Dlg::kNameFieldId)); };
    }
    // Each call replaces the whole file with the given records back to back. An empty vector
    // leaves an empty file, which later checks compare with "".
    void WriteQav(const std::vector<DopuskQavRecord>& sets) { root.WriteFile(kDopuskQavPath, Bytes(sets)); }
    void WriteQod(const std::vector<DopuskQodRecord>& sets) { root.WriteFile(kDopuskQodPath, Bytes(sets)); }
    // Wheel settings naming set "B" as current, every switch as given.
    ParamBlock Wheel(BYTE unit, BYTE switchValue = 2)
    {
        // With the default 2 every wheel switch is on; passing 1 turns them all off so a test can
        // turn on only the rows it names. The wheel type name is set so the tests can see whether
        // a save keeps it.
        ParamBlock p = Params(1, unit);
        for (BYTE& s : p.switches) s = switchValue;
        CopyName(p.qavToleranceName, u"B");
        CopyName(p.wheelTypeName, u"Type 1");
        return p;
    }
    ParamBlock Disc(BYTE unit)
    {
        // All disc switches are on, and "D2" is the current disc set, the second record in the
        // disc tests.
        ParamBlock p = Params(4, unit);
        for (BYTE& s : p.discSwitches) s = 2;
        CopyName(p.qodToleranceName, u"D2");
        CopyName(p.discTypeName, u"Disc type");
        return p;
    }
};

// ---------------------------------------------------------------- what is shown

TEST_F(ToleranceEditor, OpeningSelectsTheFirstSetAndMarksTheCurrentOne)
{
    // Set B is the one the settings name, so the mark belongs on row 1 while selection starts at
    // row 0.
    WriteParams(Wheel(1));
    WriteQav({QavSet(u"A", 1000), QavSet(u"B", 2000), QavSet(u"C", 3000)});
    std::vector<std::u16string> names, marks, firstRow;
    // Both start at −2, a value the dialog is not expected to report, so a step that did not run
    // cannot pass as −1 (no current set) or as 0.
    int selected = -2, current = -2;
    EXPECT_TRUE(Run({[&](HWND dlg) {
                         names = Column(SetList(dlg), 0);
                         marks = Column(SetList(dlg), 1);
                         firstRow = {CellText(ValueList(dlg), 0, 1), CellText(ValueList(dlg), 0, 2),
                                     CellText(ValueList(dlg), 0, 3), CellText(ValueList(dlg), 0, 4)};
                         selected = Dlg::Current()->SelectedSet();
                         current = Dlg::Current()->CurrentSet();
                     },
                     Close()}));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(names, (std::vector<std::u16string>{u"A", u"B", u"C"})),
                                 FIELD_IS(marks, (std::vector<std::u16string>{u"", u"\u2022", u""})),
                                 FIELD_IS(selected, 0), FIELD_IS(current, 1)));
    // Set A's first row in the column order lower, lower warning, upper warning, upper.
    EXPECT_EQ(firstRow, (std::vector<std::u16string>{u"1.00", u"1.00", u"1.01", u"1.01"}));

    // No set carries the settings' name: no mark at all.
    ParamBlock p = Wheel(1);
    // Only the current name changes; the sets' file stays as written above.
    CopyName(p.qavToleranceName, u"Z");
    WriteParams(p);
    EXPECT_TRUE(Run({[&](HWND dlg) { marks = Column(SetList(dlg), 1); }, Close()}));
    EXPECT_EQ(marks, (std::vector<std::u16string>{u"", u"", u""}));

    // Sets that cannot be read (a folder in the file's place) are told over the opened screen.
    std::filesystem::remove(root.Host(kDopuskQavPath));
    // A directory at the file's path makes reading the sets fail while opening the screen still
    // succeeds.
    std::filesystem::create_directory(root.Host(kDopuskQavPath));
    std::u16string notice;
    // The empty first step lets the dialog open. The next step answers the message box it shows
    // and keeps its text, and only then is the list read, so the notice comes after the screen is
    // up.
    EXPECT_TRUE(Run({[](HWND) {}, Answer(true, &notice), [&](HWND dlg) { names = Column(SetList(dlg), 0); }, Close()}));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(notice, Text(50143)), FIELD_IS(names.size(), 0u)));
}

TEST_F(ToleranceEditor, RowsFollowDeviceTypeSwitchesAndOptions)
{
    // The switch indexes are positions in p.switches that get set to 2; every other switch stays
    // at 1 (off) because Wheel(1, 1) is used.
    struct Case {
        const char* what;
        BYTE deviceType, option2;
        std::vector<int> on;  // switch indexes k of byte 820 + k
        std::vector<std::u16string> rows;
    };
    // The device-type cases turn on no switches yet still show one row each, so for types 2 and 3
    // that row does not depend on the switches. Option2 at 4 removes qR, and at 3 it adds Sdb
    // after Sd.
    const std::vector<Case> cases = {
        {"factory switches", 1, 1, {0, 1, 2}, {u"Sh", u"Sd", u"qR"}},
        {"flange slope hidden by variant 4", 1, 4, {0, 1, 2}, {u"Sh", u"Sd"}},
        {"variant 3 adds the second thickness", 1, 3, {1}, {u"Sd", u"Sdb"}},
        {"diameter of the gauge device", 2, 1, {}, {u"D"}},
        {"reading of the step gauge", 3, 1, {}, {u"G"}},
        {"all on",
         1,
         3,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
         {u"Sh", u"Sd", u"qR", u"Sl", u"Sdb", u"Lb", u"D", u"T", u"Wr", u"dSd", u"Wn", u"Fa", u"Sa", u"Ti", u"Hw",
          u"W", u"G", u"Oh"}},
    };
    WriteQav({QavSet(u"A", 1000)});
    for (const Case& c : cases) {
        ParamBlock p = Wheel(1, 1);
        p.deviceType = c.deviceType;
        p.option2 = c.option2;
        for (int k : c.on) p.switches[k] = 2;
        WriteParams(p);
        std::vector<std::u16string> labels;
        // Run's result is ignored here; only the label column read in the step matters.
        Run({[&](HWND dlg) { labels = Column(ValueList(dlg), 0); }, Close()});
        std::vector<std::u16string> shorts;
        // A label is the short name, a hyphen and a caption, so the text before the first '-' is
        // compared; a label without '-' is kept whole because find returns npos.
        for (const auto& l : labels) shorts.push_back(l.substr(0, l.find(u'-')));
        EXPECT_EQ(shorts, c.rows) << c.what;
    }
    // Checks the resource texts behind the first wheel row, which pins down the label format used
    // above.
    EXPECT_EQ(Text(40604) + u"-" + Text(40343), u"Sh-Flange height") << "label: short name, '-', caption";

    // The disc rows follow the disc switches 1328 to 1331.
    WriteQod({QodSet(u"D1", 5000)});
    // Disc(1) turns all four disc switches on; setting one of them to 1 leaves three rows, whose
    // short names are checked by prefix.
    ParamBlock d = Disc(1);
    d.discSwitches[1] = 1;
    WriteParams(d);
    std::vector<std::u16string> labels;
    Run({[&](HWND dlg) { labels = Column(ValueList(dlg), 0); }, Close()});
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(labels[0].substr(0, 2), u"H-"), FIELD_IS(labels[1].substr(0, 2), u"U-"),
                                 FIELD_IS(labels[2].substr(0, 3), u"Th-")));
}

TEST_F(ToleranceEditor, LengthsFollowTheUnitSystemAnglesAndPercentagesDoNot)
{
    // Base 0 keeps the other words small, and the words set here are picked so that each unit rule
    // gives a round reading.
    DopuskQavRecord set = QavSet(u"A", 0);
    set.lower[0] = 25400;   // row 1, a length
    set.lower[8] = 45000;   // row 12, an angle
    set.lower[11] = 2500;   // row 14, a percentage
    set.lower[2] = 30000;   // row 3, angle or length by byte 813
    // −1 in a word means no limit, shown as an empty cell in the upper column.
    set.upper[0] = -1;      // no limit: an empty cell
    WriteQav({set});
    struct Shown {
        std::u16string length, angle, percent, slope, none;
        std::u16string lengthUnit, angleUnit, percentUnit, slopeUnit;
    };
    // Turns on switches 0, 2, 3 and 5 only, giving the four rows listed below. slopeOption goes to
    // option4, which decides whether row qR is a length or an angle. Column 1 is the lower limit,
    // column 4 the upper limit and column 5 the unit.
    auto show = [&](BYTE unit, BYTE slopeOption) {
        ParamBlock p = Wheel(unit, 1);
        for (int k : {0, 2, 3, 5}) p.switches[k] = 2;
        p.option4 = slopeOption;
        WriteParams(p);
        Shown s;
        Run({[&](HWND dlg) {
                 HWND list = ValueList(dlg);
                 // Rows: Sh (0), qR (1), Fa (2), Ti (3).
                 s = {CellText(list, 0, 1), CellText(list, 2, 1), CellText(list, 3, 1), CellText(list, 1, 1),
                      CellText(list, 0, 4), CellText(list, 0, 5), CellText(list, 2, 5), CellText(list, 3, 5),
                      CellText(list, 1, 5)};
             },
             Close()});
        return s;
    };
    // In millimetres, lengths show two places: 25400 reads 25.40 mm, so a stored length is in
    // thousandths of a millimetre. The angle and percentage words read 45.00 and 2.50 on the same
    // scale, and the slope follows the length unit.
    Shown mm = show(1, 1);
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(mm.length, u"25.40"), FIELD_IS(mm.angle, u"45.00"),
                                 FIELD_IS(mm.percent, u"2.50"), FIELD_IS(mm.slope, u"30.00"), FIELD_IS(mm.none, u""),
                                 FIELD_IS(mm.lengthUnit, Text(40305)), FIELD_IS(mm.angleUnit, u"\u00B0"),
                                 FIELD_IS(mm.percentUnit, u"%"), FIELD_IS(mm.slopeUnit, Text(40305))));

    // In inches, 25400 becomes 1.000 (25.4 mm per inch) and the slope's 30000 becomes 30 / 25.4 =
    // 1.1811, shown as 1.181. Angles and percentages keep their value and only gain a third place.
    Shown in = show(2, 1);
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(in.length, u"1.000"), FIELD_IS(in.angle, u"45.000"),
                                 FIELD_IS(in.percent, u"2.500"), FIELD_IS(in.slope, u"1.181"),
                                 FIELD_IS(in.lengthUnit, Text(40306))));

    // Byte 813 = 2: the slope is an angle, in degrees in both unit systems.
    Shown angle = show(2, 2);
    EXPECT_EQ(angle.slope, u"30.000");
    EXPECT_EQ(angle.slopeUnit, u"\u00B0");
}

// ---------------------------------------------------------------- saving

TEST_F(ToleranceEditor, EditAndSaveWithoutAChangeKeepsEveryByte)
{
    // Each pass rewrites both files, so the two unit systems are tested independently. The odd set
    // adds −1 words and a value at an entry no row shows, and all of these must come back
    // unchanged.
    for (BYTE unit : {1, 2}) {
        DopuskQavRecord odd = QavSet(u"A", 12345);
        odd.lower[1] = -1;
        odd.upper[8] = -1;
        odd.lowerWarning[14] = 777;  // a position without a row
        WriteQav({odd, QavSet(u"B", 2000)});
        WriteParams(Wheel(unit));
        const std::string sets = root.ReadFile(kDopuskQavPath);
        const std::string params = root.ReadFile(kParamPath);
        // Saves without any change, then reads Editing() as 0 after the save; a second edit is
        // cancelled. Neither the sets' file nor the settings may change by a byte in either unit
        // system.
        EXPECT_TRUE(Run({Command(Dlg::kEditId), Command(Dlg::kSaveId),
                         [](HWND) { EXPECT_EQ(Dlg::Current()->Editing(), 0); }, Command(Dlg::kEditId),
                         Command(Dlg::kCancelId), Close()}));
        EXPECT_EQ(root.ReadFile(kDopuskQavPath), sets) << "unit system " << int(unit);
        EXPECT_EQ(root.ReadFile(kParamPath), params);
    }
}

// The sixteen disc words form four groups of four. In each group, the words at j 0 and 2 are shown
// in groups 0 and 3, and those at j 1 and 3 in groups 1 and 2, as the loop below spells out.
TEST_F(ToleranceEditor, DiscSetsStoreTheHalfARowDoesNotUseAsZero)
{
    for (BYTE unit : {1, 2}) {
        // A set as this screen writes it: every unused half is 0.
        DopuskQodRecord written = QodSet(u"D1", 1000);
        // Zeroes the halves no row shows: j 0 and 2 in groups 1 and 2 (words 4, 6, 8, 10), and j 1
        // and 3 in groups 0 and 3 (words 1, 3, 13, 15).
        for (int j : {0, 2}) written.limits[4 + j] = written.limits[8 + j] = 0;
        for (int j : {1, 3}) written.limits[j] = written.limits[12 + j] = 0;
        // Word 12 is a shown lower-warning word; putting −1 there checks that "no limit" survives
        // the round trip.
        written.limits[12] = -1;
        WriteQod({written, QodSet(u"D2", 9000)});
        WriteParams(Disc(unit));
        const std::string before = root.ReadFile(kDopuskQodPath);
        Run({Command(Dlg::kEditId), Command(Dlg::kSaveId), Close()});
        EXPECT_EQ(root.ReadFile(kDopuskQodPath), before) << "unit system " << int(unit);

        // A set from elsewhere: the halves the rows do not show become 0,
        // the shown words and the further word stay.
        WriteQod({QodSet(u"D1", 1000), QodSet(u"D2", 9000)});
        // Here every word is non-zero. After a save, a shown word such as 5 keeps 1000 + 555,
        // while an unshown word such as 4 must read 0.
        Run({Command(Dlg::kEditId), Command(Dlg::kSaveId), Close()});
        const auto sets = Records<DopuskQodRecord>(root.ReadFile(kDopuskQodPath));
        ASSERT_EQ(sets.size(), 2u);
        const DopuskQodRecord source = QodSet(u"D1", 1000);
        for (int i = 0; i < QOD_LIMIT_COUNT; ++i) {
            const int j = i % 4, group = i / 4;  // groups: lower, upper, upper warning, lower warning
            const bool lowerSide = j == 0 || j == 2;
            const bool shown = lowerSide ? (group == 0 || group == 3) : (group == 1 || group == 2);
            EXPECT_EQ(sets[0].limits[i], shown ? source.limits[i] : 0) << "word " << i;
        }
        EXPECT_EQ(sets[0].spare, source.spare);
        // The set that was not edited is written back unchanged.
        EXPECT_EQ(Bytes(sets[1]), Bytes(QodSet(u"D2", 9000)));
    }
}

TEST_F(ToleranceEditor, AnEditedCellSavesExactlyWhatItShows)
{
    for (BYTE unit : {1, 2}) {
        WriteQav({QavSet(u"A", 1000)});
        ParamBlock p = Wheel(unit, 1);
        // The row order here is Sh, Sd, Fa, Ti; Fa is limit entry 8 and Ti is entry 11, as in the
        // test above.
        for (int k : {0, 1, 3, 5}) p.switches[k] = 2;  // rows Sh, Sd, Fa, Ti
        WriteParams(p);
        std::u16string lengthCell, angleCell, percentCell;
        // Three cells are edited in one session: Sh's lower limit, Fa's upper limit and Ti's lower
        // warning. The texts are read before the step posts Save.
        Run({Command(Dlg::kEditId), [](HWND dlg) { TapCell(ValueList(dlg), 0, 1, true); }, Type(u"1.2345"),
             [](HWND dlg) { TapCell(ValueList(dlg), 2, 4, true); }, Type(u"45"),
             [](HWND dlg) { TapCell(ValueList(dlg), 3, 2, true); }, Type(u"2.5"),
             [&](HWND dlg) {
                 lengthCell = CellText(ValueList(dlg), 0, 1);
                 angleCell = CellText(ValueList(dlg), 2, 4);
                 percentCell = CellText(ValueList(dlg), 3, 2);
                 PostCommand(dlg, Dlg::kSaveId);
             },
             Close()});
        const auto sets = Records<DopuskQavRecord>(root.ReadFile(kDopuskQavPath));
        ASSERT_EQ(sets.size(), 1u);
        DopuskQavRecord expected = QavSet(u"A", 1000);
        const bool mm = unit == 1;
        // The cell is cut to the unit's places, so 1.2345 shows as 1.23 in millimetres and 1.234
        // in inches. The stored word is taken from that shown value, not from the typed text.
        EXPECT_EQ(lengthCell, mm ? u"1.23" : u"1.234");
        EXPECT_EQ(angleCell, mm ? u"45.00" : u"45.000");
        EXPECT_EQ(percentCell, mm ? u"2.50" : u"2.500");
        // In millimetres, 1.23 × 1000 = 1230. In inches, 1.234 × 25400 = 31343.6, stored as 31343,
        // whereas 1.2345 × 25400 would have given 31356.3.
        expected.lower[0] = mm ? 1230 : 31343;  // 1.234 in = 31343.6 µm, truncated
        expected.upper[8] = 45000;       // limit entry 8 in thousandths of a degree
        expected.lowerWarning[11] = 2500;  // entry 11 in thousandths in both unit systems
        EXPECT_EQ(Bytes(sets[0]), Bytes(expected)) << "unit system " << int(unit);
    }
}

TEST_F(ToleranceEditor, RefusedCancelledAndEmptyCellsChangeNothing)
{
    DopuskQavRecord set = QavSet(u"A", 1000);
    // The −1 upper word leaves cell (0, 4) empty for the last step.
    set.upper[0] = -1;
    WriteQav({set});
    WriteParams(Wheel(1));
    const std::string before = root.ReadFile(kDopuskQavPath);
    std::u16string afterRefused, afterPoint, afterCancel, afterTooLarge;
    std::u16string refused, point, tooLarge;
    HWND frontAfterEmptyTap = nullptr, screen = nullptr;
    // Each bad entry opens a message box that the next Answer closes while keeping its text; the
    // step after that reads the cell and taps the next one. Column 3 shows 1.01, from the upper
    // warning value 1007.
    Run({Command(Dlg::kEditId), [](HWND dlg) { TapCell(ValueList(dlg), 0, 1, true); }, Type(u"abc"),
         Answer(true, &refused),
         [&](HWND dlg) {
             afterRefused = CellText(ValueList(dlg), 0, 1);
             TapCell(ValueList(dlg), 0, 1, true);
         },
         Type(u"."), Answer(true, &point),
         [&](HWND dlg) {
             afterPoint = CellText(ValueList(dlg), 0, 1);
             TapCell(ValueList(dlg), 0, 2, true);
         },
         CancelKeyboard(),
         [&](HWND dlg) {
             afterCancel = CellText(ValueList(dlg), 0, 2);
             TapCell(ValueList(dlg), 0, 3, true);
         },
         Type(u"99999999"), Answer(true, &tooLarge),
         [&](HWND dlg) {
             afterTooLarge = CellText(ValueList(dlg), 0, 3);
             screen = dlg;
             TapCell(ValueList(dlg), 0, 4, true);  // the empty cell of the -1 word
         },
         [&](HWND front) {
             frontAfterEmptyTap = front;
             PostCommand(front, Dlg::kSaveId);
         },
         Close()});
    // A refusal says why, and the previous value stays.
    EXPECT_EQ(refused, Text(TEXT_NOT_A_NUMBER));
    EXPECT_EQ(point, Text(TEXT_NOT_A_NUMBER)) << "a lone point";
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(tooLarge, Text(TEXT_OUT_OF_RANGE)), FIELD_IS(afterRefused, u"1.00"),
                                 FIELD_IS(afterPoint, u"1.00"), FIELD_IS(afterCancel, u"1.00"),
                                 FIELD_IS(afterTooLarge, u"1.01")));
    EXPECT_EQ(frontAfterEmptyTap, screen) << "an empty cell opens no keyboard";
    // The save runs after all the refusals, so a byte-equal file shows that none of them changed a
    // word and that the −1 is kept.
    EXPECT_EQ(root.ReadFile(kDopuskQavPath), before) << "the -1 word survives the save";
}

TEST_F(ToleranceEditor, AHiddenRowKeepsItsWordsWhenTheSetIsSaved)
{
    WriteQav({QavSet(u"A", 1000)});
    ParamBlock p = Wheel(1, 1);
    // Wheel(1, 1) has every switch off, so only Sh is listed; its upper limit is in column 4.
    p.switches[0] = 2;  // only row Sh; the angle row (switch 823) is off
    WriteParams(p);
    Run({Command(Dlg::kEditId), [](HWND dlg) { TapCell(ValueList(dlg), 0, 4, true); }, Type(u"3"),
         Command(Dlg::kSaveId), Close()});
    const auto sets = Records<DopuskQavRecord>(root.ReadFile(kDopuskQavPath));
    ASSERT_EQ(sets.size(), 1u);
    DopuskQavRecord expected = QavSet(u"A", 1000);
    // Typing 3 in millimetres stores 3000 in upper[0]. Every other word, including those of rows
    // not shown, must match the source.
    expected.upper[0] = 3000;
    EXPECT_EQ(Bytes(sets[0]), Bytes(expected));
}

// ---------------------------------------------------------------- new sets and names

TEST_F(ToleranceEditor, ANewSetIsAppendedWithTheTypedName)
{
    for (BYTE unit : {1, 2}) {
        WriteQav({QavSet(u"A", 1000)});
        WriteParams(Wheel(unit));
        const std::string before = root.ReadFile(kDopuskQavPath);
        std::u16string title, field, zero;
        HWND focusAfterName = nullptr, nameField = nullptr;
        // The New command fills the title and the name field with the same default text and sets
        // the limits to zero. Tapping the field and then typing sets the name, and focus is read
        // before Save is posted.
        Run({Command(Dlg::kNewId),
             [&](HWND dlg) {
                 title = Dlg::Current()->TitleText();
                 field = WindowText(GetDlgItem(dlg, Dlg::kNameFieldId));
                 zero = CellText(ValueList(dlg), 0, 1);
                 TapWindow(GetDlgItem(dlg, Dlg::kNameFieldId));
             },
             Type(u"Wheel set 2"),
             [&](HWND dlg) {
                 nameField = GetDlgItem(dlg, Dlg::kNameFieldId);
                 focusAfterName = GetFocus();
                 PostCommand(dlg, Dlg::kSaveId);
             },
             Close()});
        EXPECT_EQ(title, Text(40415));
        EXPECT_EQ(field, Text(40415));
        EXPECT_EQ(zero, unit == 1 ? u"0.00" : u"0.000");
        // Focus must have left the name field once the keyboard closed; otherwise the field would
        // ask for the name again.
        EXPECT_NE(focusAfterName, nameField) << "the keyboard must not open again by itself";
        const std::string after = root.ReadFile(kDopuskQavPath);
        // The new record is appended: the old bytes stay as the prefix, and the added record is
        // all zero except for its name, spare word included.
        ASSERT_EQ(after.size(), before.size() + sizeof(DopuskQavRecord));
        EXPECT_EQ(after.substr(0, before.size()), before);
        DopuskQavRecord expected{};
        CopyName(expected.name, u"Wheel set 2");
        EXPECT_EQ(after.substr(before.size()), Bytes(expected));
    }
}

TEST_F(ToleranceEditor, TheNameFieldAsksAgainOnlyWhenTapped)
{
    // Starts from an empty sets file, so cancel can be checked as leaving it empty.
    WriteQav({});
    WriteParams(Wheel(1));
    std::u16string name;
    int keyboards = 0;
    // The first keyboard comes from TapName. The step after it sees the screen again, and only
    // tapping the field opens a second keyboard, where an empty entry is ignored.
    Run({Command(Dlg::kNewId), TapName(),
         [&](HWND kb) {
             ++keyboards;
             Type(u"First")(kb);
         },
         [&](HWND dlg) {
             // Still the screen: the keyboard did not come back.
             EXPECT_NE(GetDlgItem(dlg, Dlg::kNameFieldId), nullptr);
             TapWindow(GetDlgItem(dlg, Dlg::kNameFieldId));
         },
         [&](HWND kb) {
             ++keyboards;
             Type(u"")(kb);  // empty: the name stays
         },
         [&](HWND dlg) {
             name = WindowText(GetDlgItem(dlg, Dlg::kNameFieldId));
             PostCommand(dlg, Dlg::kCancelId);
         },
         Close()});
    EXPECT_EQ(keyboards, 2);
    EXPECT_EQ(name, u"First");
    EXPECT_EQ(root.ReadFile(kDopuskQavPath), "") << "cancel writes nothing";
}

TEST_F(ToleranceEditor, ATakenNameIsRefusedAndTheOwnNameAccepted)
{
    WriteQav({QavSet(u"A", 1000), QavSet(u"B", 2000)});
    WriteParams(Wheel(1));
    const std::string before = root.ReadFile(kDopuskQavPath);
    std::u16string newMessage, editMessage;
    int editingAfterNew = -1, editingAfterEdit = -1;
    // A duplicate name is refused both for a new set and for renaming set A to B. After each
    // refusal editing stays on (1) and the edit is cancelled, so the file is never rewritten.
    Run({// A new set named like set A.
         Command(Dlg::kNewId), TapName(), Type(u"A"),
         Command(Dlg::kSaveId), Answer(true, &newMessage),
         [&](HWND dlg) {
             editingAfterNew = Dlg::Current()->Editing();
             PostCommand(dlg, Dlg::kCancelId);
         },
         // Set A (row 0) renamed to B.
         Command(Dlg::kEditId), TapName(), Type(u"B"),
         Command(Dlg::kSaveId), Answer(true, &editMessage),
         [&](HWND dlg) {
             editingAfterEdit = Dlg::Current()->Editing();
             PostCommand(dlg, Dlg::kCancelId);
         },
         Close()});
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(newMessage, Text(50012)), FIELD_IS(editMessage, Text(50012)),
                                 FIELD_IS(editingAfterNew, 1), FIELD_IS(editingAfterEdit, 1)));
    EXPECT_EQ(root.ReadFile(kDopuskQavPath), before);
}

TEST_F(ToleranceEditor, RenamingTheCurrentSetRenamesItInTheSettings)
{
    WriteQav({QavSet(u"A", 1000), QavSet(u"B", 2000)});
    WriteParams(Wheel(1));
    ParamBlock expected = ReadParams();
    // Row 1 is set B, the current set. Renaming it must change the name in the sets' file and the
    // current name in the settings, and nothing else in the settings.
    Run({[](HWND dlg) { TapCell(SetList(dlg), 1, 0); }, Command(Dlg::kEditId),
         TapName(), Type(u"B new"), Command(Dlg::kSaveId),
         Close()});
    const auto sets = Records<DopuskQavRecord>(root.ReadFile(kDopuskQavPath));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(Name(sets[1].name), u"B new");
    CopyName(expected.qavToleranceName, u"B new");
    EXPECT_EQ(root.ReadFile(kParamPath), Bytes(expected)) << "the wheel type stays as it is";
}

TEST_F(ToleranceEditor, RenamingTheCurrentSetIsAllOrNothing)
{
    WriteQav({QavSet(u"A", 1000), QavSet(u"B", 2000)});
    WriteParams(Wheel(1));
    const std::string sets = root.ReadFile(kDopuskQavPath);
    const std::string settings = root.ReadFile(kParamPath);
    // Set B renamed and saved once `fault` has been made; the boxes the save
    // opens answered; `undo`, then the edit cancelled.
    auto rename = [&](const Step& fault, const std::vector<Step>& boxes, const Step& undo) {
        Run(Join(Join({[](HWND dlg) {
                           TapCell(SetList(dlg), 1, 0);
                           PostCommand(dlg, Dlg::kEditId);
                       },
                       TapName(), Type(u"B new"),
                       [fault](HWND dlg) {
                           fault(dlg);
                           PostCommand(dlg, Dlg::kSaveId);
                       }},
                      boxes),
                 {[undo](HWND dlg) {
                      undo(dlg);
                      PostCommand(dlg, Dlg::kCancelId);
                  },
                  Close()}));
    };

    // The settings cannot be written (a folder stands in their place): the
    // set keeps its name in its file too, and editing goes on.
    std::u16string notRenamed;
    int editing = -1;
    // A directory where the settings file should be makes writing the settings fail. The sets'
    // file staying as it was shows that the sets are not written when the settings fail, and the
    // edit remains open.
    rename([](HWND) {
               DeleteFileW(kParamPath.c_str());
               CreateDirectoryW(kParamPath.c_str(), nullptr);
           },
           {Answer(true, &notRenamed)},
           [&](HWND) {
               editing = Dlg::Current()->Editing();
               RemoveDirectoryW(kParamPath.c_str());
               root.WriteFile(kParamPath, settings);
           });
    EXPECT_EQ(notRenamed, Text(50090));
    EXPECT_EQ(editing, 1);
    EXPECT_EQ(root.ReadFile(kDopuskQavPath), sets);
    EXPECT_EQ(root.ReadFile(kParamPath), settings);

    // The settings are written but the sets' file is not (a folder stands in
    // its place): the settings are put back, so the old name stays current.
    std::u16string failed;
    // Here the settings write succeeds and the sets' file fails, so the settings must be written
    // back to their old bytes, leaving B named in both files.
    rename([](HWND) {
               DeleteFileW(kDopuskQavPath.c_str());
               CreateDirectoryW(kDopuskQavPath.c_str(), nullptr);
           },
           {Answer(true, &failed)},
           [&](HWND) {
               RemoveDirectoryW(kDopuskQavPath.c_str());
               root.WriteFile(kDopuskQavPath, sets);
           });
    EXPECT_EQ(failed, Text(TEXT_SAVE_FAILED));
    EXPECT_EQ(root.ReadFile(kParamPath), settings);

    // The same, with a computer writing `pc` over the settings once the new
    // name is on the card: the put-back writes only the name, and only while
    // the card holds the name just written.
    auto renameUnder = [&](const ParamBlock& pc) {
        rename([pc](HWND) {
                   DeleteFileW(kDopuskQavPath.c_str());
                   CreateDirectoryW(kDopuskQavPath.c_str(), nullptr);
                   qplat::AtNextCardStep(qplat::CardStep::FolderSynced, [pc] {
                       ParamBlock copy = pc;
                       CParamBlockWriter().Save(&copy);
                   });
               },
               {Answer(true)},
               [&](HWND) {
                   RemoveDirectoryW(kDopuskQavPath.c_str());
                   root.WriteFile(kDopuskQavPath, sets);
               });
        const std::string result = root.ReadFile(kParamPath);
        root.WriteFile(kParamPath, settings);
        return result;
    };
    // With pc naming "B new" and using inches, the put-back restores the old name "B" but keeps
    // unit system 2, so it rewrites only the name.
    ParamBlock pc = ReadParams(), expected = ReadParams();
    CopyName(pc.qavToleranceName, u"B new");
    pc.unitSystem = expected.unitSystem = 2;
    EXPECT_EQ(renameUnder(pc), Bytes(expected)) << "the name put back, the computer's units kept";
    // When the card holds a name other than the one just written, the put-back leaves the
    // computer's block as it is.
    CopyName(pc.qavToleranceName, u"C");
    EXPECT_EQ(renameUnder(pc), Bytes(pc)) << "another name is not written over";

    // Nothing can be written after the settings: the operator is told to
    // make the set current again.
    std::u16string first, second;
    // Writes are let through for the settings block and fail after it, so both the sets' file and
    // the put-back fail. The first box reports the failed save, and the second asks the operator
    // to make the set current again; −1 lifts the limit.
    rename([](HWND) { qplat::FailFileWritesAfter(PARAM_BLOCK_SIZE); }, {Answer(true, &first), Answer(true, &second)},
           [](HWND) { qplat::FailFileWritesAfter(-1); });
    EXPECT_EQ(first, Text(TEXT_SAVE_FAILED));
    EXPECT_EQ(second, Text(50091));
    EXPECT_EQ(root.ReadFile(kDopuskQavPath), sets);
}

// ---------------------------------------------------------------- make current

TEST_F(ToleranceEditor, MakeCurrentSavesTheSetNameAndMovesTheMark)
{
    for (BYTE unit : {1, 2}) {
        WriteQav({QavSet(u"A", 1000), QavSet(u"B", 2000)});
        WriteParams(Wheel(unit));
        const std::string before = root.ReadFile(kParamPath);
        // The current set again: nothing changes.
        Run({[](HWND dlg) { TapCell(SetList(dlg), 1, 0); }, Command(Dlg::kMakeCurrentId), Close()});
        EXPECT_EQ(root.ReadFile(kParamPath), before);

        std::vector<std::u16string> marks;
        std::u16string field;
        // Selecting A and making it current moves the bullet to row 0 and shows A in the name
        // field.
        Run({[](HWND dlg) { TapCell(SetList(dlg), 0, 0); }, Command(Dlg::kMakeCurrentId),
             [&](HWND dlg) {
                 marks = Column(SetList(dlg), 1);
                 field = WindowText(GetDlgItem(dlg, Dlg::kNameFieldId));
             },
             Close()});
        EXPECT_EQ(marks, (std::vector<std::u16string>{u"\u2022", u""}));
        EXPECT_EQ(field, u"A");
        ExpectStored(Wheel(unit), [](ParamBlock& e) { CopyName(e.qavToleranceName, u"A"); },
                     "another set clears the wheel type");
    }
    // The disc family keeps its disc type.
    WriteQod({QodSet(u"D1", 1000), QodSet(u"D2", 2000)});
    WriteParams(Disc(2));
    Run({[](HWND dlg) { TapCell(SetList(dlg), 0, 0); }, Command(Dlg::kMakeCurrentId), Close()});
    ParamBlock expected = Disc(2);
    CopyName(expected.qodToleranceName, u"D1");
    EXPECT_EQ(root.ReadFile(kParamPath), Bytes(expected));
}

TEST_F(ToleranceEditor, MakeCurrentThatCannotSaveMovesNoMark)
{
    WriteQav({QavSet(u"A", 1000), QavSet(u"B", 2000)});
    WriteParams(Wheel(1));
    const std::string before = root.ReadFile(kParamPath);
    // The settings cannot be written, or the sets cannot be read to check them.
    for (const auto& [fail, text] : {std::pair{&qplat::FailFileWritesAfter, TEXT_SAVE_FAILED},
                                     {&qplat::FailFileReadsAfter, 50125}}) {
        std::u16string message;
        std::vector<std::u16string> marks;
        int current = -1;
        // Structured bindings cannot be captured by a lambda before C++20, so fail is copied into
        // an init-capture. The fault is armed only after row 0 is selected.
        Run({[fail = fail](HWND dlg) {
                 TapCell(SetList(dlg), 0, 0);
                 fail(0);
             },
             Command(Dlg::kMakeCurrentId), [](HWND) { qplat::FailFileWritesAfter(-1); qplat::FailFileReadsAfter(-1); },
             Answer(true, &message),
             [&](HWND dlg) {
                 marks = Column(SetList(dlg), 1);
                 current = Dlg::Current()->CurrentSet();
             },
             Close()});
        // After a failure, the mark and CurrentSet stay on B (row 1) and the settings are
        // unchanged.
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(message, Text(text)),
                                     FIELD_IS(marks, (std::vector<std::u16string>{u"", u"\u2022"})),
                                     FIELD_IS(current, 1)));
        EXPECT_EQ(root.ReadFile(kParamPath), before);
    }
}

TEST_F(ToleranceEditor, CommandsWithoutASelectedSetSaySo)
{
    WriteQav({});
    WriteParams(Wheel(1));
    std::u16string edit, current, remove;
    // With an empty file nothing is selected, so Edit, Make current and Delete each only show the
    // same message.
    Run({Command(Dlg::kEditId), Answer(true, &edit), Command(Dlg::kMakeCurrentId), Answer(true, &current),
         Command(Dlg::kDeleteId), Answer(true, &remove), Close()});
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(edit, Text(50011)), FIELD_IS(current, Text(50011)),
                                 FIELD_IS(remove, Text(50011))));
}

// ---------------------------------------------------------------- deleting

TEST_F(ToleranceEditor, DeletingRefusesTheCurrentSetAndRewritesTheFileForAnother)
{
    for (BYTE unit : {1, 2}) {
        const std::vector<DopuskQavRecord> sets = {QavSet(u"A", 1000), QavSet(u"B", 2000), QavSet(u"C", 3000)};
        WriteQav(sets);
        WriteParams(Wheel(unit));
        const std::string params = root.ReadFile(kParamPath);
        std::u16string refused, question;
        int selected = -1;
        std::vector<std::u16string> names;
        // Deleting B (row 1, the current set) is refused. Deleting C is first declined by
        // answering no, then confirmed; after the delete, selection goes to row 0.
        Run({[](HWND dlg) { TapCell(SetList(dlg), 1, 0); }, Command(Dlg::kDeleteId), Answer(true, &refused),
             [](HWND dlg) { TapCell(SetList(dlg), 2, 0); }, Command(Dlg::kDeleteId), Answer(false),
             Command(Dlg::kDeleteId), Answer(true, &question),
             [&](HWND dlg) {
                 selected = Dlg::Current()->SelectedSet();
                 names = Column(SetList(dlg), 0);
             },
             Close()});
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(refused, Text(50014)), FIELD_IS(question, Text(50013)),
                                     FIELD_IS(selected, 0),
                                     FIELD_IS(names, (std::vector<std::u16string>{u"A", u"B"}))));
        // The file is rewritten without C, and the settings, which name B, are left alone.
        EXPECT_EQ(root.ReadFile(kDopuskQavPath), Bytes(std::vector<DopuskQavRecord>{sets[0], sets[1]}));
        EXPECT_EQ(root.ReadFile(kParamPath), params);
    }
}

TEST_F(ToleranceEditor, WithNoCurrentSetASetWithoutANameIsNeitherMarkedNorKept)
{
    // Both the settings and the first set have empty names. An empty current name marks no set and
    // CurrentSet is −1, so the nameless set is not treated as current.
    WriteQav({QavSet(u"", 1000), QavSet(u"B", 2000)});
    ParamBlock p = Wheel(1);
    CopyName(p.qavToleranceName, u"");
    WriteParams(p);
    std::vector<std::u16string> marks, names;
    std::u16string question;
    int current = -2;
    // The step reads the marks, selects the nameless set and posts Delete; since that set is not
    // current, the delete asks for confirmation and then removes it.
    Run({[&](HWND dlg) {
             marks = Column(SetList(dlg), 1);
             current = Dlg::Current()->CurrentSet();
             TapCell(SetList(dlg), 0, 0);
             PostCommand(dlg, Dlg::kDeleteId);
         },
         Answer(true, &question), [&](HWND dlg) { names = Column(SetList(dlg), 0); }, Close()});
    EXPECT_EQ(marks, (std::vector<std::u16string>{u"", u""}));
    EXPECT_EQ(current, -1);
    EXPECT_EQ(question, Text(50013)) << "asked, not refused as the current set";
    EXPECT_EQ(names, std::vector<std::u16string>{u"B"});
}

TEST_F(ToleranceEditor, AFailedWriteIsShownAndLeavesTheFileAsItWas)
{
    WriteQav({QavSet(u"A", 1000), QavSet(u"B", 2000)});
    WriteParams(Wheel(1));
    const std::string before = root.ReadFile(kDopuskQavPath);
    std::u16string deleteMessage, saveMessage;
    int editing = -1;
    // With a count of 0 every write fails. The first Answer confirms the delete and the second
    // closes the failure message; New followed by Save then fails the same way.
    Run({[](HWND dlg) {
             TapCell(SetList(dlg), 0, 0);
             qplat::FailFileWritesAfter(0);
         },
         Command(Dlg::kDeleteId), Answer(true), Answer(true, &deleteMessage), Command(Dlg::kNewId),
         Command(Dlg::kSaveId), Answer(true, &saveMessage),
         [&](HWND) {
             // Editing() is read while the new set is still open, then writes are allowed again so
             // the screen closes normally.
             editing = Dlg::Current()->Editing();
             qplat::FailFileWritesAfter(-1);
         },
         Close()});
    EXPECT_EQ(deleteMessage, Text(TEXT_SAVE_FAILED));
    EXPECT_EQ(saveMessage, Text(TEXT_SAVE_FAILED));
    EXPECT_EQ(editing, 1) << "the new set stays on the screen";
    EXPECT_EQ(root.ReadFile(kDopuskQavPath), before);
}

// ---------------------------------------------------------------- leaving and looking

TEST_F(ToleranceEditor, BackButtonAndCloseBothReturnTrue)
{
    WriteQav({QavSet(u"A", 1000)});
    ExpectLeavingKeeps<Dlg>(Wheel(1), {});
}

TEST_F(ToleranceEditor, SnapshotsOfBrowsingAndEditing)
{
    // Two sets with large values and five rows turned on give the value list enough rows and long
    // labels for the layout checks.
    WriteQav({QavSet(u"Standard", 30000), QavSet(u"Wide limits", 20000)});
    ParamBlock p = Wheel(1, 1);
    for (int k : {0, 1, 2, 3, 5}) p.switches[k] = 2;
    WriteParams(p);
    COLORREF limitCell = 0, warningCell = 0, editCell = 0;
    std::u16string prompt, title;
    std::vector<std::u16string> cut, cutRussian;
    int labelEnd = -1, labelEndEditing = -1;
    Run({[&](HWND dlg) {
             ASSERT_TRUE(SaveShot("tolerance_browse.png"));
             cut = CutTexts(ValueList(dlg));
             labelEnd = LabelEndInkRows(ValueList(dlg));
             // Colours are sampled 20 pixels right of and 5 above a cell centre, away from the
             // digits, so the pixel is meant to be the cell's background.
             const POINT lower = CellCentre(ValueList(dlg), 0, 1);
             const POINT warning = CellCentre(ValueList(dlg), 0, 2);
             limitCell = qplat::ScreenPixel(lower.x + 20, lower.y - 5);
             warningCell = qplat::ScreenPixel(warning.x + 20, warning.y - 5);
             PostCommand(dlg, Dlg::kEditId);
         },
         [&](HWND dlg) {
             ASSERT_TRUE(SaveShot("tolerance_edit.png"));
             labelEndEditing = LabelEndInkRows(ValueList(dlg));
             const POINT upper = CellCentre(ValueList(dlg), 0, 4);
             editCell = qplat::ScreenPixel(upper.x + 25, upper.y - 5);
             TapCell(ValueList(dlg), 0, 4, true);
         },
         [&](HWND keyboard) {
             // Control 477 on the keyboard holds the prompt. The expected text is a lead text,
             // then the row's label, then its unit in brackets.
             prompt = WindowText(GetDlgItem(keyboard, 477));
             ASSERT_TRUE(SaveShot("tolerance_prompt.png"));
             CancelKeyboard()(keyboard);
         },
         Close()});
    EXPECT_EQ(limitCell, 0x7878FFu) << "browsing: limits on red";
    EXPECT_EQ(warningCell, 0x78B4FFu) << "browsing: warning limits on orange";
    EXPECT_EQ(editCell, 0xE6E6FFu) << "editing: pale red";
    EXPECT_EQ(prompt, Text(40419) + u" " + Text(40604) + u"-" + Text(40343) + u"(" + Text(40305) + u")");
    // Google Test evaluates the streamed message only when the check fails, so front() is called
    // only when the list is not empty.
    EXPECT_TRUE(cut.empty()) << qplat::ToUtf8(cut.front());
    EXPECT_GT(labelEnd, 0) << "browsing: the 40-pixel label column";
    EXPECT_LE(labelEnd, 3) << "browsing: the 40-pixel label column";
    EXPECT_GT(labelEndEditing, 0) << "editing: the 100-pixel label column";
    EXPECT_LE(labelEndEditing, 3) << "editing: the 100-pixel label column";

    // The same screens in Russian.
    UseLanguage("RUS.LNG");
    Run({[&](HWND dlg) {
             ASSERT_TRUE(SaveShot("tolerance_browse_ru.png"));
             cutRussian = CutTexts(ValueList(dlg));
             PostCommand(dlg, Dlg::kNewId);
         },
         [&](HWND) {
             ASSERT_TRUE(SaveShot("tolerance_new_ru.png"));
             title = Dlg::Current()->TitleText();
         },
         Close()});
    // The New command's title in Russian.
    EXPECT_EQ(title, u"Новый набор допусков");
    EXPECT_TRUE(cutRussian.empty()) << qplat::ToUtf8(cutRussian.front());
}

}  // namespace
