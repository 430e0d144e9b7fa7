// The measurement records as stored bytes: where each result word lands,
// what a restore leaves alone, and how profiles are stored into reused
// records.
#include <cstring>

#include <gtest/gtest.h>

#include "FixedRecordTestRoot.h"
#include "settings/ParamFile.h"
#include "tests/support/Fields.h"

namespace {

using recordtest::Zeroed;

// Reads the 4-byte word at a byte offset from the record's start through memcpy, so the test
// checks the stored layout rather than any field name, and the offset needs no alignment.
template <class Record>
LONG WordAt(const Record& rec, size_t offset)
{
    LONG v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&rec) + offset, sizeof v);
    return v;
}

// Words 0 to 2 land at 23620, 23624 and 23628, and word 4 at 23616 + 16 = 23632, right after word
// 2, so word 3 takes no slot. 23616 is the word before word 0, and 23756 is where word 35 would
// fall by the same formula.
TEST(RecordLayout, WheelResultWordsLandAtTheirOffsets)
{
    auto rec = Zeroed<QavJournalRecord>();
    for (int word = 0; word < kWheelValueCount; ++word) SetQavRecordValue(rec.get(), word, 1000 + word);
    for (int word = 0; word <= 2; ++word) EXPECT_EQ(1000 + word, WordAt(*rec, 23620 + 4 * word)) << word;
    for (int word = 4; word < kWheelValueCount; ++word) EXPECT_EQ(1000 + word, WordAt(*rec, 23616 + 4 * word)) << word;
    // Word 3 has no place: nothing outside the result area was written.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(WordAt(*rec, 23616), 0), FIELD_IS(WordAt(*rec, 23756), 0),
                                 FIELD_IS(GetQavRecordValue(*rec, 3), 0), FIELD_IS(GetQavRecordValue(*rec, 35), 0),
                                 FIELD_IS(GetQavRecordValue(*rec, -1), 0)));
}

// Traced from the table, the record holds words 0, 3, 1, 4 and 6 at 46788 to 46804, then a spare
// word at 46808, then words 2 and 5 at 46812 and 46816.
TEST(RecordLayout, DiscResultWordsLandInTheRecordsOwnOrder)
{
    auto rec = Zeroed<QodJournalRecord>();
    DiscResult result{};
    for (int k = 0; k < kDiscValueCount; ++k) result.values[k] = 10 * (k + 1);
    StoreQodResult(rec.get(), result);
    const size_t offsetOfWord[7] = {46788, 46796, 46812, 46792, 46800, 46816, 46804};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(10 * (k + 1), WordAt(*rec, offsetOfWord[k])) << k;
    // The spare word between 6 and 2, and the one after them.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(WordAt(*rec, 46808), 0), FIELD_IS(WordAt(*rec, 46820), 0)));
}

// The last argument picks which result words reach the record. Type 2 stores only word 7, type 3
// words 27 and up, and type 1 words 0 to 26 without word 3. Every other word stays at the zero the
// record started with.
TEST(RecordLayout, StoringResultsKeepsToTheDeviceTypesWords)
{
    WheelResult result{};
    for (int k = 0; k < kWheelValueCount; ++k) result.values[k] = k + 1;

    auto gauge = Zeroed<QavJournalRecord>();
    StoreQavResult(gauge.get(), result, 2);
    for (int k = 0; k < kWheelValueCount; ++k) EXPECT_EQ(k == 7 ? 8 : 0, GetQavRecordValue(*gauge, k)) << k;

    auto steps = Zeroed<QavJournalRecord>();
    StoreQavResult(steps.get(), result, 3);
    for (int k = 0; k < kWheelValueCount; ++k) EXPECT_EQ(k >= 27 ? k + 1 : 0, GetQavRecordValue(*steps, k)) << k;

    auto head = Zeroed<QavJournalRecord>();
    StoreQavResult(head.get(), result, 1);
    for (int k = 0; k < kWheelValueCount; ++k)
        EXPECT_EQ(k != 3 && k <= 26 ? k + 1 : 0, GetQavRecordValue(*head, k)) << k;
}

// The result starts as all 0x11 bytes, so any field the restore leaves alone still holds that
// pattern. The record's words are -50 minus the word number and differ from it.
TEST(RecordLayout, RestoringAWheelResultLeavesWordThreeMinYAndStatus)
{
    auto rec = Zeroed<QavJournalRecord>();
    for (int word = 0; word < kWheelValueCount; ++word) SetQavRecordValue(rec.get(), word, -50 - word);
    WheelResult result;
    std::memset(&result, 0x11, sizeof result);
    const WheelResult before = result;
    CParamFile file;
    file.CalcSettingsFromQavRecord(&result, *rec);
    for (int word = 0; word < kWheelValueCount; ++word)
        EXPECT_EQ(word == 3 ? before.values[3] : -50 - word, result.values[word]) << word;
    EXPECT_EQ(before.MinY, result.MinY);
    EXPECT_EQ(0, std::memcmp(before.status, result.status, sizeof result.status));
    // A null result must return without touching anything.
    file.CalcSettingsFromQavRecord(nullptr, *rec);  // nothing to fill
}

// Only 7 record words exist, so the result's eighth value keeps its 0x22 bytes.
TEST(RecordLayout, RestoringADiscResultLeavesWordSevenAndStatus)
{
    auto rec = Zeroed<QodJournalRecord>();
    for (int k = 0; k < 7; ++k) SetQodRecordValue(rec.get(), k, 700 + k);
    DiscResult result;
    std::memset(&result, 0x22, sizeof result);
    const DiscResult before = result;
    CParamFile file;
    file.CalcSettingsFromQodRecord(&result, *rec);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(k < 7 ? 700 + k : before.values[7], result.values[k]) << k;
    EXPECT_EQ(0, std::memcmp(before.status, result.status, sizeof result.status));
}

// The record's fourth option byte (7) comes back as the settings' fifth option. The settings'
// fourth option and the switches keep their 0x33 fill, because the record holds no value for them.
TEST(RecordLayout, SettingsKeptInRecordsComeBack)
{
    auto rec = Zeroed<QavJournalRecord>();
    for (int i = 0; i < QAV_RECORD_DIMENSIONS; ++i) rec->dimensions[i] = 1000 * (i + 1);
    rec->options[0] = 1;
    rec->options[1] = 3;
    rec->options[2] = 2;
    rec->options[3] = 7;  // block byte 814
    rec->option813 = 2;
    HeadSettings settings;
    std::memset(&settings, 0x33, sizeof settings);
    CParamFile file;
    file.QavRecordSettings(&settings, *rec);
    for (int i = 0; i < QAV_RECORD_DIMENSIONS; ++i) EXPECT_EQ(1000 * (i + 1), settings.dimensions[i]);
    // Block byte 813 (option 4) is not taken back.
    EXPECT_EQ(std::vector<BYTE>({1, 3, 2, 0x33, 7}), std::vector<BYTE>(settings.options, settings.options + 5));
    EXPECT_EQ(0x33, settings.switches[0]);

    auto disc = Zeroed<QodJournalRecord>();
    disc->discL1 = 100000;
    disc->discL2 = 7000;
    DiscSettings ds;
    std::memset(&ds, 0x44, sizeof ds);
    // Only the two disc lengths come back: headMode keeps its 0x44 fill.
    file.QodRecordSettings(&ds, *disc);
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ds.discL1, 100000), FIELD_IS(ds.discL2, 7000), FIELD_IS(ds.headMode, 0x44)));
}

// Points run X = 5000 + 20i and Z = i + 1, so every stored point can be checked against its index.
TEST(RecordLayout, ShorterProfileLeavesNoTailOfAnEarlierOne)
{
    std::vector<ProfilePoint> points(RECORD_PROFILE_POINTS + 10);
    for (size_t i = 0; i < points.size(); ++i) points[i] = {LONG(5000 + 20 * i), LONG(i + 1)};

    auto rec = Zeroed<QavJournalRecord>();
    // A first measurement longer than the record holds: cut at 5800.
    StoreQavProfile(rec.get(), points.data(), DWORD(points.size()), 200);
    // Nothing written past the area.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(rec->profileZ[RECORD_PROFILE_POINTS - 1], LONG(RECORD_PROFILE_POINTS)),
                                 FIELD_IS(rec->values0to2[0], 0)));

    // The same record measured again with 1200 points.
    StoreQavProfile(rec.get(), points.data() + 3, 1200, 150);
    // Starting three points in, the first point has X = 5000 + 3·20 = 5060 and Z = 4, and point
    // 1199 has Z = 1203. Every slot from 1200 on is cleared, although the longer first profile had
    // filled them.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(rec->profileZ[0], 4), FIELD_IS(rec->profileZ[1199], 1203),
                                 FIELD_IS(rec->firstX, 5060), FIELD_IS(rec->stepRegister, 150)));
    for (int i = 1200; i < RECORD_PROFILE_POINTS; ++i) ASSERT_EQ(0, rec->profileZ[i]) << i;

    // A null point list with a nonzero count clears the profile and its first X.
    StoreQavProfile(rec.get(), nullptr, 5, 150);
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(rec->profileZ[0], 0), FIELD_IS(rec->firstX, 0)));
}

// Z runs from -1 downward, so point 599 holds -600 and the first unused slot reads 0.
TEST(RecordLayout, OneHeadDiscRecordHasAnEmptySideB)
{
    std::vector<ProfilePoint> points(900);
    for (size_t i = 0; i < points.size(); ++i) points[i] = {LONG(100 + i), LONG(-1 - LONG(i))};
    auto rec = Zeroed<QodJournalRecord>();
    // An earlier two-head measurement in the same record.
    StoreQodProfile(rec.get(), 1, points.data(), 900, 125);
    // Side B must really hold 900 points first, or the later clearing would prove nothing.
    ASSERT_EQ(900, rec->countB);

    StoreQodProfile(rec.get(), 0, points.data(), 600, 125);
    // A count of 0 on side B clears every point stored by the earlier two-head measurement.
    StoreQodProfile(rec.get(), 1, points.data(), 0, 125);
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(rec->countA, 600), FIELD_IS(rec->firstXA, 100),
                                 FIELD_IS(rec->stepRegisterA, 125), FIELD_IS(rec->profileA[599], -600),
                                 FIELD_IS(rec->profileA[600], 0), FIELD_IS(WordAt(*rec, 46776), 0),
                                 FIELD_IS(WordAt(*rec, 46780), 0), FIELD_IS(WordAt(*rec, 46784), 0)));
    for (int i = 0; i < RECORD_PROFILE_POINTS; ++i) ASSERT_EQ(0, rec->profileB[i]) << i;
}

}  // namespace
