#include "settings/RollBack.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/WinKernel.h"
#include "platform/WinText.h"
#include "settings/StoredFiles.h"

namespace {

// ReadFile and WriteFile move at most a DWORD of bytes per call; whole files
// of the card stay far below this, but a count read from a file is not
// trusted to.
constexpr unsigned long long kMaxChunk = 0x40000000ull;

// The roll-back file, little-endian:
//    0  8 bytes  kMagic
//    8  u32      record size of the file it belongs to
//   12  u32      number of ranges
//   16  u64      length of the file before the group
//   24  u64      its length once the group is written
//   32  u32      flags (kMakesFile, kFailed)
//   36  u32      length of the proof: 0, or the record size
//   40  u64      offset of the proof
//   48  u64      FNV-1a (64 bits) of the proof's bytes
//   56  u32      length of its file's name, in 16-bit units (1 to kMaxName)
//   60           that name as the card spells it, UTF-16
//   ...          the ranges: u64 offset, u32 length, u32 old count, the
//                old bytes (old count of them), the new bytes (length)
//   end u32      FNV-1a of every byte before it
// A range's old bytes are the file's before the group; where it runs past
// the old end (the appends) it has fewer old bytes than new ones. The proof
// is the last whole record of the file before the group that the group does
// not write (none where it writes them all): what the file held outside the
// ranges, so that a same-named roll-back of another save, another card's,
// is told from this file's. Roll-backs of the programs before carry no
// proof: kMagicNamed has the flags at 32 and the name's length at 36, its
// name at 40; kMagicUnnamed has neither flags nor a name, its ranges start
// at 32.
constexpr BYTE kMagic[8] = {'R', 'E', 'C', 'U', 'N', 'D', 'O', '4'};
constexpr BYTE kMagicNamed[8] = {'R', 'E', 'C', 'U', 'N', 'D', 'O', '3'};
constexpr BYTE kMagicUnnamed[8] = {'R', 'E', 'C', 'U', 'N', 'D', 'O', '2'};
constexpr size_t kHeadUnnamed = 32;
constexpr size_t kHeadNamed = 40;
constexpr size_t kHead = 60;
constexpr size_t kMaxName = MAX_PATH;
constexpr size_t kRangeHead = 16;
constexpr size_t kChecksumBytes = 4;
// The group made its file: undone, the file goes.
constexpr DWORD kMakesFile = 1;
// Its writer failed the group and could not undo it: it is undone whole.
constexpr DWORD kFailed = 2;

void PutLE(std::vector<BYTE>& out, unsigned long long value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

unsigned long long GetLE(const BYTE* in, int bytes)
{
    unsigned long long value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | in[i];
    return value;
}

uint32_t Checksum(const BYTE* bytes, size_t size)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
    return h;
}

uint64_t ProofOf(const BYTE* bytes, size_t size)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

struct Range {
    unsigned long long offset;
    DWORD length;
    DWORD oldCount;
    const BYTE* oldBytes;
    const BYTE* newBytes;
};

struct Parsed {
    unsigned long long oldLength = 0;
    unsigned long long newLength = 0;
    DWORD flags = 0;
    bool old = false;     // of a program before, with no proof
    std::u16string name;  // empty in a roll-back of the program before that
    unsigned long long proofOffset = 0;
    DWORD proofLength = 0;  // 0: no record of the file before was left unwritten
    uint64_t proof = 0;
    int count = 0;
    Range ranges[CRollBack::kMaxRanges] = {};
};

// Whether `bytes` is a whole roll-back of a file of `recordSize`-byte records
// whose ranges leave no byte of the file unaccounted for.
bool Parse(const std::vector<BYTE>& bytes, DWORD recordSize, Parsed* out)
{
    const size_t size = bytes.size();
    if (recordSize == 0 || size < kHeadUnnamed + kChecksumBytes || size > CRollBack::MaxSize(recordSize)) return false;
    const BYTE* b = bytes.data();
    const bool proven = std::memcmp(b, kMagic, sizeof kMagic) == 0;
    const bool named = proven || std::memcmp(b, kMagicNamed, sizeof kMagicNamed) == 0;
    if (!named && std::memcmp(b, kMagicUnnamed, sizeof kMagicUnnamed) != 0) return false;
    out->old = !proven;
    if (GetLE(b + size - kChecksumBytes, 4) != Checksum(b, size - kChecksumBytes)) return false;
    if (GetLE(b + 8, 4) != recordSize) return false;
    const unsigned long long count = GetLE(b + 12, 4);
    const unsigned long long most = static_cast<unsigned long long>(CRollBack::kMaxRecords) * recordSize;
    out->oldLength = GetLE(b + 16, 8);
    out->newLength = GetLE(b + 24, 8);
    if (count > static_cast<unsigned long long>(CRollBack::kMaxRanges) || out->newLength < out->oldLength ||
        out->newLength - out->oldLength > most)
        return false;
    size_t at = kHeadUnnamed;
    if (named) {
        const size_t head = proven ? kHead : kHeadNamed;
        if (size < head + kChecksumBytes) return false;
        out->flags = static_cast<DWORD>(GetLE(b + 32, 4));
        if (proven) {
            out->proofLength = static_cast<DWORD>(GetLE(b + 36, 4));
            out->proofOffset = GetLE(b + 40, 8);
            out->proof = GetLE(b + 48, 8);
            // One whole record of the file before the group, if any.
            if ((out->proofLength != 0 && out->proofLength != recordSize) ||
                out->proofOffset % recordSize != 0 || out->proofOffset > out->oldLength ||
                out->proofLength > out->oldLength - out->proofOffset)
                return false;
        }
        const size_t name = static_cast<size_t>(GetLE(b + head - 4, 4));
        at = head + 2 * name;
        if ((out->flags & ~(kMakesFile | kFailed)) != 0 || name == 0 || name > kMaxName ||
            at > size - kChecksumBytes)
            return false;
        for (size_t k = 0; k < name; ++k) out->name.push_back(static_cast<char16_t>(GetLE(b + head + 2 * k, 2)));
        // A file the group made was empty before it.
        if ((out->flags & kMakesFile) != 0 && out->oldLength != 0) return false;
    }
    out->count = static_cast<int>(count);
    const size_t end = size - kChecksumBytes;
    bool grownCovered = out->newLength == out->oldLength;
    for (int i = 0; i < out->count; ++i) {
        if (end - at < kRangeHead) return false;
        Range& r = out->ranges[i];
        r.offset = GetLE(b + at, 8);
        const unsigned long long length = GetLE(b + at + 8, 4);
        const unsigned long long oldCount = GetLE(b + at + 12, 4);
        at += kRangeHead;
        if (length == 0 || length > most || oldCount > length || r.offset > out->oldLength ||
            oldCount > out->oldLength - r.offset || length > out->newLength - r.offset ||
            oldCount + length > end - at)
            return false;
        // Bytes of the old file that a range overwrites without keeping
        // them could not be checked nor put back.
        if (oldCount != length && r.offset + oldCount != out->oldLength) return false;
        r.length = static_cast<DWORD>(length);
        r.oldCount = static_cast<DWORD>(oldCount);
        r.oldBytes = b + at;
        r.newBytes = b + at + oldCount;
        at += oldCount + length;
        if (r.offset <= out->oldLength && r.offset + r.length == out->newLength) grownCovered = true;
        for (int k = 0; k < i; ++k) {
            const Range& o = out->ranges[k];
            if (r.offset < o.offset + o.length && o.offset < r.offset + r.length) return false;
        }
        // The proof is of bytes the group leaves as they were.
        if (out->proofLength > 0 && r.offset < out->proofOffset + out->proofLength &&
            out->proofOffset < r.offset + r.length)
            return false;
    }
    return at == end && grownCovered;
}

// Reads a file of at most maxSize bytes whole: 1 read, -1 not such a file
// (larger, or shorter than it said), 0 it could not be read at all.
int ReadSmallFile(LPCWSTR path, size_t maxSize, std::vector<BYTE>* out)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    int result = 0;
    const long long size = filebytes::Size(file);
    if (size >= 0) {
        result = -1;
        if (static_cast<unsigned long long>(size) <= maxSize) {
            out->assign(static_cast<size_t>(size), 0);
            result = filebytes::Read(file, out->data(), out->size()) ? 1 : 0;
        }
    }
    CloseHandle(file);
    return result;
}

bool IsFile(LPCWSTR path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void Say(const std::u16string& path, const char* what)
{
    std::fprintf(stderr, "Qav5_PA: %s: %s\n", qplat::ToUtf8(path).c_str(), what);
}

// Why a change of the card failed, as the operator's next step differs: a
// read-only card, folder or file, a full card, no free name for a copy, or a
// card that fails.
CRollBack::Pending StuckBy(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return CRollBack::Pending::ReadOnly;
    case ERROR_DISK_FULL: return CRollBack::Pending::CardFull;
    case ERROR_FILE_EXISTS: return CRollBack::Pending::NoCopyName;
    default: return CRollBack::Pending::Failing;
    }
}

// A deletion that was made, only its folder not yet kept by the card, has
// removed the file all the same.
DWORD DeleteMade(const std::u16string& path)
{
    if (DeleteFileW(path.c_str())) return NO_ERROR;
    const DWORD error = GetLastError();
    return error == ERROR_CHANGE_NOT_CONFIRMED ? NO_ERROR : error;
}

void SplitPath(const std::u16string& path, std::u16string* folder, std::u16string* leaf)
{
    const size_t cut = path.find_last_of(u"\\/");
    *folder = cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
    *leaf = cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// The name of `path`'s file as the card spells it (the file its path opens),
// or the name as given where there is none.
std::u16string SpelledLeaf(const std::u16string& path)
{
    std::u16string folder, leaf;
    SplitPath(path, &folder, &leaf);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return leaf;
    FindClose(find);
    return found.cFileName;
}

// The files of `folder` named `leaf` and `leaf`.undo in any letter case, as
// the card spells them (folders are none of them). False when the folder
// cannot be listed.
bool ListByName(const std::u16string& folder, const std::u16string& leaf, std::vector<std::u16string>* files,
                std::vector<std::u16string>* rollBacks)
{
    const std::u16string rollBack = CRollBack::PathOf(leaf.c_str());
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + leaf + u"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        const std::u16string name = found.cFileName;
        if (qplat::SameFileName(name, leaf)) files->push_back(name);
        if (qplat::SameFileName(name, rollBack)) rollBacks->push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return true;
}

struct Found {
    bool atOld = false;          // the file as it was before the group
    bool atNew = false;          // the file whole as the group writes it
    bool foreignGrowth = false;  // past the old length, bytes neither new nor zero
};

enum class State { LeftByGroup, Other, Unreadable };

// Whether the file is in a state the cut-off group could have left. Inside
// the old length each byte a range writes is old or new; past it lies the
// growth, which a power cut may leave holding anything. A file that cannot
// be read is neither: its roll-back must stay.
State StateOf(HANDLE file, const Parsed& undo, Found* found)
{
    const long long held = filebytes::Size(file);
    if (held < 0) return State::Unreadable;
    const unsigned long long length = static_cast<unsigned long long>(held);
    if (length < undo.oldLength || length > undo.newLength) return State::Other;
    found->atOld = length == undo.oldLength;
    found->atNew = length == undo.newLength;
    std::vector<BYTE> now;
    for (int i = 0; i < undo.count; ++i) {
        const Range& r = undo.ranges[i];
        if (length <= r.offset) continue;
        const unsigned long long present = length - r.offset < r.length ? length - r.offset : r.length;
        now.resize(static_cast<size_t>(present));
        if (!filebytes::SeekTo(file, r.offset) || !filebytes::Read(file, now.data(), present))
            return State::Unreadable;
        for (size_t k = 0; k < now.size(); ++k) {
            if (now[k] != r.newBytes[k]) found->atNew = false;
            if (r.offset + k >= undo.oldLength) {
                found->foreignGrowth = found->foreignGrowth || (now[k] != r.newBytes[k] && now[k] != 0);
                continue;
            }
            const bool old = k < r.oldCount && now[k] == r.oldBytes[k];
            if (!old && now[k] != r.newBytes[k]) return State::Other;
            if (!old) found->atOld = false;
        }
    }
    return State::LeftByGroup;
}

// Whether the file still holds the record the roll-back proves it by: 1 it
// does, 0 it does not (another file's roll-back), -1 it cannot be read.
int HoldsProof(HANDLE file, const Parsed& undo)
{
    const long long held = filebytes::Size(file);
    if (held < 0) return -1;
    if (static_cast<unsigned long long>(held) < undo.proofOffset + undo.proofLength) return 0;
    std::vector<BYTE> bytes(undo.proofLength);
    if (!filebytes::SeekTo(file, undo.proofOffset) || !filebytes::Read(file, bytes.data(), bytes.size())) return -1;
    return ProofOf(bytes.data(), bytes.size()) == undo.proof ? 1 : 0;
}

// Puts the file back as it was before the group: the cut first, which needs
// no room on the card, then the old bytes.
bool PutBack(HANDLE file, const Parsed& undo)
{
    bool undone = filebytes::SeekTo(file, undo.oldLength) && SetEndOfFile(file);
    for (int i = undo.count - 1; undone && i >= 0; --i) {
        const Range& r = undo.ranges[i];
        if (r.oldCount > 0) undone = filebytes::SeekTo(file, r.offset) && filebytes::Write(file, r.oldBytes, r.oldCount);
    }
    return undone && FlushFileBuffers(file);
}

// Whether two files are as long and hold the same bytes from `from` on;
// false where either cannot be read.
bool SameFrom(const std::u16string& a, const std::u16string& b, unsigned long long from)
{
    HANDLE files[2];
    files[0] = CreateFileW(a.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    files[1] = CreateFileW(b.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    bool same = files[0] != INVALID_HANDLE_VALUE && files[1] != INVALID_HANDLE_VALUE;
    const long long size = same ? filebytes::Size(files[0]) : -1;
    same = same && size >= 0 && filebytes::Size(files[1]) == size;
    std::vector<BYTE> pieces[2];
    constexpr unsigned long long kPiece = 64 * 1024;
    for (unsigned long long at = from; same && at < static_cast<unsigned long long>(size); at += kPiece) {
        const unsigned long long piece = std::min(kPiece, static_cast<unsigned long long>(size) - at);
        for (int i = 0; i < 2 && same; ++i) {
            pieces[i].resize(static_cast<size_t>(piece));
            same = filebytes::SeekTo(files[i], at) && filebytes::Read(files[i], pieces[i].data(), piece);
        }
        same = same && pieces[0] == pieces[1];
    }
    for (HANDLE file : files)
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return same;
}

// Keeps a copy of the file as it is beside it, as "<file>.found" (never over
// an earlier copy). A start cut off after it made the copy finds it among the
// copies before the first free name, the same past the old length `kept`
// (inside it the file may be put back half-way since), so each cut leaves
// one. False (with the last error) when none could be made.
bool KeepCopy(const std::u16string& file, unsigned long long kept, std::u16string* copy)
{
    *copy = qplat::SetAsideName(file, u".found");
    if (copy->empty()) return false;
    for (int n = 1; n < 1000; ++n) {
        const std::u16string earlier = file + u".found" + (n == 1 ? u"" : qplat::FromUtf8(std::to_string(n)));
        if (qplat::SameFileName(earlier, *copy)) break;
        if (SameFrom(file, earlier, kept)) {
            *copy = earlier;
            return true;
        }
    }
    return CopyFileW(file.c_str(), copy->c_str(), TRUE) != FALSE;
}

// Settles the roll-back `path` of the file `file` (both as the card spells
// them; no file: the roll-back's is gone).
CRollBack::Pending SettleOne(const std::u16string& path, const std::u16string& file, DWORD recordSize,
                             bool undoWhole, bool* atOld)
{
    using Pending = CRollBack::Pending;
    auto stuck = [&](Pending kind, const char* why) {
        Say(path, why);
        return kind;
    };
    auto removed = [&](Pending done) {
        const DWORD error = DeleteMade(path);
        if (error != NO_ERROR)
            return stuck(StuckBy(error), done == Pending::Undone
                                             ? "its cut-off save was undone, but the roll-back cannot be removed"
                                             : "a cut-off save's roll-back that cannot be removed");
        return done;
    };
    // Removed unapplied: it cannot undo anything of the file as it is.
    auto drop = [&](const char* why) {
        const Pending pending = removed(Pending::Cleared);
        if (pending == Pending::Cleared) Say(path, why);
        return pending;
    };
    std::vector<BYTE> bytes;
    const int read = ReadSmallFile(path.c_str(), CRollBack::MaxSize(recordSize), &bytes);
    if (read == 0) return stuck(Pending::Failing, "a cut-off save's roll-back that cannot be read");
    Parsed undo;
    if (read < 0 || !Parse(bytes, recordSize, &undo))
        return drop("damaged or not a roll-back of this file's records: removed without applying it");
    if (file.empty() || !IsFile(file.c_str())) return drop("a roll-back of a file that is gone: removed");
    // Its writer told the operator the group failed, and could not undo it.
    undoWhole = undoWhole || (undo.flags & kFailed) != 0;
    const bool made = (undo.flags & kMakesFile) != 0;
    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return stuck(Pending::Failing, "its file cannot be read, so its cut-off save cannot be undone");
    // What the file held outside the group tells whose it is, whatever the
    // names (a journal renamed with its roll-back on a PC stays its own);
    // only where the group wrote every record of it does the name tell.
    Found found;
    const int proof = undo.proofLength > 0 ? HoldsProof(held, undo) : 2;
    const State state = proof < 0 ? State::Unreadable : StateOf(held, undo, &found);
    CloseHandle(held);
    if (state == State::Unreadable)
        return stuck(Pending::Failing, "its file cannot be read, so its cut-off save cannot be undone");
    std::u16string folder, leaf;
    SplitPath(file, &folder, &leaf);
    if (proof == 0 || (proof == 2 && !undo.name.empty() && !qplat::SameFileName(undo.name, leaf)))
        return drop("a roll-back of another file or another save put under this one's name: removed without "
                    "applying it, the file kept as it is");
    if (state == State::Other)
        return drop("the file is not one its cut-off save could have left (changed or replaced since): "
                    "removed without applying it, the file kept as it is");
    // A roll-back of a program before holds nothing of the file outside its
    // group: it is applied only where it changes no byte but its group's.
    if (undo.old && found.foreignGrowth)
        return drop("a roll-back of a program before, over bytes it cannot prove its save's: removed without "
                    "applying it, the file kept as it is");
    if (found.atOld && made) {
        // Empty, as before the group made it: it goes with its roll-back.
        const DWORD error = DeleteMade(file);
        if (error != NO_ERROR && !IsGoneError(error))
            return stuck(StuckBy(error), "the empty file its cut-off save made cannot be removed");
        *atOld = true;
        return removed(Pending::Undone);
    }
    *atOld = found.atOld;
    if (found.atOld || (found.atNew && !undoWhole)) {
        // Back as it was, perhaps only in the card's cache: an earlier
        // put-back whose flush failed reads as done. Or whole as the group
        // wrote it: a save that reached the card is never undone, be its
        // roll-back one whose deletion the card did not keep, or an earlier
        // save's read back through the blocks of a new one that a cut left
        // unwritten. The roll-back goes only once the card holds the file
        // so. A file that cannot be opened for writing holds nothing
        // unflushed of ours.
        HANDLE kept = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (kept != INVALID_HANDLE_VALUE) {
            const bool flushed = FlushFileBuffers(kept) != FALSE;
            const DWORD error = flushed ? NO_ERROR : GetLastError();
            CloseHandle(kept);
            if (!flushed) return stuck(StuckBy(error), "its file was put back, but the card does not keep it");
        }
        return removed(Pending::Cleared);
    }

    HANDLE written = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (written == INVALID_HANDLE_VALUE)
        return stuck(StuckBy(GetLastError()), "its file cannot be written, so its cut-off save cannot be undone");
    if (found.foreignGrowth) {
        // What the cut takes off may be another file's or stale card data:
        // nothing is lost either way.
        std::u16string copy;
        if (!KeepCopy(file, undo.oldLength, &copy)) {
            const DWORD error = GetLastError();
            CloseHandle(written);
            return stuck(StuckBy(error), "its file holds bytes past its old length that are neither its cut-off "
                                         "save's nor zeros, and no copy of it can be kept: not undone");
        }
        const std::string what = "past its length before the cut-off save it holds bytes neither of that save nor "
                                 "zeros: kept as " + qplat::ToUtf8(copy) + " before it is cut back";
        Say(file, what.c_str());
    }
    // A file the group made goes whole: there was none before.
    bool undone = made || PutBack(written, undo);
    DWORD error = undone ? NO_ERROR : GetLastError();
    undone = CloseHandle(written) && undone;
    if (undone && made) {
        error = DeleteMade(file);
        undone = error == NO_ERROR || IsGoneError(error);
    }
    if (!undone) return stuck(StuckBy(error), "its cut-off save could not be undone");
    *atOld = true;
    return removed(Pending::Undone);
}

}  // namespace

namespace filebytes {

long long Size(HANDLE file)
{
    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return -1;
    return static_cast<long long>((static_cast<unsigned long long>(high) << 32) | low);
}

bool SeekTo(HANDLE file, unsigned long long offset)
{
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(NO_ERROR);
    const DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFull), &high, FILE_BEGIN);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
    return low == static_cast<DWORD>(offset & 0xFFFFFFFFull);
}

bool Read(HANDLE file, void* buffer, unsigned long long size)
{
    BYTE* out = static_cast<BYTE*>(buffer);
    while (size > 0) {
        const DWORD want = static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk);
        DWORD got = 0;
        if (!ReadFile(file, out, want, &got, nullptr) || got == 0 || got > want) return false;
        out += got;
        size -= got;
    }
    return true;
}

bool Write(HANDLE file, const void* buffer, unsigned long long size)
{
    const BYTE* in = static_cast<const BYTE*>(buffer);
    while (size > 0) {
        const DWORD want = static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk);
        DWORD put = 0;
        if (!WriteFile(file, in, want, &put, nullptr) || put == 0 || put > want) return false;
        in += put;
        size -= put;
    }
    return true;
}

}  // namespace filebytes

std::u16string CRollBack::PathOf(LPCWSTR file)
{
    return std::u16string(file == nullptr ? u"" : file) + u".undo";
}

int CRollBack::Rank(Pending pending)
{
    switch (pending) {
    case Pending::Failing: return 5;
    case Pending::CardFull: return 4;
    case Pending::NoCopyName: return 3;
    case Pending::Ambiguous: return 2;
    case Pending::ReadOnly: return 1;
    default: return 0;
    }
}

size_t CRollBack::MaxSize(DWORD recordSize)
{
    // New bytes of kMaxRecords records; old bytes of as many replaced ones
    // and of the torn tail the appends take over, less than one more.
    return kHead + 2 * kMaxName + static_cast<size_t>(kMaxRanges) * kRangeHead +
           static_cast<size_t>(2 * kMaxRecords + 1) * recordSize + kChecksumBytes;
}

CRollBack::CRollBack(DWORD recordSize, unsigned long long oldLength, unsigned long long newLength, bool makesFile)
    : m_recordSize(recordSize), m_oldLength(oldLength), m_newLength(newLength), m_flags(makesFile ? kMakesFile : 0)
{
}

void CRollBack::Proves(unsigned long long offset, const BYTE* bytes, DWORD count)
{
    m_proofOffset = offset;
    m_proofLength = count;
    m_proof = ProofOf(bytes, count);
}

void CRollBack::AddRange(unsigned long long offset, const BYTE* oldBytes, DWORD oldCount, const BYTE* newBytes,
                         DWORD length)
{
    PutLE(m_ranges, offset, 8);
    PutLE(m_ranges, length, 4);
    PutLE(m_ranges, oldCount, 4);
    m_ranges.insert(m_ranges.end(), oldBytes, oldBytes + oldCount);
    m_ranges.insert(m_ranges.end(), newBytes, newBytes + length);
    ++m_rangeCount;
}

bool CRollBack::Store(const std::u16string& path, bool fresh)
{
    std::vector<BYTE> whole(kMagic, kMagic + sizeof kMagic);
    // Room for all up front: a group's bytes run to hundreds of kilobytes.
    whole.reserve(kHead + 2 * m_name.size() + m_ranges.size() + kChecksumBytes);
    PutLE(whole, m_recordSize, 4);
    PutLE(whole, static_cast<unsigned long long>(m_rangeCount), 4);
    PutLE(whole, m_oldLength, 8);
    PutLE(whole, m_newLength, 8);
    PutLE(whole, m_flags, 4);
    PutLE(whole, m_proofLength, 4);
    PutLE(whole, m_proofOffset, 8);
    PutLE(whole, m_proof, 8);
    PutLE(whole, m_name.size(), 4);
    for (char16_t c : m_name) PutLE(whole, c, 2);
    whole.insert(whole.end(), m_ranges.begin(), m_ranges.end());
    PutLE(whole, Checksum(whole.data(), whole.size()), 4);
    if (qplat::RewriteFile(path.c_str(), whole.data(), whole.size())) return true;
    if (!fresh) return false;
    // Renamed to its name, only its folder not kept: it goes again, for the
    // file was not touched. A file of other bytes there is none of ours.
    const DWORD error = GetLastError();
    std::vector<BYTE> there;
    if (ReadSmallFile(path.c_str(), whole.size(), &there) == 1 && there == whole) DeleteMade(path);
    SetLastError(error);
    return false;
}

bool CRollBack::Write(LPCWSTR file)
{
    m_path.clear();
    if (m_rangeCount > kMaxRanges || file == nullptr) return false;
    // Named after the file the group writes, as the card spells it, so that
    // it is told apart from the roll-back of a file whose name differs only
    // in letter case.
    std::u16string folder, leaf;
    SplitPath(file, &folder, &leaf);
    m_name = SpelledLeaf(file);
    if (m_name.empty() || m_name.size() > kMaxName) return false;
    const std::u16string path = PathOf((folder + m_name).c_str());
    // Never over a pending one, which the gate settled just before: one
    // there now came from elsewhere. A look that fails finds no free name.
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    }
    if (!IsGoneError(GetLastError())) return false;
    // Aside first, then renamed: the name never points at bytes that are not
    // yet on the card.
    if (!Store(path, true)) return false;
    m_path = path;
    return true;
}

bool CRollBack::MarkFailed()
{
    if (m_path.empty()) return false;
    m_flags |= kFailed;
    return Store(m_path, false);
}

bool CRollBack::Remove()
{
    if (m_path.empty()) return false;
    // Its folder is not synced: a deletion a power cut takes back brings
    // back this roll-back beside its file, flushed whole at the group's new
    // state, which the start then keeps; and the next roll-back renamed into
    // that folder, before any byte of the file changes again, syncs it.
    return qplat::DeleteFileLeavingFolder(m_path.c_str()) || IsGoneError(GetLastError());
}

CRollBack::Pending CRollBack::Settle(LPCWSTR file, DWORD recordSize, bool undoWhole, bool* undone)
{
    bool ownUndone = false;
    if (undone == nullptr) undone = &ownUndone;
    *undone = false;
    if (file == nullptr || file[0] == 0) return Pending::None;
    const std::u16string given = file;
    // Nothing of that name in any letter case: nothing pending. A look that
    // the card fails is no "nothing"; a path the platform refuses (a link
    // out of the root on the way) holds no roll-back of ours, and takes no
    // write either.
    if (GetFileAttributesW(PathOf(file).c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (IsGoneError(error) || error == ERROR_ACCESS_DENIED) return Pending::None;
        Say(PathOf(file), "cannot be looked at, so whether a cut-off save is pending cannot be told");
        return Pending::Failing;
    }
    std::u16string folder, leaf;
    SplitPath(given, &folder, &leaf);
    std::vector<std::u16string> files, rollBacks;
    if (!ListByName(folder, leaf, &files, &rollBacks)) {
        Say(PathOf(file), "its folder cannot be read, so a cut-off save there cannot be settled");
        return Pending::Failing;
    }
    // A folder of that name is no roll-back of ours to apply or remove.
    if (rollBacks.empty()) return Pending::None;

    // The file the name opens, as every open finds it (a folder of the name
    // shadows it there too): the platform's lookup is asked, not this list.
    const std::u16string opened = IsFile(file) ? SpelledLeaf(given) : std::u16string();
    // Each roll-back's own file: the one of exactly its name less ".undo",
    // else the only one its name could mean. A roll-back that two files
    // could own, or two roll-backs of one file, are left as they are with
    // both files: neither can be told to be whose.
    const size_t suffix = PathOf(u"").size();
    std::vector<std::u16string> owners;
    bool ambiguous = false;
    for (const std::u16string& rollBack : rollBacks) {
        const std::u16string own = rollBack.substr(0, rollBack.size() - suffix);
        bool exact = false;
        for (const std::u16string& name : files) exact = exact || name == own;
        if (exact) owners.push_back(own);
        else if (files.size() == 1) owners.push_back(files[0]);
        else if (files.empty()) owners.push_back(std::u16string());
        else ambiguous = true;
    }
    for (size_t i = 0; !ambiguous && i < owners.size(); ++i)
        for (size_t j = i + 1; j < owners.size(); ++j)
            ambiguous = ambiguous || (!owners[i].empty() && owners[i] == owners[j]);
    if (ambiguous) {
        for (const std::u16string& rollBack : rollBacks)
            Say(folder + rollBack, "files whose names differ only in letter case could own it: it and they are "
                                   "left as they are, and none of them is written");
        return Pending::Ambiguous;
    }
    // Every roll-back of a file of that name in any letter case is settled:
    // this file's own would otherwise be written over another's.
    Pending result = Pending::None;
    Pending stuck = Pending::None;
    for (size_t i = 0; i < rollBacks.size(); ++i) {
        bool atOld = false;
        const Pending pending =
            SettleOne(folder + rollBacks[i], owners[i].empty() ? owners[i] : folder + owners[i], recordSize,
                      undoWhole && owners[i] == opened, &atOld);
        if (owners[i] == opened) *undone = atOld;
        if (IsStuck(pending)) stuck = Graver(stuck, pending);
        if (owners[i] == opened) result = pending;
    }
    return IsStuck(stuck) ? stuck : result;
}
