// The parameter switches against "param.qav": the rows of each device type and
// thickness variant, the marks, and every byte OK and close leave.

#include "dialogs/ParamSwitchesDlg.h"

#include "tests/dialogs/SettingsScreenTestSupport.h"
#include "tests/support/Fields.h"

using namespace qtest;

namespace {

using Dlg = CParamSwitchesDlg;

HWND List(HWND dlg) { return GetDlgItem(dlg, Dlg::kListId); }

class ParamSwitches : public SettingsScreenTest {
protected:
    // Queues the steps for the screen's modal loop, runs CParamSwitchesDlg and hands back what the
    // screen returns.
    BOOL Run(std::vector<Step> steps) { return RunWith<Dlg>(std::move(steps)); }
    // Wheel settings with a selected wheel type and switches on and off by turns.
    ParamBlock Wheel(BYTE unit, BYTE variant)
    {
        ParamBlock p = Params(1, unit);
        p.option2 = variant;
        // Index k holds the byte 820 + k, so even k are 1 (off) and odd k are 2 (on). For example,
        // switches[0] = 1 leaves 820 off and switches[7] = 2 turns 827 on.
        for (int k = 0; k < PARAM_SWITCH_COUNT; ++k) p.switches[k] = k % 2 ? 2 : 1;
        CopyName(p.wheelTypeName, u"Type 1");
        return p;
    }
    ParamBlock Disc(BYTE unit)
    {
        ParamBlock p = Params(4, unit);
        // discSwitches[k] holds the byte 1328 + k, so 1328 and 1331 are on while 1329 and 1330 are
        // off.
        const BYTE marks[4] = {2, 1, 1, 2};
        std::memcpy(p.discSwitches, marks, 4);
        CopyName(p.wheelTypeName, u"Type 1");
        CopyName(p.discTypeName, u"Disc 1");
        return p;
    }
    // The settings bytes of the rows.
    std::vector<int> RowBytes(const ParamBlock& p)
    {
        WriteParams(p);
        std::vector<int> bytes;
        // The rows are read through Current() while the screen is still open, before the queued
        // Close ends it.
        Run({[&](HWND) {
                 for (int r = 0; r < Dlg::Current()->RowCount(); ++r) bytes.push_back(Dlg::Current()->ByteOfRow(r));
             },
             Close()});
        return bytes;
    }
    static Step Toggle(int row)
    {
        // Tapping the name cell twice turns the row over once; TapCell's second tap is what makes
        // the turn.
        return [row](HWND dlg) { TapCell(List(dlg), row, 0, true); };
    }
};

// ---------------------------------------------------------------- rows

TEST_F(ParamSwitches, RowsByDeviceTypeAndThicknessVariant)
{
    // These are the 19 rows of variant 3, in the order the list shows them.
    const std::vector<int> all = {820, 821, 822, 838, 839, 829, 830, 831, 825, 823,
                                  824, 826, 833, 827, 828, 840, 836, 832, 841};
    std::vector<int> variant1 = all;
    // Removing positions 3 and 4 drops 838 and 839, which leaves the 17 rows of variants 1 and 2.
    variant1.erase(variant1.begin() + 3, variant1.begin() + 5);
    struct Case {
        const char* what;
        BYTE deviceType, variant;
        std::vector<int> bytes;
    };
    const std::vector<Case> cases = {
        {"variant 4", 1, 4, {820, 821, 829, 827, 832, 841}},
        {"variant 3: 838 and 839 after 822", 1, 3, all},
        {"variant 1", 1, 1, variant1},
        {"variant 2", 1, 2, variant1},
        {"the diameter gauge", 2, 1, variant1},
        {"the step gauge, variant 4", 3, 4, {820, 821, 829, 827, 832, 841}},
        {"the disc device", 4, 4, {1328, 1329, 1331, 1330}},
    };
    for (const Case& c : cases) {
        ParamBlock p = Wheel(1, c.variant);
        // This overrides the device type that Wheel set through Params(1, ...), so each case keeps
        // Wheel's switches and names.
        p.deviceType = c.deviceType;
        EXPECT_EQ(RowBytes(p), c.bytes) << c.what;
    }
}

TEST_F(ParamSwitches, RowTextsAndMarks)
{
    ParamBlock p = Wheel(1, 3);
    p.switches[0] = 2;   // 820 on
    p.switches[21] = 1;  // 841 off
    p.switches[18] = 0;  // 838: neither 1 nor 2 is off
    WriteParams(p);
    std::vector<std::u16string> names, marks;
    Run({[&](HWND dlg) {
             names = Column(List(dlg), 0);
             marks = Column(List(dlg), 1);
         },
         Close()});
    // Variant 3 shows all 19 rows, and row 18 is 841.
    ASSERT_EQ(names.size(), 19u);
    EXPECT_EQ(names[0], Text(40343) + u"(" + Text(40604) + u")");
    EXPECT_EQ(names[3], Text(40344) + u"(" + Text(40608) + u")");
    EXPECT_EQ(names[18], Text(40360)) << "841 has no short name";
    // A stored 2 shows the check mark and any other value shows a blank. Here 820 was set to 2,
    // while 838 (0) and 841 (1) both show blank.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(marks[0], u"\u221A"), FIELD_IS(marks[3], u" "), FIELD_IS(marks[18], u" ")));
    EXPECT_EQ(marks[1], u"\u221A") << "821 (k = 1) is on";
}

// ---------------------------------------------------------------- OK and close

TEST_F(ParamSwitches, OkWithoutAChangeKeepsEveryByteAndTheTypes)
{
    for (BYTE unit : {1, 2}) {
        for (BYTE variant : {1, 3, 4})
            ExpectOkKeeps<Dlg>(Wheel(unit, variant),
                               "unit " + std::to_string(unit) + " variant " + std::to_string(variant));
        ExpectOkKeeps<Dlg>(Disc(unit), "disc, unit " + std::to_string(unit));
    }
}

TEST_F(ParamSwitches, TogglingTwiceBringsTheMarkBack)
{
    const ParamBlock p = Wheel(1, 1);
    WriteParams(p);
    std::u16string once, twice;
    // Row 2 is 822, which starts off because k = 2 is even. One turn shows it on and the second
    // turn shows it off again.
    Run({Toggle(2), [&](HWND dlg) { once = CellText(List(dlg), 2, 1); }, Toggle(2),
         [&](HWND dlg) {
             twice = CellText(List(dlg), 2, 1);
             PostCommand(dlg, Dlg::kOkId);
         }});
    EXPECT_EQ(once, u"\u221A") << "822 (k = 2) was off";
    EXPECT_EQ(twice, u" ");
    // Two turns leave the switches as they were, so OK writes the file unchanged, wheel type name
    // included.
    EXPECT_EQ(root.ReadFile(kParamPath), Bytes(p));
}

TEST_F(ParamSwitches, AToggledRowIsStoredOnOkAndClearsTheWheelType)
{
    for (BYTE unit : {1, 2}) {
        const ParamBlock p = Wheel(unit, 4);
        WriteParams(p);
        // Variant 4: 820, 821, 829, 827, 832, 841; row 3 is 827, which is on.
        Run({Toggle(3), Toggle(0), Command(Dlg::kOkId)});
        ExpectStored(p, [](ParamBlock& e) {
            e.switches[827 - 820] = 1;
            e.switches[0] = 2;
        });
    }
}

// Any value but two shows off; it stays as it is until its row is turned
// (twice is no change), and OK without a turn writes nothing at all.
TEST_F(ParamSwitches, AnyValueButTwoShowsOffAndStaysUntilTurned)
{
    ParamBlock p = Wheel(1, 1);
    p.switches[0] = 0;
    p.switches[1] = 7;
    p.switches[2] = 2;
    p.switches[16] = 0;  // 836
    p.switches[15] = 5;  // 835 has no row: kept
    WriteParams(p);
    // A row turned twice counts as no turn, so this OK leaves every byte, the wheel type name too.
    Run({Toggle(0), Toggle(0), Command(Dlg::kOkId)});
    EXPECT_EQ(root.ReadFile(kParamPath), Bytes(p));
    // Row 1 (821, stored 7) turns on and is written as 2, and row 0 turned three times ends on.
    // The 0 of 836 and the 5 of 835 stay as stored.
    Run({Toggle(1), Toggle(0), Toggle(0), Toggle(0), Command(Dlg::kOkId)});
    ExpectStored(p, [](ParamBlock& e) { e.switches[0] = 2, e.switches[1] = 2; });
}

TEST_F(ParamSwitches, DiscSwitchesKeepBothTypeNames)
{
    const ParamBlock d = Disc(1);
    WriteParams(d);
    // Rows: 1328, 1329, 1331, 1330.
    Run({Toggle(2), Toggle(3), Command(Dlg::kOkId)});
    // The comparison is on the whole block without clearing wheelTypeName, so the expected bytes
    // keep both names. Row 2 is 1331, which goes from 2 to 1, and row 3 is 1330, which goes from 1
    // to 2.
    ParamBlock expected = d;
    expected.discSwitches[3] = 1;
    expected.discSwitches[2] = 2;
    EXPECT_EQ(root.ReadFile(kParamPath), Bytes(expected));
}

TEST_F(ParamSwitches, CloseAfterTogglingLeavesTheFileAndAFailedSaveIsShown)
{
    const ParamBlock p = Wheel(1, 1);
    // Both Close and Back, after a turn, must leave param.qav as p.
    ExpectLeavingKeeps<Dlg>(p, {Toggle(0)});

    // The refused OK shows the save-failed notice and keeps the screen in front, where the final
    // step presses OK again on a card that writes once more.
    ExpectRefusedOkStays<Dlg>({Toggle(0)}, Dlg::kOkId, Command(Dlg::kOkId));
    ExpectStored(p, [](ParamBlock& e) { e.switches[0] = 2; }, "the second try saved");
}

TEST_F(ParamSwitches, Snapshots)
{
    for (const char* language : {"ENG.LNG", "RUS.LNG"}) {
        UseLanguage(language);
        WriteParams(Wheel(1, 3));
        bool mark = false;
        Run({[&](HWND dlg) {
                 // Names beginning with 'E' (ENG.LNG) get the English file name, and the others
                 // get the _ru one.
                 ASSERT_TRUE(SaveShot(language[0] == 'E' ? "param_switches.png" : "param_switches_ru.png"));
                 const POINT on = CellCentre(List(dlg), 1, 1);  // 821 is on
                 // A dark pixel in the 69 px to the left of the mark cell's centre, within 8 px
                 // above or below it, shows that the check mark of 821 was drawn.
                 mark = AnyPixel({on.x - 69, on.y - 8, on.x, on.y + 8}, Dark);
             },
             Close()});
        EXPECT_TRUE(mark) << language;
    }
}

}  // namespace
