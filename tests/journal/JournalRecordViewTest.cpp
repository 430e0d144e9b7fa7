// The browser's record view: a stored record evaluated again and compared
// with the reference, the chart views and zoom, a record without a profile,
// disc records with references of their own, and saving a stored profile as
// a reference profile.

#include <algorithm>

#include "journal/JournalViewDlg.h"
#include "tests/journal/JournalTestSupport.h"

using namespace qtest;

namespace {

using View = CJournalViewDlg;

// Handle of the record list, the grid that TapCell selects rows in.
HWND RecordList(HWND dlg) { return GetDlgItem(dlg, View::kRecordListId); }
// The zoom buttons of the record view that are enabled.
std::vector<std::string> ZoomEnabled(HWND dlg)
{
    // The labels come back in the order they are listed here, which is the order the expected
    // vectors use.
    return ControlsThat(dlg, {{View::kZoomInId, "in"}, {View::kZoomOutId, "out"}, {View::kZoomResetId, "reset"}});
}

// Fixture for the journal browser dialog; it provides the screen, the test root and the Run step
// sequence.
class RecordView : public ScreenObjectTest<View> {
protected:
    // A wheel journal whose first record's profile is the reference "Ref1".
    void WheelsWithReference(std::vector<QavJournalRecord> records, BYTE option6 = 1, BYTE unit = 1)
    {
        // Journal J1 with reference Ref1; option6 and unit pick the chart's coordinate mode and
        // length unit, as the profile view test shows.
        ParamBlock p = WheelParams(u"J1", u"Ref1", u"", unit);
        p.option6 = option6;
        WriteParams(p);
        WriteJournal(u"J1", records);
        // The reference uses the unthinned wheel points, so a record built with thinning 0 matches
        // it exactly.
        WriteReference(u"Ref1", WheelPoints());
    }
    static QavJournalRecord Wheel(const char16_t* wheel, double thinning = 0.0, bool profile = true)
    {
        // Every record shares the same date, vehicle and other fields; only the wheel label, the
        // thinning and whether a profile is stored vary.
        return WheelRecord({u"01/12/26", u"Car A", u"100", u"1", u"0", wheel}, thinning, profile);
    }
    std::string ReferenceFile(const std::u16string& name)
    {
        // Reference profiles are stored as <name>.ref in the Refer folder of the program folder.
        return root.ReadFile(kProgramFolder + u"Refer\\" + name + u".ref");
    }
};

TEST_F(RecordView, ARecordIdenticalToItsReferenceShowsAFlatDeviation)
{
    WheelsWithReference({Wheel(u"W1")});
    double yMin = 0, yMax = 0;
    bool greenArea = false, blueArea = false;
    // The first step enters record mode and the second switches its chart view; the last step
    // reads the chart's range and samples the painted areas before the dialog closes.
    EXPECT_TRUE(Run({Command(View::kModeId), Command(View::kViewId), AndClose([&](HWND d) {
                         qplat::ProcessPendingMessages();
                         yMin = screen->m_chart.m_yMin;
                         yMax = screen->m_chart.m_yMax;
                         greenArea = AnyHue(d, RECT{170, 67, 200, 82}, 1);
                         blueArea = AnyHue(d, RECT{210, 67, 240, 82}, 2);
                         qplat::SaveScreenPng(SnapshotPath("record-deviation"));
                     })}));
    // The record is evaluated again against the reference, and the two identical profiles give
    // many deviation points, all of them zero.
    EXPECT_GT(screen->DeviationCount(), 100u);
    EXPECT_EQ(screen->MaxAbsDeviation(), 0.0);
    EXPECT_EQ(screen->PositiveArea(), 0.0);
    EXPECT_EQ(screen->NegativeArea(), 0.0);
    // A deviation of zero still gets a y range of ±0.1, not a range of zero height.
    EXPECT_NEAR(yMin, -0.1, 1e-9);
    EXPECT_NEAR(yMax, 0.1, 1e-9);
    EXPECT_TRUE(greenArea) << "the positive area is painted";
    EXPECT_TRUE(blueArea) << "the negative area is painted";
    EXPECT_EQ(screen->ChartView(), 0);
}

TEST_F(RecordView, TheProfileViewFollowsTheCoordinateOption)
{
    struct Case {
        BYTE option6, unit;
        double xMin, xMax, yMin, yMax;
    };
    // Option 1 draws from 0 to 140 by 0 to 50 in millimetres; unit 2 converts the same bounds to
    // inches (140000 / 25400 ≈ 5.512); option 2 uses a centred x range of ±75 with y from -15 to
    // 35.
    const Case cases[] = {{1, 1, 0, 140, 0, 50},
                          {1, 2, 0, 140000 / 25400.0, 0, 50000 / 25400.0},
                          {2, 1, -75, 75, -15, 35}};
    for (const Case& c : cases) {
        // Labels each case, for example 21 for option 2 with unit 1.
        SCOPED_TRACE(static_cast<int>(c.option6) * 10 + c.unit);
        // A new dialog for each case, so the chart state of one case does not carry into the next.
        screen = std::make_unique<View>();
        WheelsWithReference({Wheel(u"W1")}, c.option6, c.unit);
        double range[4] = {};
        EXPECT_TRUE(Run({Command(View::kModeId), AndClose([&](HWND) {
                             const COwnerChart& chart = screen->m_chart;
                             range[0] = chart.m_xMin;
                             range[1] = chart.m_xMax;
                             range[2] = chart.m_yMin;
                             range[3] = chart.m_yMax;
                         })}));
        EXPECT_NEAR(range[0], c.xMin, 1e-9);
        EXPECT_NEAR(range[1], c.xMax, 1e-9);
        EXPECT_NEAR(range[2], c.yMin, 1e-9);
        EXPECT_NEAR(range[3], c.yMax, 1e-9);
    }
}

TEST_F(RecordView, BothProfilesMeetAtTheMeasuringCircleOutsideHeadCoordinates)
{
    // A thinned record under option 2; closing at once is enough, because the chart is filled when
    // the dialog opens.
    WheelsWithReference({Wheel(u"W1", 800.0)}, 2);
    EXPECT_TRUE(Run({Close()}));
    const COwnerChart& chart = screen->m_chart;
    // Series 1 holds the record's own profile.
    ASSERT_GT(chart.m_count[1], 0);
    // The record's profile is drawn relative to "L2" and its own height there.
    const ParamBlock p = ReadParams();
    const LONG l2 = p.dimensions[DIM_L2];
    const ProfilePoint first = screen->Profile()[0];
    // Stored x is in thousandths of a millimetre: a point 500 past L2 is drawn at 0.5 mm.
    EXPECT_NEAR(chart.m_ownX[1][0], (first.x - l2) / 1000.0, 1e-9);
    // Heights are taken relative to the record's own first result value, so its profile is not
    // offset by the reference's height.
    EXPECT_NEAR(chart.m_ownY[1][0], (first.z - screen->ShownResult().values[0]) / 1000.0, 1e-9);
}

TEST_F(RecordView, AGaugeRecordAfterAWheelRecordShowsNoProfile)
{
    // The second record holds no profile, so it stands for a gauge reading only.
    WheelsWithReference({Wheel(u"W1", 900.0), Wheel(u"G2", 0.0, false)});
    int series[6] = {};
    EXPECT_TRUE(Run({[&](HWND d) {
                         EXPECT_GT(screen->ProfileCount(), 0u);
                         // Selects row 1 and then enters record mode for that record.
                         TapCell(RecordList(d), 1, 0);
                         PostCommand(d, View::kModeId);
                     },
                     AndClose([&](HWND) {
                         // Copies the counts of all six chart series while the record view is
                         // still up.
                         for (int s = 0; s < 6; ++s) series[s] = screen->m_chart.m_count[s];
                         qplat::ProcessPendingMessages();
                         qplat::SaveScreenPng(SnapshotPath("record-gauge"));
                     })}));
    EXPECT_EQ(screen->ShownRow(), 1);
    EXPECT_EQ(screen->ProfileCount(), 0u);
    EXPECT_EQ(screen->DeviationCount(), 0u);
    EXPECT_EQ(screen->MaxAbsDeviation(), 0.0);
    EXPECT_EQ(series[1], 0) << "no profile";
    EXPECT_EQ(series[3], 0) << "no key points";
    EXPECT_EQ(series[4], 0);
    EXPECT_EQ(series[5], 0);
    // Series 0, the reference, is kept even when the record has nothing to compare with it.
    EXPECT_GT(series[0], 0) << "the reference stays";
    EXPECT_EQ(screen->ShownResult().values[7], 957000) << "the gauge reading";
}

TEST_F(RecordView, TheZoomButtonsFollowTheLevelAndAnotherRecordStartsAtOne)
{
    WheelsWithReference({Wheel(u"W1"), Wheel(u"W2", 300.0)});
    std::vector<std::string> atOne, atSixteen;
    unsigned levelAfterSwitch = 0;
    // The first step notes the enabled zoom buttons at level 1 and posts one zoom-in; four more
    // follow, five presses in all.
    std::vector<Step> steps = {Command(View::kModeId), [&](HWND d) {
                                   atOne = ZoomEnabled(d);
                                   PostCommand(d, View::kZoomInId);
                               }};
    for (int i = 0; i < 4; ++i) steps.push_back(Command(View::kZoomInId));
    steps.push_back([&](HWND d) {
        // After five presses the level is 16, and zoom-in is then disabled, so the level stops at
        // 16.
        EXPECT_EQ(screen->m_chart.m_xZoom, 16u);
        atSixteen = ZoomEnabled(d);
        // Back to the list, then row 1 is selected and shown, to see whether the zoom level
        // carries over.
        PostCommand(d, View::kModeId);
    });
    steps.push_back([&](HWND d) {
        TapCell(RecordList(d), 1, 0);
        PostCommand(d, View::kModeId);
    });
    steps.push_back([&](HWND d) {
        levelAfterSwitch = screen->m_chart.m_xZoom;
        PostMessageW(d, WM_CLOSE, 0, 0);
    });
    EXPECT_TRUE(Run(steps));
    EXPECT_EQ(atOne, std::vector<std::string>{"in"});
    EXPECT_EQ(atSixteen, (std::vector<std::string>{"out", "reset"}));
    EXPECT_EQ(levelAfterSwitch, 1u);
}

TEST_F(RecordView, ListAndRecordModeShowOnlyTheirOwnButtons)
{
    WheelsWithReference({Wheel(u"W1")});
    // Uses IsWindowVisible as the test, not the default, so shown means visible rather than
    // enabled.
    auto shown = [](HWND d) {
        return ControlsThat(d,
                            {{View::kSaveReferId, "save reference"}, {View::kDeleteId, "delete"},
                             {View::kFilterId, "filter"}, {View::kFilterResetId, "filter reset"},
                             {View::kZoomInId, "zoom in"}, {View::kViewId, "view"},
                             {View::kRecordListId, "record list"}, {View::kChartId, "chart"}},
                            IsWindowVisible);
    };
    std::vector<std::string> list, record;
    EXPECT_TRUE(Run({[&](HWND d) {
                         list = shown(d);
                         PostCommand(d, View::kModeId);
                     },
                     AndClose([&](HWND d) {
                         record = shown(d);
                         qplat::ProcessPendingMessages();
                         qplat::SaveScreenPng(SnapshotPath("record-profile"));
                     })}));
    EXPECT_EQ(list, (std::vector<std::string>{"save reference", "delete", "filter", "filter reset", "record list"}));
    // The record view hides the list, the filter, delete and save controls, and shows the chart
    // with its own controls.
    EXPECT_EQ(record, (std::vector<std::string>{"zoom in", "view", "chart"}));
}

TEST_F(RecordView, SavingAsReferenceWritesTheProfileTheStoreLoadsBack)
{
    WheelsWithReference({Wheel(u"W1"), Wheel(u"W2", 700.0)});
    // Selects the second record and asks to save its profile as a reference; the name is typed on
    // the keyboard that follows.
    EXPECT_TRUE(Run({[](HWND d) {
                         TapCell(RecordList(d), 1, 0);
                         PostCommand(d, View::kSaveReferId);
                     },
                     Type(u"Worn W2"), Close()}));
    ASSERT_FALSE(ReferenceFile(u"Worn W2").empty());
    CReferStore store;
    std::vector<ProfilePoint> loaded(kMaxProfilePoints);
    DWORD count = 0;
    // Loading as family 1 returns 1 and the saved point count, which must equal the shown
    // profile's count.
    ASSERT_EQ(store.Load(u"Worn W2", loaded.data(), &count, 1), 1);
    ASSERT_EQ(count, screen->ProfileCount());
    for (DWORD i = 0; i < count; ++i) {
        ASSERT_EQ(loaded[i].x, screen->Profile()[i].x) << i;
        ASSERT_EQ(loaded[i].z, screen->Profile()[i].z) << i;
    }
    // It is the selected record's profile, not the first one's.
    const auto w2 = WheelPoints(700.0);
    // The middle point's z matches W2's thinned profile (700), not W1's, so the saved profile is
    // the selected one.
    EXPECT_EQ(loaded[w2.size() / 2].z, w2[w2.size() / 2].z);
}

TEST_F(RecordView, AnExistingReferenceIsOverwrittenOnlyAfterAYes)
{
    WheelsWithReference({Wheel(u"W1", 400.0)});
    const std::string before = ReferenceFile(u"Ref1");
    std::u16string question;
    // Answer(false) declines the overwrite question and records its text, which is string 50054.
    EXPECT_TRUE(Run({Command(View::kSaveReferId), Type(u"Ref1"), Answer(false, &question), Close()}));
    EXPECT_EQ(question, Text(50054));
    EXPECT_EQ(ReferenceFile(u"Ref1"), before);
    // A look at the card that fails is no free name: nothing is written unasked.
    screen = std::make_unique<View>();
    // The card look for "ref1.ref" fails once, while the name is being typed; the dialog must
    // report a failed save rather than treat the name as free and write.
    EXPECT_TRUE(Run({Command(View::kSaveReferId), LookFailsOnce("ref1.ref", Type(u"Ref1")), Answer(true, &question),
                     Close()}));
    // Clears the card-look fault so that the later steps and reads see a working card.
    qplat::FailCardLooks(nullptr);
    EXPECT_EQ(question, Text(SCREEN_SAVE_FAILED));
    EXPECT_TRUE(ReferenceFile(u"Ref1") == before) << "written over unasked";

    screen = std::make_unique<View>();
    // A yes to the overwrite question replaces Ref1 with the thinned (400) record's profile, so
    // the file changes.
    EXPECT_TRUE(Run({Command(View::kSaveReferId), Type(u"Ref1"), Answer(true), Close()}));
    EXPECT_NE(ReferenceFile(u"Ref1"), before);
}

TEST_F(RecordView, RefusedNamesAndFailedWritesAreReportedAndNothingIsWritten)
{
    WheelsWithReference({Wheel(u"W1")});
    const std::u16string tooLong(50, u'n');
    for (const std::u16string& name : {std::u16string(u""), std::u16string(u"..\\out"), std::u16string(u"a/b"),
                                       std::u16string(u"star*"), tooLong}) {
        SCOPED_TRACE(qplat::ToUtf8(name));
        screen = std::make_unique<View>();
        std::u16string notice;
        EXPECT_TRUE(Run({Command(View::kSaveReferId), Type(name), Answer(true, &notice), Close()}));
        // An empty name gives notice 50095; every other refused name gives 50083, never the
        // failed-save notice.
        EXPECT_EQ(notice, Text(name.empty() ? 50095 : 50083)) << "a missing or refused name, not a failed write";
    }
    EXPECT_FALSE(root.Exists(kProgramFolder + u"out.ref"));
    // Neither the escaping name nor the 50-character name left a file behind.
    EXPECT_FALSE(root.Exists(kProgramFolder + u"Refer\\" + tooLong + u".ref"));
    // 49 characters are a name.
    screen = std::make_unique<View>();
    // No Answer step follows, so a 49-character name is saved without any notice.
    EXPECT_TRUE(Run({Command(View::kSaveReferId), Type(std::u16string(49, u'n')), Close()}));
    EXPECT_FALSE(ReferenceFile(std::u16string(49, u'n')).empty());
    // Without the reference folder the write fails, and says so.
    std::filesystem::remove_all(root.Host(kProgramFolder + u"Refer\\"));
    screen = std::make_unique<View>();
    std::u16string notice;
    EXPECT_TRUE(Run({Command(View::kSaveReferId), Type(u"Nowhere"), Answer(true, &notice), Close()}));
    EXPECT_EQ(notice, Text(SCREEN_SAVE_FAILED));
}

TEST_F(RecordView, TheKeyboardsCloseBoxCancelsAndAGaugeRecordHasNoProfileToSave)
{
    WheelsWithReference({Wheel(u"G1", 0.0, false), Wheel(u"W2")});
    root.WriteFile(kProgramFolder + u"Refer\\keep.txt", "");
    std::u16string notice;
    // Row 0, the gauge record, is saved first and its notice answered; row 1 is then saved, but
    // the first Close dismisses the keyboard, which cancels, and the second closes the dialog.
    EXPECT_TRUE(Run({Command(View::kSaveReferId), Answer(true, &notice),
                     [](HWND d) {
                         TapCell(RecordList(d), 1, 0);
                         PostCommand(d, View::kSaveReferId);
                     },
                     Close(), Close()}));
    EXPECT_EQ(notice, Text(50084)) << "a gauge record has no profile to save, and the operator is told why";
    // Counts the entries in the Refer folder; exactly two means that neither attempt wrote a file.
    const auto files = std::distance(std::filesystem::directory_iterator(root.Host(kProgramFolder + u"Refer\\")),
                                     std::filesystem::directory_iterator());
    EXPECT_EQ(files, 2) << "only Ref1 and keep.txt";
}

TEST_F(RecordView, EachDiscRecordIsComparedWithItsOwnReferenceOnly)
{
    WriteParams(DiscParams(u"D1", u"DiscRef"));
    // Family 4 references; the second record names "Gone", which is never written, so its
    // reference cannot be found.
    WriteReference(u"DiscRef", DiscPoints(1), 4);
    WriteReference(u"Own", DiscPoints(1, 400.0), 4);
    WriteJournal(u"D1", std::vector<QodJournalRecord>{
                            DiscRecord({u"03/12/26", u"Loco", u"7", u"2", u"1", u"D"}, u"Own", 900.0),
                            DiscRecord({u"03/12/26", u"Loco", u"8", u"1", u"1", u"E"}, u"Gone", 900.0)});
    DWORD firstReference = 0;
    double side1 = 0, side2 = 0;
    EXPECT_TRUE(Run({[&](HWND d) {
                         firstReference = screen->ReferenceCount();
                         const COwnerChart& chart = screen->m_chart;
                         // The middle points of series 2 and 3, side 1's face and side 2's face,
                         // taken with the first record shown.
                         side1 = chart.m_ownY[2][chart.m_count[2] / 2];
                         side2 = chart.m_ownY[3][chart.m_count[3] / 2];
                         PostCommand(d, View::kModeId);
                     },
                     [&](HWND d) {
                         qplat::ProcessPendingMessages();
                         qplat::SaveScreenPng(SnapshotPath("record-disc"));
                         // From the record view back to the list, where the last step selects row
                         // 1.
                         PostCommand(d, View::kModeId);
                     },
                     AndClose([](HWND d) { TapCell(RecordList(d), 1, 0); })}));
    EXPECT_GT(firstReference, 0u);
    EXPECT_EQ(screen->ShownRow(), 1);
    // The missing reference leaves series 0 empty as well, rather than keeping the first record's
    // reference.
    EXPECT_EQ(screen->ReferenceCount(), 0u) << "a missing reference is no reference, not the last one";
    EXPECT_EQ(screen->m_chart.m_count[0], 0);
    // The two faces lie on either side of the x axis.
    EXPECT_GT(side1, 0.0);
    EXPECT_LT(side2, 0.0);
    // values[6] of the second record is its stored thickness.
    EXPECT_EQ(screen->ShownDiscResult().values[6], 108000) << "the stored thickness";
}

TEST_F(RecordView, ADiscReferenceBelowTheAxisKeepsTheChartUprightWithBothFacesOnIt)
{
    WriteParams(DiscParams(u"D1", u"Below"));
    WriteReference(u"Below", FaceBelowTheAxis(0.0), 4);
    QodJournalRecord record = DiscRecord({u"03/12/26", u"Loco", u"7", u"1", u"1", u"D"}, u"Below");
    for (int side = 0; side < 2; ++side) {
        const auto face = FaceBelowTheAxis(1500.0);
        // Both sides of the record get the same face, offset by 1500 from the reference's.
        StoreQodProfile(&record, side, face.data(), static_cast<DWORD>(face.size()), kWheelStepCode);
    }
    WriteJournal(u"D1", std::vector<QodJournalRecord>{record});
    double yMin = 0, yMax = 0;
    RECT plot{};
    POINT chartOrigin{};
    // Rows of the chart's client area that hold a blue pixel (the record's
    // faces) in the columns over the friction ring, clear of the groove.
    std::vector<int> blueRows;
    EXPECT_TRUE(Run({Command(View::kModeId), AndClose([&](HWND) {
                         qplat::ProcessPendingMessages();
                         const COwnerChart& chart = screen->m_chart;
                         yMin = chart.m_yMin;
                         yMax = chart.m_yMax;
                         plot = chart.m_plot;
                         chartOrigin = POINT{0, 0};
                         ClientToScreen(chart.m_hWnd, &chartOrigin);
                         // Pixels per millimetre across the plot; for example, 300 px over 0..100
                         // mm gives 3, so the columns from 40 to 60 mm run from plot.left + 120 to
                         // plot.left + 180.
                         const double xScale = (plot.right - plot.left) / (chart.m_xMax - chart.m_xMin);
                         const int from = plot.left + static_cast<int>((40.0 - chart.m_xMin) * xScale);
                         const int to = plot.left + static_cast<int>((60.0 - chart.m_xMin) * xScale);
                         for (int y = plot.top; y < plot.bottom; ++y)
                             for (int x = from; x < to; ++x) {
                                 const COLORREF c = qplat::ScreenPixel(chartOrigin.x + x, chartOrigin.y + y);
                                 // COLORREF packs red in the low byte, then green, then blue.
                                 const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
                                 // Blue must exceed both red and green by more than 120; the first
                                 // such pixel marks the row, and the break moves on to the next
                                 // row.
                                 if (b > r + 120 && b > g + 120) {
                                     blueRows.push_back(y);
                                     break;
                                 }
                             }
                         qplat::SaveScreenPng(SnapshotPath("record-disc-below-axis"));
                     })}));
    // The reference's base height is -4000, 4 mm below the axis.
    EXPECT_EQ(screen->BaseHeight(), -4000);
    // Upright: the larger base magnitude and the margin either side of the axis.
    EXPECT_DOUBLE_EQ(yMin, -5.0);
    EXPECT_DOUBLE_EQ(yMax, 5.0);
    // The friction ring lies 4 mm from the axis: side 1 in the upper half of
    // the plot, side 2 in the lower half, both inside it.
    const int middle = (plot.top + plot.bottom) / 2;
    // Rows within 20 pixels of the middle are ignored, so a line drawn on the axis counts for
    // neither half.
    const bool upper = std::any_of(blueRows.begin(), blueRows.end(), [&](int y) { return y < middle - 20; });
    const bool lower = std::any_of(blueRows.begin(), blueRows.end(), [&](int y) { return y > middle + 20; });
    EXPECT_TRUE(upper) << "side 1's ring above the axis";
    EXPECT_TRUE(lower) << "side 2's ring below the axis";
    // The record's faces sit at +4 and -4 mm, mirrored.
    const COwnerChart& chart = screen->m_chart;
    ASSERT_GT(chart.m_count[2], 0);
    ASSERT_GT(chart.m_count[3], 0);
    // (50000 - 5000) / 50 = 900: the index that points starting at 5000 and stepping by 50 give
    // for x 50000, inside the ring's 40 to 60 mm.
    EXPECT_NEAR(chart.m_ownY[2][(50000 - 5000) / 50], 4.0, 0.05);
    EXPECT_NEAR(chart.m_ownY[3][(50000 - 5000) / 50], -4.0, 0.05);
}

// Disc records with no reference to be drawn against (none chosen, none
// named): the generator's faces, ring at z 3000 and rim at 6000 from the head.
// Each record is drawn against its own last point, of side 1 or, when the
// record holds only side 2, of side 2: the rim on the axis, the ring 3 mm
// either side, and the range takes in the ring with the margin.
TEST_F(RecordView, ADiscRecordWithoutAReferenceIsDrawnAgainstItsOwnLastPoint)
{
    // Disc parameters with no reference named.
    WriteParams(DiscParams(u"D1"));
    QodJournalRecord sideBOnly = DiscRecord({u"03/12/26", u"Loco", u"8", u"1", u"1", u"E"});
    // Clears side 1 (index 0), so this record holds side 2 only.
    StoreQodProfile(&sideBOnly, 0, nullptr, 0, 0);
    WriteJournal(u"D1", std::vector<QodJournalRecord>{DiscRecord({u"03/12/26", u"Loco", u"7", u"1", u"1", u"D"}),
                                                      sideBOnly});
    struct Shown {
        double yMin, yMax;
        std::vector<double> side1, side2;
    };
    Shown both{}, second{};
    // Copies the y range and the two face series, so the two records can be compared after the
    // selection changes.
    auto take = [this] {
        const COwnerChart& c = screen->m_chart;
        return Shown{c.m_yMin, c.m_yMax, std::vector<double>(c.m_ownY[2], c.m_ownY[2] + c.m_count[2]),
                     std::vector<double>(c.m_ownY[3], c.m_ownY[3] + c.m_count[3])};
    };
    EXPECT_TRUE(Run({Command(View::kModeId),
                     [&](HWND d) {
                         qplat::ProcessPendingMessages();
                         both = take();
                         qplat::SaveScreenPng(SnapshotPath("record-disc-no-reference"));
                         PostCommand(d, View::kModeId);
                     },
                     [&](HWND d) { TapCell(RecordList(d), 1, 0); }, AndClose([&](HWND) { second = take(); })}));
    EXPECT_EQ(screen->ReferenceCount(), 0u);
    EXPECT_EQ(screen->ShownRow(), 1);
    ASSERT_FALSE(both.side1.empty());
    ASSERT_FALSE(both.side2.empty());
    // The ring lies 3 mm from the axis and the margin adds 1: 3 + 1 = 4.
    EXPECT_DOUBLE_EQ(both.yMin, -4.0);
    EXPECT_DOUBLE_EQ(both.yMax, 4.0);
    EXPECT_DOUBLE_EQ(both.side1.back(), 0.0);
    EXPECT_DOUBLE_EQ(*std::max_element(both.side1.begin(), both.side1.end()), 3.0);
    EXPECT_DOUBLE_EQ(*std::min_element(both.side1.begin(), both.side1.end()), 0.0) << "side 1 above the axis";
    EXPECT_DOUBLE_EQ(*std::min_element(both.side2.begin(), both.side2.end()), -3.0);
    EXPECT_DOUBLE_EQ(*std::max_element(both.side2.begin(), both.side2.end()), 0.0) << "side 2 below the axis";

    // The record with side 2 only shows no side 1 series, and its side 2 is still referred to its
    // own last point.
    EXPECT_TRUE(second.side1.empty());
    ASSERT_FALSE(second.side2.empty());
    EXPECT_DOUBLE_EQ(second.yMin, -4.0);
    EXPECT_DOUBLE_EQ(second.yMax, 4.0);
    EXPECT_DOUBLE_EQ(second.side2.back(), 0.0);
    EXPECT_DOUBLE_EQ(*std::min_element(second.side2.begin(), second.side2.end()), -3.0);
}

TEST_F(RecordView, TheWheelReferenceIsTheSameForEveryRecordShown)
{
    // Three records with different thinning; the reference result and series 0 are read before and
    // after the other rows are shown.
    WheelsWithReference({Wheel(u"W1", 900.0), Wheel(u"W2"), Wheel(u"W3", 1500.0)});
    WheelResult referenceFirst{}, referenceLast{};
    std::vector<double> seriesFirst, seriesLast;
    auto series0 = [&] {
        const COwnerChart& chart = screen->m_chart;
        return std::vector<double>(chart.m_ownY[0], chart.m_ownY[0] + chart.m_count[0]);
    };
    EXPECT_TRUE(Run({[&](HWND d) {
                         referenceFirst = screen->ReferenceResult();
                         seriesFirst = series0();
                         // Selects rows 2 and 1 and then 0 again, so each record is evaluated in
                         // turn before returning to the first.
                         TapCell(RecordList(d), 2, 0);
                         TapCell(RecordList(d), 1, 0);
                         TapCell(RecordList(d), 0, 0);
                     },
                     AndClose([&](HWND) {
                         referenceLast = screen->ReferenceResult();
                         seriesLast = series0();
                     })}));
    EXPECT_EQ(screen->ShownRow(), 0);
    // The whole reference result must be unchanged byte for byte, so showing other records never
    // changes the reference.
    EXPECT_EQ(std::memcmp(&referenceFirst, &referenceLast, sizeof referenceFirst), 0);
    EXPECT_FALSE(seriesFirst.empty());
    EXPECT_EQ(seriesFirst, seriesLast);
}

}  // namespace
