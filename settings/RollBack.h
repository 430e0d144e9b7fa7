// The roll-back file of a group of record changes: "<file>.undo" beside the
// record file, written aside, flushed and renamed to its name with its folder
// flushed before the first byte of the file changes, and removed once the
// group is flushed, its folder left for the next change of it to sync: a
// deletion a power cut takes back returns this roll-back beside a file
// already flushed whole at its group's new state, which the start keeps,
// and the next roll-back renamed into the folder, before the file changes
// again, syncs the deletion with it. The name so only ever names whole bytes of the last save
// of that file: never the blocks of an earlier roll-back that a cut left
// unwritten, which would read as a valid one of a save long done. While one is
// pending the file is in an unknown state between before and after the
// group, so nothing else may be written into it: every write first settles
// the pending roll-back (Settle), and is refused when it cannot.
//
// A roll-back keeps, for every range the group writes, the bytes before and
// the bytes after, so it is applied only to a file that the group could
// have left: inside the file's old length each byte of a range old or new
// (a torn mix of the two), and a length between the old and the new. What
// lies past the old length is the group's growth whatever it holds: a power
// cut can keep the file's new length without the blocks it covers, which
// then read as zeros or as stale card data, and the cut takes it all off.
// Where the growth holds bytes that are neither the group's nor zeros (stale
// data, or a file put in that nothing before the group tells apart), a copy
// of the file as found is kept first, "<file>.found" (".found2", ..., never
// over an earlier one), named on standard error. Any other file (a journal
// copied over it, one of another card) keeps every byte, and the roll-back
// goes with a line on standard error that names it.
//
// It carries the proof of the file it was written over: the last whole
// record the group leaves as it is (its place and a 64-bit checksum). A
// file that does not hold it there is another's (the same-named journal of
// another card, or this one's roll-back of another save, copied in): the
// roll-back goes unapplied, whatever the growth holds. A file that holds it
// is its own, whatever the names: a journal renamed on a PC together with
// its roll-back is put back. Only where the group writes every record of
// the file before it (a first save) is there nothing to prove: the name
// then tells, and the growth of another card's journal of that name cannot
// be told from stale card data (it is kept as found). A roll-back of the
// programs before ("RECUNDO2", "RECUNDO3") carries no proof: it is applied
// only where it changes no byte but its own group's (a range's old or new
// bytes, the growth's new bytes or zeros), else it goes unapplied.
//
// Names are matched as the card spells them: a roll-back belongs to the file
// of exactly its name less ".undo", or to the one file whose name differs
// from that only in letter case. Where two such files could own it, nothing
// is touched and it stays pending. It names its file inside too, which
// tells where there is no proof: one of another file put under the name (a
// PC's copy) is then removed unapplied.
//
// A group that made its file says so: undone, the file goes with it, so a
// cut first save leaves no empty file. A group its writer failed and could
// not undo at once says that too, and is then undone whole by the next start
// or write, even where its file is whole at the new state: the operator was
// told it failed.
#pragma once

#include <string>
#include <vector>

#include "platform/WinDef.h"

// Byte access to an open file handle, shared by the record file and its
// roll-back. Each is false on any failure or short transfer.
namespace filebytes {
long long Size(HANDLE file);  // -1 when it cannot be read
bool SeekTo(HANDLE file, unsigned long long offset);
bool Read(HANDLE file, void* buffer, unsigned long long size);
bool Write(HANDLE file, const void* buffer, unsigned long long size);
}  // namespace filebytes

class CRollBack {
public:
    // A group writes at most this many records; its ranges are the records
    // it replaces and its appends, which form one range.
    static constexpr int kMaxRecords = 8;
    static constexpr int kMaxRanges = kMaxRecords + 1;

    // What Settle found.
    enum class Pending {
        None,     // no roll-back (or a folder in its place, which is none of ours)
        Cleared,  // one was removed and the file not changed: nothing of its
                  // group was in the file, or it was not this file's
        Undone,   // the file was put back as it was before the cut-off group
        // One is pending and could not be applied or removed:
        ReadOnly,    // the card, the folder or a file is read-only
        Failing,     // the card fails (an I/O error, an unreadable roll-back or
                     // file)
        CardFull,    // the copy of the file as found finds no room
        NoCopyName,  // nor a free name: the copies of earlier ones fill them
        Ambiguous,   // files whose names differ only in letter case could own it
    };
    static bool IsStuck(Pending pending) { return Rank(pending) > 0; }
    // Of two ways a roll-back can stay pending, the one the operator is told:
    // a failing card first (checking it comes before all else), then a full
    // one, the copies' names, journals of clashing names, and a read-only
    // card or file last.
    static Pending Graver(Pending a, Pending b) { return Rank(b) > Rank(a) ? b : a; }

    // A roll-back for a file of `recordSize`-byte records that is `oldLength`
    // bytes long now and `newLength` once the group is written; with
    // `makesFile`, the file is missing and the group makes it.
    CRollBack(DWORD recordSize, unsigned long long oldLength, unsigned long long newLength, bool makesFile = false);

    // The proof that the roll-back is its file's: the file's last whole
    // record (`count` bytes at `offset`) that the group does not write.
    void Proves(unsigned long long offset, const BYTE* bytes, DWORD count);
    // A range the group writes: `length` new bytes at `offset`, of which the
    // first `oldCount` overwrite bytes the file holds now (the rest lie past
    // its end). Ranges must not overlap.
    void AddRange(unsigned long long offset, const BYTE* oldBytes, DWORD oldCount, const BYTE* newBytes,
                  DWORD length);
    // Stores it as the roll-back of `file`, named after the file as the card
    // spells it: written to a temporary, flushed, renamed to its name and
    // the folder flushed. A pending one must have been settled, for none is
    // written over. False when it could not be stored whole (and then it is
    // not left behind, where it can be removed).
    bool Write(LPCWSTR file);
    // Marks the stored roll-back as that of a group that failed and must be
    // undone whole, for a writer that could not undo it at once. False when
    // the mark could not be stored.
    bool MarkFailed();
    // Removes the roll-back Write stored, once its group is flushed: false
    // while it is still there. Its folder is left to the next change of it.
    bool Remove();

    // Settles a pending roll-back of `file` (of `recordSize`-byte records),
    // and with it those of files whose names differ from its only in letter
    // case, whose roll-backs its own would be written over: stuck where one
    // of them is (Failing before ReadOnly), else what it did to `file`.
    // A file found whole at its group's new state is kept (the group reached
    // the card), unless `undoWhole`: the writer that just failed the group
    // undoes it, as it told the operator. `undone`, where given, tells
    // whether `file` is back as it was before the group (its roll-back may
    // still be stuck).
    static Pending Settle(LPCWSTR file, DWORD recordSize, bool undoWhole = false, bool* undone = nullptr);
    static std::u16string PathOf(LPCWSTR file);
    // The largest roll-back of a file of `recordSize`-byte records.
    static size_t MaxSize(DWORD recordSize);

private:
    static int Rank(Pending pending);
    // Writes it aside and renames it to `path`; a `fresh` one that fails is
    // not left there.
    bool Store(const std::u16string& path, bool fresh);

    DWORD m_recordSize;
    unsigned long long m_oldLength;
    unsigned long long m_newLength;
    DWORD m_flags;
    unsigned long long m_proofOffset = 0;
    DWORD m_proofLength = 0;
    unsigned long long m_proof = 0;
    std::vector<BYTE> m_ranges;  // as stored, one after another
    int m_rangeCount = 0;
    std::u16string m_name;  // of its file, as the card spells it
    std::u16string m_path;  // where Write stored it
};
