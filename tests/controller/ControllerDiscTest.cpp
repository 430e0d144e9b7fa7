// The disc run against a simulated two-head disc device, the side options,
// the tilt correction's rotation and the recomputation of a stored disc
// record.
#include <cmath>
#include <cstring>

#include "settings/JournalRecords.h"
#include "tests/controller/ControllerTestSupport.h"
#include "tests/support/Fields.h"

using ctltest::ControllerTest;
using ctltest::CountRequests;

// Each test starts from Launch, which writes a disc device's settings, starts the simulated
// two-head disc, attaches the port, applies the settings and reads the head settings, so
// MeasureDisc can run at once.
class DiscRunTest : public ControllerTest {
protected:
    // headMode 2 means both heads and 1 means one head; tilt is stored as discOption1, and only
    // the value 1 turns the tilt correction on, as TiltCorrectionOnlyWithOptionOne shows.
    sensorsim::Device& Launch(uint8_t firmware, BYTE headMode = 2, BYTE tilt = 2,
                              const profilegen::DiscShape& shape = {})
    {
        WriteParams([&](ParamBlock& b) {
            b.deviceType = 4;
            b.discHeadMode = headMode;
            b.discOption1 = tilt;
        });
        sensorsim::Device& disc = Start(ctltest::TwoHeadDisc(firmware, shape));
        // The controller calls here answer 1 for success.
        EXPECT_EQ(1, ctl->AttachPort(port));
        ctl->LoadQodTolerances();
        ctl->ApplyParams();
        EXPECT_EQ(1, ctl->ReadQodHeadSettings(parent, nullptr));
        return disc;
    }
};

TEST_F(DiscRunTest, TwoHeadsMeasureBothSidesInOneRun)
{
    sensorsim::Device& disc = Launch(60);
    ctl->SetDiscOptions(0, 0);
    // SetDiscOptions(0, 0) selects side 1 and marks neither side as measured yet.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_discSide, 1), FIELD_IS(ctl->m_side1State, 1),
                                 FIELD_IS(ctl->m_side2State, 0)));
    disc.ClearRequests();
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 0));
    EXPECT_GT(ctl->m_count, 100u);
    EXPECT_GT(ctl->m_count2, 100u);
    // After a two-head run both sides reach state 3, and each head was sent 12 requests matching
    // 0x8E.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_side1State, 3), FIELD_IS(ctl->m_side2State, 3),
                                 FIELD_IS(CountRequests(disc, 0x8E, false, 1), 12),
                                 FIELD_IS(CountRequests(disc, 0x8E, false, 2), 12)));
    // The generator's disc: a ring 108 mm thick between heads 114 mm apart
    // (disc "L1" 100 mm plus twice "L2" 7 mm), no grooves.
    const LONG* v = ctl->m_discResult.values;
    // Values are in micrometres: the 108 mm ring gives 108000, within 100.
    EXPECT_NEAR(v[6], 108000, 100);
    EXPECT_NEAR(v[2], 0, 100) << "side 1: no groove";
    EXPECT_NEAR(v[5], 0, 100) << "side 2: no groove";
    ASSERT_TRUE(ctl->m_progress);
    EXPECT_FALSE(IsWindowVisible(ctl->m_progress));
    // PBM_GETRANGE with FALSE returns the upper limit, here the 12 blocks per head; the bar is
    // hidden again once the run ends.
    EXPECT_EQ(12, SendMessageW(ctl->m_progress, PBM_GETRANGE, FALSE, 0));
}

TEST_F(DiscRunTest, TwoHeadsMeasureTheGroovesAndTheThicknessLeftBetweenThem)
{
    profilegen::DiscShape shape;
    shape.grooveDepthUm[0] = 2000;
    shape.grooveDepthUm[1] = 2000;
    Launch(60, 2, 2, shape);
    ctl->SetDiscOptions(0, 0);
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 0));
    const LONG* v = ctl->m_discResult.values;
    EXPECT_NEAR(v[2], 2000, 100) << "groove of side 1";
    EXPECT_NEAR(v[5], 2000, 100) << "groove of side 2";
    // 108000 less two grooves of 2000 each leaves 104000.
    EXPECT_NEAR(v[6], 104000, 100) << "the ring less both grooves";
    // The least thickness lies in the grooves, 75 mm across the window less
    // the 5 mm before the head first sees the disc.
    EXPECT_NEAR(ctl->m_keys.points[2].x, 75000 - 5000, 4000);
    // 75000 less 5000 gives 70000, allowed to miss by 4000.
    EXPECT_NEAR(ctl->m_keys2.points[2].x, 75000 - 5000, 4000);
}

TEST_F(DiscRunTest, DumpLengthWordSetsTheBlocksOfEachHead)
{
    sensorsim::Device& disc = Launch(60);
    // Head 1 announces 2100 samples (9 blocks), head 2 255 (1 block).
    disc.SetRegister(0, 0x3A, 2100 & 0xFF);
    // 2100 is split into its low byte, 2100 & 0xFF = 52, and its high byte, 2100 >> 8 = 8.
    disc.SetRegister(0, 0x3B, 2100 >> 8);
    disc.SetRegister(1, 0x3A, 255);
    disc.SetRegister(1, 0x3B, 0);
    // Cleared so that the read below takes up the new registers.
    ctl->m_head1SettingsRead = FALSE;
    ctl->m_head2SettingsRead = FALSE;
    ASSERT_EQ(1, ctl->ReadQodHeadSettings(parent, nullptr));
    disc.ClearRequests();
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 0));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(CountRequests(disc, 0x8E, false, 1), 9),
                                 FIELD_IS(CountRequests(disc, 0x8E, false, 2), 1)));
    // The bar follows head 1 alone: 9, not 9 + 1.
    EXPECT_EQ(9, SendMessageW(ctl->m_progress, PBM_GETRANGE, FALSE, 0)) << "the bar counts head 1's blocks";
    EXPECT_GT(ctl->m_count, 100u);
}

TEST_F(DiscRunTest, OldFirmwareCreatesNoBarAndReadsEachDumpWhole)
{
    sensorsim::Device& disc = Launch(53);
    // Nulled first so that a bar left over from Launch cannot pass the check below.
    ctl->m_progress = nullptr;
    disc.ClearRequests();
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 0));
    // With firmware 53 no bar is made and each head gets exactly one 0x8D request, where firmware
    // 60 asks block by block.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_progress, nullptr), FIELD_IS(CountRequests(disc, 0x8D, false, 1), 1),
                                 FIELD_IS(CountRequests(disc, 0x8D, false, 2), 1)));
}

TEST_F(DiscRunTest, OneHeadMeasuresTheChosenSideAndTheSecondRunFindsTheFirst)
{
    sensorsim::Device& disc = Launch(60, 1);
    EXPECT_FALSE(ctl->m_head2Identified) << "one head: head 2 is neither identified nor read";
    EXPECT_FALSE(ctl->m_head2SettingsRead);
    // r[0] is the head a request went to; in one-head mode every request names head 1.
    for (const auto& r : disc.Requests()) EXPECT_EQ(1, r[0]);
    ctl->SetDiscOptions(1, 0);
    EXPECT_EQ(3, ctl->m_side1State);
    disc.ClearRequests();
    // The third argument picks what to measure: 1 is side 1, 2 is side 2, 0 is both in one run.
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 1));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_side1State, 3), FIELD_IS(ctl->m_count2, 0u)));
    const DWORD side1 = ctl->m_count;
    // The second side with the same head: its profile becomes side 2, head 1's
    // dump again, decoded with head 1's words.
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 2));
    // Both counts match because the same head's dump was decoded both times.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_count, side1), FIELD_IS(ctl->m_count2, side1),
                                 FIELD_IS(ctl->m_side2State, 3)));
    for (const auto& r : disc.Requests()) EXPECT_EQ(1, r[0]) << "a one-head run never speaks to head 2";
}

TEST_F(DiscRunTest, FaultsFailTheRunAndTheNextRunSucceeds)
{
    sensorsim::Device& disc = Launch(60);
    const std::pair<const char*, sensorsim::Faults> cases[] = {
        {"silence", qtest::FaultOnly(&sensorsim::Faults::silent)},
        {"stall in the middle of the dump", ctltest::StallAfter(700)},
    };
    for (const auto& [name, faults] : cases) {
        // ResetResults clears the previous run, so the zero count checked below comes from this
        // failing run alone.
        ctl->ResetResults(0);
        disc.SetFaults(faults);
        EXPECT_EQ(0, ctl->MeasureDisc(parent, nullptr, 0)) << name;
        EXPECT_EQ(0u, ctl->m_count) << name << ": nothing decoded";
        // Whether it exists or not, the bar must not stay on screen after a failure.
        EXPECT_FALSE(ctl->m_progress && IsWindowVisible(ctl->m_progress)) << name;
        disc.SetFaults({});
        // The fault is cleared first, so this run proves that a failure leaves nothing behind that
        // blocks the next one.
        EXPECT_EQ(1, ctl->MeasureDisc(parent, nullptr, 0)) << "after " << name;
        EXPECT_GT(ctl->m_count2, 100u);
    }
}

// A failed run leaves both sides as they were: their profiles, the values
// they gave and their states.
TEST_F(DiscRunTest, GarbageFailsTheRunAndLeavesTheSidesAsTheyWere)
{
    sensorsim::Device& disc = Launch(60);
    ctl->SetDiscOptions(0, 0);
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 0));
    ASSERT_NE(0, ctl->m_discResult.values[6]);
    const DiscResult before = ctl->m_discResult;
    const DWORD count = ctl->m_count, count2 = ctl->m_count2;
    // Copies taken now, because the failing runs below must leave the controller's own arrays
    // unchanged.
    const std::vector<ProfilePoint> side1(ctl->m_points, ctl->m_points + count);
    const std::vector<ProfilePoint> side2(ctl->m_points2, ctl->m_points2 + count2);
    const LONG state1 = ctl->m_side1State, state2 = ctl->m_side2State;
    disc.SetFaults(qtest::FaultOnly(&sensorsim::Faults::garbage));
    // Four failures in a row, so a change that only builds up over repeated failures still shows.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, ctl->MeasureDisc(parent, nullptr, 0));
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_count, count), FIELD_IS(ctl->m_count2, count2),
                                     FIELD_IS(ctl->m_side1State, state1), FIELD_IS(ctl->m_side2State, state2)));
        // Compared byte for byte over the old count, so even a point that changed with its count
        // kept would show.
        EXPECT_EQ(0, std::memcmp(side1.data(), ctl->m_points, count * sizeof(ProfilePoint)));
        EXPECT_EQ(0, std::memcmp(side2.data(), ctl->m_points2, count2 * sizeof(ProfilePoint)));
        EXPECT_EQ(0, std::memcmp(&ctl->m_discResult, &before, sizeof(before)));
    }
    disc.SetFaults({});
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 0));
    EXPECT_GT(ctl->m_count, 100u);
    EXPECT_GT(ctl->m_count2, 100u);
}

TEST_F(DiscRunTest, GarbageForTheSecondSideOfAOneHeadDeviceKeepsBothSides)
{
    sensorsim::Device& disc = Launch(60, 1);
    ctl->SetDiscOptions(0, 0);
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 1));
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 2));
    ASSERT_NE(0, ctl->m_discResult.values[6]);
    const DiscResult before = ctl->m_discResult;
    const DWORD count2 = ctl->m_count2;
    disc.SetFaults(qtest::FaultOnly(&sensorsim::Faults::garbage));
    EXPECT_EQ(0, ctl->MeasureDisc(parent, nullptr, 2));
    // Only bit value 2 of side 2's state is required to survive, alongside side 1's full state 3.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_count2, count2), FIELD_IS(ctl->m_side2State & 2, 2),
                                 FIELD_IS(ctl->m_side1State, 3)));
    EXPECT_EQ(0, std::memcmp(&ctl->m_discResult, &before, sizeof(before))) << "both sides' values and the thickness";
}

TEST_F(DiscRunTest, SideWithoutPointsIsNotCountedAsMeasured)
{
    sensorsim::Device& disc = Launch(60);
    ctl->SetDiscOptions(0, 0);
    // An all-zero dump for head index 1: that head decodes to no points, and the run still
    // succeeds on side 1.
    disc.SetDump(1, std::vector<uint8_t>(kRawDumpBytes, 0));
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 0));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_side1State, 3), FIELD_IS(ctl->m_count2, 0u),
                                 FIELD_IS(ctl->m_side2State, 0)))
        << "side 2 holds no measurement";
    // Neither side: the run measured nothing.
    disc.SetDump(0, std::vector<uint8_t>(kRawDumpBytes, 0));
    ctl->ResetResults(0);
    // With both dumps empty the run measures nothing and fails.
    EXPECT_EQ(0, ctl->MeasureDisc(parent, nullptr, 0));
    // A selection other than 0, 1 or 2 also fails.
    EXPECT_EQ(0, ctl->MeasureDisc(parent, nullptr, 7)) << "no such selection";
}

TEST_F(DiscRunTest, TiltCorrectionOnlyWithOptionOne)
{
    Launch(60, 2, 2);
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 0));
    const std::vector<ProfilePoint> plain(ctl->m_points, ctl->m_points + ctl->m_count);
    // Changed directly in m_params, without ApplyParams, so only the option differs from the first
    // run.
    ctl->m_params.discOption1 = 1;
    ASSERT_EQ(1, ctl->MeasureDisc(parent, nullptr, 0));
    ASSERT_EQ(plain.size(), ctl->m_count);
    // With the correction, the first point is moved to x 0.
    EXPECT_EQ(0, ctl->m_points[0].x) << "the corrected profile begins at x 0";
    // An untilted disc stays where it was, within the rounding of the passes.
    for (size_t i = 0; i < plain.size(); i += 97) EXPECT_NEAR(plain[i].z, ctl->m_points[i].z, 300) << "point " << i;
}

// RotateAndShift turns each (x, z) by an angle in ten-thousandths of a radian, then adds the
// shifts; angle 0 with no shift leaves the points unchanged.
TEST_F(ControllerTest, RotateAndShiftTurnsByTenThousandthsOfARadian)
{
    ProfilePoint p[3] = {{10000, 0}, {0, 10000}, {20000, 5000}};
    ProfilePoint out[3] = {};
    ctl->RotateAndShift(3, p, out, 0, 0, 0);
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(out[0].x, 10000), FIELD_IS(out[2].z, 5000)));
    // With 1000, that is 0.1 rad, point (10000, 0) goes to x 9950 + 7 = 9957 and z 998 − 3 = 995,
    // and (0, 10000) goes to x −998 + 7 = −991; the casts cut off the fractions.
    ctl->RotateAndShift(3, p, out, 7, -3, 1000);  // 0.1 rad
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(out[0].x, static_cast<LONG>(10000 * std::cos(0.1f) + 7)),
                                 FIELD_IS(out[0].z, static_cast<LONG>(10000 * std::sin(0.1f) - 3)),
                                 FIELD_IS(out[1].x, static_cast<LONG>(-10000 * std::sin(0.1f) + 7))));
    // The input array may be the output array; a shift of 100 alone moves x from 10000 to 10100
    // and from 0 to 100.
    ctl->RotateAndShift(3, p, p, 100, 0, 0);  // in place
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(p[0].x, 10100), FIELD_IS(p[1].x, 100)));
}

TEST_F(ControllerTest, RecomputedDiscRecordWithOneSideKeepsTheStoredThickness)
{
    QodJournalRecord record{};
    const profilegen::DiscShape shape;
    const auto side = profilegen::DiscSideProfile(shape, 1);
    LONG n = 0;
    // Every tenth generator point goes into the record, stopping at RECORD_PROFILE_POINTS.
    for (size_t i = 0; i < side.size() && n < RECORD_PROFILE_POINTS; i += 10)
        record.profileA[n++] = static_cast<LONG>(side[i].z);

    record.countA = n;
    record.firstXA = static_cast<LONG>(side[0].x);
    record.stepRegisterA = 5000;
    record.countB = 0;
    // A thickness stored in the record that the recomputation must keep, since side B is missing.
    SetQodRecordValue(&record, 6, 104321);
    // Set beforehand so that the recomputation is seen to empty side 2.
    ctl->m_count2 = 17;
    ctl->RecomputeDiscRecord(record);
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_count, static_cast<DWORD>(n)), FIELD_IS(ctl->m_count2, 0u),
                                 FIELD_IS(ctl->m_discResult.values[6], 104321)))
        << "side B is left empty";

    // A record whose count lies beyond its profile area is read within it.
    record.countA = 1000000;
    // The count is held to RECORD_PROFILE_POINTS, the size of the record's profile area.
    ctl->RecomputeDiscRecord(record);
    EXPECT_EQ(static_cast<DWORD>(RECORD_PROFILE_POINTS), ctl->m_count);
}
