// The four catalogue files: their names in the program folder, record sizes,
// the results callers rely on and the limit take-over of the tolerance sets;
// the lists the screens edit them through.
#include <cstring>

#include "FixedRecordTestRoot.h"
#include "settings/CatalogFiles.h"
#include "settings/StoredModels.h"

namespace {

class CatalogFilesTest : public recordtest::DeviceRootTest {};

DopuskQavRecord NumberedQavSet()
{
    DopuskQavRecord rec{};
    qplat::CopyField(rec.name, CATALOG_NAME_CHARS, u"Set A");
    for (int i = 0; i < QAV_LIMIT_COUNT; ++i) {
        rec.upper[i] = 1000 + i;
        rec.lower[i] = 2000 + i;
        rec.upperWarning[i] = 3000 + i;
        rec.lowerWarning[i] = 4000 + i;
    }
    rec.spare = 99;
    return rec;
}

TEST_F(CatalogFilesTest, EachClassUsesItsOwnFileAndRecordSize)
{
    CWheelTypeFile wheel;
    CDiskTypeFile disk;
    CDopuskQavFile qav;
    CDopuskQodFile qod;
    WheelTypeRecord w{};
    DiskTypeRecord d{};
    DopuskQavRecord q{};
    DopuskQodRecord o{};
    ASSERT_EQ(1, wheel.Append(&w));
    ASSERT_EQ(1, disk.Append(&d));
    ASSERT_EQ(1, qav.Append(&q));
    ASSERT_EQ(1, qod.Append(&o));
    for (const auto& [file, size] : {std::pair<const char*, uintmax_t>{"WheelType.qav", 512}, {"DiskType.qod", 416},
                                     {"Dopusk.qav", 456}, {"Dopusk.qod", 168}})
        EXPECT_EQ(size, SizeOf(ProgramDir() / file)) << file;
    EXPECT_EQ(std::u16string(u"\\SDMMC\\Autorun\\WheelType.qav"), std::u16string(wheel.FileName()));
}

TEST_F(CatalogFilesTest, CountOfMissingFileIsZeroAndLeavesEmptyFile)
{
    CWheelTypeFile wheel;
    EXPECT_EQ(0, wheel.GetCount());
    ASSERT_TRUE(Exists(ProgramDir() / "WheelType.qav"));
    EXPECT_EQ(0u, SizeOf(ProgramDir() / "WheelType.qav"));
}

TEST_F(CatalogFilesTest, WriteAllOnMissingFileFailsAndAppendCreatesIt)
{
    CDiskTypeFile disk;
    DiskTypeRecord recs[2]{};
    qplat::CopyField(recs[0].name, CATALOG_NAME_CHARS, u"Disc 1");
    EXPECT_EQ(0, disk.WriteAll(recs, 2, recs, 0));
    EXPECT_FALSE(Exists(ProgramDir() / "DiskType.qod"));

    ASSERT_EQ(1, disk.Append(&recs[0]));
    EXPECT_EQ(416u, SizeOf(ProgramDir() / "DiskType.qod"));
    EXPECT_EQ(0, disk.Append(nullptr));
    EXPECT_EQ(1, disk.GetCount());
}

TEST_F(CatalogFilesTest, TolerancesOfThousandBytesCountTwoRecords)
{
    const auto bytes = Pattern(1000, 21);
    WriteBytes(ProgramDir() / "Dopusk.qav", bytes);
    CDopuskQavFile qav;
    ASSERT_EQ(2, qav.GetCount());
    DopuskQavRecord recs[3];
    std::memset(recs, 0xAB, sizeof(recs));
    ASSERT_EQ(1, qav.ReadAll(recs, 2));
    // 912 bytes read, the rest of the buffer untouched, the file unchanged.
    EXPECT_EQ(0, std::memcmp(recs, bytes.data(), 912));
    const auto* raw = reinterpret_cast<const uint8_t*>(recs);
    EXPECT_EQ(0xAB, raw[912]);
    EXPECT_EQ(bytes, ReadBytes(ProgramDir() / "Dopusk.qav"));
}

TEST_F(CatalogFilesTest, EditCycleWriteAllRefreshesCountAndKeepsRecords)
{
    CWheelTypeFile wheel;
    WheelTypeRecord recs[3]{};
    for (int i = 0; i < 3; ++i) {
        recs[i].dimensions[0] = 100 * (i + 1);
        recs[i].switches[21] = 2;
        ASSERT_EQ(1, wheel.Append(&recs[i]));
    }
    // Deleting the middle entry is WriteAll of the remaining ones, made from
    // the three read: only while the file holds those three.
    WheelTypeRecord rest[2] = {recs[0], recs[2]};
    EXPECT_EQ(0, wheel.WriteAll(rest, 2, recs, 2));
    EXPECT_EQ(CFixedRecordFile::Refusal::RecordChanged, wheel.LastRefusal());
    ASSERT_EQ(1, wheel.WriteAll(rest, 2, recs, 3));
    EXPECT_EQ(2, wheel.RecordCount());
    WheelTypeRecord back[2]{};
    ASSERT_EQ(1, wheel.ReadAll(back, 2));
    EXPECT_EQ(0, std::memcmp(back, rest, sizeof(rest)));

    ASSERT_EQ(1, wheel.WriteAll(rest, 0, rest, 2));
    EXPECT_EQ(0, wheel.RecordCount());
    EXPECT_EQ(0u, SizeOf(ProgramDir() / "WheelType.qav"));
    EXPECT_EQ(1, wheel.Delete());
    EXPECT_FALSE(Exists(ProgramDir() / "WheelType.qav"));
}

TEST_F(CatalogFilesTest, QavCopyRecordKeepsEntriesThreeFourFiveAndNine)
{
    CDopuskQavFile qav;
    LONG dest[QAV_LIMIT_WORDS];
    for (int k = 0; k < QAV_LIMIT_WORDS; ++k) dest[k] = -1 - k;
    qav.CopyRecord(dest, NumberedQavSet());
    const int untouched[] = {3, 4, 5, 9, 25, 26, 27, 31, 47, 48, 49, 53, 69, 70, 71, 75};
    for (int k = 0; k < QAV_LIMIT_WORDS; ++k) {
        const bool keep = std::find(std::begin(untouched), std::end(untouched), k) != std::end(untouched);
        const LONG expected = keep ? -1 - k : 1000 * (k / QAV_LIMIT_COUNT + 1) + k % QAV_LIMIT_COUNT;
        EXPECT_EQ(expected, dest[k]) << "word " << k;
    }
    qav.CopyRecord(nullptr, NumberedQavSet());  // no destination: nothing to do
}

TEST_F(CatalogFilesTest, QodCopyRecordTakesAllSixteenLimits)
{
    CDopuskQodFile qod;
    DopuskQodRecord rec{};
    for (int i = 0; i < QOD_LIMIT_COUNT; ++i) rec.limits[i] = 500 + i;
    rec.spare = 12345;
    LONG dest[QOD_LIMIT_COUNT + 1];
    for (auto& d : dest) d = -7;
    qod.CopyRecord(dest, rec);
    for (int i = 0; i < QOD_LIMIT_COUNT; ++i) EXPECT_EQ(500 + i, dest[i]);
    EXPECT_EQ(-7, dest[QOD_LIMIT_COUNT]);  // the spare word is not taken over
}

// A list at its bound (kMaxRecords) takes no more, told as full; one past it is unreadable, lists nothing and
// no write is made from it, told as a list that cannot be read (never as a card that changed, nor a bare
// failure). The file stays as it is.
TEST_F(CatalogFilesTest, AListPastItsBoundIsUnreadableAndNeverRewritten)
{
    WheelTypeRecord more{};
    qplat::CopyField(more.name, CATALOG_NAME_CHARS, u"More");
    CWheelTypeList list;
    for (int past : {0, 1}) {
        const auto bytes = Pattern((CWheelTypeList::kMaxRecords + past) * sizeof(WheelTypeRecord), 9);
        WriteBytes(ProgramDir() / "WheelType.qav", bytes);
        EXPECT_EQ(past ? WriteOutcome::Unreadable : WriteOutcome::Written, list.Load()) << past;
        EXPECT_EQ(past ? 0 : CWheelTypeList::kMaxRecords, list.Count()) << past;
        const WriteOutcome added = list.Append(more);
        EXPECT_EQ(past ? WriteOutcome::Unreadable : WriteOutcome::Full, added) << past;
        EXPECT_EQ(past ? 50125 : 50145, OutcomeText(added, FileKind::WheelTypes)) << past;
        EXPECT_EQ(bytes, ReadBytes(ProgramDir() / "WheelType.qav")) << past;
    }
}

// A list names its entry by the record as listed, never by its row: a replace or remove is made while the card
// holds the list as read, else refused (nothing written, the list read again).
TEST_F(CatalogFilesTest, StoredListReplacesAndRemovesTheRecordAsListed)
{
    using Sets = std::vector<DopuskQavRecord>;
    const auto set = [](const char16_t* name, LONG upper) {
        DopuskQavRecord r{};
        qplat::CopyField(r.name, CATALOG_NAME_CHARS, name);
        r.upper[0] = upper;
        return r;
    };
    const auto bytes = [](const Sets& s) {
        return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(s.data()),
                                    reinterpret_cast<const uint8_t*>(s.data() + s.size()));
    };
    const DopuskQavRecord a = set(u"A", 1), b = set(u"B", 2), c = set(u"C", 3), b2 = set(u"B2", 4), b7 = set(u"B", 7);
    const Sets read = {a, b, c}, changed = {a, set(u"B", 9), c}, moved = {a, set(u"X", 5), b, c};
    using W = WriteOutcome;
    // Row 1 as listed (or a record never listed) replaced by `with` (nameless: removed) on the card as `card`.
    const struct {
        const char* what; Sets card; DopuskQavRecord with; bool listed; WriteOutcome outcome; Sets after;
    } cases[] = {
        {"replace", read, b2, true, W::Written, {a, b2, c}},
        {"replace, its name kept", read, b7, true, W::Written, {a, b7, c}},
        {"replace, a name another entry has", read, set(u"C", 4), true, W::NameTaken, read},
        {"replace, the entry changed on the card", changed, b2, true, W::Changed, changed},
        {"replace, the rows moved on the card", moved, b2, true, W::Changed, moved},
        {"replace, a record not listed", read, b2, false, W::Changed, read},
        {"remove", read, {}, true, W::Written, {a, c}},
        {"remove, the entry changed on the card", changed, {}, true, W::Changed, changed},
        {"remove, the rows moved on the card", moved, {}, true, W::Changed, moved},
        {"remove, a record not listed", read, {}, false, W::Changed, read},
    };
    for (const auto& k : cases) {
        WriteBytes(ProgramDir() / "Dopusk.qav", bytes(read));
        CDopuskQavList list;
        ASSERT_EQ(list.Load(), W::Written);
        WriteBytes(ProgramDir() / "Dopusk.qav", bytes(k.card));
        const DopuskQavRecord target = k.listed ? list.At(1) : set(u"B", 8);
        EXPECT_EQ(k.with.name[0] ? list.Replace(target, k.with) : list.Remove(target), k.outcome) << k.what;
        EXPECT_EQ(ReadBytes(ProgramDir() / "Dopusk.qav"), bytes(k.after)) << k.what;
        EXPECT_EQ(bytes(list.Records()), bytes(k.after)) << k.what << ": the list holds what the card holds";
    }
}

}  // namespace
