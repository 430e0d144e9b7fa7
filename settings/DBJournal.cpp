/*
 * Implements the journal template. Each operation composes the journal's full path from the stored
 * folder, "DB\", the bare name and the extension, and fails early where the path cannot be
 * composed. It then hands that path to the single CFixedRecordFile, which opens and closes the
 * file within the call. The two-record saves are built as two-change groups that pass through
 * WriteGroup. RollBackAllCutOff finds journals by their roll-back files rather than by name, and a
 * free function runs it for both record families at start.
 */
#include "settings/DBJournal.h"

#include <new>
#include <string>
#include <vector>

#include "platform/WinKernel.h"
#include "platform/WinText.h"
#include "settings/DBJournal_Qav.h"
#include "settings/DBJournal_Qod.h"
#include "settings/FileNames.h"
#include "settings/JournalRecords.h"

namespace {

// Folder, "DB\", a name of up to a keyboard entry's length, the extension.
constexpr size_t kJournalPathChars = PROGRAM_FOLDER_CHARS + 160;

}  // namespace

template <typename Record>
CDBJournal<Record>::CDBJournal(CProgramFolder& folder, LPCWSTR extension)
    : m_file(sizeof(Record)), m_extension(extension)
{
    // The copy stops one short of the buffer and the next line terminates it, so a folder path
    // longer than the buffer is cut rather than left unterminated.
    wcsncpy(m_folder, folder.GetPath(), PROGRAM_FOLDER_CHARS - 1);
    m_folder[PROGRAM_FOLDER_CHARS - 1] = 0;
}

template <typename Record>
CDBJournal<Record>::~CDBJournal() = default;

template <typename Record>
bool CDBJournal<Record>::JournalPath(LPCWSTR name, WCHAR* path, size_t pathLength) const
{
    // A false result is what each caller turns into its failure value: -1 in GetCount, 0
    // everywhere else.
    return ComposeFilePath(path, pathLength, m_folder, u"DB\\", name, m_extension);
}

template <typename Record>
int CDBJournal<Record>::GetCount(LPCWSTR name, bool create)
{
    WCHAR path[kJournalPathChars];
    if (!JournalPath(name, path, kJournalPathChars)) return -1;
    return m_file.GetCount(path, create);
}

template <typename Record>
int CDBJournal<Record>::RefreshCount(LPCWSTR name)
{
    // GetCount creates a missing journal here, since create defaults to true. A journal that
    // cannot be opened stores -1 in m_count, yet the return is 0 either way.
    m_count = GetCount(name);
    return 0;
}

template <typename Record>
int CDBJournal<Record>::Append(LPCWSTR name, const Record* record)
{
    WCHAR path[kJournalPathChars];
    if (record == nullptr || !JournalPath(name, path, kJournalPathChars)) return 0;
    return m_file.Append(path, record);
}

template <typename Record>
int CDBJournal<Record>::WriteGroup(LPCWSTR name, const CFixedRecordFile::Change* changes, int n, int expectedCount)
{
    WCHAR path[kJournalPathChars];
    // Every record is checked before the path is composed, so a group with any null record fails
    // with 0 and touches nothing.
    for (int k = 0; k < n; ++k)
        if (changes[k].record == nullptr) return 0;
    if (!JournalPath(name, path, kJournalPathChars)) return 0;
    return m_file.WriteGroup(path, changes, n, expectedCount);
}

template <typename Record>
int CDBJournal<Record>::AppendPair(LPCWSTR name, const Record* first, const Record* second)
{
    const CFixedRecordFile::Change changes[2] = {{first, CFixedRecordFile::kAppend},
                                                 {second, CFixedRecordFile::kAppend}};
    // No expected count is passed, so the pair is appended however many records the journal holds.
    return WriteGroup(name, changes, 2);
}

template <typename Record>
int CDBJournal<Record>::ReplaceAndAppend(LPCWSTR name, const Record* replaced, int i, const Record* appended,
                                         const Record* expectedAtI, int expectedCount)
{
    // A negative index is refused before the group is built, with 0 and nothing written.
    if (i < 0) return 0;
    const CFixedRecordFile::Change changes[2] = {{replaced, i, expectedAtI}, {appended, CFixedRecordFile::kAppend}};
    return WriteGroup(name, changes, 2, expectedCount);
}

template <typename Record>
int CDBJournal<Record>::ReplacePair(LPCWSTR name, const Record* first, int i, const Record* second, int j,
                                    const Record* expectedAtI, const Record* expectedAtJ)
{
    if (i < 0 || j < 0) return 0;
    const CFixedRecordFile::Change changes[2] = {{first, i, expectedAtI}, {second, j, expectedAtJ}};
    return WriteGroup(name, changes, 2);
}

template <typename Record>
int CDBJournal<Record>::RollBackCutOff(LPCWSTR name)
{
    WCHAR path[kJournalPathChars];
    if (!JournalPath(name, path, kJournalPathChars)) return 0;
    return m_file.RollBackCutOff(path);
}

template <typename Record>
int CDBJournal<Record>::RollBackAllCutOff(CFixedRecordFile::Refusal* why)
{
    // The roll-back of "DB\<name><extension>" is "DB\<name><extension>.undo":
    // the part before ".undo" is the journal's file name.
    const std::u16string folder = std::u16string(m_folder) + u"DB\\";
    // The suffix is the roll-back path of the bare extension. rollBackChars is what PathOf adds to
    // any path, so cutting that many characters off a found name leaves "<name><extension>".
    const std::u16string suffix = CRollBack::PathOf(m_extension);
    const size_t rollBackChars = CRollBack::PathOf(u"").size();
    const std::u16string pattern = folder + u"*" + suffix;
    std::vector<std::u16string> journals;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    // A search that finds nothing, or cannot run, reports no journal pending and leaves `why` as
    // it was.
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::u16string file = found.cFileName;
        // Folders are skipped. So is a roll-back whose name is only the suffix, since it names no
        // journal.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && file.size() > suffix.size())
            journals.push_back(folder + file.substr(0, file.size() - rollBackChars));
    } while (FindNextFileW(find, &found));
    FindClose(find);
    int pending = 0;
    for (const std::u16string& journal : journals) {
        // A journal whose roll-back settles is not counted. Each one still held back adds one and
        // folds its refusal into `why` through Graver, starting from the caller's value.
        if (m_file.RollBackCutOff(journal.c_str())) continue;
        ++pending;
        if (why != nullptr) *why = CFixedRecordFile::Graver(*why, m_file.LastRefusal());
    }
    return pending;
}

template <typename Record>
int CDBJournal<Record>::ReadAll(LPCWSTR name, Record* buffer, int capacity)
{
    WCHAR path[kJournalPathChars];
    if (!JournalPath(name, path, kJournalPathChars)) return 0;
    return m_file.ReadAll(path, buffer, capacity);
}

template <typename Record>
int CDBJournal<Record>::ReadRecord(LPCWSTR name, int i, Record* buffer)
{
    WCHAR path[kJournalPathChars];
    if (!JournalPath(name, path, kJournalPathChars)) return 0;
    return m_file.ReadRecord(path, i, buffer);
}

template <typename Record>
int CDBJournal<Record>::WriteAll(LPCWSTR name, const Record* buffer, int n, const Record* expected,
                                 int expectedCount)
{
    WCHAR path[kJournalPathChars];
    if (buffer == nullptr || !JournalPath(name, path, kJournalPathChars)) return 0;
    if (!m_file.WriteAll(path, buffer, n, expected, expectedCount)) return 0;
    // The count is refreshed only after a successful rewrite; a failed one leaves m_count as it
    // was.
    m_count = m_file.GetCount(path);
    return 1;
}

template <typename Record>
int CDBJournal<Record>::ReadHeads(LPCWSTR name, std::vector<JournalHead>* heads)
{
    // Cleared first, so every path that returns 0 leaves `heads` empty.
    heads->clear();
    WCHAR path[kJournalPathChars];
    if (!JournalPath(name, path, kJournalPathChars)) return 0;
    const int count = m_file.GetCount(path, false);
    // No journal is made here (create is false). A count of 0 is success with an empty list; -1 is
    // failure.
    if (count <= 0) return count == 0 ? 1 : 0;
    try {
        // A count too large for memory throws bad_alloc, which becomes a failure with an empty
        // list instead of propagating.
        heads->resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        heads->clear();
        return 0;
    }
    // A journal that grew since it was counted lists the records counted; one
    // that shrank lists what it holds.
    const int read = m_file.ReadHeads(path, heads->data(), sizeof(JournalHead), count);
    if (read < 0) {
        heads->clear();
        return 0;
    }
    // Trims the list to the heads actually read. For example, 10 were counted and the file now
    // holds 7, so 7 are kept.
    heads->resize(static_cast<size_t>(read));
    return 1;
}

template <typename Record>
int CDBJournal<Record>::DeleteShown(LPCWSTR name, int i, const JournalHead* heads, int shownCount,
                                    const Record* shown)
{
    WCHAR path[kJournalPathChars];
    if (!JournalPath(name, path, kJournalPathChars)) return 0;
    if (!m_file.WriteAllBut(path, i, heads, sizeof(JournalHead), shownCount, shown)) return 0;
    m_count = m_file.GetCount(path);
    return 1;
}

template <typename Record>
int CDBJournal<Record>::Replace(LPCWSTR name, const Record* record, int i, const Record* expected)
{
    WCHAR path[kJournalPathChars];
    if (record == nullptr || !JournalPath(name, path, kJournalPathChars)) return 0;
    return m_file.ReplaceRecord(path, record, i, expected);
}

template <typename Record>
int CDBJournal<Record>::Delete(LPCWSTR name)
{
    WCHAR path[kJournalPathChars];
    if (!JournalPath(name, path, kJournalPathChars)) return 0;
    return m_file.Delete(path);
}

// The member definitions exist only in this file, so these two record types are the only ones the
// template can be used with.
template class CDBJournal<QavJournalRecord>;
template class CDBJournal<QodJournalRecord>;

int RollBackCutOffJournalSaves(CFixedRecordFile::Refusal* why)
{
    CFixedRecordFile::Refusal found = CFixedRecordFile::Refusal::None;
    // Both families are settled even when the first leaves journals pending. One `found` collects
    // the gravest refusal over both.
    const int pending = CDBJournalQav().RollBackAllCutOff(&found) + CDBJournalQod().RollBackAllCutOff(&found);
    // `found` starts at None and changes only through a held-back journal, so `why` reads None
    // when the total is 0.
    if (why != nullptr) *why = found;
    return pending;
}
