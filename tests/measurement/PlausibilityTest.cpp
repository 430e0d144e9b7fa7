// A dump that decodes into no surface a head can see (what a garbled
// transfer gives) fails the measurement; every profile a real wheel or disc
// gives passes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "measurement/DiscCalc.h"
#include "tests/measurement/CalcFixtures.h"
#include "tests/support/Fields.h"

namespace {

// Each garbage test runs seeds 1 to kGarbageRuns and builds two dumps per seed, so the totals
// checked at the end are 2 * kGarbageRuns.
constexpr int kGarbageRuns = 100;

// Every byte random, as a link whose replies are garbled.
std::vector<uint8_t> RandomBytes(uint32_t seed)
{
    // Seeding from the loop's seed makes each dump reproducible: a failure message prints the
    // seed, and that seed rebuilds the same bytes.
    std::mt19937 random(seed);
    // The whole raw dump length is filled, not just the span DumpBytes gives for the head.
    std::vector<uint8_t> dump(kRawDumpBytes);
    for (uint8_t& b : dump) b = static_cast<uint8_t>(random());
    return dump;
}

// Random samples that all lie inside the head's measuring range.
std::vector<uint8_t> RandomSamplesInRange(uint32_t seed, const profilegen::HeadEncoding& head)
{
    std::mt19937 random(seed);
    // Zero is left out of the draw, which the glint test treats as a lost sample, so every sample
    // here stands for a surface point.
    std::uniform_int_distribution<int> sample(1, 16384);
    // One sample per four dump bytes, the same span the garbled-wheel test later checks for
    // leftover points.
    std::vector<uint16_t> samples(profilegen::DumpBytes(head) / 4);
    for (uint16_t& s : samples) s = static_cast<uint16_t>(sample(random));
    // A copy of the head with noisy high nibbles and the run's seed, so each seed also varies
    // those bits; the caller's head is left unchanged.
    profilegen::HeadEncoding noisy = head;
    noisy.noisyHighNibbles = true;
    noisy.seed = seed;
    return profilegen::EncodeSamples(samples, profilegen::DumpBytes(head), noisy);
}

// Holds a full kMaxProfilePoints array, which is why both helpers create it with make_unique on
// the heap instead of the stack.
struct Decoded {
    DWORD count = 0;
    ProfilePoint points[kMaxProfilePoints] = {};
};

// The wheel check on a dump as the pipeline decodes it.
int WheelPlausible(std::vector<uint8_t> dump, const profilegen::HeadEncoding& head,
                   const HeadSettings& hs = calctest::S1002Settings())
{
    auto d = std::make_unique<Decoded>();
    SensorRegisters regs = calctest::RegistersOf(head);
    CWheelCalc c;
    // Decodes with the given settings, the head's registers and range, and the full dump length;
    // the same registers and range then go to the check.
    c.DecodeDump(dump.data(), &d->count, d->points, hs, &regs, head.rangeMm, static_cast<DWORD>(dump.size()));
    // The tests expect 1 for a surface a head can see and 0 otherwise.
    return c.IsPlausibleProfile(d->count, d->points, &regs, head.rangeMm);
}

// The same zOffset goes to the decode and to the check, so both see the points at the same height.
int DiscPlausible(std::vector<uint8_t> dump, const profilegen::HeadEncoding& head, LONG zOffset = 7000)
{
    auto d = std::make_unique<Decoded>();
    SensorRegisters regs = calctest::RegistersOf(head);
    CDiscCalc c;
    c.DecodeDump(dump.data(), &d->count, d->points, &regs, head.rangeMm, zOffset, static_cast<DWORD>(dump.size()));
    return c.IsPlausibleProfile(d->count, d->points, &regs, head.rangeMm, zOffset);
}

// Every field gets a non-zero marker (-777, status bytes 9), so the memcmp against a
// zero-initialised result later proves Process cleared it rather than leaving it alone.
WheelResult Marked()
{
    WheelResult r;
    for (LONG& v : r.values) v = -777;
    r.MinY = -777;
    std::memset(r.status, 9, sizeof(r.status));
    return r;
}

}  // namespace

TEST(Plausibility, GarbledWheelDumpsFailTheMeasurementAndClearItsResult)
{
    const profilegen::HeadEncoding head = profilegen::DefaultWheelHead();
    // All limits are zero except the first, which is 27000.
    std::vector<LONG> limits(kWheelLimitCount, 0);
    limits[0] = 27000;
    int failed = 0;
    for (uint32_t seed = 1; seed <= kGarbageRuns; ++seed) {
        for (bool inRange : {false, true}) {
            std::vector<uint8_t> dump = inRange ? RandomSamplesInRange(seed, head) : RandomBytes(seed);
            auto run = std::make_unique<calctest::WheelRun>();
            run->regs = calctest::RegistersOf(head);
            run->result = Marked();
            // The 0x5A pattern and the (-1, -1) points play the same part as Marked: only an
            // active clear brings them back to zero.
            std::memset(&run->keys, 0x5A, sizeof(run->keys));
            for (ProfilePoint& p : run->points) p = {-1, -1};
            calctest::Process(dump, head.rangeMm, *run, calctest::S1002Settings(), 0, limits.data(), 120000);
            const WheelResult cleared = {};
            const ProfileKeyPoints noKeys = {};
            // No point of the garbage stays in the span the dump decodes into.
            bool noPoints = true;
            // Only the first DumpBytes / 4 points are checked; points beyond that span keep their
            // (-1, -1) markers and are not looked at.
            for (size_t i = 0; i < profilegen::DumpBytes(head) / 4; ++i) {
                noPoints = noPoints && run->points[i].x == 0 && run->points[i].z == 0;
            }
            // A run counts as clean only with all four: no points counted, none left in the span,
            // and result and keys both equal to zero-initialised values.
            const bool clean = run->count == 0 && noPoints &&
                               std::memcmp(&run->result, &cleared, sizeof(cleared)) == 0 &&
                               std::memcmp(&run->keys, &noKeys, sizeof(noKeys)) == 0;
            EXPECT_TRUE(clean) << "seed " << seed << (inRange ? " (samples in range)" : " (random bytes)")
                               << ": count " << run->count << ", flange height " << run->result.values[0];
            // Adding the bool counts clean runs; with two dumps per seed, every run must be clean
            // for the total to reach 2 * kGarbageRuns.
            failed += clean;
        }
    }
    EXPECT_EQ(2 * kGarbageRuns, failed);
}

TEST(Plausibility, EveryRealWheelProfilePasses)
{
    struct Case {
        const char* name;
        profilegen::WheelShape shape;
        profilegen::HeadEncoding head;
    };
    std::vector<Case> cases;
    const profilegen::HeadEncoding plain = profilegen::DefaultWheelHead();
    // An empty shape gives the plain S1002 profile.
    cases.push_back({"S1002", {}, plain});
    for (double thinning : {500.0, 1500.0, 3000.0}) {
        profilegen::WheelShape s;
        s.flangeThinningUm = thinning;
        cases.push_back({"thinned flange", s, plain});
    }
    for (double depth : {1000.0, 3000.0, 6000.0}) {
        profilegen::WheelShape s;
        s.hollowDepthUm = depth;
        cases.push_back({"hollow tread", s, plain});
    }
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        profilegen::HeadEncoding h = plain;
        h.noiseUm = 20.0;
        h.seed = seed;
        h.noisyHighNibbles = true;
        cases.push_back({"20 um noise", {}, h});
    }
    for (int16_t word0 : {40, 180, 250, 300}) {
        profilegen::HeadEncoding h = plain;
        h.words[0] = word0;
        cases.push_back({"tilted head", {}, h});
    }
    for (int16_t step : {4950, 2000, 32000}) {
        profilegen::HeadEncoding h = plain;
        h.words[2] = step;
        cases.push_back({"other step", {}, h});
    }
    profilegen::HeadEncoding far = plain, oneBlock = plain;
    far.standoffUm = 60000;  // the tread's far end 91 mm away, the range 100 mm
    cases.push_back({"far from the head", {}, far});
    oneBlock.words[12] = 255;  // one block: the flange alone
    cases.push_back({"one block", {}, oneBlock});
    for (const Case& c : cases) {
        // Each case is checked twice: the decoded dump must pass the check directly, and the full
        // run must keep more than 200 points.
        EXPECT_EQ(1, WheelPlausible(profilegen::EncodeDump(profilegen::S1002Profile(10.0, c.shape), c.head), c.head))
            << c.name << ", word 0 " << c.head.words[0] << ", word 2 " << c.head.words[2] << ", seed " << c.head.seed;
        const auto run = calctest::RunWheel(profilegen::S1002Profile(10.0, c.shape), c.head, calctest::S1002Settings());
        EXPECT_GT(run->count, 200u) << c.name;
    }
}

TEST(Plausibility, GlintsAndDropoutsPassButASurfaceBeyondTheRangeDoesNot)
{
    const profilegen::HeadEncoding head = profilegen::DefaultWheelHead();
    const std::vector<uint16_t> wheel = profilegen::SampleProfile(profilegen::S1002Profile(), head);
    // Replaces every `every`-th non-zero sample, counting only non-zero ones and starting with the
    // first; with every = 50, non-zero samples 0, 50, 100 and so on become `value`, and zeros stay
    // as they are.
    auto withEvery = [&](size_t every, uint16_t value) {
        std::vector<uint16_t> samples = wheel;
        size_t seen = 0;
        for (uint16_t& s : samples)
            if (s != 0 && seen++ % every == 0) s = value;
        return profilegen::EncodeSamples(samples, profilegen::DumpBytes(head), head);
    };
    EXPECT_EQ(1, WheelPlausible(withEvery(50, 0xFFFF), head)) << "a glint beyond full scale in fifty samples";
    EXPECT_EQ(1, WheelPlausible(withEvery(7, 0), head)) << "the head lost every seventh sample";
    EXPECT_EQ(0, WheelPlausible(withEvery(10, 0xFFFF), head)) << "one sample in ten beyond full scale";
    // Jumps of 5 mm between neighbours, every 20 samples: no turned surface has them.
    std::vector<uint16_t> stepped = wheel;
    for (size_t i = 0; i < stepped.size(); ++i)
        if (stepped[i] != 0 && (i / 20) % 2) stepped[i] = static_cast<uint16_t>(stepped[i] + 5000 * 16384 / 100000);
    EXPECT_EQ(0, WheelPlausible(profilegen::EncodeSamples(stepped, profilegen::DumpBytes(head), head), head));
    // A head without a measuring range, or a single point, shows no surface.
    profilegen::HeadEncoding noRange = head;
    // The dump is encoded with the real head but decoded and checked with a range of 0.
    noRange.rangeMm = 0;
    EXPECT_EQ(0, WheelPlausible(profilegen::EncodeDump(profilegen::S1002Profile(), head), noRange));
    // A single non-zero sample, at index 100.
    std::vector<uint16_t> single(wheel.size(), 0);
    single[100] = 4000;
    EXPECT_EQ(0, WheelPlausible(profilegen::EncodeSamples(single, profilegen::DumpBytes(head), head), head));
}

TEST(Plausibility, GarbledDiscDumpsFailAndRealDiscSidesPass)
{
    const profilegen::HeadEncoding head = profilegen::DefaultDiscHead();
    int failed = 0;
    for (uint32_t seed = 1; seed <= kGarbageRuns; ++seed) {
        // Each seed must fail both ways, from random bytes and from random samples inside the
        // range; the assertion reports both fields at once.
        const int random = DiscPlausible(RandomBytes(seed), head);
        const int inRange = DiscPlausible(RandomSamplesInRange(seed, head), head);
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(random, 0), FIELD_IS(inRange, 0))) << "seed " << seed;
        failed += (random == 0) + (inRange == 0);
    }
    EXPECT_EQ(2 * kGarbageRuns, failed);
    // Groove depths from 0 to 4000 on side 1 and half that on side 2; each side is encoded with 5
    // um noise and a seed equal to its side number.
    for (double groove : {0.0, 800.0, 2000.0, 4000.0}) {
        profilegen::DiscShape shape;
        shape.grooveDepthUm[0] = groove;
        shape.grooveDepthUm[1] = groove / 2;
        for (int side : {1, 2}) {
            profilegen::HeadEncoding h = head;
            h.noiseUm = 5.0;
            h.seed = static_cast<uint32_t>(side);
            EXPECT_EQ(1, DiscPlausible(profilegen::EncodeDump(profilegen::DiscSideProfile(shape, side), h), h))
                << "groove " << groove << ", side " << side;
        }
    }
}
