// The shared fixed-record file: counting, bounded reads, appends after a torn
// tail, the safe whole-file rewrite, the in-place replace and a group whose
// roll-back's removal the card does not confirm.
#include <cstring>
#include <functional>

#include "FixedRecordTestRoot.h"
#include "settings/FixedRecordFile.h"
#include "tests/support/Fields.h"
#include "tests/support/faults/CardFaults.h"

namespace {

constexpr DWORD kSize = 100;
const WCHAR kPath[] = u"\\SDMMC\\Autorun\\Test.rec";

class FixedRecordFileTest : public recordtest::DeviceRootTest {
protected:
    std::filesystem::path Host() const { return ProgramDir() / "Test.rec"; }
    CFixedRecordFile file_{kSize};
};

TEST_F(FixedRecordFileTest, CountCreatesMissingFileAndIgnoresTornTail)
{
    EXPECT_EQ(0, file_.GetCount(kPath));
    ASSERT_TRUE(Exists(Host()));
    EXPECT_EQ(0u, SizeOf(Host()));

    WriteBytes(Host(), Pattern(3 * kSize + 57, 1));
    EXPECT_EQ(3, file_.GetCount(kPath));
    EXPECT_FALSE(file_.IsOpen());
    // Counting never touches the tail.
    EXPECT_EQ(3 * kSize + 57, SizeOf(Host()));
}

TEST_F(FixedRecordFileTest, MissingFolderFailsEveryOperation)
{
    const WCHAR path[] = u"\\NoCard\\Autorun\\Test.rec";
    std::vector<uint8_t> rec(kSize, 7);
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(file_.GetCount(path), -1), FIELD_IS(file_.ReadAll(path, rec.data(), 1), 0),
                                 FIELD_IS(file_.Append(path, rec.data()), 0),
                                 FIELD_IS(file_.WriteAll(path, rec.data(), 1, nullptr, -1), 0),
                                 FIELD_IS(file_.ReplaceRecord(path, rec.data(), 0), 0),
                                 FIELD_IS(file_.ReadRecord(path, 0, rec.data()), 0), FIELD_IS(file_.Delete(path), 0)));
    EXPECT_FALSE(file_.IsOpen());
}

TEST_F(FixedRecordFileTest, ReadAllReadsWholeRecordsWithinCapacity)
{
    const auto bytes = Pattern(4 * kSize + 30, 2);
    WriteBytes(Host(), bytes);

    // Room for exactly the count: the records, not the tail.
    std::vector<uint8_t> buf(5 * kSize, 0xEE);
    ASSERT_EQ(1, file_.ReadAll(kPath, buf.data(), 4));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 4 * kSize, buf.begin()));
    EXPECT_EQ(0xEE, buf[4 * kSize]);

    // The file grew since the caller counted: the caller's buffer of two
    // records gets the first two, and not one byte more.
    std::fill(buf.begin(), buf.end(), 0xEE);
    ASSERT_EQ(1, file_.ReadAll(kPath, buf.data(), 2));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 2 * kSize, buf.begin()));
    EXPECT_EQ(0xEE, buf[2 * kSize]);

    // Nothing to read is a success; a negative capacity (a failed count used
    // as a size) is not.
    EXPECT_EQ(1, file_.ReadAll(kPath, nullptr, 0));
    EXPECT_EQ(0, file_.ReadAll(kPath, buf.data(), -1));
    EXPECT_EQ(0, file_.ReadAll(kPath, nullptr, 1));
    EXPECT_EQ(bytes, ReadBytes(Host()));
}

TEST_F(FixedRecordFileTest, ReadRecordReadsOneWholeRecord)
{
    const auto bytes = Pattern(3 * kSize + 10, 3);
    WriteBytes(Host(), bytes);
    std::vector<uint8_t> rec(kSize);
    ASSERT_EQ(1, file_.ReadRecord(kPath, 2, rec.data()));
    EXPECT_TRUE(std::equal(rec.begin(), rec.end(), bytes.begin() + 2 * kSize));
    // The torn tail is no record; nor is anything past the end.
    for (int index : {3, 50, -1}) EXPECT_EQ(0, file_.ReadRecord(kPath, index, rec.data())) << index;
    EXPECT_EQ(0, file_.ReadRecord(kPath, 0, nullptr));
}

TEST_F(FixedRecordFileTest, AppendCreatesAndAddsAtTheRecordBoundary)
{
    const auto a = Pattern(kSize, 4);
    const auto b = Pattern(kSize, 5);
    // A first append that fails, at its roll-back or at the record, leaves
    // no empty file to be listed.
    for (long long bytes : {10LL, 160LL}) {
        qplat::FailFileWritesAfter(bytes);
        EXPECT_EQ(0, file_.Append(kPath, a.data()));
        qplat::FailFileWritesAfter(-1);
        EXPECT_FALSE(Exists(Host()) || Exists(ProgramDir() / "Test.rec.undo")) << bytes;
    }
    // A file another writer makes once the roll-back is stored is none of the append's: left whole.
    const auto other = Pattern(kSize / 2, 6);
    qplat::AtNextCardStep(qplat::CardStep::FolderSynced, [&] { WriteBytes(Host(), other); });
    EXPECT_EQ(0, file_.Append(kPath, a.data()));
    EXPECT_EQ(other, ReadBytes(Host()));
    EXPECT_FALSE(Exists(ProgramDir() / "Test.rec.undo"));
    std::filesystem::remove(Host());
    ASSERT_EQ(1, file_.Append(kPath, a.data()));
    EXPECT_EQ(kSize, SizeOf(Host()));
    ASSERT_EQ(1, file_.Append(kPath, b.data()));
    auto expected = a;
    expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(expected, ReadBytes(Host()));
    EXPECT_EQ(0, file_.Append(kPath, nullptr));
    EXPECT_EQ(expected, ReadBytes(Host()));
}

TEST_F(FixedRecordFileTest, AppendAfterTornTailIsReadBackAsTheLastRecord)
{
    // An earlier append was cut short after 40 bytes.
    auto bytes = Pattern(2 * kSize + 40, 6);
    WriteBytes(Host(), bytes);
    const auto rec = Pattern(kSize, 7);
    ASSERT_EQ(1, file_.Append(kPath, rec.data()));
    ASSERT_EQ(3, file_.GetCount(kPath));
    std::vector<uint8_t> back(kSize);
    ASSERT_EQ(1, file_.ReadRecord(kPath, 2, back.data()));
    EXPECT_EQ(rec, back);
    const auto after = ReadBytes(Host());
    ASSERT_EQ(3 * kSize, after.size());
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 2 * kSize, bytes.begin()));
}

TEST_F(FixedRecordFileTest, ReplaceRecordWritesOnlyThatRecord)
{
    const auto old = Pattern(5 * kSize + 21, 12);
    WriteBytes(Host(), old);
    const auto rec = Pattern(kSize, 13);
    ASSERT_EQ(1, file_.ReplaceRecord(kPath, rec.data(), 3));
    auto expected = old;
    std::copy(rec.begin(), rec.end(), expected.begin() + 3 * kSize);
    // Neighbours and the torn tail are untouched.
    EXPECT_EQ(expected, ReadBytes(Host()));

    // Outside the whole records nothing changes: the index of the tail, the
    // count, beyond, negative.
    for (int index : {5, 6, 100, -1}) EXPECT_EQ(0, file_.ReplaceRecord(kPath, rec.data(), index)) << index;
    EXPECT_EQ(0, file_.ReplaceRecord(kPath, nullptr, 0));
    EXPECT_EQ(expected, ReadBytes(Host()));
}

// A save's durable steps: three syncs (the roll-back, its folder, the file),
// one rename, one deletion (its folder synced by the next change of it). A
// failed sync fails the group, undone: none is done but unconfirmed.
TEST_F(FixedRecordFileTest, AGroupTakesThreeSyncsAndFailsAtEachOfThem)
{
    const auto before = Pattern(2 * kSize + 30, 20);
    const auto a = Pattern(kSize, 21);
    const auto b = Pattern(kSize, 22);
    const void* records[2] = {a.data(), b.data()};
    const std::function<int()> saves[] = {[&] { return file_.Append(kPath, a.data()); },
                                          [&] { return file_.ReplaceRecord(kPath, a.data(), 1); },
                                          [&] { return file_.AppendAll(kPath, records, 2); }};
    for (const auto& save : saves) {
        for (long long syncs = 0;; ++syncs) {
            SCOPED_TRACE(syncs);
            ASSERT_LT(syncs, 10) << "the group never went through";
            WriteBytes(Host(), before);
            qplat::FailFileSyncsAfter(syncs);
            const qplat::CardSteps first = qplat::CardStepsSoFar();
            const int written = save();
            const qplat::CardSteps last = qplat::CardStepsSoFar();
            qplat::FailFileSyncsAfter(-1);
            EXPECT_FALSE(file_.LastUnconfirmed());
            if (written == 1) {
                EXPECT_EQ(3, syncs) << "a failed sync tells the group failed";
                EXPECT_EQ((std::vector<long long>{3, 1, 1}), (std::vector<long long>{last.syncs - first.syncs,
                          last.renames - first.renames, last.unlinks - first.unlinks})) << "syncs, renames, deletions";
                EXPECT_FALSE(Exists(ProgramDir() / "Test.rec.undo"));
                break;
            }
            ASSERT_EQ(1, file_.RollBackCutOff(kPath));
            EXPECT_EQ(before, ReadBytes(Host())) << "a group that failed is undone";
        }
    }

    // A removal refused for another cause than the file's absence (here a
    // link leading out of the root in its place) leaves the roll-back
    // counted as there.
    CRollBack rollBack(kSize, 0, kSize);
    rollBack.AddRange(0, nullptr, 0, a.data(), kSize);
    ASSERT_TRUE(rollBack.Write(kPath));
    const std::filesystem::path outside = ProgramDir().parent_path().parent_path().string() + "-outside";
    WriteBytes(outside, {7});
    std::filesystem::remove(ProgramDir() / "Test.rec.undo");
    std::filesystem::create_symlink(outside, ProgramDir() / "Test.rec.undo");
    EXPECT_FALSE(rollBack.Remove());
    EXPECT_EQ(std::vector<uint8_t>{7}, ReadBytes(outside));
    std::filesystem::remove(outside);
}

// A write that cannot read what it expects is Unreadable, as is one refused for writing that is no
// read-only file: a hard link to a file outside the root, read but never written in place.
TEST_F(FixedRecordFileTest, AWriteThatCannotReadItsExpectationOrUseTheFileIsUnreadable)
{
    const auto old = Pattern(3 * kSize, 30), rec = Pattern(kSize, 31);
    const std::filesystem::path outside = ProgramDir().parent_path().parent_path().string() + "-outside";
    const std::function<int()> writes[] = {
        [&] { return file_.WriteAll(kPath, rec.data(), 1, old.data(), 3); },
        [&] { return file_.WriteAllBut(kPath, 1, old.data(), kSize, 3, old.data() + kSize); },
        [&] { return file_.ReplaceRecord(kPath, rec.data(), 1, old.data() + kSize); },
        [&] { return std::filesystem::remove(Host()), std::filesystem::create_hard_link(outside, Host()),
                     file_.Append(kPath, rec.data()); },
    };
    WriteBytes(outside, old);
    for (size_t i = 0; i < std::size(writes); ++i) {
        WriteBytes(Host(), old);
        qplat::FailFileReadsAfter(i < 3 ? 0 : -1);
        const int written = writes[i]();
        qplat::FailFileReadsAfter(-1);
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(written, 0),
                                     FIELD_IS(file_.LastRefusal(), CFixedRecordFile::Refusal::Unreadable),
                                     FIELD_IS(ReadBytes(Host()), old)))
            << i;
    }
    EXPECT_EQ(old, ReadBytes(outside));
    std::filesystem::remove(outside);

    // The gate's look for a pending roll-back, or the roll-back's own look for its free name, that the card
    // fails is no "none there": nothing is written, and no roll-back is put in place over one unseen.
    WriteBytes(Host(), old);
    for (const int failing : {1, 2}) {
        int looks = 0;
        qplat::FailCardLooks([&](const std::string& p) {
            return qplat::LooksAt("Test.rec.undo", 1)(p) && ++looks == failing ? EIO : 0;
        });
        const int written = file_.Append(kPath, rec.data());
        qplat::FailCardLooks(nullptr);
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(written, 0), FIELD_IS(ReadBytes(Host()), old),
                                     FIELD_IS(Exists(ProgramDir() / "Test.rec.undo"), false))) << failing;
    }
}

}  // namespace
