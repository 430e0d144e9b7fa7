// The journals' pair saves against a kill or a power cut half-way: the
// roll-back file "<journal>.undo" a cut-off pair save leaves is applied at
// start and before every later write of the journal, cutting off what lies
// past the journal's old length whatever it holds (a copy kept where that is
// neither the save's nor zeros); one of a bad shape, or one over a journal
// its pair save could not have left (changed or replaced since), is removed
// without touching the journal; one that cannot be applied or removed holds
// every write of its journal back, telling a read-only card from a failing
// one; a roll-back is matched to its journal by its exact name; a folder in
// its place is left alone and the pair saves fail without writing.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "FixedRecordTestRoot.h"
#include "tests/support/faults/CardFaults.h"
#include "tests/support/faults/PowerCut.h"
#include "measurement/ReferStore.h"
#include "scheme/SchemeFile.h"
#include "sensor/BTDeviceFile.h"
#include "settings/CatalogFiles.h"
#include "settings/DBJournal_Qav.h"
#include "settings/DBJournal_Qod.h"
#include "settings/Language.h"
#include "settings/ParamFile.h"
#include "settings/StoredModels.h"
#include "settings/writer/ParamBlockWriter.h"
#include "tests/support/CutOffSave.h"

namespace {

namespace fs = std::filesystem;

using recordtest::Filled;
using recordtest::QavRecord;

class JournalRollBackTest : public recordtest::DeviceRootTest {
protected:
    fs::path Journal() const { return DbDir() / "J.qav"; }
    fs::path RollBack() const { return DbDir() / "J.qav.undo"; }
    fs::path Found() const { return DbDir() / "J.qav.found"; }
    using Refusal = CFixedRecordFile::Refusal;

    // A journal of three records and a torn tail.
    void MakeJournal()
    {
        CDBJournalQav qav;
        for (LONG tag : {1, 2, 3}) ASSERT_EQ(1, qav.Append(u"J", QavRecord(tag).get()));
        auto bytes = ReadBytes(Journal());
        bytes.resize(bytes.size() + 300, 0x5A);
        WriteBytes(Journal(), bytes);
    }

    template <class Save>
    static bool CutOff(const fs::path& journal, Save save) { return qtest::CutOffSave(journal, save); }
    // The axle saves of journal J, in each state a save can be cut off in.
    struct Save {
        const char* what;
        void (*save)();
    };
    static constexpr Save kNewAxle{"a new axle",
                                   [] { CDBJournalQav().AppendPair(u"J", QavRecord(8).get(), QavRecord(9).get()); }};
    static constexpr Save kSaves[] = {
        kNewAxle,
        {"a replaced axle whose other wheel was missing",
         [] { CDBJournalQav().ReplaceAndAppend(u"J", QavRecord(8).get(), 1, QavRecord(9).get()); }},
        {"a replaced axle with both wheels stored",
         [] { CDBJournalQav().ReplacePair(u"J", QavRecord(8).get(), 0, QavRecord(9).get(), 2); }},
    };
    bool CutOffReplacePair() { return CutOff(Journal(), kSaves[2].save); }
    bool CutOffAppendPair() { return CutOff(Journal(), kNewAxle.save); }

    // The journal as another card holds it: the same length, every whole
    // record with another car name.
    static std::vector<uint8_t> OfAnotherCard(std::vector<uint8_t> bytes)
    {
        const size_t size = sizeof(QavJournalRecord);
        for (size_t at = 0; at + size <= bytes.size(); at += size)
            std::memcpy(bytes.data() + at + offsetof(QavJournalRecord, carName), u"Other car", 18);
        return bytes;
    }
    // The roll-back put over the journal is removed, and the journal left
    // byte for byte as it was.
    void ExpectRemovedWithoutHarm(const std::vector<uint8_t>& journal, const std::vector<uint8_t>& rollBack)
    {
        WriteBytes(Journal(), journal);
        WriteBytes(RollBack(), rollBack);
        EXPECT_EQ(1, CDBJournalQav().RollBackCutOff(u"J"));
        EXPECT_EQ(journal, ReadBytes(Journal()));
        EXPECT_FALSE(Exists(RollBack()));
    }
    bool Holds(LONG tag)
    {
        CDBJournalQav qav;
        const int n = qav.GetCount(u"J");
        std::vector<QavJournalRecord> all(n > 0 ? n : 1);
        if (n < 1 || qav.ReadAll(u"J", all.data(), n) != 1) return false;
        for (int i = 0; i < n; ++i)
            if (all[i].profileZ[0] == tag) return true;
        return false;
    }
};

TEST_F(JournalRollBackTest, ACutOffPairSaveIsUndoneAtStartAndBeforeTheNextPairSave)
{
    MakeJournal();
    const auto before = ReadBytes(Journal());
    ASSERT_TRUE(CutOffReplacePair());
    RollBackCutOffJournalSaves();
    EXPECT_EQ(before, ReadBytes(Journal())) << "both records and the torn tail as they were";
    EXPECT_FALSE(Exists(RollBack()));

    // The disc family's journals are undone at start too.
    CDBJournalQod qod;
    ASSERT_EQ(1, qod.Append(u"D", Filled<QodJournalRecord>(0).get()));
    const auto discBefore = ReadBytes(DbDir() / "D.qod");
    ASSERT_TRUE(CutOff(DbDir() / "D.qod", [] {
        const auto a = Filled<QodJournalRecord>(0x11);
        CDBJournalQod().AppendPair(u"D", a.get(), a.get());
    }));
    RollBackCutOffJournalSaves();
    EXPECT_EQ(discBefore, ReadBytes(DbDir() / "D.qod"));
    EXPECT_FALSE(Exists(DbDir() / "D.qod.undo"));

    // Cut off again: the next pair save undoes it first, then goes through.
    ASSERT_TRUE(CutOffAppendPair());
    CDBJournalQav qav;
    ASSERT_EQ(1, qav.AppendPair(u"J", QavRecord(6).get(), QavRecord(7).get()));
    EXPECT_FALSE(Exists(RollBack()));
    const auto after = ReadBytes(Journal());
    ASSERT_EQ(5u * sizeof(QavJournalRecord), after.size()) << "the pair takes over the torn tail";
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 3 * sizeof(QavJournalRecord), after.begin()));
    std::vector<QavJournalRecord> all(5);
    ASSERT_EQ(1, qav.ReadAll(u"J", all.data(), 5));
    EXPECT_EQ(6, all[3].profileZ[0]);
    EXPECT_EQ(7, all[4].profileZ[0]);
}

// Roll-back files that cannot be this journal's: each is removed and the
// journal is left byte for byte as it was.
TEST_F(JournalRollBackTest, ARollBackOfABadShapeIsRefusedWithoutHarm)
{
    MakeJournal();
    const auto clean = ReadBytes(Journal());
    ASSERT_TRUE(CutOffReplacePair());
    const auto valid = ReadBytes(RollBack());
    const auto torn = ReadBytes(Journal());
    ASSERT_GT(valid.size(), 2 * sizeof(QavJournalRecord));

    auto flipped = valid;
    flipped[valid.size() / 2] ^= 0x01;
    auto shortened = valid;
    shortened.resize(valid.size() - 100);
    auto longer = valid;
    longer.push_back(0);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"empty", {}},
        {"short", std::vector<uint8_t>(valid.begin(), valid.begin() + 10)},
        {"garbage", Pattern(valid.size(), 7)},
        {"one bit changed", flipped},
        {"cut short", shortened},
        {"a byte too many", longer},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.what);
        ExpectRemovedWithoutHarm(torn, b.bytes);
    }

    // Whole, but the disc journals' record size: not this journal's.
    CDBJournalQod qod;
    ASSERT_EQ(1, qod.Append(u"D", Filled<QodJournalRecord>(0).get()));
    ASSERT_TRUE(CutOff(DbDir() / "D.qod", [] {
        const auto a = Filled<QodJournalRecord>(0x22);
        CDBJournalQod().ReplacePair(u"D", a.get(), 0, a.get(), 0);
    }));
    const auto discRollBack = ReadBytes(DbDir() / "D.qod.undo");
    fs::remove(DbDir() / "D.qod.undo");
    ExpectRemovedWithoutHarm(torn, discRollBack);

    // Whole, of this record size, of another journal that differs only in
    // the record its save did not write: over this journal, in a state that
    // save could have left, it goes unapplied; over that journal's own bytes
    // (renamed to this name with its roll-back on a PC) it is applied.
    auto otherMiddle = OfAnotherCard(clean);
    std::copy(clean.begin(), clean.begin() + sizeof(QavJournalRecord), otherMiddle.begin());
    std::copy(clean.begin() + 2 * sizeof(QavJournalRecord), clean.end(),
              otherMiddle.begin() + 2 * sizeof(QavJournalRecord));
    WriteBytes(DbDir() / "K.qav", otherMiddle);
    ASSERT_TRUE(CutOff(DbDir() / "K.qav", [] {
        CDBJournalQav().ReplacePair(u"K", QavRecord(8).get(), 0, QavRecord(9).get(), 2);
    }));
    const auto otherRollBack = ReadBytes(DbDir() / "K.qav.undo");
    fs::remove(DbDir() / "K.qav.undo");
    ExpectRemovedWithoutHarm(torn, otherRollBack);
    WriteBytes(Journal(), ReadBytes(DbDir() / "K.qav"));
    WriteBytes(RollBack(), otherRollBack);
    EXPECT_EQ(1, CDBJournalQav().RollBackCutOff(u"J"));
    EXPECT_EQ(otherMiddle, ReadBytes(Journal()));

    // Whole and this journal's, but the journal has grown past what the cut
    // pair save could have left: a record appended since. Its old bytes would
    // only damage it now.
    auto grown = torn;
    grown.resize(torn.size() + sizeof(QavJournalRecord), 0x33);
    ExpectRemovedWithoutHarm(grown, valid);

    // A roll-back without its journal.
    WriteBytes(RollBack(), valid);
    fs::remove(Journal());
    RollBackCutOffJournalSaves();
    EXPECT_FALSE(Exists(Journal())) << "no journal is made for it";
    EXPECT_FALSE(Exists(RollBack()));

    // And the valid one over the journal it was made for is applied.
    WriteBytes(Journal(), torn);
    WriteBytes(RollBack(), valid);
    EXPECT_EQ(1, CDBJournalQav().RollBackCutOff(u"J"));
    EXPECT_EQ(clean, ReadBytes(Journal()));
}

// Roll-backs of the programs before ("RECUNDO2", "RECUNDO3" with flags and a
// name) carry nothing of the journal outside their ranges: applied where every
// byte they change is their save's (a replaced record torn, growth of their
// bytes or zeros), removed leaving the journal where it is a record of its own.
TEST_F(JournalRollBackTest, ARollBackOfTheProgramsBeforeIsAppliedOnlyWhereItsBytesProveIt)
{
    MakeJournal();
    const auto before = ReadBytes(Journal());
    const size_t size = sizeof(QavJournalRecord), whole = 3 * size;
    const auto wheel = QavRecord(8);
    const uint8_t* written = reinterpret_cast<const uint8_t*>(wheel.get());
    for (const char format : {'2', '3'}) {
        SCOPED_TRACE(format);
        const auto rollBack = [&](uint64_t oldLength, uint64_t newLength, uint64_t offset, uint32_t oldCount) {
            std::vector<uint8_t> b = {'R', 'E', 'C', 'U', 'N', 'D', 'O', static_cast<uint8_t>(format)};
            const auto put = [&](uint64_t v, int n) { while (n-- > 0) b.push_back(static_cast<uint8_t>(v)), v >>= 8; };
            put(size, 4), put(1, 4), put(oldLength, 8), put(newLength, 8);
            for (char16_t c : format == '3' ? std::u16string(u"\0\0\5\0J.qav", 9) : u"") put(c, 2);
            put(offset, 8), put(size, 4), put(oldCount, 4);
            b.insert(b.end(), before.begin() + offset, before.begin() + offset + oldCount);
            b.insert(b.end(), written, written + size);
            uint32_t h = 2166136261u;
            for (uint8_t x : b) h = (h ^ x) * 16777619u;
            put(h, 4);
            return b;
        };
        auto replaced = before, appended = before;  // record 1 half written; the growth half written, half zeros
        appended.resize(whole + size, 0);
        std::copy(written, written + size / 2, replaced.begin() + size);
        std::copy(written, written + size / 2, appended.begin() + whole);
        for (const auto& [journal, undo] : {std::pair{replaced, rollBack(before.size(), before.size(), size, size)},
                                            std::pair{appended, rollBack(before.size(), whole + size, whole, 300)}}) {
            WriteBytes(Journal(), journal), WriteBytes(RollBack(), undo);
            EXPECT_EQ(1, CDBJournalQav().RollBackCutOff(u"J"));
            EXPECT_EQ(before, ReadBytes(Journal())) << "applied";
        }
        auto own = before;  // an append's roll-back over a fourth record of the journal's own
        own.resize(whole + size), std::copy(before.begin(), before.begin() + size, own.begin() + whole);
        ExpectRemovedWithoutHarm(own, rollBack(whole, whole + size, whole, 0));
        EXPECT_FALSE(Exists(Found())) << "nothing set aside";
    }
}

// A journal put in place of the one a pair save was cut off in (copied from
// a PC, another card's "DB"): the same length, but not what the save could
// have left. It keeps every byte, in each state a save can be cut off in.
TEST_F(JournalRollBackTest, ARollBackIsNeverAppliedToAnotherJournal)
{
    for (const Save& save : kSaves) {
        SCOPED_TRACE(save.what);
        fs::remove(Journal());
        MakeJournal();
        ASSERT_TRUE(CutOff(Journal(), save.save));
        const auto other = OfAnotherCard(ReadBytes(Journal()));
        WriteBytes(Journal(), other);
        EXPECT_EQ(0, RollBackCutOffJournalSaves());
        EXPECT_EQ(other, ReadBytes(Journal()));
        EXPECT_FALSE(Exists(RollBack())) << "removed, with a line that names it";
    }
    // A journal another writer makes while a first save's roll-back is
    // stored: the save writes nothing into it, and leaves it as made.
    const std::vector<uint8_t> made(100, 0x42);
    qplat::AtNextCardStep(qplat::CardStep::FolderSynced, [&] { WriteBytes(DbDir() / "N.qav", made); });
    EXPECT_EQ(0, CDBJournalQav().Append(u"N", QavRecord(1).get()));
    EXPECT_EQ(made, ReadBytes(DbDir() / "N.qav"));
    RollBackCutOffJournalSaves();
    EXPECT_EQ(made, ReadBytes(DbDir() / "N.qav"));
}

// Where a cut-off save's growth holds bytes neither its own nor zeros, the
// copy of the journal as found goes first; it never goes over an earlier one,
// whatever its letter case, and is no journal and no roll-back to the
// listings. Where none can be kept, nothing is cut, and the cause is named:
// a full card, every copy's name taken, a read-only journal.
TEST_F(JournalRollBackTest, WhereNoCopyOfTheJournalAsFoundCanBeKeptNothingIsCut)
{
    WriteBytes(Journal(), {});
    ASSERT_TRUE(CutOffAppendPair());
    const auto undo = ReadBytes(RollBack());
    auto stale = ReadBytes(Journal());
    stale.resize(2 * sizeof(QavJournalRecord), 0x6B);
    WriteBytes(DbDir() / "j.QAV.FOUND", {1, 2, 3});
    WriteBytes(Journal(), stale);
    CDBJournalQav qav;
    const struct {
        const char* what;
        std::function<void(bool)> cause;
        Refusal told;
    } causes[] = {
        {"a full card", [](bool on) { qplat::FailFileWritesAfter(on ? 0 : -1); }, Refusal::CutOffSaveCardFull},
        {"every name taken",
         [this](bool on) {
             for (int n = 2; n < 1000; ++n) {
                 const fs::path copy = DbDir() / ("J.qav.found" + std::to_string(n));
                 if (on) WriteBytes(copy, {});
                 else fs::remove(copy);
             }
         },
         Refusal::CutOffSaveNoCopyName},
        {"a read-only journal",
         [this](bool on) {
             fs::permissions(Journal(), fs::perms::owner_write, on ? fs::perm_options::remove : fs::perm_options::add);
         },
         Refusal::CutOffSaveStuck},
    };
    for (const auto& c : causes) {
        SCOPED_TRACE(c.what);
        c.cause(true);
        EXPECT_EQ(0, qav.RollBackCutOff(u"J"));
        EXPECT_EQ(c.told, qav.LastRefusal());
        Refusal why = Refusal::None;
        EXPECT_EQ(1, RollBackCutOffSaves(&why)) << "told at start";
        EXPECT_EQ(c.told, why);
        c.cause(false);
        EXPECT_EQ(stale, ReadBytes(Journal()));
        EXPECT_EQ(undo, ReadBytes(RollBack()));
        EXPECT_FALSE(Exists(DbDir() / "J.qav.found2")) << "no copy while the journal cannot be cut";
    }
    // Of two causes pending at once, the failing card is told before the full one.
    for (const auto& two : {std::pair{Refusal::CutOffSaveCardFull, Refusal::CutOffSaveFailing},
                            std::pair{Refusal::CutOffSaveFailing, Refusal::CutOffSaveCardFull}})
        EXPECT_EQ(Refusal::CutOffSaveFailing, CFixedRecordFile::Graver(two.first, two.second));
    EXPECT_EQ(0, RollBackCutOffSaves());
    EXPECT_EQ(0u, SizeOf(Journal()));
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 3}), ReadBytes(DbDir() / "j.QAV.FOUND"));
    EXPECT_EQ(stale, ReadBytes(DbDir() / "J.qav.found2"));
    std::vector<std::u16string> listed;
    for (const char16_t* pattern : {u"\\SDMMC\\Autorun\\DB\\*.qav", u"\\SDMMC\\Autorun\\DB\\*.qav.undo"}) {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(pattern, &found);
        for (bool more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &found))
            listed.push_back(found.cFileName);
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
    }
    EXPECT_EQ(std::vector<std::u16string>{u"J.qav"}, listed);
}

// Every kind of write the program makes, cut by a power cut at each of its
// durable steps and left in each shape a power cut can leave the card in;
// then the program starts again, and where that start had work to do, it too
// is cut at each of its steps and followed by another. Each file is the old
// one or the whole new one, nothing half or stray is left, a copy of a
// record file as found is kept exactly where a save's growth held other
// bytes, and a write the program called done stays done. Each write is cut
// from a synced card, and as the second of two in a row (a group's last
// step, its roll-back's deletion, is left for the next to sync); a record
// file's, also after an append
// and a replace of that record (the blocks of their roll-backs drawn into
// this one's), and after a save of another file like it and one of its own;
// and a group made to fail, its undo failing too, is followed by a start.
// A rewrite keeps nothing of an earlier write but temporaries, which every
// start removes, and one it was not told done it never made: those starts
// do not apply to it.
struct PowerCutWrite {
    const char* what;
    const char* file;  // the record file a group writes, below the program folder; nullptr: a whole-file rewrite
    int minCases;      // the shapes the model tells at least
    void (*arrange)();
    int (*write)();
    int (*first)();      // a write made just before, of the same kind where one can be
    bool group = true;   // a record file's write goes through a group (a delete does not)
};

template <class Record>
std::unique_ptr<Record> PatternRecord(uint32_t seed)
{
    auto record = std::make_unique<Record>();
    uint32_t v = seed * 2654435761u + 1;
    BYTE* bytes = reinterpret_cast<BYTE*>(record.get());
    for (size_t k = 0; k < sizeof(Record); ++k) {
        v = v * 1103515245u + 12345u;
        bytes[k] = static_cast<BYTE>(v >> 16);
    }
    return record;
}
const auto Wheel = PatternRecord<QavJournalRecord>;
const auto Disc = PatternRecord<QodJournalRecord>;

void ThreeWheels()
{
    for (uint32_t seed : {1, 2, 3}) CDBJournalQav().Append(u"J", Wheel(seed).get());
}
// Replaces records i and j (j < 0: i alone) by records of `seed`, expecting
// what the journal holds when asked, as a save does after its question.
int ReplaceWheels(uint32_t seed, int i, int j = -1)
{
    CDBJournalQav journal;
    QavJournalRecord shown[2];
    if (!journal.ReadRecord(u"J", i, &shown[0]) || (j >= 0 && !journal.ReadRecord(u"J", j, &shown[1]))) return 0;
    if (j < 0) return journal.Replace(u"J", Wheel(seed).get(), i, &shown[0]);
    return journal.ReplacePair(u"J", Wheel(seed).get(), i, Wheel(seed + 1).get(), j, &shown[0], &shown[1]);
}
// The browser's delete of the first record, as shown when asked.
int DeleteFirstWheel()
{
    CDBJournalQav journal;
    const int n = journal.GetCount(u"J", false);
    if (n < 1) return 0;
    std::vector<JournalHead> heads;
    QavJournalRecord shown;
    if (!journal.ReadHeads(u"J", &heads) || !journal.ReadRecord(u"J", 0, &shown)) return 0;
    return journal.DeleteShown(u"J", 0, heads.data(), n, &shown);
}
template <class File, class Record, uint32_t seed = 3>
int AppendTo() { return File().Append(PatternRecord<Record>(seed).get()); }
template <class File, class Record>
void Catalogue()
{
    File().Append(PatternRecord<Record>(1).get());
    File().Append(PatternRecord<Record>(2).get());
}
// The catalogue rewritten without its first `drop` records, as listed.
template <class File, class Record>
int Rewrite(int drop)
{
    File file;
    const int n = file.GetCount();
    std::vector<Record> listed(n > 0 ? n : 1);
    if (n < drop || !file.ReadAll(listed.data(), n)) return 0;
    return file.WriteAll(listed.data() + drop, n - drop, listed.data(), n);
}
int SaveParams(BYTE fill)
{
    ParamBlock block;
    std::memset(&block, fill, sizeof block);
    return CParamBlockWriter().Save(&block);
}
int ReplaceDisc(uint32_t seed)
{
    QodJournalRecord shown;
    CDBJournalQod journal;
    return journal.ReadRecord(u"D", 0, &shown) ? journal.Replace(u"D", Disc(seed).get(), 0, &shown) : 0;
}
int AppendWheels(uint32_t seed)
{
    const auto a = Wheel(seed), b = Wheel(seed + 1), c = Wheel(seed + 2);
    const void* records[] = {a.get(), b.get(), c.get()};
    return CFixedRecordFile(sizeof(QavJournalRecord)).AppendAll(u"\\SDMMC\\Autorun\\DB\\J.qav", records, 3);
}
int WriteReference(LONG y)
{
    const ProfilePoint points[] = {{-3, y}, {12500, -340}, {12550, 0}};
    return CReferStore().Write(u"Cut", points, 3, 1);
}
void Nothing() {}

const PowerCutWrite kPowerCutWrites[] = {
    {"OneWheelAppendedOverATornTail", "DB/J.qav", 156,
     [] {
         ThreeWheels();
         // An append cut short earlier: its tail is taken over.
         FILE* tail = std::fopen((qplat::DeviceRoot() + "/SDMMC/Autorun/DB/J.qav").c_str(), "ab");
         std::fputs("torn", tail);
         std::fclose(tail);
     },
     [] { return CDBJournalQav().Append(u"J", Wheel(4).get()); },
     [] { return CDBJournalQav().Append(u"J", Wheel(5).get()); }},
    {"FirstWheelAppended", "DB/J.qav", 290, Nothing, [] { return CDBJournalQav().Append(u"J", Wheel(4).get()); },
     [] { return CDBJournalQav().Append(u"K", Wheel(5).get()); }},
    {"OneWheelAppendedAtAWholeRecordLength", "DB/J.qav", 161, ThreeWheels,
     [] { return CDBJournalQav().Append(u"J", Wheel(4).get()); },
     [] { return CDBJournalQav().Append(u"J", Wheel(5).get()); }},
    {"OneWheelReplaced", "DB/J.qav", 124, ThreeWheels, [] { return ReplaceWheels(8, 1); },
     [] { return ReplaceWheels(6, 1); }},
    {"OneDiscAppended", "DB/D.qod", 173, [] { CDBJournalQod().Append(u"D", Disc(1).get()); },
     [] { return CDBJournalQod().Append(u"D", Disc(2).get()); },
     [] { return CDBJournalQod().Append(u"D", Disc(3).get()); }},
    {"OneDiscReplaced", "DB/D.qod", 124, [] { CDBJournalQod().Append(u"D", Disc(1).get()); },
     [] { return ReplaceDisc(2); }, [] { return ReplaceDisc(3); }},
    {"NewAxle", "DB/J.qav", 173, ThreeWheels,
     [] { return CDBJournalQav().AppendPair(u"J", Wheel(8).get(), Wheel(9).get()); },
     [] { return CDBJournalQav().AppendPair(u"J", Wheel(6).get(), Wheel(7).get()); }},
    {"ReplacedAxleWhoseOtherWheelIsMissing", "DB/J.qav", 99, ThreeWheels,
     [] {
         // Asked while the journal held as many as it does now.
         const int count = CDBJournalQav().GetCount(u"J", false);
         return CDBJournalQav().ReplaceAndAppend(u"J", Wheel(8).get(), 1, Wheel(9).get(), Wheel(2).get(), count);
     },
     [] { return ReplaceWheels(6, 0); }},
    {"ReplacedAxleWithBothWheelsStored", "DB/J.qav", 154, ThreeWheels, [] { return ReplaceWheels(8, 0, 2); },
     [] { return ReplaceWheels(6, 0, 2); }},
    {"SeveralWheelsAppended", "DB/J.qav", 186, ThreeWheels, [] { return AppendWheels(8); },
     [] { return AppendWheels(4); }},
    {"BrowserDeletesARecord", nullptr, 49, ThreeWheels, DeleteFirstWheel, DeleteFirstWheel},
    {"JournalManagerDeletesAJournal", "DB/J.qav", 4, ThreeWheels,
     [] {
         const std::u16string path = u"\\SDMMC\\Autorun\\DB\\J.qav";
         WIN32_FIND_DATAW found;
         HANDLE find = FindFirstFileW(path.c_str(), &found);
         if (find == INVALID_HANDLE_VALUE) return 0;
         FindClose(find);
         const DeleteOutcome outcome =
             CFixedRecordFile(sizeof(QavJournalRecord)).DeleteListed(path.c_str(), ListedFileOf(found));
         return outcome == DeleteOutcome::Deleted ? 1 : 0;
     },
     [] { return CDBJournalQav().Append(u"J", Wheel(5).get()); }, false},
    {"WheelTypeAppended", "WheelType.qav", 126, Catalogue<CWheelTypeFile, WheelTypeRecord>,
     AppendTo<CWheelTypeFile, WheelTypeRecord>, AppendTo<CWheelTypeFile, WheelTypeRecord, 7>},
    {"DiscTypeAppended", "DiskType.qod", 106, Catalogue<CDiskTypeFile, DiskTypeRecord>,
     AppendTo<CDiskTypeFile, DiskTypeRecord>, AppendTo<CDiskTypeFile, DiskTypeRecord, 7>},
    {"WheelToleranceSetAppended", "Dopusk.qav", 106, Catalogue<CDopuskQavFile, DopuskQavRecord>,
     AppendTo<CDopuskQavFile, DopuskQavRecord>, AppendTo<CDopuskQavFile, DopuskQavRecord, 7>},
    {"DiscToleranceSetAppended", "Dopusk.qod", 106, Catalogue<CDopuskQodFile, DopuskQodRecord>,
     AppendTo<CDopuskQodFile, DopuskQodRecord>, AppendTo<CDopuskQodFile, DopuskQodRecord, 7>},
    {"SensorPaired", "BTDevice.qav", 106, Catalogue<CBTDeviceFile, BTDeviceRecord>,
     AppendTo<CBTDeviceFile, BTDeviceRecord>, AppendTo<CBTDeviceFile, BTDeviceRecord, 7>},
    {"WheelTypesRewritten", nullptr, 39, Catalogue<CWheelTypeFile, WheelTypeRecord>,
     [] { return Rewrite<CWheelTypeFile, WheelTypeRecord>(1); },
     [] { return Rewrite<CWheelTypeFile, WheelTypeRecord>(1); }},
    {"ToleranceSetsRewrittenToNone", nullptr, 32, Catalogue<CDopuskQavFile, DopuskQavRecord>,
     [] { return Rewrite<CDopuskQavFile, DopuskQavRecord>(2); },
     [] { return Rewrite<CDopuskQavFile, DopuskQavRecord>(0); }},
    {"SettingsSaved", nullptr, 49, [] { SaveParams(1); }, [] { return SaveParams(2); }, [] { return SaveParams(3); }},
    {"SchemeWritten", nullptr, 46, Nothing, [] { return CSchemeFile().Write(2, 2, 1, u"Cut", 2, 1); },
     [] { return CSchemeFile().Write(1, 2, 1, u"Cut", 2, 1); }},
    {"ReferenceWritten", nullptr, 46, [] { CreateDirectoryW(u"\\SDMMC\\Autorun\\Refer", nullptr); },
     [] { return WriteReference(7); }, [] { return WriteReference(5); }},
    {"LanguageChosen", nullptr, 46, [] { CreateDirectoryW(u"\\SDMMC\\Autorun\\Language", nullptr); },
     [] { return CLanguage().WriteIniFile(u"B.LNG") ? 1 : 0; },
     [] { return CLanguage().WriteIniFile(u"A.LNG") ? 1 : 0; }},
};

void PrintTo(const PowerCutWrite& write, std::ostream* out) { *out << write.what; }

class PowerCutTable : public JournalRollBackTest, public testing::WithParamInterface<PowerCutWrite> {
protected:
    using Files = std::map<std::string, std::string>;
    static Files FilesOf(const qplat::CardShape& shape)
    {
        Files files;
        for (const qplat::CardFolder& folder : shape.folders)
            for (const auto& file : folder.files) files[folder.hostPath + "/" + file.first] = file.second;
        return files;
    }
    // The names of the files that differ, for a failure's message.
    static std::string Differences(const Files& a, const Files& b)
    {
        std::string names;
        for (const auto& file : a)
            if (!b.count(file.first) || b.at(file.first) != file.second) names += " " + file.first;
        for (const auto& file : b)
            if (!a.count(file.first)) names += " +" + file.first;
        return names;
    }
    // What the program does at start before anything else.
    static int Start()
    {
        testing::internal::CaptureStderr();
        qplat::RemoveStaleTemporaries();
        RollBackCutOffSaves();
        CBTDeviceFile().RollBackCutOff();
        testing::internal::GetCapturedStderr();
        return 1;
    }

    enum class From {
        SyncedCard,
        SecondInARow,
        AfterAnAppendAndItsReplace,
        AfterAnotherFilesSave,
    };
    struct Expect {
        qplat::CardShape folders;  // the folders the write touches, as the card held them first
        Files old, whole;          // the card before the write and after it
        std::string target;        // the host path of its record file ("": none)
    };
    // What the program told of the write: done, failed, or nothing yet.
    enum class Told { Done, Failed, Nothing };

    // After a start: the old card or the whole new one (the new one where the
    // write was called done, the old one where it was called failed), one
    // copy as found exactly where the cut left other bytes past the file's
    // old length.
    void Check(const Expect& e, const std::string* found, Told told)
    {
        bool foreign = false;
        const std::string& old = e.old.count(e.target) ? e.old.at(e.target) : std::string();
        const std::string& whole = e.whole.count(e.target) ? e.whole.at(e.target) : std::string();
        for (size_t k = old.size(); found != nullptr && k < found->size(); ++k)
            foreign = foreign || ((*found)[k] != 0 && (k >= whole.size() || (*found)[k] != whole[k]));
        Files now = FilesOf(qplat::CardAsItIs(e.folders));
        int copies = 0;
        bool asFound = false;
        for (auto it = now.begin(); it != now.end();) {
            if (!e.target.empty() && it->first.rfind(e.target + ".found", 0) == 0) {
                ++copies;
                asFound = asFound || it->second == *found;
                it = now.erase(it);
            } else {
                ++it;
            }
        }
        EXPECT_EQ(foreign ? 1 : 0, copies) << "one copy as found, only for other bytes";
        if (foreign) {
            EXPECT_TRUE(asFound) << "the copy is the file as found";
        }
        EXPECT_TRUE(now == e.old || now == e.whole) << "neither old nor whole:" << Differences(now, e.old)
                                                    << " against the old," << Differences(now, e.whole)
                                                    << " against the new";
        if (told == Told::Done) {
            EXPECT_TRUE(now == e.whole) << "called done, then lost:" << Differences(now, e.whole);
        }
        if (told == Told::Failed) {
            EXPECT_TRUE(now == e.old) << "called failed, then kept:" << Differences(now, e.old);
        }
    }

    // The writes with every change on the card: the shape with no roll-back
    // (a group's deletion is left for the next change of its folder to sync).
    static const qplat::CardShape* Whole(const qplat::PowerCutRun& run)
    {
        for (const qplat::CardShape& shape : run.shapes)
            if ((Differences(FilesOf(shape), {}) + " ").find(".undo ") == std::string::npos) return &shape;
        return nullptr;
    }
    // The device path of a record file below the program folder.
    static std::u16string DevicePath(const std::string& file)
    {
        std::u16string path = u"\\SDMMC\\Autorun\\" + qplat::FromUtf8(file);
        for (char16_t& c : path)
            if (c == u'/') c = u'\\';
        return path;
    }
    static DWORD RecordSizeOf(const std::string& file)
    {
        const std::pair<const char*, DWORD> sizes[] = {
            {"DB/J.qav", sizeof(QavJournalRecord)},      {"DB/D.qod", sizeof(QodJournalRecord)},
            {"WheelType.qav", sizeof(WheelTypeRecord)},  {"DiskType.qod", sizeof(DiskTypeRecord)},
            {"Dopusk.qav", sizeof(DopuskQavRecord)},     {"Dopusk.qod", sizeof(DopuskQodRecord)},
            {"BTDevice.qav", sizeof(BTDeviceRecord)},
        };
        for (const auto& size : sizes)
            if (file == size.first) return size.second;
        ADD_FAILURE() << "no record size for " << file;
        return 1;
    }
    // The writes made before the one cut, from each start.
    static std::function<int()> Earlier(const PowerCutWrite& write, From from)
    {
        const std::string file = write.file == nullptr ? "" : write.file;
        switch (from) {
        case From::SecondInARow: return write.first;
        case From::AfterAnAppendAndItsReplace:
            // A record appended and then replaced: their roll-backs are whole,
            // valid and of this file, and their blocks free.
            return [file] {
                const DWORD size = RecordSizeOf(file);
                CFixedRecordFile records(size);
                const std::u16string path = DevicePath(file);
                const int count = records.GetCount(path.c_str(), false);
                const std::string x(size, 'x'), y(size, 'y');
                return count >= 0 && records.Append(path.c_str(), x.data()) == 1 &&
                               records.ReplaceRecord(path.c_str(), y.data(), count, x.data()) == 1
                           ? 1
                           : 0;
            };
        case From::AfterAnotherFilesSave:
            // A copy of the file saved to under another name, then the file
            // itself: the other's roll-back, whole and valid, of a file of
            // the same length before its save.
            return [file] {
                const DWORD size = RecordSizeOf(file);
                CFixedRecordFile records(size);
                const std::u16string path = DevicePath(file);
                const size_t leaf = path.rfind(u'\\') + 1;
                const std::u16string other = path.substr(0, leaf) + u"Copy" + path.substr(leaf);
                const std::string x(size, 'x'), y(size, 'y');
                return (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ||
                        CopyFileW(path.c_str(), other.c_str(), TRUE)) &&
                               records.Append(other.c_str(), x.data()) == 1 &&
                               records.Append(path.c_str(), y.data()) == 1
                           ? 1
                           : 0;
            };
        default: return nullptr;
        }
    }

    // Another card's roll-back of a file of this name: an append to its file,
    // one record shorter than this one whole and every byte other. None
    // where a save into an empty file has nothing to prove (RollBack.h).
    std::vector<uint8_t> ForeignRollBack(const std::string& file, const std::string& whole)
    {
        const DWORD size = RecordSizeOf(file);
        if (whole.size() / size < 2) return {};
        const std::string leaf = file.substr(file.rfind('/') + 1);
        const fs::path folder = qplat::DeviceRoot() + "/SDMMC/Other";
        std::string other = whole.substr(0, (whole.size() / size - 1) * size);
        for (char& c : other) c = static_cast<char>(~c);
        fs::create_directories(folder), std::ofstream(folder / leaf, std::ios::binary) << other;
        std::vector<uint8_t> rollBack;
        qplat::AtNextCardStep(qplat::CardStep::FolderSynced, [&] { rollBack = ReadBytes(folder / (leaf + ".undo")); });
        const std::string record(size, 'z');
        EXPECT_EQ(1,
                  CFixedRecordFile(size).Append((u"\\SDMMC\\Other\\" + qplat::FromUtf8(leaf)).c_str(), record.data()));
        fs::remove_all(folder);
        EXPECT_FALSE(rollBack.empty());
        return rollBack;
    }

    // The cuts of the write from one start; the number of shapes checked.
    int CutEveryStep(const PowerCutWrite& write, From from, const qplat::CardShape& arranged)
    {
        EXPECT_TRUE(qplat::LeaveCardAs(arranged));
        const std::function<int()> earlier = Earlier(write, from);
        const bool after = earlier != nullptr;
        // How many durable steps the write before takes.
        const auto firstRun = qplat::CutPowerAtStep(std::numeric_limits<long long>::max(), [&] {
            return after && earlier() == 1 ? static_cast<int>(qplat::DurableStepsSoFar()) : 0;
        });
        const long long firstSteps = firstRun.result;
        EXPECT_EQ(after, firstRun.result > 0);
        EXPECT_TRUE(qplat::LeaveCardAs(arranged));
        const auto change = [&] { return after && earlier() != 1 ? -1 : write.write(); };
        const qplat::PowerCutRun uncut = qplat::CutPowerAtStep(std::numeric_limits<long long>::max(), change);
        EXPECT_TRUE(uncut.ran && uncut.result == 1 && Whole(uncut) != nullptr)
            << "the writes did not go through: " << uncut.result << ", " << uncut.shapes.size() << " shapes";
        if (!uncut.ran || uncut.result != 1 || Whole(uncut) == nullptr) return 0;
        Expect e;
        e.folders = uncut.before;
        e.whole = FilesOf(*Whole(uncut));
        if (write.file != nullptr) e.target = ProgramDir().string() + "/" + write.file;
        // The card as the write before left it, made by the parent.
        EXPECT_TRUE(qplat::LeaveCardAs(uncut.before));
        if (after) {
            EXPECT_EQ(1, earlier());
        }
        e.old = FilesOf(qplat::CardAsItIs(uncut.before));
        EXPECT_TRUE(e.old != e.whole);
        const std::vector<uint8_t> foreign = from == From::SyncedCard && write.group && !e.target.empty()
                                                 ? ForeignRollBack(write.file, e.whole[e.target])
                                                 : std::vector<uint8_t>();
        // Where the start had work to do: the shapes whose starts are cut too.
        std::vector<std::pair<qplat::CardShape, bool>> recovering;  // and whether cut before done
        int cases = 0;
        for (long long step = firstSteps + 1;; ++step) {
            EXPECT_TRUE(qplat::LeaveCardAs(uncut.before));
            const qplat::PowerCutRun run = qplat::CutPowerAtStep(step, change);
            EXPECT_TRUE(run.ran) << step;
            if (!run.ran) return cases;
            for (const qplat::CardShape& shape : run.shapes) {
                SCOPED_TRACE(testing::Message() << "power cut before step " << step << ": " << shape.what);
                EXPECT_TRUE(qplat::LeaveCardAs(shape));
                Start();
                const std::string* found = e.target.empty() ? nullptr : FileIn(shape, e.target);
                Check(e, found, run.cut ? Told::Nothing : Told::Done);
                if (FilesOf(shape) != FilesOf(qplat::CardAsItIs(uncut.before))) recovering.emplace_back(shape, run.cut);
                ++cases;
                if (foreign.empty() || FileIn(shape, e.target + ".undo") != nullptr) continue;
                SCOPED_TRACE("another card's roll-back of the file's name copied in before the start");
                EXPECT_TRUE(qplat::LeaveCardAs(shape));
                WriteBytes(e.target + ".undo", foreign);
                Start();
                Check(e, found, run.cut ? Told::Nothing : Told::Done);
                ++cases;
            }
            if (!run.cut) break;
        }
        // A second cut, at each step of the start: a handful of shapes,
        // spread over those whose start changed the card.
        const size_t spread = recovering.size() / 4 + 1;
        for (size_t i = 0; i < recovering.size(); i += spread) {
            const qplat::CardShape& left = recovering[i].first;
            const std::string* found = e.target.empty() ? nullptr : FileIn(left, e.target);
            for (long long step = 1;; ++step) {
                EXPECT_TRUE(qplat::LeaveCardAs(left));
                const qplat::PowerCutRun run = qplat::CutPowerAtStep(step, Start);
                EXPECT_TRUE(run.ran);
                if (!run.ran) break;
                for (const qplat::CardShape& shape : run.shapes) {
                    SCOPED_TRACE(testing::Message() << left.what << "; its start cut before step " << step << ": "
                                                    << shape.what);
                    EXPECT_TRUE(qplat::LeaveCardAs(shape));
                    Start();
                    Check(e, found, recovering[i].second ? Told::Nothing : Told::Done);
                    ++cases;
                }
                if (!run.cut) break;
            }
        }
        return cases;
    }
    // The write made to fail at each of its syncs, with every read failing
    // from the storing of its roll-back on, so that its own undo fails where
    // it needs one; then the power goes, and the program starts again.
    int FailEachSync(const PowerCutWrite& write, const qplat::CardShape& arranged)
    {
        EXPECT_TRUE(qplat::LeaveCardAs(arranged));
        const qplat::PowerCutRun uncut = qplat::CutPowerAtStep(std::numeric_limits<long long>::max(), [&] {
            const long long syncs = qplat::FileSyncsSoFar();
            return write.write() == 1 ? static_cast<int>(qplat::FileSyncsSoFar() - syncs) : -1;
        });
        EXPECT_TRUE(uncut.ran && uncut.result > 0 && Whole(uncut) != nullptr) << "the write did not go through";
        if (!uncut.ran || uncut.result <= 0 || Whole(uncut) == nullptr) return 0;
        Expect e;
        e.folders = uncut.before;
        e.whole = FilesOf(*Whole(uncut));
        e.target = ProgramDir().string() + "/" + write.file;
        EXPECT_TRUE(qplat::LeaveCardAs(uncut.before));
        e.old = FilesOf(qplat::CardAsItIs(uncut.before));
        int cases = 0;
        for (long long k = 0; k < uncut.result; ++k) {
            EXPECT_TRUE(qplat::LeaveCardAs(uncut.before));
            const qplat::PowerCutRun run = qplat::CutPowerAtStep(std::numeric_limits<long long>::max(), [&] {
                qplat::FailFileSyncsAfter(k, 1);
                qplat::AtNextCardStep(qplat::CardStep::FolderSynced, [] { qplat::FailFileReadsAfter(0); });
                const int done = write.write();
                qplat::FailFileSyncsAfter(-1);
                qplat::FailFileReadsAfter(-1);
                return done;
            });
            EXPECT_TRUE(run.ran) << k;
            if (!run.ran) return cases;
            for (const qplat::CardShape& shape : run.shapes) {
                SCOPED_TRACE(testing::Message() << "sync " << k + 1 << " failed, "
                                                << (run.result == 1 ? "told done" : "told failed")
                                                << ", then the power went: " << shape.what);
                EXPECT_TRUE(qplat::LeaveCardAs(shape));
                Start();
                Check(e, FileIn(shape, e.target), run.result == 1 ? Told::Done : Told::Failed);
                ++cases;
            }
        }
        return cases;
    }
    static const std::string* FileIn(const qplat::CardShape& shape, const std::string& path)
    {
        const size_t slash = path.rfind('/');
        return shape.Find(path.substr(0, slash), path.substr(slash + 1));
    }
};

TEST_P(PowerCutTable, EveryCutLeavesTheOldFileOrTheWholeNewOne)
{
    const PowerCutWrite& write = GetParam();
    write.arrange();
    const qplat::CardShape arranged = qplat::CutPowerAtStep(std::numeric_limits<long long>::max(), write.write).before;
    int cases = 0;
    for (From from : {From::SyncedCard, From::SecondInARow, From::AfterAnAppendAndItsReplace,
                      From::AfterAnotherFilesSave}) {
        const bool applies = from == From::SyncedCard     ? true
                             : from == From::SecondInARow ? write.first != nullptr
                                                          : write.file != nullptr;
        if (!applies) continue;
        SCOPED_TRACE(from == From::SyncedCard                   ? "from a synced card"
                     : from == From::SecondInARow               ? "as the second of two writes in a row"
                     : from == From::AfterAnAppendAndItsReplace ? "after a record appended and then replaced"
                                                                : "after a save of a copy of the file, then its own");
        const int made = CutEveryStep(write, from, arranged);
        EXPECT_GT(made, 0);
        cases += made;
        if (HasFailure()) break;
    }
    if (!HasFailure() && write.file != nullptr && write.group) {
        SCOPED_TRACE("a group made to fail, its undo failing too");
        cases += FailEachSync(write, arranged);
    }
    EXPECT_GE(cases, write.minCases) << "the model tells fewer shapes than it did";
    std::printf("%s: %d power cuts\n", write.what, cases);
}

INSTANTIATE_TEST_SUITE_P(Writes, PowerCutTable, testing::ValuesIn(kPowerCutWrites),
                         [](const testing::TestParamInfo<PowerCutWrite>& info) { return info.param.what; });

TEST_F(JournalRollBackTest, AFolderInPlaceOfTheRollBackStaysAndSavesWriteNothing)
{
    MakeJournal();
    const auto before = ReadBytes(Journal());
    fs::create_directories(RollBack() / "inside");
    RollBackCutOffJournalSaves();
    CDBJournalQav qav;
    EXPECT_EQ(1, qav.RollBackCutOff(u"J")) << "nothing of a pair save pending";
    EXPECT_EQ(0, qav.AppendPair(u"J", QavRecord(8).get(), QavRecord(9).get()));
    EXPECT_EQ(0, qav.ReplacePair(u"J", QavRecord(8).get(), 0, QavRecord(9).get(), 1));
    EXPECT_EQ(0, qav.ReplaceAndAppend(u"J", QavRecord(8).get(), 0, QavRecord(9).get()));
    EXPECT_EQ(before, ReadBytes(Journal()));
    EXPECT_TRUE(Exists(RollBack() / "inside"));
    // A single record takes its roll-back too.
    EXPECT_EQ(0, qav.Append(u"J", QavRecord(4).get()));
    EXPECT_EQ(0, qav.Replace(u"J", QavRecord(4).get(), 1));
    EXPECT_EQ(before, ReadBytes(Journal()));
}

// A roll-back that cannot be applied now (the journal write-protected) stays
// for the next try, and pair saves fail until then rather than overwrite it;
// the journal's refusal, and the start, tell a read-only card or file from a
// card that fails. Other journals are written as ever meanwhile.
TEST_F(JournalRollBackTest, ARollBackThatCannotBeAppliedStaysAndHoldsPairSavesBack)
{
    MakeJournal();
    const auto before = ReadBytes(Journal());
    ASSERT_TRUE(CutOffAppendPair());
    const auto torn = ReadBytes(Journal());
    fs::permissions(Journal(), fs::perms::owner_write, fs::perm_options::remove);
    CDBJournalQav qav;
    EXPECT_EQ(0, qav.RollBackCutOff(u"J"));
    Refusal why = Refusal::None;
    EXPECT_EQ(1, RollBackCutOffJournalSaves(&why)) << "told at start";
    EXPECT_EQ(Refusal::CutOffSaveStuck, why);
    EXPECT_EQ(0, qav.AppendPair(u"J", QavRecord(8).get(), QavRecord(9).get()));
    EXPECT_EQ(CFixedRecordFile::Refusal::CutOffSaveStuck, qav.LastRefusal());
    EXPECT_TRUE(Exists(RollBack()));
    EXPECT_EQ(torn, ReadBytes(Journal()));
    // Another journal, meanwhile: every write goes through, and leaves no
    // roll-back behind.
    ASSERT_EQ(1, qav.Append(u"K", QavRecord(1).get()));
    EXPECT_EQ(1, qav.AppendPair(u"K", QavRecord(2).get(), QavRecord(3).get()));
    EXPECT_EQ(1, qav.ReplacePair(u"K", QavRecord(4).get(), 0, QavRecord(5).get(), 2));
    EXPECT_EQ(1, qav.Replace(u"K", QavRecord(6).get(), 1));
    EXPECT_EQ(Refusal::None, qav.LastRefusal());
    EXPECT_EQ(3, qav.GetCount(u"K"));
    EXPECT_FALSE(Exists(DbDir() / "K.qav.undo"));
    EXPECT_EQ(torn, ReadBytes(Journal()));

    fs::permissions(Journal(), fs::perms::owner_write, fs::perm_options::add);
    RollBackCutOffJournalSaves();
    EXPECT_EQ(before, ReadBytes(Journal()));
    EXPECT_FALSE(Exists(RollBack()));

    // A read-only roll-back (a PC's read-only attribute): the journal is put
    // back, but while the roll-back stays no single write may go past it,
    // or the next start would undo that write again.
    ASSERT_TRUE(CutOffAppendPair());
    fs::permissions(RollBack(), fs::perms::owner_write, fs::perm_options::remove);
    std::vector<QavJournalRecord> all(3);
    ASSERT_EQ(1, qav.ReadAll(u"J", all.data(), 3));
    const std::function<int()> writes[] = {
        [&] { return qav.Append(u"J", QavRecord(5).get()); },
        [&] { return qav.Replace(u"J", QavRecord(5).get(), 1); },
        [&] { return qav.ReplaceAndAppend(u"J", QavRecord(5).get(), 0, QavRecord(6).get()); },
        [&] { return qav.WriteAll(u"J", all.data(), 2, nullptr, -1); },
        [&] { return qav.Delete(u"J"); },
    };
    for (const auto& write : writes) {
        EXPECT_EQ(0, write());
        EXPECT_EQ(CFixedRecordFile::Refusal::CutOffSaveStuck, qav.LastRefusal());
        EXPECT_EQ(before, ReadBytes(Journal()));
    }
    EXPECT_EQ(1, RollBackCutOffJournalSaves());
    fs::permissions(RollBack(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(1, qav.Append(u"J", QavRecord(5).get()));
    EXPECT_FALSE(Exists(RollBack()));

    // A card that fails: the roll-back cannot be read, or the journal put
    // back cannot be flushed. The save stays pending for the next try.
    WriteBytes(Journal(), before);
    ASSERT_TRUE(CutOffAppendPair());
    const auto pending = ReadBytes(RollBack());
    const struct {
        const char* what;
        void (*fail)(long long);
    } faults[] = {{"a read error", qplat::FailFileReadsAfter},
                  {"a failed flush", [](long long syncs) { qplat::FailFileSyncsAfter(syncs); }}};
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.what);
        fault.fail(0);
        EXPECT_EQ(0, qav.Append(u"J", QavRecord(5).get()));
        EXPECT_EQ(Refusal::CutOffSaveFailing, qav.LastRefusal());
        // A put-back the card did not keep reads as done from its cache: the
        // roll-back stays all the same until the card keeps it.
        EXPECT_EQ(0, qav.RollBackCutOff(u"J"));
        EXPECT_EQ(pending, ReadBytes(RollBack()));
        WriteBytes(Journal(), torn);
        why = Refusal::None;
        EXPECT_EQ(1, RollBackCutOffJournalSaves(&why));
        EXPECT_EQ(Refusal::CutOffSaveFailing, why);
        fault.fail(-1);
        EXPECT_EQ(pending, ReadBytes(RollBack()));
        WriteBytes(Journal(), torn);
    }

    // The roll-back removed, only its folder not confirmed by the card: it
    // is gone all the same, not pending nor refused (the write that settled
    // it goes on).
    for (long long syncs = 0; syncs < 4; ++syncs) {
        SCOPED_TRACE(syncs);
        WriteBytes(Journal(), torn);
        WriteBytes(RollBack(), pending);
        qplat::FailFileSyncsAfter(syncs);
        const int settled = qav.RollBackCutOff(u"J");
        qplat::FailFileSyncsAfter(-1);
        EXPECT_EQ(settled == 1, !Exists(RollBack()));
        EXPECT_EQ(settled == 1 ? Refusal::None : Refusal::CutOffSaveFailing, qav.LastRefusal());
        if (settled == 1) {
            EXPECT_EQ(before, ReadBytes(Journal()));
        }
    }

    // A save whose roll-back cannot go once the journal is written (made
    // read-only by a PC's attribute as soon as it is stored) is told as held
    // back and undone, never kept; where the card fails from the journal's
    // flush on, so that neither its undo nor the mark that it must be undone
    // can be stored, the operator is told the save may be stored.
    WriteBytes(Journal(), before);
    fs::remove(RollBack());
    qplat::AtNextCardStep(qplat::CardStep::FolderSynced,
                          [&] { fs::permissions(RollBack(), fs::perms::owner_write, fs::perm_options::remove); });
    EXPECT_EQ(0, qav.Append(u"J", QavRecord(5).get()));
    EXPECT_EQ(Refusal::CutOffSaveStuck, qav.LastRefusal());
    EXPECT_EQ(before, ReadBytes(Journal()));
    fs::permissions(RollBack(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(0, RollBackCutOffJournalSaves());
    EXPECT_EQ(before, ReadBytes(Journal()));
    EXPECT_FALSE(Exists(RollBack()));
    qplat::FailFileSyncsAfter(2);
    EXPECT_EQ(0, qav.Append(u"J", QavRecord(5).get()));
    qplat::FailFileSyncsAfter(-1);
    EXPECT_EQ(Refusal::MayBeStored, qav.LastRefusal());
    EXPECT_EQ(50140, OutcomeText(OutcomeOf(qav.LastRefusal()), FileKind::Journal)) << "not told as a plain failure";
    EXPECT_TRUE(Exists(RollBack()));
}

// A roll-back that turns up pending while the program runs (a card's "DB"
// copied in): the next write of any kind undoes the cut-off save first, so
// the next start has nothing left to undo and the write stays.
TEST_F(JournalRollBackTest, EveryWriteUndoesAPendingPairSaveFirstAndStays)
{
    MakeJournal();
    const auto before = ReadBytes(Journal());
    const std::function<int(CDBJournalQav&)> writes[] = {
        [](CDBJournalQav& qav) { return qav.Append(u"J", QavRecord(5).get()); },
        [](CDBJournalQav& qav) { return qav.Replace(u"J", QavRecord(5).get(), 2); },
        [](CDBJournalQav& qav) { return qav.ReplaceAndAppend(u"J", QavRecord(4).get(), 1, QavRecord(5).get()); },
    };
    for (const auto& write : writes) {
        WriteBytes(Journal(), before);
        ASSERT_TRUE(CutOffAppendPair());
        CDBJournalQav qav;
        ASSERT_EQ(1, write(qav));
        EXPECT_FALSE(Exists(RollBack()));
        EXPECT_EQ(0, RollBackCutOffJournalSaves());
        EXPECT_TRUE(Holds(5));
        EXPECT_FALSE(Holds(8)) << "no half of the cut-off pair";
    }
}

TEST_F(JournalRollBackTest, DeletingOrRewritingAJournalSettlesItsRollBackFirst)
{
    MakeJournal();
    ASSERT_TRUE(CutOffReplacePair());
    CDBJournalQav qav;
    ASSERT_EQ(1, qav.Delete(u"J"));
    EXPECT_FALSE(Exists(RollBack()));

    // The browser writes back what it read, half of the cut-off pair among
    // it: refused, the pair undone, and the browser reads the journal again.
    MakeJournal();
    const auto before = ReadBytes(Journal());
    ASSERT_TRUE(CutOffReplacePair());
    std::vector<QavJournalRecord> all(3);
    ASSERT_EQ(1, qav.ReadAll(u"J", all.data(), 3));
    EXPECT_EQ(0, qav.WriteAll(u"J", all.data() + 1, 2, all.data(), 3));
    EXPECT_EQ(CFixedRecordFile::Refusal::RecordChanged, qav.LastRefusal());
    EXPECT_EQ(before, ReadBytes(Journal()));
    EXPECT_FALSE(Exists(RollBack()));
    ASSERT_EQ(1, qav.ReadAll(u"J", all.data(), 3));
    EXPECT_EQ(1, qav.WriteAll(u"J", all.data() + 1, 2, all.data(), 3));
    EXPECT_EQ(2, qav.GetCount(u"J"));
}

TEST_F(JournalRollBackTest, PairSavesOutsideTheJournalWriteNothing)
{
    MakeJournal();
    const auto before = ReadBytes(Journal());
    CDBJournalQav qav;
    EXPECT_EQ(0, qav.ReplacePair(u"J", QavRecord(8).get(), 0, QavRecord(9).get(), 3)) << "the torn tail is no entry";
    EXPECT_EQ(0, qav.ReplaceAndAppend(u"J", QavRecord(8).get(), -1, QavRecord(9).get()));
    EXPECT_EQ(0, qav.ReplacePair(u"J", QavRecord(8).get(), 0, nullptr, 1));
    EXPECT_EQ(before, ReadBytes(Journal()));
    EXPECT_FALSE(Exists(RollBack()));
    EXPECT_EQ(0, qav.ReplaceAndAppend(u"Missing", QavRecord(8).get(), 0, QavRecord(9).get()));
    EXPECT_FALSE(Exists(DbDir() / "Missing.qav"));
    // Appending alone makes a missing journal, as Append does.
    ASSERT_EQ(1, qav.AppendPair(u"New", QavRecord(8).get(), QavRecord(9).get()));
    EXPECT_EQ(2u * sizeof(QavJournalRecord), SizeOf(DbDir() / "New.qav"));
}

// Journals whose names differ only in letter case (a card filled where the
// file system tells them apart). A roll-back is its journal's by its exact
// name: a write of the other journal settles it for its own, never applies
// it to itself nor removes it. One that either could own is left with both
// journals, and holds both back with a reason of its own. A pair save names
// its roll-back after its journal as the card spells it.
TEST_F(JournalRollBackTest, ARollBackIsMatchedToItsJournalByItsExactName)
{
    MakeJournal();
    const auto upper = ReadBytes(Journal());
    const fs::path lowerJournal = DbDir() / "j.qav";
    const auto lower = OfAnotherCard(upper);
    WriteBytes(lowerJournal, lower);
    const auto cutOffLower = [] { CDBJournalQav().AppendPair(u"j", QavRecord(8).get(), QavRecord(9).get()); };
    ASSERT_TRUE(CutOff(lowerJournal, cutOffLower));
    const auto torn = ReadBytes(lowerJournal);
    CDBJournalQav qav;
    ASSERT_EQ(1, qav.Append(u"J", QavRecord(5).get()));
    EXPECT_EQ(lower, ReadBytes(lowerJournal)) << "its own journal put back";
    EXPECT_FALSE(Exists(DbDir() / "j.qav.undo"));
    EXPECT_EQ(upper.size() - 300 + sizeof(QavJournalRecord), SizeOf(Journal()));

    // Spelled as neither journal is.
    WriteBytes(Journal(), upper);
    ASSERT_TRUE(CutOff(lowerJournal, cutOffLower));
    fs::rename(DbDir() / "j.qav.undo", DbDir() / "J.QAV.undo");
    const auto pending = ReadBytes(DbDir() / "J.QAV.undo");
    Refusal why = Refusal::None;
    EXPECT_EQ(1, RollBackCutOffJournalSaves(&why));
    EXPECT_EQ(Refusal::CutOffSaveAmbiguous, why);
    EXPECT_EQ(0, qav.Append(u"J", QavRecord(5).get()));
    EXPECT_EQ(Refusal::CutOffSaveAmbiguous, qav.LastRefusal());
    EXPECT_EQ(0, qav.AppendPair(u"j", QavRecord(6).get(), QavRecord(7).get()));
    EXPECT_EQ(Refusal::CutOffSaveAmbiguous, qav.LastRefusal());
    EXPECT_EQ(upper, ReadBytes(Journal()));
    EXPECT_EQ(torn, ReadBytes(lowerJournal));
    EXPECT_EQ(pending, ReadBytes(DbDir() / "J.QAV.undo"));
    // With one of them gone, it can be only the other's.
    fs::remove(Journal());
    EXPECT_EQ(0, RollBackCutOffJournalSaves());
    EXPECT_EQ(lower, ReadBytes(lowerJournal));

    // Saved under another letter case than the card's: named as the card's.
    fs::remove(lowerJournal);
    WriteBytes(Journal(), upper);
    ASSERT_TRUE(CutOff(Journal(), [] { CDBJournalQav().AppendPair(u"j", QavRecord(8).get(), QavRecord(9).get()); }));
    WriteBytes(lowerJournal, lower);
    EXPECT_EQ(0, RollBackCutOffJournalSaves());
    EXPECT_EQ(upper, ReadBytes(Journal()));
    EXPECT_EQ(lower, ReadBytes(lowerJournal));

    // Which file a name opens is the platform's lookup's to say, folders and
    // all: with no "J.qav", "J" opens J.QAV, first in byte order, a file or a
    // folder. The cut-off save of j.qav is undone as another file's, never
    // as J's own.
    fs::remove(Journal());
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "J.QAV a folder" : "J.QAV a file");
        if (folder) fs::create_directory(DbDir() / "J.QAV");
        else WriteBytes(DbDir() / "J.QAV", upper);
        ASSERT_TRUE(CutOff(lowerJournal, cutOffLower));
        EXPECT_EQ(CRollBack::Pending::None,
                  CRollBack::Settle(u"\\SDMMC\\Autorun\\DB\\J.qav", sizeof(QavJournalRecord)));
        EXPECT_EQ(lower, ReadBytes(lowerJournal));
        EXPECT_FALSE(Exists(DbDir() / "j.qav.undo"));
        fs::remove(DbDir() / "J.QAV");
    }
}

}  // namespace
