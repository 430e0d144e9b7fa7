#include "settings/FixedRecordFile.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/WinKernel.h"

CFixedRecordFile::CFixedRecordFile(DWORD recordSize) : m_recordSize(recordSize), m_file(nullptr) {}

CFixedRecordFile::~CFixedRecordFile() { Close(); }

bool CFixedRecordFile::IsOpen() const { return m_file != nullptr && m_file != INVALID_HANDLE_VALUE; }

int CFixedRecordFile::OpenAs(LPCWSTR path, DWORD access, bool create)
{
    if (IsOpen()) Close();
    if (path == nullptr || path[0] == 0) return 0;
    m_file = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, create ? OPEN_ALWAYS : OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (IsOpen()) return 1;
    // Refused for writing, yet no read-only file: one the program cannot
    // use, told as one it cannot read (the operator's remedy is the same).
    const DWORD error = GetLastError();
    if ((access & GENERIC_WRITE) && error == ERROR_WRITE_PROTECT) m_refusal = Refusal::WriteProtected;
    if ((access & GENERIC_WRITE) && error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesW(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0)
            m_refusal = Refusal::Unreadable;
    }
    SetLastError(error);
    return 0;
}

bool CFixedRecordFile::Missing(LPCWSTR path)
{
    return !IsOpen() && GetLastError() == ERROR_FILE_NOT_FOUND && path != nullptr && path[0] != 0;
}

int CFixedRecordFile::FileThere(LPCWSTR path)
{
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 1 : 0;
    if (IsGoneError(GetLastError())) return 0;
    m_refusal = Refusal::Unreadable;
    return -1;
}

int CFixedRecordFile::Refused(int result)
{
    if (result == 0 && m_refusal == Refusal::None && GetLastError() == ERROR_WRITE_PROTECT)
        m_refusal = Refusal::WriteProtected;
    return result;
}

int CFixedRecordFile::Rewritten(bool done)
{
    if (done) return 1;
    m_unconfirmed = GetLastError() == ERROR_CHANGE_NOT_CONFIRMED;
    return m_unconfirmed ? 1 : Refused(0);
}

void CFixedRecordFile::Close()
{
    if (IsOpen()) {
        if (!CloseHandle(m_file)) OutputDebugStringW(u"Error CloseHandle!");
    }
    m_file = nullptr;
}

bool CFixedRecordFile::SeekByte(unsigned long long offset)
{
    return filebytes::SeekTo(m_file, offset);
}

int CFixedRecordFile::Seek(int index)
{
    if (!IsOpen() || index < 0) return 0;
    return SeekByte(static_cast<unsigned long long>(index) * m_recordSize) ? 1 : 0;
}

long long CFixedRecordFile::HeldSize()
{
    return filebytes::Size(m_file);
}

long long CFixedRecordFile::HeldCount()
{
    if (m_recordSize == 0) return -1;
    const long long held = HeldSize();
    if (held < 0) return -1;
    const unsigned long long count = static_cast<unsigned long long>(held) / m_recordSize;
    return count > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<long long>(count);
}

bool CFixedRecordFile::ReadBytes(void* buffer, unsigned long long size)
{
    return filebytes::Read(m_file, buffer, size);
}

bool CFixedRecordFile::WriteBytes(const void* buffer, unsigned long long size)
{
    return filebytes::Write(m_file, buffer, size);
}

void CFixedRecordFile::Begin()
{
    Close();
    m_refusal = Refusal::None;
    m_unconfirmed = false;
}

namespace {

CFixedRecordFile::Refusal RefusalOf(CRollBack::Pending pending)
{
    using Refusal = CFixedRecordFile::Refusal;
    switch (pending) {
    case CRollBack::Pending::ReadOnly: return Refusal::CutOffSaveStuck;
    case CRollBack::Pending::Failing: return Refusal::CutOffSaveFailing;
    case CRollBack::Pending::CardFull: return Refusal::CutOffSaveCardFull;
    case CRollBack::Pending::NoCopyName: return Refusal::CutOffSaveNoCopyName;
    case CRollBack::Pending::Ambiguous: return Refusal::CutOffSaveAmbiguous;
    default: return Refusal::None;
    }
}

CRollBack::Pending PendingOf(CFixedRecordFile::Refusal refusal)
{
    for (CRollBack::Pending pending :
         {CRollBack::Pending::ReadOnly, CRollBack::Pending::Failing, CRollBack::Pending::CardFull,
          CRollBack::Pending::NoCopyName, CRollBack::Pending::Ambiguous})
        if (RefusalOf(pending) == refusal) return pending;
    return CRollBack::Pending::None;
}

}  // namespace

CFixedRecordFile::Refusal CFixedRecordFile::Graver(Refusal a, Refusal b)
{
    const CRollBack::Pending graver = CRollBack::Graver(PendingOf(a), PendingOf(b));
    return graver == CRollBack::Pending::None ? a : RefusalOf(graver);
}

CRollBack::Pending CFixedRecordFile::SettleForWrite(LPCWSTR path, bool undoWhole, bool* undone)
{
    Close();
    const CRollBack::Pending pending = CRollBack::Settle(path, m_recordSize, undoWhole, undone);
    if (CRollBack::IsStuck(pending)) m_refusal = RefusalOf(pending);
    return pending;
}

int CFixedRecordFile::GetCount(LPCWSTR path, bool create)
{
    if (!OpenAs(path, GENERIC_READ, create)) return Missing(path) ? 0 : -1;
    const long long count = HeldCount();
    Close();
    return static_cast<int>(count);
}

int CFixedRecordFile::ReadAll(LPCWSTR path, void* buffer, int capacity)
{
    if (capacity < 0 || (buffer == nullptr && capacity > 0)) return 0;
    // A missing file holds no records, and a read does not make it.
    if (!OpenAs(path, GENERIC_READ, false)) return Missing(path) ? 1 : 0;
    int result = 0;
    const long long count = HeldCount();
    if (count >= 0) {
        const long long n = count < capacity ? count : capacity;
        result = (SeekByte(0) && ReadBytes(buffer, static_cast<unsigned long long>(n) * m_recordSize)) ? 1 : 0;
    }
    Close();
    return result;
}

int CFixedRecordFile::ReadRecord(LPCWSTR path, int index, void* record)
{
    if (record == nullptr || index < 0) return 0;
    if (!OpenAs(path, GENERIC_READ, false)) return 0;
    const int result = (Seek(index) && ReadBytes(record, m_recordSize)) ? 1 : 0;
    Close();
    return result;
}

int CFixedRecordFile::ReadHeads(LPCWSTR path, void* heads, DWORD headBytes, int capacity)
{
    if (capacity < 0 || headBytes == 0 || headBytes > m_recordSize || (heads == nullptr && capacity > 0)) return -1;
    if (!OpenAs(path, GENERIC_READ, false)) return Missing(path) ? 0 : -1;
    const long long count = HeldCount();
    const int n = count < 0 ? -1 : static_cast<int>(count < capacity ? count : capacity);
    bool read = n >= 0;
    BYTE* out = static_cast<BYTE*>(heads);
    for (int i = 0; read && i < n; ++i)
        read = Seek(i) && ReadBytes(out + static_cast<size_t>(i) * headBytes, headBytes);
    Close();
    return read ? n : -1;
}

int CFixedRecordFile::Append(LPCWSTR path, const void* record)
{
    const Change change{record, kAppend};
    return WriteGroup(path, &change, 1);
}

int CFixedRecordFile::AppendAll(LPCWSTR path, const void* const* records, int n)
{
    if (records == nullptr || n < 1 || n > kMaxGroup) return 0;
    Change changes[kMaxGroup];
    for (int i = 0; i < n; ++i) changes[i] = Change{records[i], kAppend};
    return WriteGroup(path, changes, n);
}

namespace {

// The changes a group writes, in their order: a record replaced twice ends
// as its last change, and only that one is written, so every byte of the
// file goes from its old value straight to its new one. -1 for a change
// that names no record or no place.
int WrittenChanges(const CFixedRecordFile::Change* given, int n, CFixedRecordFile::Change* out, int* appends)
{
    int kept = 0;
    *appends = 0;
    for (int i = 0; i < n; ++i) {
        if (given[i].record == nullptr || given[i].index < CFixedRecordFile::kAppend) return -1;
        bool later = false;
        for (int j = i + 1; j < n && given[i].index != CFixedRecordFile::kAppend; ++j)
            later = later || given[j].index == given[i].index;
        if (later) continue;
        if (given[i].index == CFixedRecordFile::kAppend) ++*appends;
        out[kept++] = given[i];
    }
    return kept;
}

}  // namespace

bool CFixedRecordFile::FindsExpected(const Change* given, int n, unsigned long long count, int expectedCount)
{
    bool fits = count <= static_cast<unsigned long long>(INT_MAX - kMaxGroup);
    for (int i = 0; fits && i < n; ++i)
        fits = given[i].index == kAppend || static_cast<unsigned long long>(given[i].index) < count;
    if (!fits) return false;
    if (expectedCount >= 0 && count != static_cast<unsigned long long>(expectedCount)) {
        m_refusal = Refusal::RecordChanged;
        return false;
    }
    // A replace that names the record it expects finds those bytes in the
    // file as it is now, or the group writes nothing.
    std::vector<BYTE> now(m_recordSize);
    for (int i = 0; i < n; ++i) {
        if (given[i].expected == nullptr || given[i].index == kAppend) continue;
        if (!Seek(given[i].index) || !ReadBytes(now.data(), m_recordSize)) {
            m_refusal = Refusal::Unreadable;
            return false;
        }
        if (std::memcmp(now.data(), given[i].expected, m_recordSize) != 0) {
            m_refusal = Refusal::RecordChanged;
            return false;
        }
    }
    return true;
}

bool CFixedRecordFile::AddRanges(CRollBack* rollBack, const Change* changes, int n,
                                 const std::vector<BYTE>& appended, unsigned long long size)
{
    std::vector<BYTE> old(m_recordSize);
    // The last whole record the group leaves as it is proves whose the
    // roll-back is: one more record read, however long the file.
    for (unsigned long long k = size / m_recordSize; k-- > 0;) {
        bool written = false;
        for (int i = 0; i < n; ++i) written = written || static_cast<unsigned long long>(changes[i].index) == k;
        if (written) continue;
        if (!SeekByte(k * m_recordSize) || !ReadBytes(old.data(), m_recordSize)) return false;
        rollBack->Proves(k * m_recordSize, old.data(), m_recordSize);
        break;
    }
    for (int i = 0; i < n; ++i) {
        if (changes[i].index == kAppend) continue;
        const unsigned long long offset = static_cast<unsigned long long>(changes[i].index) * m_recordSize;
        if (!SeekByte(offset) || !ReadBytes(old.data(), m_recordSize)) return false;
        rollBack->AddRange(offset, old.data(), m_recordSize, static_cast<const BYTE*>(changes[i].record),
                           m_recordSize);
    }
    if (appended.empty()) return true;
    // The appends take over a torn tail, whose bytes are kept too.
    const unsigned long long end = size / m_recordSize * m_recordSize;
    const DWORD tail = static_cast<DWORD>(size - end);
    if (tail > 0 && (!SeekByte(end) || !ReadBytes(old.data(), tail))) return false;
    rollBack->AddRange(end, old.data(), tail, appended.data(), static_cast<DWORD>(appended.size()));
    return true;
}

bool CFixedRecordFile::WriteChanges(const Change* changes, int n, const std::vector<BYTE>& appended,
                                    unsigned long long end)
{
    bool whole = appended.empty() || (SeekByte(end) && WriteBytes(appended.data(), appended.size()));
    for (int i = 0; whole && i < n; ++i) {
        if (changes[i].index == kAppend) continue;
        whole = Seek(changes[i].index) && WriteBytes(changes[i].record, m_recordSize);
    }
    return whole && FlushFileBuffers(m_file);
}

int CFixedRecordFile::WriteGroup(LPCWSTR path, const Change* given, int n, int expectedCount)
{
    Begin();
    if (given == nullptr || n < 1 || n > kMaxGroup || path == nullptr || path[0] == 0 || m_recordSize == 0)
        return 0;
    Change changes[kMaxGroup];
    int appends = 0;
    const int kept = WrittenChanges(given, n, changes, &appends);
    if (kept < 1) return 0;
    // What an earlier group left half-done goes first: its roll-back would
    // be overwritten by this group's.
    if (CRollBack::IsStuck(SettleForWrite(path))) return 0;
    // A missing file is made for appends alone, and only once their
    // roll-back is in place: a group that fails before leaves no empty file.
    const int there = FileThere(path);
    const bool missing = there == 0;
    if (there < 0 || (missing && appends < kept)) return 0;
    unsigned long long size = 0;
    if (!missing) {
        if (!OpenAs(path, GENERIC_READ | GENERIC_WRITE, false)) return 0;
        const long long held = HeldSize();
        size = held < 0 ? 0 : static_cast<unsigned long long>(held);
        if (held < 0 || !FindsExpected(given, n, size / m_recordSize, expectedCount)) {
            Close();
            return 0;
        }
    } else if (!FindsExpected(given, n, 0, expectedCount)) {
        return 0;
    }
    const unsigned long long end = size / m_recordSize * m_recordSize;
    std::vector<BYTE> appended(static_cast<size_t>(appends) * m_recordSize);
    for (int i = 0, at = 0; i < kept; ++i)
        if (changes[i].index == kAppend)
            std::memcpy(appended.data() + static_cast<size_t>(at++) * m_recordSize, changes[i].record, m_recordSize);

    CRollBack rollBack(m_recordSize, size, appends > 0 ? end + appended.size() : size, missing);
    if (!AddRanges(&rollBack, changes, kept, appended, size) || !rollBack.Write(path)) {
        Close();
        return Refused(0);
    }
    if (missing) {
        // Made new: a file that came meanwhile (a PC, another writer) is none
        // of this group's, and its roll-back must not be applied to it.
        m_file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!IsOpen()) {
            m_file = nullptr;
            const DWORD error = GetLastError();
            rollBack.Remove();
            SetLastError(error);
            return Refused(0);
        }
    }
    const bool whole = WriteChanges(changes, kept, appended, end);
    Close();
    if (whole && rollBack.Remove()) return 1;
    UndoFailedGroup(path, &rollBack);
    return 0;
}

void CFixedRecordFile::UndoFailedGroup(LPCWSTR path, CRollBack* rollBack)
{
    // Undone at once, even where every byte was written (the card did not
    // confirm the flush, or the roll-back would not go): the operator is
    // told it failed. A file the group made goes with it. Where even that
    // fails the roll-back stays pending and holds every later write back;
    // marked as failed, it is undone whole when it can be, so what the
    // operator was told stays true. Where not even the mark can be stored,
    // the group may stand: the operator is told that instead.
    Begin();
    bool undone = false;
    if (CRollBack::IsStuck(SettleForWrite(path, true, &undone)) && !undone && !rollBack->MarkFailed())
        m_refusal = Refusal::MayBeStored;
}

int CFixedRecordFile::RollBackCutOff(LPCWSTR path)
{
    Begin();
    if (path == nullptr || path[0] == 0) return 0;
    return CRollBack::IsStuck(SettleForWrite(path)) ? 0 : 1;
}

bool CFixedRecordFile::HoldsExactly(LPCWSTR path, const void* expected, int expectedCount)
{
    // What the file holds now, not what was read from it before (a save
    // undone since, a PC's change, another card): else the rewrite would
    // drop what the reader never saw. Compared a piece at a time, so that a
    // journal of a thousand discs is never held twice over.
    if (!OpenAs(path, GENERIC_READ, false)) {
        // Gone since it was read is a change; anything else, a file that
        // could not be read.
        m_refusal = Missing(path) ? Refusal::RecordChanged : Refusal::Unreadable;
        return false;
    }
    const long long count = HeldCount();
    bool same = count == expectedCount;
    bool read = count >= 0;
    const size_t bytes = static_cast<size_t>(expectedCount) * m_recordSize;
    constexpr size_t kPiece = 64 * 1024;
    const size_t size = same ? std::min(bytes, kPiece) : 0;
    std::unique_ptr<BYTE[]> now(new (std::nothrow) BYTE[size > 0 ? size : 1]);
    read = read && now != nullptr;
    const BYTE* want = static_cast<const BYTE*>(expected);
    for (size_t at = 0; same && read && at < bytes; at += size) {
        const size_t piece = std::min(size, bytes - at);
        read = (at > 0 || SeekByte(0)) && ReadBytes(now.get(), piece);
        same = read && std::memcmp(now.get(), want + at, piece) == 0;
    }
    Close();
    m_refusal = !read ? Refusal::Unreadable : same ? m_refusal : Refusal::RecordChanged;
    return read && same;
}

int CFixedRecordFile::WriteAll(LPCWSTR path, const void* records, int n, const void* expected, int expectedCount)
{
    Begin();
    if (records == nullptr || n < 0 || path == nullptr || path[0] == 0) return 0;
    if (expectedCount > 0 && expected == nullptr) return 0;
    // Rewriting a missing file fails, as deleting it first would.
    if (FileThere(path) <= 0) return 0;
    if (CRollBack::IsStuck(SettleForWrite(path))) return 0;
    if (expectedCount >= 0 && !HoldsExactly(path, expected, expectedCount)) return 0;
    const size_t bytes = static_cast<size_t>(n) * m_recordSize;
    return Rewritten(qplat::RewriteFile(path, records, bytes));
}

int CFixedRecordFile::WriteAllBut(LPCWSTR path, int index, const void* heads, DWORD headBytes, int shownCount,
                                  const void* record)
{
    Begin();
    if (heads == nullptr || record == nullptr || headBytes == 0 || headBytes > m_recordSize || index < 0 ||
        index >= shownCount || path == nullptr || path[0] == 0)
        return 0;
    if (FileThere(path) <= 0) return 0;
    if (CRollBack::IsStuck(SettleForWrite(path))) return 0;
    // What the card holds now is checked as it is copied: the list as shown
    // (a save undone since, a PC's change, another card would have the
    // rewrite drop what the operator never saw), the record deleted whole.
    if (!OpenAs(path, GENERIC_READ, false)) {
        m_refusal = Missing(path) ? Refusal::RecordChanged : Refusal::Unreadable;
        return 0;
    }
    const long long count = HeldCount();
    if (count != shownCount) {
        m_refusal = count < 0 ? Refusal::Unreadable : Refusal::RecordChanged;
        Close();
        return 0;
    }
    std::unique_ptr<BYTE[]> now(new (std::nothrow) BYTE[m_recordSize]);
    qplat::FileRewrite rewrite(path);
    bool written = rewrite.Ok();
    // The reads and the close that follow must not hide why the copy
    // could not be written (a write-protected card).
    DWORD writeError = written ? ERROR_SUCCESS : GetLastError();
    bool read = now != nullptr && SeekByte(0);
    bool same = true;
    const BYTE* head = static_cast<const BYTE*>(heads);
    for (int i = 0; read && same && written && i < shownCount; ++i, head += headBytes) {
        read = ReadBytes(now.get(), m_recordSize);
        same = read && std::memcmp(now.get(), i == index ? record : head, i == index ? m_recordSize : headBytes) == 0;
        if (same && i != index && !(written = rewrite.Write(now.get(), m_recordSize))) writeError = GetLastError();
    }
    Close();
    if (!read || !same) {
        m_refusal = !read ? Refusal::Unreadable : Refusal::RecordChanged;
        return 0;
    }
    if (!written) {
        SetLastError(writeError);
        return Refused(0);
    }
    return Rewritten(rewrite.Commit());
}

int CFixedRecordFile::ReplaceRecord(LPCWSTR path, const void* record, int index, const void* expected)
{
    if (index < 0) {
        Begin();
        return 0;
    }
    const Change change{record, index, expected};
    return WriteGroup(path, &change, 1);
}

DeleteOutcome CFixedRecordFile::DeleteListed(LPCWSTR path, const ListedFile& listed)
{
    Begin();
    if (path == nullptr || path[0] == 0) return DeleteOutcome::Failed;
    // A roll-back must not outlive its file, and one undone changes the file
    // the list showed: it is then no longer the one to delete.
    if (CRollBack::IsStuck(SettleForWrite(path))) return DeleteOutcome::Failed;
    const DeleteOutcome outcome = DeleteAsListed(path, listed);
    m_unconfirmed = outcome == DeleteOutcome::Unconfirmed;
    if (outcome == DeleteOutcome::Changed) m_refusal = Refusal::RecordChanged;
    if (outcome == DeleteOutcome::Failed) Refused(0);
    return outcome;
}

int CFixedRecordFile::Delete(LPCWSTR path)
{
    Begin();
    if (path == nullptr || path[0] == 0) return 0;
    // A roll-back must not outlive its file: a later file of the same name
    // could be rolled back with it.
    if (CRollBack::IsStuck(SettleForWrite(path))) return 0;
    if (DeleteFileW(path)) return 1;
    // Gone, only its folder not yet kept by the card.
    m_unconfirmed = GetLastError() == ERROR_CHANGE_NOT_CONFIRMED;
    return m_unconfirmed ? 1 : Refused(0);
}
