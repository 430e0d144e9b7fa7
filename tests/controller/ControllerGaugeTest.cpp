// The two gauges driven through a simulated gauge, and the measuring steps of
// the type 3 gauge.
#include "tests/controller/ControllerTestSupport.h"
#include "tests/support/Fields.h"

using ctltest::ControllerTest;
using ctltest::CountRequests;

namespace {

// Index in m_result.values where MeasureQun leaves its graded value; the type 2 tests read and
// write it there.
constexpr int kQunValue = 7;
// Index in m_result.values where MeasureQem leaves its value and where SaveSteps leaves the mean;
// the step count sits at 27 and the step values start at 29.
constexpr int kQemValue = 28;

}  // namespace

class GaugeTest : public ControllerTest {
protected:
    // Builds a gauge config from kind and raw reading, then launches it through the overload
    // below.
    sensorsim::Device& Launch(sensorsim::Kind kind, BYTE deviceType, BYTE steps, uint32_t raw)
    {
        return Launch(ctltest::Gauge(kind, raw), deviceType, steps);
    }
    // Settings are written before Start and ApplyParams, so ApplyParams picks up this device type
    // and step count; SetPortOnly must return 1 for the controller to use the simulated port.
    sensorsim::Device& Launch(const sensorsim::DeviceConfig& config, BYTE deviceType, BYTE steps)
    {
        WriteParams([&](ParamBlock& b) {
            b.deviceType = deviceType;
            b.gaugeSteps = steps;
        });
        sensorsim::Device& gauge = Start(config);
        EXPECT_EQ(1, ctl->SetPortOnly(port));
        ctl->LoadQavTolerances();
        ctl->ApplyParams();
        return gauge;
    }
};

TEST_F(GaugeTest, TypeTwoGaugeMeasuresZeroesAndGradesItsValue)
{
    // Raw reading 1234 becomes a value of 12340; the other tests show the same factor of ten (500
    // to 5000, 321 to 3210, 100 to 1000).
    sensorsim::Device& gauge = Launch(sensorsim::Kind::Gauge2, 2, 1, 1234);
    ctl->m_wheelLimits[6] = 10000;       // upper limit of the value
    ctl->m_wheelLimits[22 + 6] = 13000;  // lower limit above it: always out
    // Argument 0 measures without zeroing, so no 0x98 request of command set B reaches the gauge.
    ASSERT_EQ(1, ctl->MeasureQun(0));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_result.values[kQunValue], 12340),
                                 FIELD_IS(ctl->m_result.status[3], kStatusOutOfTolerance),
                                 FIELD_IS(CountRequests(gauge, 0x98, true), 0)));
    ASSERT_EQ(1, ctl->ZeroGauge());
    EXPECT_EQ(0, ctl->m_result.values[kQunValue]);
    // Argument 1 zeroes before reading, so the 0x98 count goes from 1, left by ZeroGauge, to 2.
    ASSERT_EQ(1, ctl->MeasureQun(1));
    EXPECT_EQ(2, CountRequests(gauge, 0x98, true)) << "zero first";
}

TEST_F(GaugeTest, GaugeFaultsFailAndTheNextMeasurementWorks)
{
    sensorsim::Device& gauge = Launch(sensorsim::Kind::Gauge2, 2, 1, 500);
    // A marker value: while it stays 777, no failed call has written the result.
    ctl->m_result.values[kQunValue] = 777;
    gauge.SetFaults(qtest::FaultOnly(&sensorsim::Faults::silent));
    EXPECT_EQ(0, ctl->MeasureQun(0));
    EXPECT_EQ(0, ctl->ZeroGauge());
    EXPECT_EQ(777, ctl->m_result.values[kQunValue]) << "a failed read changes nothing";
    gauge.SetFaults(qtest::FaultOnly(&sensorsim::Faults::shortReplies));
    EXPECT_EQ(0, ctl->MeasureQun(0));
    EXPECT_EQ(777, ctl->m_result.values[kQunValue]);
    gauge.SetFaults(qtest::FaultOnly(&sensorsim::Faults::garbage));
    EXPECT_EQ(0, ctl->MeasureQun(0));

    // An empty fault set brings back normal replies, and the next read works without any reset.
    gauge.SetFaults({});

    EXPECT_EQ(1, ctl->MeasureQun(0));
    EXPECT_EQ(5000, ctl->m_result.values[kQunValue]);
}

TEST_F(GaugeTest, ZeroingThatFailsStillMeasures)
{
    sensorsim::DeviceConfig config = ctltest::Gauge(sensorsim::Kind::Gauge3, 321);
    config.zeroEcho = 0x55;  // a gauge that does not echo the zero command
    Launch(config, 3, 1);
    // The echo does not match, so ZeroGauge reports 0, yet MeasureQem(1) still reads and returns
    // 1.
    EXPECT_EQ(0, ctl->ZeroGauge());
    ASSERT_EQ(1, ctl->MeasureQem(1));
    EXPECT_EQ(3210, ctl->m_result.values[kQemValue]);
}

TEST_F(GaugeTest, TypeThreeGaugeFillsTheCurrentStepAndSavesTheMean)
{
    sensorsim::Device& gauge = Launch(sensorsim::Kind::Gauge3, 3, 3, 100);
    // No step values are saved, so step 0 is the first free step and becomes current.
    ctl->InitSteps();
    EXPECT_EQ(0, ctl->m_currentStep);
    ASSERT_EQ(1, ctl->MeasureQem(0));
    // State 3 means current and measured; bit 0 marks the current step, as CurrentCount counts it.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_steps[0].value, 1000), FIELD_IS(ctl->m_steps[0].state, 3)));
    ctl->NextStep();
    gauge.SetGaugeRaw(400);
    ASSERT_EQ(1, ctl->MeasureQem(0));
    // NextStep clears only the current bit, so step 0 goes from 3 to 2 and keeps 1000.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_steps[0].state, 2), FIELD_IS(ctl->m_steps[1].value, 4000)))
        << "a measured step stays set";
    ctl->NextStep();
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_currentStep, 2), FIELD_IS(ctl->m_result.values[kQemValue], 0)))
        << "the free step shows its own value";
    ctl->SaveSteps();
    // Saved values hold step count 3, then the step values from index 29 onwards; the mean of 1000
    // and 4000 is 2500.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_result.values[27], 3), FIELD_IS(ctl->m_result.values[29], 1000),
                                 FIELD_IS(ctl->m_result.values[30], 4000)));
    // Steps 0 and 1 measured; step 2, current but never measured, is no reading.
    EXPECT_EQ(2500, ctl->m_result.values[kQemValue]);
}

TEST_F(GaugeTest, TypeThreeStepsWithoutAnyReadingSaveNoMean)
{
    Launch(sensorsim::Kind::Gauge3, 3, 6, 100);
    ctl->m_result.values[kQemValue] = 4321;  // a reading left from before
    ctl->InitSteps();
    ctl->NextStep();
    ctl->SaveSteps();
    EXPECT_EQ(6, ctl->m_result.values[27]) << "the step count whatever was measured";
    // Indices 28 to 34 hold the mean and six step values; all are cleared, including the 4321 left
    // from before.
    for (int i : {kQemValue, 29, 30, 31, 32, 33, 34}) EXPECT_EQ(0, ctl->m_result.values[i]) << "value " << i;
}

TEST_F(GaugeTest, ZeroingASetCurrentStepMakesItCurrentAndFreeAndLeavesTheMean)
{
    Launch(sensorsim::Kind::Gauge3, 3, 6, 100);
    // Steps 0 and 1 start measured with 600 and 900, so InitSteps makes step 2 current.
    ctl->m_result.values[29] = 600;
    ctl->m_result.values[30] = 900;
    ctl->InitSteps();
    EXPECT_EQ(2, ctl->m_currentStep);
    ctl->PrevStep();
    ASSERT_EQ(1, ctl->m_currentStep);
    // Zeroing the current step clears its value and leaves state 1: current but no longer
    // measured.
    ASSERT_EQ(1, ctl->ZeroGauge());
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_steps[1].value, 0), FIELD_IS(ctl->m_steps[1].state, 1)));
    ctl->SaveSteps();
    // Only step 0 counts as a reading, so the mean is 600 alone.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_result.values[kQemValue], 600), FIELD_IS(ctl->m_result.values[30], 0)))
        << "the zeroed step holds no reading";
}

// A reading that fails leaves the step it was for as it was; and a step read
// along a scheme (the gauge zeroed, then read, as one run) whose reading fails
// gets back the value the zeroing cleared.
TEST_F(GaugeTest, FailedReadingOfAStepLeavesTheStepAndTheZeroingBeforeItIsUndone)
{
    sensorsim::Device& gauge = Launch(sensorsim::Kind::Gauge3, 3, 3, 100);
    ctl->InitSteps();
    ASSERT_EQ(1, ctl->MeasureQem(0));
    ASSERT_EQ(1000, ctl->m_steps[0].value);
    gauge.SetFaults(qtest::FaultOnly(&sensorsim::Faults::shortReplies));
    EXPECT_EQ(0, ctl->MeasureQem(0));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_result.values[kQemValue], 1000), FIELD_IS(ctl->m_steps[0].value, 1000),
                                 FIELD_IS(ctl->m_steps[0].state, 3)))
        << "still current and measured";

    // The zeroing answers; the reading after it is lost.
    const long sent = static_cast<long>(gauge.Requests().size());
    gauge.SetFaults({.dropReplies = {sent + 3}});  // zero, trigger, read
    // Return 0 means the zeroing answered but the reading failed; the zeroing is undone, and step
    // 0 gets back 1000.
    EXPECT_EQ(0, ctl->ZeroAndMeasureQem(0));
    EXPECT_EQ(1, CountRequests(gauge, 0x98, true)) << "the gauge was zeroed";
    EXPECT_EQ(1000, ctl->m_steps[0].value) << "the zeroing is undone with the failed reading";
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_steps[0].state, 3), FIELD_IS(ctl->m_result.values[kQemValue], 1000),
                                 FIELD_IS(ctl->m_currentStep, 0)));

    // A zeroing that fails reads nothing.
    gauge.SetFaults(qtest::FaultOnly(&sensorsim::Faults::shortReplies));
    // Return -1 means the zeroing itself failed, so nothing is read and the step keeps 1000.
    EXPECT_EQ(-1, ctl->ZeroAndMeasureQem(0));
    EXPECT_EQ(1000, ctl->m_steps[0].value);
    gauge.SetFaults({});
    gauge.SetGaugeRaw(300);
    // Return 1 means both zeroing and reading worked; raw 300 is stored as 3000 in step 0.
    EXPECT_EQ(1, ctl->ZeroAndMeasureQem(0));
    EXPECT_EQ(3000, ctl->m_steps[0].value);
}

// ---------------------------------------------------------------- the step table alone

class StepTest : public ControllerTest {
protected:
    // Clears the six saved step values, fills each listed step i with 1000*(i+1), then builds the
    // table from those values; for example, i = 2 gives 3000.
    void Steps(BYTE n, std::initializer_list<int> set)
    {
        ctl->m_params.gaugeSteps = n;
        for (int i = 0; i < 6; ++i) ctl->m_result.values[29 + i] = 0;
        for (int i : set) ctl->m_result.values[29 + i] = 1000 * (i + 1);
        ctl->InitSteps();
    }
    // Counts steps with bit 0 set; every table the tests build should have exactly one.
    int CurrentCount()
    {
        int n = 0;
        for (const auto& s : ctl->m_steps) n += s.state & 1;
        return n;
    }
};

TEST_F(StepTest, InitMakesTheFirstFreeStepCurrent)
{
    // Steps 0, 2 and 5 are set, so step 1 is the first free one and becomes current.
    Steps(6, {0, 2, 5});
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_currentStep, 1), FIELD_IS(CurrentCount(), 1),
                                 FIELD_IS(ctl->m_steps[0].state, 2), FIELD_IS(ctl->m_steps[1].state, 1)));
    // With no free step, step 0 becomes current and measured, and the result shows its 1000.
    Steps(6, {0, 1, 2, 3, 4, 5});
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_currentStep, 0), FIELD_IS(ctl->m_steps[0].state, 3),
                                 FIELD_IS(ctl->m_result.values[kQemValue], 1000), FIELD_IS(CurrentCount(), 1)));
}

TEST_F(StepTest, StepsWrapAroundTheUsedEntriesOnly)
{
    // With n = 3, PrevStep from 0 wraps to 2, and NextStep wraps back to 0.
    Steps(3, {});
    ASSERT_EQ(0, ctl->m_currentStep);
    ctl->PrevStep();
    EXPECT_EQ(2, ctl->m_currentStep);
    ctl->NextStep();
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_currentStep, 0), FIELD_IS(CurrentCount(), 1),
                                 FIELD_IS(ctl->m_steps[3].state, 0)))
        << "entries past n are never touched";
}

// StepCount holds the setting between 1 and 6: 0 gives 1 and 200 gives 6.
TEST_F(StepTest, StepCountOutsideOneToSixIsHeldInside)
{
    ctl->m_params.gaugeSteps = 0;
    EXPECT_EQ(1, ctl->StepCount());
    ctl->m_params.gaugeSteps = 200;
    EXPECT_EQ(6, ctl->StepCount());

    Steps(200, {0, 1, 2, 3, 4, 5});
    // Even with a count of 200, moving through the steps stays within the six entries.
    for (int i = 0; i < 20; ++i) {
        ctl->NextStep();
        ASSERT_GE(ctl->m_currentStep, 0);
        ASSERT_LT(ctl->m_currentStep, 6);
    }
    for (int i = 0; i < 20; ++i) ctl->PrevStep();
    EXPECT_EQ(1, CurrentCount());
}

TEST_F(StepTest, SavingATableNeverBuiltLeavesTheRecordValues)
{
    // SaveSteps runs without InitSteps, so there is no built table, and 4321 stays at 28 and 29.
    ctl->m_params.gaugeSteps = 3;
    ctl->m_result.values[27] = 3;
    ctl->m_result.values[28] = 4321;
    ctl->m_result.values[29] = 4321;
    ctl->SaveSteps();
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ctl->m_result.values[28], 4321), FIELD_IS(ctl->m_result.values[29], 4321)));

    // A current step out of the table is never followed.
    ctl->m_currentStep = 17;
    // A current index of 17 is past the table, so SelectFreeStep starts again at 0.
    ctl->SelectFreeStep();
    EXPECT_EQ(0, ctl->m_currentStep);
    ctl->m_currentStep = -5;
    // NextStep from -5 also lands on 0 rather than stepping from an index outside the table.
    ctl->NextStep();
    EXPECT_EQ(0, ctl->m_currentStep);
}
