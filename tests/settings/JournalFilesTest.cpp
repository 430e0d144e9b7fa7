// The journals "DB\<name>.qav" and "DB\<name>.qod": creation, counts, the
// whole-journal rewrite that never loses the old journal, the in-place
// replace, and names that must not leave the folder.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "FixedRecordTestRoot.h"
#include "settings/CatalogFiles.h"
#include "settings/DBJournal_Qav.h"
#include "settings/DBJournal_Qod.h"
#include "settings/FileNames.h"
#include "settings/ParamFile.h"
#include "settings/StoredModels.h"
#include "settings/writer/ParamBlockWriter.h"
#include "tests/support/Fields.h"
#include "tests/support/faults/CardFaults.h"

namespace {

using recordtest::QavRecord;
using recordtest::Zeroed;

// Every test here uses the fixture's DbDir() and ProgramDir() folders and its Exists, SizeOf,
// ReadBytes and WriteBytes helpers on the host files below them.
class JournalFilesTest : public recordtest::DeviceRootTest {};

TEST_F(JournalFilesTest, CountOfNewJournalCreatesAnEmptyFile)
{
    CDBJournalQav qav;
    CDBJournalQod qod;
    // Asking the count of a journal that is not on the card returns 0 for both families and, as
    // the next lines check, leaves an empty file of each name behind; the count does not leave the
    // journal open.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(qav.GetCount(u"Depot"), 0), FIELD_IS(qod.GetCount(u"Depot"), 0)));
    ASSERT_TRUE(Exists(DbDir() / "Depot.qav"));
    ASSERT_TRUE(Exists(DbDir() / "Depot.qod"));
    EXPECT_EQ(0u, SizeOf(DbDir() / "Depot.qav"));
    EXPECT_FALSE(qav.IsOpen());
}

TEST_F(JournalFilesTest, AppendToMissingJournalWritesExactlyOneRecord)
{
    CDBJournalQav qav;
    auto rec = QavRecord(5);
    // Append returns 1 when the record is written; a wheel record takes 24088 bytes, so a journal
    // made by one append is exactly that long.
    ASSERT_EQ(1, qav.Append(u"J1", rec.get()));
    EXPECT_EQ(24088u, SizeOf(DbDir() / "J1.qav"));

    CDBJournalQod qod;
    // A disc record takes 47068 bytes, so the first append of a zeroed one makes a file of that
    // size.
    ASSERT_EQ(1, qod.Append(u"J1", Zeroed<QodJournalRecord>().get()));
    EXPECT_EQ(47068u, SizeOf(DbDir() / "J1.qod"));

    // A null record is refused with 0, and the journal keeps its one record.
    EXPECT_EQ(0, qav.Append(u"J1", nullptr));
    EXPECT_EQ(24088u, SizeOf(DbDir() / "J1.qav"));
}

TEST_F(JournalFilesTest, WriteAllOfNoRecordsEmptiesAnExistingJournalOnly)
{
    CDBJournalQav qav;
    auto rec = QavRecord(1);
    ASSERT_EQ(1, qav.Append(u"J", rec.get()));
    // Rewriting with a count of zero cuts an existing journal to no bytes and returns 1; the
    // cached RecordCount then reads 0.
    ASSERT_EQ(1, qav.WriteAll(u"J", rec.get(), 0, nullptr, -1));
    EXPECT_EQ(0u, SizeOf(DbDir() / "J.qav"));
    EXPECT_EQ(0, qav.RecordCount());

    // Unlike Append, a rewrite of a journal that does not exist fails and creates nothing.
    EXPECT_EQ(0, qav.WriteAll(u"Missing", rec.get(), 0, nullptr, -1));
    EXPECT_FALSE(Exists(DbDir() / "Missing.qav"));
    EXPECT_EQ(0, qav.WriteAll(u"J", nullptr, 0, nullptr, -1));
}

TEST_F(JournalFilesTest, DiscJournalOfHundredThousandBytes)
{
    // 100000 bytes hold two whole disc records (2 × 47068 = 94136) and a torn tail of 5864 bytes,
    // so the count is 2, not 3.
    const auto bytes = Pattern(100000, 31);
    WriteBytes(DbDir() / "Discs.qod", bytes);
    CDBJournalQod qod;
    ASSERT_EQ(2, qod.GetCount(u"Discs"));

    std::vector<QodJournalRecord> recs(3);
    // The 0xCD fill shows any byte written past what the read was asked for.
    std::memset(recs.data(), 0xCD, 3 * sizeof(QodJournalRecord));
    // Reading 2 records copies exactly 94136 bytes, so the first byte of the third buffer entry
    // keeps its 0xCD.
    ASSERT_EQ(1, qod.ReadAll(u"Discs", recs.data(), 2));
    EXPECT_EQ(0, std::memcmp(recs.data(), bytes.data(), 94136));
    EXPECT_EQ(0xCD, reinterpret_cast<const uint8_t*>(recs.data())[94136]);

    // Entry 1 is bytes 47,068 to 94,135.
    auto one = std::make_unique<QodJournalRecord>();
    // Entry 1 is read from offset 47068, one record size in.
    ASSERT_EQ(1, qod.ReadRecord(u"Discs", 1, one.get()));
    EXPECT_EQ(0, std::memcmp(one.get(), bytes.data() + 47068, 47068));
    // Entry 2 would need bytes 94136 to 141203, past the file's 100000, so it is refused.
    EXPECT_EQ(0, qod.ReadRecord(u"Discs", 2, one.get()));  // the torn tail
    // None of the reads changed the file.
    EXPECT_EQ(bytes, ReadBytes(DbDir() / "Discs.qod"));
}

TEST_F(JournalFilesTest, ReplaceAtTheCountIsRefusedAndChangesNothing)
{
    CDBJournalQav qav;
    // Three appends give entries 0 to 2.
    for (LONG tag : {1, 2, 3}) ASSERT_EQ(1, qav.Append(u"J", QavRecord(tag).get()));
    const auto before = ReadBytes(DbDir() / "J.qav");
    auto rec = QavRecord(9);
    // Index 3 equals the count: a replace one past the last entry is refused rather than turned
    // into an append; a negative index, a null record and a missing journal are refused as well,
    // and none of them writes.
    EXPECT_EQ(0, qav.Replace(u"J", rec.get(), 3));
    EXPECT_EQ(0, qav.Replace(u"J", rec.get(), -1));
    EXPECT_EQ(0, qav.Replace(u"J", nullptr, 0));
    EXPECT_EQ(0, qav.Replace(u"Missing", rec.get(), 0));
    EXPECT_FALSE(Exists(DbDir() / "Missing.qav"));
    EXPECT_EQ(before, ReadBytes(DbDir() / "J.qav"));
}

TEST_F(JournalFilesTest, ReplaceOverwritesOneEntryInPlace)
{
    CDBJournalQav qav;
    for (LONG tag : {1, 2, 3, 4}) ASSERT_EQ(1, qav.Append(u"J", QavRecord(tag).get()));
    // A torn tail of a cut-short append stays where it is.
    auto bytes = ReadBytes(DbDir() / "J.qav");
    // 500 bytes of 0x5A after the four whole records leave a length of 4 × 24088 + 500, not a
    // whole number of records.
    bytes.resize(bytes.size() + 500, 0x5A);
    WriteBytes(DbDir() / "J.qav", bytes);

    auto rec = QavRecord(42);
    // Entry 2 is written at offset 2 × 24088 = 48176; the expected bytes differ from the old ones
    // only in that range, so the other entries and the torn tail stay as they were.
    ASSERT_EQ(1, qav.Replace(u"J", rec.get(), 2));
    auto expected = bytes;
    std::memcpy(expected.data() + 2 * 24088, rec.get(), 24088);
    EXPECT_EQ(expected, ReadBytes(DbDir() / "J.qav"));

    std::vector<QavJournalRecord> all(4);
    // ReadAll takes only the four whole records and ignores the tail.
    ASSERT_EQ(1, qav.ReadAll(u"J", all.data(), 4));
    // The checks rely on QavRecord(tag) storing its tag in the first profile point.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(all[2].profileZ[0], 42), FIELD_IS(all[1].profileZ[0], 2),
                                 FIELD_IS(all[3].profileZ[0], 4)));
}

// A replace that names the records it was asked about writes only while
// the journal holds them at their entries: where another record stands
// there now (a PC rewrote the journal meanwhile), nothing is written, no
// roll-back is left and the refusal says why.
TEST_F(JournalFilesTest, AReplaceNamingTheRecordsItExpectsWritesOnlyWhileTheJournalHoldsThem)
{
    const std::vector<LONG> stored = {1, 2, 3};
    // bytesOf lays the records of the given tags end to end, giving the journal bytes expected for
    // that list.
    auto bytesOf = [](const std::vector<LONG>& tags) {
        std::vector<uint8_t> bytes;
        for (LONG tag : tags) {
            const auto rec = QavRecord(tag);
            const auto* at = reinterpret_cast<const uint8_t*>(rec.get());
            bytes.insert(bytes.end(), at, at + sizeof(QavJournalRecord));
        }
        return bytes;
    };
    // r1 to r3 are the records stored at entries 0 to 2; n40 and n41 are the new ones a row
    // writes.
    const auto r1 = QavRecord(1), r2 = QavRecord(2), r3 = QavRecord(3), n40 = QavRecord(40), n41 = QavRecord(41);
    struct Row {
        const char* what;
        std::function<int(CDBJournalQav&)> write;
        std::vector<LONG> after;  // the journal's records afterwards, by tag
    };
    // The trailing record arguments name what each entry is expected to hold: ReplacePair at 0 and
    // 2 expecting r1 and r3 goes through, while naming r2 at entry 0 or r1 at entry 2 is refused.
    // ReplaceAndAppend replaces entry 1 and appends n41, giving four records.
    const Row rows[] = {
        {"replace, as expected", [&](CDBJournalQav& j) { return j.Replace(u"J", n40.get(), 0, r1.get()); },
         {40, 2, 3}},
        {"replace, another record there", [&](CDBJournalQav& j) { return j.Replace(u"J", n40.get(), 0, r2.get()); },
         stored},
        {"replace and append, as expected",
         [&](CDBJournalQav& j) { return j.ReplaceAndAppend(u"J", n40.get(), 1, n41.get(), r2.get()); },
         {1, 40, 3, 41}},
        {"replace and append, another record there",
         [&](CDBJournalQav& j) { return j.ReplaceAndAppend(u"J", n40.get(), 1, n41.get(), r1.get()); }, stored},
        {"pair, as expected",
         [&](CDBJournalQav& j) { return j.ReplacePair(u"J", n40.get(), 0, n41.get(), 2, r1.get(), r3.get()); },
         {40, 2, 41}},
        {"pair, another record at the first",
         [&](CDBJournalQav& j) { return j.ReplacePair(u"J", n40.get(), 0, n41.get(), 2, r2.get(), r3.get()); },
         stored},
        {"pair, another record at the second",
         [&](CDBJournalQav& j) { return j.ReplacePair(u"J", n40.get(), 0, n41.get(), 2, r1.get(), r1.get()); },
         stored},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row starts from a fresh journal of tags 1, 2, 3 and a new object, so no row sees
        // another's writes or cached state.
        WriteBytes(DbDir() / "J.qav", bytesOf(stored));
        CDBJournalQav qav;
        // A row whose expected journal equals the stored one is a refusal, so the expected result
        // and LastRefusal both follow from that comparison alone.
        const bool written = row.after != stored;
        EXPECT_EQ(written ? 1 : 0, row.write(qav));
        EXPECT_EQ(written ? CFixedRecordFile::Refusal::None : CFixedRecordFile::Refusal::RecordChanged,
                  qav.LastRefusal());
        EXPECT_EQ(bytesOf(row.after), ReadBytes(DbDir() / "J.qav"));
        // No roll-back file is left, whether the pair was written or refused.
        EXPECT_FALSE(Exists(DbDir() / "J.qav.undo"));
    }
}

TEST_F(JournalFilesTest, WriteFailureInTheMiddleOfARewriteKeepsTheJournal)
{
    CDBJournalQav qav;
    // Five appends make a journal of 5 × 24088 = 120440 bytes.
    for (LONG tag : {1, 2, 3, 4, 5}) ASSERT_EQ(1, qav.Append(u"J", QavRecord(tag).get()));
    const auto before = ReadBytes(DbDir() / "J.qav");

    // The journal browser deletes entry 1: the four others are written back.
    std::vector<QavJournalRecord> all(5);
    ASSERT_EQ(1, qav.ReadAll(u"J", all.data(), 5));
    all.erase(all.begin() + 1);
    // After entry 1 is erased, four records (96352 bytes) are to be written; writes stop after 2 ×
    // 24088 + 1000 = 49176 bytes, part way into the third record.
    qplat::FailFileWritesAfter(2 * 24088 + 1000);
    // The rewrite reports failure; the lines that follow check that the old journal is still in
    // place and no temporary is left.
    EXPECT_EQ(0, qav.WriteAll(u"J", all.data(), 4, nullptr, -1));
    qplat::FailFileWritesAfter(-1);

    EXPECT_EQ(before, ReadBytes(DbDir() / "J.qav"));
    // The count is still 5, read from the untouched journal.
    EXPECT_EQ(5, qav.GetCount(u"J"));
    // No half-written temporary is left beside it.
    EXPECT_EQ(1, std::count_if(std::filesystem::directory_iterator(DbDir()), {},
                               [](const auto& entry) { return entry.is_regular_file(); }));
    // Once the card writes again, the same rewrite goes through.
    ASSERT_EQ(1, qav.WriteAll(u"J", all.data(), 4, nullptr, -1));
    // RecordCount follows the last successful rewrite: 4.
    EXPECT_EQ(4, qav.RecordCount());
    EXPECT_EQ(4u * 24088u, SizeOf(DbDir() / "J.qav"));
}

TEST_F(JournalFilesTest, SaveCutShortKeepsEarlierRecordsAndTheNextSaveHeals)
{
    CDBJournalQav qav;
    for (LONG tag : {1, 2, 3}) ASSERT_EQ(1, qav.Append(u"J", QavRecord(tag).get()));
    const auto before = ReadBytes(DbDir() / "J.qav");

    // The card stops taking bytes a third of the way into the record.
    qplat::FailFileWritesAfter(8000);
    // The append fails 8000 bytes into a 24088-byte record; the count stays 3, and whatever bytes
    // did reach the card lie only after the old journal.
    EXPECT_EQ(0, qav.Append(u"J", QavRecord(4).get()));
    qplat::FailFileWritesAfter(-1);
    EXPECT_EQ(3, qav.GetCount(u"J"));
    const auto torn = ReadBytes(DbDir() / "J.qav");
    // The torn file may be longer than before but begins with the old bytes unchanged.
    ASSERT_GE(torn.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), torn.begin()));

    // Saving again puts the record where readers look for it.
    ASSERT_EQ(1, qav.Append(u"J", QavRecord(5).get()));
    // The next append lands at 3 × 24088, over the torn bytes, and the file ends at exactly 4 ×
    // 24088, so the partial bytes do not shift it.
    ASSERT_EQ(4, qav.GetCount(u"J"));
    EXPECT_EQ(4u * 24088u, SizeOf(DbDir() / "J.qav"));
    std::vector<QavJournalRecord> all(4);
    ASSERT_EQ(1, qav.ReadAll(u"J", all.data(), 4));
    // Record 5 is read back whole: its first profile point and its last one, which holds the
    // negated tag.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(all[2].profileZ[0], 3), FIELD_IS(all[3].profileZ[0], 5),
                                 FIELD_IS(all[3].profileZ[RECORD_PROFILE_POINTS - 1], -5)));
}

TEST_F(JournalFilesTest, DiscJournalRewriteAndReplaceUseTheDiscRecordSize)
{
    CDBJournalQod qod;
    std::vector<QodJournalRecord> recs(3);
    std::memset(recs.data(), 0, 3 * sizeof(QodJournalRecord));
    // countA of 100, 101 and 102 tells the three zeroed records apart.
    for (int i = 0; i < 3; ++i) recs[static_cast<size_t>(i)].countA = 100 + i;
    ASSERT_EQ(1, qod.Append(u"D", &recs[0]));
    // The rewrite replaces the one-record journal with three, 3 × 47068 = 141204 bytes.
    ASSERT_EQ(1, qod.WriteAll(u"D", recs.data(), 3, nullptr, -1));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(SizeOf(DbDir() / "D.qod"), 3u * 47068u), FIELD_IS(qod.RecordCount(), 3)));

    recs[1].countA = 999;
    // Entry 1 is overwritten at offset 47068; the next line's index 3 equals the count and is
    // refused.
    ASSERT_EQ(1, qod.Replace(u"D", &recs[1], 1));
    EXPECT_EQ(0, qod.Replace(u"D", &recs[1], 3));
    const auto bytes = ReadBytes(DbDir() / "D.qod");
    ASSERT_EQ(3u * 47068u, bytes.size());
    // The file now equals the in-memory array byte for byte, countA 999 included.
    EXPECT_EQ(0, std::memcmp(bytes.data(), recs.data(), bytes.size()));

    // A delete of one record as listed: refused where the journal differs
    // from the heads listed (one past the record deleted), or from the record
    // deleted as shown anywhere in it, or holds another count; then made.
    std::vector<JournalHead> heads;
    // ReadHeads gives one JournalHead per record, and each head is the leading bytes of its
    // record, as the next checks show.
    ASSERT_EQ(1, qod.ReadHeads(u"D", &heads));
    ASSERT_EQ(3u, heads.size());
    EXPECT_EQ(0, std::memcmp(&heads[2], &recs[2], sizeof(JournalHead)));
    // listed differs from the journal at head 2, the one after the record deleted; shown differs
    // from record 1 in one bit of countB.
    auto listed = heads;
    listed[2].carName[0] = u'X';
    auto shown = recs[1];
    shown.countB ^= 1;
    // The three stale deletes: a changed head, a changed shown record, and a count of 2 where the
    // journal holds 3.
    const std::function<int()> stale[] = {
        [&] { return qod.DeleteShown(u"D", 1, listed.data(), 3, &recs[1]); },
        [&] { return qod.DeleteShown(u"D", 1, heads.data(), 3, &shown); },
        [&] { return qod.DeleteShown(u"D", 1, heads.data(), 2, &recs[1]); },
    };
    // Each stale delete returns 0 with RecordChanged and leaves the file unchanged; i identifies
    // the failing case.
    for (size_t i = 0; i < std::size(stale); ++i) {
        const int deleted = stale[i]();
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(deleted, 0),
                                     FIELD_IS(qod.LastRefusal(), CFixedRecordFile::Refusal::RecordChanged),
                                     FIELD_IS(ReadBytes(DbDir() / "D.qod"), bytes)))
            << i;
    }
    // Deleting entry 1 closes the gap: records 0 and 2 follow each other in 2 × 47068 = 94136
    // bytes.
    ASSERT_EQ(1, qod.DeleteShown(u"D", 1, heads.data(), 3, &recs[1]));
    const auto left = ReadBytes(DbDir() / "D.qod");
    ASSERT_EQ(2u * 47068u, left.size());
    EXPECT_EQ(0, std::memcmp(left.data(), &recs[0], 47068u));
    EXPECT_EQ(0, std::memcmp(left.data() + 47068u, &recs[2], 47068u));
}

TEST_F(JournalFilesTest, CountRefreshAndDelete)
{
    CDBJournalQod qod;
    const auto disc = Zeroed<QodJournalRecord>();
    ASSERT_EQ(1, qod.Append(u"D", disc.get()));
    ASSERT_EQ(1, qod.Append(u"D", disc.get()));
    // RecordCount is a cached value; appends do not update it, so it still reads 0.
    EXPECT_EQ(0, qod.RecordCount());
    EXPECT_EQ(0, qod.RefreshCount(u"D"));
    // RefreshCount returns 0 here yet sets the cached count to the journal's 2 records.
    EXPECT_EQ(2, qod.RecordCount());
    // Delete removes the file and returns 1; a second Delete of the now missing file returns 0.
    EXPECT_EQ(1, qod.Delete(u"D"));
    EXPECT_FALSE(Exists(DbDir() / "D.qod"));
    EXPECT_EQ(0, qod.Delete(u"D"));
}

TEST_F(JournalFilesTest, AReadOnlyJournalIsReadAndNeverWritten)
{
    CDBJournalQav qav;
    auto first = QavRecord(11), second = QavRecord(22);
    ASSERT_EQ(1, qav.Append(u"Archive", first.get()));
    ASSERT_EQ(1, qav.Append(u"Archive", second.get()));
    const auto path = DbDir() / "Archive.qav";
    const std::vector<uint8_t> before = ReadBytes(path);
    // Read permission only, for owner, group and others, so no process may write the journal.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);

    // Browsing works: count, whole read, one record.
    EXPECT_EQ(2, qav.GetCount(u"Archive"));
    auto all = std::make_unique<QavJournalRecord[]>(2);
    ASSERT_EQ(1, qav.ReadAll(u"Archive", all.get(), 2));
    EXPECT_EQ(22, all[1].profileZ[0]);
    auto one = QavRecord(0);
    ASSERT_EQ(1, qav.ReadRecord(u"Archive", 0, one.get()));
    EXPECT_EQ(11, one->profileZ[0]);
    // Refreshing the count needs no write and works on the read-only journal.
    EXPECT_EQ(0, qav.RefreshCount(u"Archive"));
    EXPECT_EQ(2, qav.RecordCount());

    // Every write fails and leaves the bytes as they were.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(qav.Append(u"Archive", first.get()), 0),
                                 FIELD_IS(qav.Replace(u"Archive", second.get(), 0), 0),
                                 FIELD_IS(qav.WriteAll(u"Archive", first.get(), 1, nullptr, -1), 0),
                                 FIELD_IS(qav.Delete(u"Archive"), 0)));
    // All four writes failed without changing a byte.
    EXPECT_EQ(before, ReadBytes(path));

    // The same for a catalogue of the card.
    CDiskTypeFile disk;
    // The second catalogue record is named "Disc 2" so that the read-back can tell the two apart.
    DiskTypeRecord recs[2]{};
    qplat::CopyField(recs[1].name, CATALOG_NAME_CHARS, u"Disc 2");
    ASSERT_EQ(1, disk.Append(&recs[0]));
    ASSERT_EQ(1, disk.Append(&recs[1]));
    const auto catalogue = ProgramDir() / "DiskType.qod";
    // The catalogue is left readable by its owner only.
    std::filesystem::permissions(catalogue, std::filesystem::perms::owner_read);
    const std::vector<uint8_t> catalogueBefore = ReadBytes(catalogue);
    EXPECT_EQ(2, disk.GetCount());
    DiskTypeRecord back[2]{};
    ASSERT_EQ(1, disk.ReadAll(back, 2));
    EXPECT_EQ(std::u16string(u"Disc 2"), back[1].name);
    EXPECT_EQ(0, disk.Append(&recs[0]));
    // A rewrite that lists the records just read is still refused, since the file cannot be
    // written.
    EXPECT_EQ(0, disk.WriteAll(recs, 1, back, 2));
    EXPECT_EQ(catalogueBefore, ReadBytes(catalogue));

    // A write-protected card (a read-only mount) was told three ways, none right: "the journal could not be
    // read" for a save into a journal, "the catalogue could not be read" for a first entry into a list, a bare
    // failure for a new journal or a rewrite. Every save gets the one text that says so; the card stays as it was.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    // An empty wheel-type file on the card lets the list load.
    WriteBytes(ProgramDir() / "WheelType.qav", {});
    CWheelTypeList types;
    ASSERT_EQ(WriteOutcome::Written, types.Load());
    CParamFile params;
    ParamBlock block{};
    CParamBlockWriter().WriteDefaults(&block);
    const auto settings = ReadBytes(ProgramDir() / "param.qav");
    // told maps a failed call to the journal text for its LastRefusal; a call that succeeded gives
    // 0, which none of the expectations accept.
    const auto told = [&](int result) {
        return result ? 0 : OutcomeText(OutcomeOf(qav.LastRefusal()), FileKind::Journal);
    };
    // Write protection covers every file on the card until it is lifted two statements below.
    qplat::WriteProtectCard(true);
    EXPECT_TRUE(qtest::FieldsAre(
        FIELD_IS(told(qav.Append(u"Archive", first.get())), 50141),
        FIELD_IS(told(qav.Append(u"New", first.get())), 50141),
        FIELD_IS(told(qav.Replace(u"Archive", second.get(), 0)), 50141),
        FIELD_IS(told(qav.WriteAll(u"Archive", first.get(), 1, nullptr, -1)), 50141),
        FIELD_IS(told(qav.Delete(u"Archive")), 50141),
        FIELD_IS(OutcomeText(types.Append(WheelTypeRecord{}), FileKind::WheelTypes), 50141),
        FIELD_IS(params.Save(CParamEdit().SetByte(&ParamBlock::unitSystem, 2)), ParamSaveResult::WriteProtected)));
    qplat::WriteProtectCard(false);
    // After protection is lifted, the archive, the wheel types and the settings are unchanged, and
    // no New.qav was made.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(ReadBytes(path), before), FIELD_IS(Exists(DbDir() / "New.qav"), false),
                                 FIELD_IS(ReadBytes(ProgramDir() / "WheelType.qav").size(), 0u),
                                 FIELD_IS(ReadBytes(ProgramDir() / "param.qav"), settings)));
}

TEST_F(JournalFilesTest, NamesMatchTheCardWithoutRegardToCase)
{
    CDBJournalQav qav;
    // One whole record under "Winter.qav" is found when asked for as "WINTER".
    WriteBytes(DbDir() / "Winter.qav", Pattern(24088, 3));
    EXPECT_EQ(1, qav.GetCount(u"WINTER"));
}

TEST_F(JournalFilesTest, WithoutFolderDbEveryOperationFails)
{
    // With DbDir removed, no operation has a folder to work in.
    std::filesystem::remove_all(DbDir());
    CDBJournalQav qav;
    auto rec = QavRecord(1);
    // A missing folder gives a count of -1, where an empty journal gives 0.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(qav.GetCount(u"J"), -1), FIELD_IS(qav.Append(u"J", rec.get()), 0),
                                 FIELD_IS(qav.ReadAll(u"J", rec.get(), 1), 0),
                                 FIELD_IS(qav.WriteAll(u"J", rec.get(), 1, nullptr, -1), 0),
                                 FIELD_IS(qav.Replace(u"J", rec.get(), 0), 0),
                                 FIELD_IS(qav.ReadRecord(u"J", 0, rec.get()), 0),
                                 FIELD_IS(qav.AppendPair(u"J", rec.get(), rec.get()), 0)));
    // The program never creates the folder.
    EXPECT_FALSE(Exists(DbDir()));
}

TEST_F(JournalFilesTest, NamesThatWouldLeaveTheFolderAreRefused)
{
    CDBJournalQav qav;
    auto rec = QavRecord(1);
    // A file the traversal would reach.
    WriteBytes(ProgramDir() / "param.qav", Pattern(1436, 4));
    const auto param = ReadBytes(ProgramDir() / "param.qav");
    // The refused names include separators of both kinds, a parent reference, wildcards, a device
    // name, a control character, an empty name and a null pointer.
    const WCHAR* bad[] = {u"..\\param", u"../param", u"a\\b", u"..", u"*", u"J?", u"COM1:", u"x\ty", u"", nullptr};
    for (const WCHAR* name : bad)
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(qav.GetCount(name), -1), FIELD_IS(qav.Append(name, rec.get()), 0),
                                     FIELD_IS(qav.WriteAll(name, rec.get(), 1, nullptr, -1), 0),
                                     FIELD_IS(qav.Replace(name, rec.get(), 0), 0),
                                     FIELD_IS(qav.ReadAll(name, rec.get(), 1), 0), FIELD_IS(qav.Delete(name), 0)))
            << (name ? qplat::ToUtf8(name) : "no name");

    // The settings file is unchanged, and DB stays empty, so even the counts created nothing.
    EXPECT_EQ(param, ReadBytes(ProgramDir() / "param.qav"));
    EXPECT_TRUE(std::filesystem::is_empty(DbDir()));
}

TEST(JournalNameValidation, AcceptsOperatorNamesAndRefusesPathTricks)
{
    // Accepted names include spaces, single leading or trailing dots, inner dots and non-ASCII
    // letters.
    for (const WCHAR* good : {u"Depot 5", u"v1.2", u"Зима-2026", u"a", u".hidden", u"name."})
        EXPECT_TRUE(IsValidFileName(good)) << qplat::ToUtf8(good);
    // Refused names include "." and "..", any "..", both separators, a drive colon, wildcards and
    // shell characters, control characters and an empty name.
    for (const WCHAR* bad : {u"..", u".", u"a..b", u"a\\b", u"a/b", u"C:x", u"a*", u"a?", u"a|b", u"a<b", u"a>b",
                             u"a\"b", u"a\nb", u"\x7f", u""})
        EXPECT_FALSE(IsValidFileName(bad)) << qplat::ToUtf8(bad);
    EXPECT_FALSE(IsValidFileName(nullptr));

    // A name of exactly kMaxBareNameLength characters passes; one more is refused.
    std::u16string longest(kMaxBareNameLength, u'x');
    EXPECT_TRUE(IsValidFileName(longest.c_str()));
    longest += u'x';
    EXPECT_FALSE(IsValidFileName(longest.c_str()));
}

TEST(JournalNameValidation, FieldWithoutTerminatorIsBoundedByItsWidth)
{
    // With no terminator in the six characters, the check must stop at the stated width rather
    // than read past the array.
    WCHAR field[6] = {u'a', u'b', u'c', u'd', u'e', u'f'};  // no terminator
    EXPECT_TRUE(IsValidFileNameField(field, 6));
    field[5] = u'\\';
    EXPECT_FALSE(IsValidFileNameField(field, 6));
    // The refused character lies past the width the caller states.
    EXPECT_TRUE(IsValidFileNameField(field, 5));
    WCHAR empty[4] = {};
    EXPECT_FALSE(IsValidFileNameField(empty, 4));
}

TEST(JournalNameValidation, ComposedPathFailsRatherThanCutShort)
{
    WCHAR path[32];
    // "\SD\" (4) + "DB\" (3) + "J" (1) + ".qav" (4) is 12 characters plus a terminator, which fits
    // in 32.
    ASSERT_TRUE(ComposeFilePath(path, 32, u"\\SD\\", u"DB\\", u"J", u".qav"));
    EXPECT_EQ(std::u16string(u"\\SD\\DB\\J.qav"), std::u16string(path));
    // 4 + 3 + 30 + 4 = 41 characters do not fit in 32, so the call fails and leaves path[0] zero
    // instead of a truncated path.
    EXPECT_FALSE(ComposeFilePath(path, 32, u"\\SD\\", u"DB\\", u"a-name-long-enough-to-overflow", u".qav"));
    EXPECT_EQ(0, path[0]);
    // ".." is refused by the name check, and the buffer is emptied the same way.
    EXPECT_FALSE(ComposeFilePath(path, 32, u"\\SD\\", u"DB\\", u"..", u".qav"));
    EXPECT_EQ(0, path[0]);
}

}  // namespace
