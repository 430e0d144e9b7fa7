// The stored files as the screens edit them: one model per kind of file, read
// once, and written only over what was read.
//
// The card under an open screen can change (another card put in under the
// card-missing screen, a PC's change in mass-storage mode). A model keeps what
// its read saw; an edit names its entry as the operator saw it (the record as
// listed, a file as its folder listing showed it), never by its row alone; and
// the write is checked against the card at the moment it is made, through the
// record file's one expectation. A refusal comes back as one outcome, which
// OutcomeText turns into the operator's text, and the model reads the card
// again so that the screen shows only what the card holds.
//
// A screen holds a model, fills its rows from At(row), hands At(row) back to
// Replace, Remove or Holds, shows OutcomeText(outcome, kind) for any outcome
// but Written, and refills from the model after a refusal.
#pragma once

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "platform/WinDef.h"
#include "settings/CatalogFiles.h"
#include "settings/FixedRecordFile.h"
#include "settings/ParamFile.h"
#include "settings/StoredFiles.h"

// What a write came to.
enum class WriteOutcome {
    Written,         // done (also: nothing needed writing)
    Unconfirmed,     // done, but the card did not confirm its last step
    Changed,         // the card no longer holds what was read: nothing written
    Gone,            // the card no longer holds the entry or file: nothing written
    NameTaken,       // the card holds an entry of that name: nothing written
    Unreadable,      // the file could not be read to check it: nothing written
    HeldReadOnly,    // a cut-off save holds the file back: card or file read-only
    HeldFailing,     // ... the card fails
    HeldCardFull,    // ... no room for the copy of the file as found
    HeldNoCopyName,  // ... no free name for that copy
    HeldAmbiguous,   // ... two files whose names differ only in letter case
    MayBeStored,     // failed half-way, and neither undone nor marked to be: the card may hold it
    WriteProtected,  // the card is write-protected: nothing written
    Full,            // the list is at its bound and takes no more: nothing written
    Failed,          // could not be written
};


// Whether the outcome counts as made (Written or Unconfirmed).
inline bool IsMade(WriteOutcome outcome)
{
    return outcome == WriteOutcome::Written || outcome == WriteOutcome::Unconfirmed;
}
// Whether the screen's picture of the card is stale after it: the model has
// read the card again, and the screen refills.
inline bool IsStale(WriteOutcome outcome)
{
    return outcome == WriteOutcome::Changed || outcome == WriteOutcome::Gone;
}

// The outcome of a write of a record file that returned `result`.
WriteOutcome OutcomeOf(int result, const CFixedRecordFile& file);
// The outcome of a pending roll-back's refusal alone (None: Failed).
WriteOutcome OutcomeOf(CFixedRecordFile::Refusal why);
WriteOutcome OutcomeOf(DeleteOutcome outcome);

// The one mapping from an outcome to the text the operator is shown; 0 for
// Written.
int OutcomeText(WriteOutcome outcome, FileKind kind);
// The notice of a file of that kind that cannot be read, told as a screen
// opens on it: nothing was being saved, so it speaks of the reading alone.
int UnreadableAtOpenText(FileKind kind);
// The outcome of a whole-file rewrite or a deletion that failed, from the
// platform's last error: made but not confirmed, a write-protected card, or
// a failure.
WriteOutcome OutcomeOfLastError();

// Whether the card holds `path` as a folder listing showed it (Written),
// another file of that name (Changed), none (Gone), or cannot tell (Failed).
WriteOutcome CheckAsListed(LPCWSTR path, const ListedFile& listed);
// Whether the card holds no file at `path` (Written), one (NameTaken), or
// cannot tell (Failed).
WriteOutcome CheckNameFree(LPCWSTR path);

// ---- the settings block and the types
// The fields a wheel or disc type sets in the settings block: its name and
// every value it stores, and the current reference, scheme and tolerance set
// it names. The one place that says which field of a type is which field of
// the block.
void ApplyType(ParamBlock& block, const WheelTypeRecord& type);
void ApplyType(ParamBlock& block, const DiskTypeRecord& type);
// The values of a type as the block holds them (its names stay as given).
void TypeValuesFromBlock(WheelTypeRecord& type, const ParamBlock& block);
void TypeValuesFromBlock(DiskTypeRecord& type, const ParamBlock& block);
// The type as the block holds it: its name, the names it gives and its values.
void TypeFromBlock(WheelTypeRecord& type, const ParamBlock& block);
void TypeFromBlock(DiskTypeRecord& type, const ParamBlock& block);

// ---- the record lists
template <class Record>
class CStoredList {
public:
    // `fileName` in the program folder.
    CStoredList(const WCHAR* fileName, FileKind kind) : m_file(sizeof(Record)), m_kind(kind)
    {
        CProgramFolder folder;
        swprintf(m_path, std::size(m_path), u"%s%s", folder.GetPath(), fileName);
    }
    CStoredList(const CStoredList&) = delete;
    CStoredList& operator=(const CStoredList&) = delete;

    // The most entries a list holds. Far beyond any catalogue or sensor list
    // an operator makes by stylus, and read in milliseconds (5 MB of wheel
    // types); a file of more is damaged or none of the program's, and is
    // neither read into memory nor rewritten whole.
    static constexpr int kMaxRecords = 10000;

    // Reads the file and keeps what was read; a missing file lists nothing
    // and is not made (an append makes it). A file that cannot be read, or
    // holds more than kMaxRecords, lists nothing, and Unreadable: a write
    // made from that list expects nothing and finds the card's records.
    WriteOutcome Load()
    {
        m_records.clear();
        m_unreadable = true;
        const int count = m_file.GetCount(m_path, false);
        if (count < 0 || count > kMaxRecords) return WriteOutcome::Unreadable;
        std::vector<Record> read;
        if (!Sized(read, static_cast<size_t>(count)) || (count > 0 && !m_file.ReadAll(m_path, read.data(), count)))
            return WriteOutcome::Unreadable;
        m_records = std::move(read);
        m_unreadable = false;
        return WriteOutcome::Written;
    }
    int Count() const { return static_cast<int>(m_records.size()); }
    const Record& At(int row) const { return m_records[static_cast<size_t>(row)]; }
    bool HasRow(int row) const { return row >= 0 && row < Count(); }
    const std::vector<Record>& Records() const { return m_records; }
    FileKind Kind() const { return m_kind; }
    const WCHAR* Path() const { return m_path; }

    // The row whose record is `asListed` byte for byte, or -1.
    int Find(const Record& asListed) const
    {
        for (int i = 0; i < Count(); ++i)
            if (std::memcmp(&m_records[static_cast<size_t>(i)], &asListed, sizeof(Record)) == 0) return i;
        return -1;
    }

    // Replaces the entry `asListed` by `with`, while the card holds the list
    // as read; a new name must be free among the others.
    WriteOutcome Replace(const Record& asListed, const Record& with)
    {
        const int row = Find(asListed);
        if (row < 0) return Stale();
        if (NameTakenBesides(with, row)) return WriteOutcome::NameTaken;
        std::vector<Record> records;
        if (!Sized(records, m_records.size())) return WriteOutcome::Failed;
        std::copy(m_records.begin(), m_records.end(), records.begin());
        records[static_cast<size_t>(row)] = with;
        return Rewrite(records);
    }
    // Removes the entry `asListed`, while the card holds the list as read.
    WriteOutcome Remove(const Record& asListed)
    {
        const int row = Find(asListed);
        if (row < 0) return Stale();
        std::vector<Record> records;
        if (!Sized(records, m_records.size() - 1)) return WriteOutcome::Failed;
        std::copy(m_records.begin(), m_records.begin() + row, records.begin());
        std::copy(m_records.begin() + row + 1, m_records.end(), records.begin() + row);
        return Rewrite(records);
    }
    // Adds `record` after the others, while the card holds the list as read
    // and no entry of its name.
    WriteOutcome Append(const Record& record)
    {
        // A list that could not be read (or is past its bound) is not taken
        // for an empty one.
        if (m_unreadable) return WriteOutcome::Unreadable;
        if (NameTakenBesides(record, -1)) return WriteOutcome::NameTaken;
        if (m_records.empty()) {
            // Nothing read: the card must hold no record still (a missing
            // file is made).
            const CFixedRecordFile::Change change{&record, CFixedRecordFile::kAppend};
            return Settle(m_file.WriteGroup(m_path, &change, 1, 0));
        }
        // A list at its bound takes no more: the file would be refused.
        if (Count() >= kMaxRecords) return WriteOutcome::Full;
        std::vector<Record> records;
        if (!Sized(records, m_records.size() + 1)) return WriteOutcome::Failed;
        std::copy(m_records.begin(), m_records.end(), records.begin());
        records.back() = record;
        return Rewrite(records);
    }
    // Whether the card holds the entry `asListed` now (Written), before a
    // setting is made to name it; else Changed, with the list read again.
    WriteOutcome Holds(const Record& asListed)
    {
        const Record listed = asListed;  // may be one of the records the read replaces
        const WriteOutcome read = Load();
        if (read != WriteOutcome::Written) return read;
        return Find(listed) >= 0 ? WriteOutcome::Written : WriteOutcome::Changed;
    }
    // Whether `name` names an entry of the list.
    int FindName(const WCHAR* name) const
    {
        for (int i = 0; i < Count(); ++i)
            if (SameKey(m_records[static_cast<size_t>(i)].name, name)) return i;
        return -1;
    }

private:
    // `records` made `count` cleared records long; false, and nothing
    // thrown, where memory runs out.
    static bool Sized(std::vector<Record>& records, size_t count)
    {
        try {
            records.assign(count, Record{});
            return true;
        } catch (const std::bad_alloc&) {
            records.clear();
            return false;
        }
    }
    template <size_t N>
    static bool SameKey(const WCHAR (&key)[N], const WCHAR* name)
    {
        return wcsncmp(key, name, N) == 0;
    }
    bool NameTakenBesides(const Record& record, int row) const
    {
        for (int i = 0; i < Count(); ++i)
            if (i != row && SameKey(record.name, m_records[static_cast<size_t>(i)].name)) return true;
        return false;
    }
    WriteOutcome Rewrite(const std::vector<Record>& records)
    {
        const Record none{};
        const int n = static_cast<int>(records.size());
        const int result = m_file.WriteAll(m_path, n ? records.data() : &none, n,
                                           m_records.empty() ? &none : m_records.data(), Count());
        return Settle(result);
    }
    // What a write came to; the list is read again after any write, so that
    // it holds what the card holds.
    WriteOutcome Settle(int result)
    {
        const WriteOutcome outcome = OutcomeOf(result, m_file);
        Load();
        return outcome;
    }
    WriteOutcome Stale()
    {
        Load();
        return WriteOutcome::Changed;
    }

    CFixedRecordFile m_file;
    FileKind m_kind;
    WCHAR m_path[PROGRAM_FOLDER_CHARS + 16] = {};
    std::vector<Record> m_records;  // what the last read saw: every write expects it
    bool m_unreadable = true;       // the last read failed: m_records says nothing of the card
};

// The catalogues as lists.
class CWheelTypeList : public CStoredList<WheelTypeRecord> {
public:
    CWheelTypeList() : CStoredList(u"WheelType.qav", FileKind::WheelTypes) {}
};
class CDiskTypeList : public CStoredList<DiskTypeRecord> {
public:
    CDiskTypeList() : CStoredList(u"DiskType.qod", FileKind::DiscTypes) {}
};
class CDopuskQavList : public CStoredList<DopuskQavRecord> {
public:
    CDopuskQavList() : CStoredList(u"Dopusk.qav", FileKind::ToleranceSets) {}
};
class CDopuskQodList : public CStoredList<DopuskQodRecord> {
public:
    CDopuskQodList() : CStoredList(u"Dopusk.qod", FileKind::ToleranceSets) {}
};
