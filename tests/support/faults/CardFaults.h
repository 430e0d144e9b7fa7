// What tests may do to the card: fail reads, writes or syncs once a budget
// is spent, kill the process at its nth change of the card, or turn the syncs
// off on a throw-away root. Linked by the tests and benchmarks only; each
// arms the platform's storage hooks (platform/kernel/StorageHooks.h) when
// first called.
#pragma once

#include <functional>
#include <string>

namespace qplat {

// Makes file writes fail once the given number of further bytes has been
// written through WriteFile, a rewrite, a copy or a stream file (negative:
// never); the platform's own files (registry, clock) count too. For tests that
// prove a failed write leaves the old file intact.
void FailFileWritesAfter(long long bytes);

// Makes reads fail as a storage error (ERROR_READ_FAULT, EIO) once the given
// number of further bytes has been read through ReadFile or from the
// platform's own files (registry, clock, zone, neighbourhood); negative:
// never. For tests that prove a read error is not taken for an empty file.
void FailFileReadsAfter(long long bytes);

// Makes every sync fail as a storage error (EIO, ERROR_WRITE_FAULT) once the
// given number of further syncs has been made (negative: never): a
// FlushFileBuffers, a rewrite's sync of its file, and the folder syncs after
// a rename into place, a deletion and a new file's first flush. They count
// while syncs are off too (SyncFileWrites). For tests that prove a failed
// sync is reported, not taken for a durable change. With `failing` not
// negative, only that many fail, and the syncs after them work again.
void FailFileSyncsAfter(long long syncs, long long failing = -1);

// Ends the process with SIGKILL at the nth change of the storage from now on
// (1: the next; 0 or negative: never): a write (WriteFile, a rewrite's), a
// flush or sync, a cut (SetEndOfFile), a rename or a deletion. The kill
// strikes before the change, or, with `tearWrite`, a write half-way through,
// after the first half of its bytes went out. For tests that run a change in
// a child process and prove that a kill at any point leaves it whole or
// undone.
void KillAtStorageChange(long long n, bool tearWrite = false);

// Whether flushes and rewrites wait for the storage (fsync). On by default;
// tests on a throw-away root turn it off, since durability across a host crash
// means nothing there and every sync costs milliseconds.
void SyncFileWrites(bool sync);

// Runs `act` once, at the next such step of the storage: just after a
// folder's names are synced, or just before a deletion, a rename or a new
// file (a rewrite's temporary too). Another writer (a PC, a second program)
// acting between two of the program's steps.
// Open: between the look at what a file's name holds and its open.
enum class CardStep { FolderSynced, Unlink, Rename, Create, Open };
void AtNextCardStep(CardStep step, std::function<void()> act);

// Fails the looks at what a name holds (a stat; a folder's listing, named by
// its path and "/") with the errno `rule` answers for the host path, 0 none.
void FailCardLooks(std::function<int(const std::string& hostPath)> rule);
// The rule failing each look whose path ends in "/" `leaf` (any letter case).
std::function<int(const std::string&)> LooksAt(const std::string& leaf, int error);
// A read-only mount: every change by name fails with EROFS while it is on.
void WriteProtectCard(bool on);

// How many syncs were asked for so far (failed ones too).
long long FileSyncsSoFar();

// The durable steps made so far, once the faults are armed (this call arms
// them): syncs (of files and folders), renames, deletions.
struct CardSteps {
    long long syncs, renames, unlinks;
};
CardSteps CardStepsSoFar();

}  // namespace qplat
