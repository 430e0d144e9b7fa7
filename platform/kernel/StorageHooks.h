// Where a test may step into the card's changes: fail reads, writes or syncs,
// kill the process at a change, or follow every change to tell what a power
// cut could leave. The file code reports each change of a regular file or of
// its folder here before it makes it, and what it made once it is made.
//
// The program installs nothing: each report is then one load of a null
// pointer, and no write does any work for it. The faults themselves live with
// the tests (tests/support/faults/), which install their hooks when armed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace qplat {

class StorageHooks {
public:
    virtual ~StorageHooks() = default;
    // How many of `wanted` bytes may go through before the injected failure.
    virtual size_t AllowedReadBytes(size_t wanted) = 0;
    virtual size_t AllowedWriteBytes(size_t wanted) = 0;
    // Whether the sync about to be made is the one the injected failure strikes.
    virtual bool SyncFailureDue() = 0;
    // Whether syncs wait for the storage.
    virtual bool SyncsWait() = 0;
    [[noreturn]] virtual void Die() = 0;
    // Whether BeforeWrite needs the offset of each write.
    virtual bool FollowsWrites() = 0;

    virtual void BeforeCreate(const std::string& path) = 0;
    virtual void Created(const std::string& path, int fd) = 0;
    // A write of `size` bytes at `offset` of the open file `fd`: how many of
    // them go out before the injected kill, which then strikes (*dieAfter).
    virtual size_t BeforeWrite(const std::string& path, int fd, unsigned long long offset, size_t size,
                               bool* dieAfter) = 0;
    virtual void BeforeTruncate(const std::string& path, bool killPoint) = 0;
    virtual void BeforeSync(const std::string& path) = 0;
    virtual void Synced(int fd) = 0;
    virtual void BeforeFolderSync(const std::string& folder) = 0;
    virtual void FolderSynced(const std::string& folder) = 0;
    virtual void BeforeRename(const std::string& from, const std::string& to) = 0;
    virtual void Renamed(const std::string& from, const std::string& to) = 0;
    virtual void BeforeUnlink(const std::string& path, bool killPoint) = 0;
    virtual void Unlinked(const std::string& path) = 0;
    // The errno a look at what a name holds fails with (a stat of `path`, or
    // the listing of the folder `path` ends with "/"); 0 lets it go.
    virtual int LookError(const std::string& path) = 0;
    // Between the look at a file and its open.
    virtual void BeforeOpen(const std::string& path) = 0;
    // Whether the card is write-protected: every change by name fails (EROFS).
    virtual bool WriteProtected() = 0;
};

// The installed hooks; none in the program.
inline std::atomic<StorageHooks*> g_storageHooks{nullptr};

inline void InstallStorageHooks(StorageHooks* hooks)
{
    g_storageHooks.store(hooks, std::memory_order_release);
}

namespace faults {

inline StorageHooks* Hooks()
{
    return g_storageHooks.load(std::memory_order_acquire);
}

inline size_t AllowedReadBytes(size_t wanted)
{
    StorageHooks* h = Hooks();
    return h ? h->AllowedReadBytes(wanted) : wanted;
}
inline size_t AllowedWriteBytes(size_t wanted)
{
    StorageHooks* h = Hooks();
    return h ? h->AllowedWriteBytes(wanted) : wanted;
}
inline bool SyncFailureDue()
{
    StorageHooks* h = Hooks();
    return h && h->SyncFailureDue();
}
inline bool SyncsWait()
{
    StorageHooks* h = Hooks();
    return !h || h->SyncsWait();
}
inline bool FollowsWrites()
{
    StorageHooks* h = Hooks();
    return h && h->FollowsWrites();
}
[[noreturn]] inline void Die()
{
    // Asked for only by hooks that armed a kill.
    if (StorageHooks* h = Hooks()) h->Die();
    std::abort();
}
inline void BeforeCreate(const std::string& path)
{
    if (StorageHooks* h = Hooks()) h->BeforeCreate(path);
}
inline void Created(const std::string& path, int fd)
{
    if (StorageHooks* h = Hooks()) h->Created(path, fd);
}
inline size_t BeforeWrite(const std::string& path, int fd, unsigned long long offset, size_t size, bool* dieAfter)
{
    *dieAfter = false;
    StorageHooks* h = Hooks();
    return h ? h->BeforeWrite(path, fd, offset, size, dieAfter) : size;
}
// A cut of a file's length; a disposition's (CREATE_ALWAYS) is no kill point.
inline void BeforeTruncate(const std::string& path, bool killPoint = true)
{
    if (StorageHooks* h = Hooks()) h->BeforeTruncate(path, killPoint);
}
inline void BeforeSync(const std::string& path)
{
    if (StorageHooks* h = Hooks()) h->BeforeSync(path);
}
inline void Synced(int fd)
{
    if (StorageHooks* h = Hooks()) h->Synced(fd);
}
inline void BeforeFolderSync(const std::string& folder)
{
    if (StorageHooks* h = Hooks()) h->BeforeFolderSync(folder);
}
inline void FolderSynced(const std::string& folder)
{
    if (StorageHooks* h = Hooks()) h->FolderSynced(folder);
}
inline void BeforeRename(const std::string& from, const std::string& to)
{
    if (StorageHooks* h = Hooks()) h->BeforeRename(from, to);
}
inline void Renamed(const std::string& from, const std::string& to)
{
    if (StorageHooks* h = Hooks()) h->Renamed(from, to);
}
// A deletion; a clean-up of a rewrite's temporary is no kill point.
inline void BeforeUnlink(const std::string& path, bool killPoint = true)
{
    if (StorageHooks* h = Hooks()) h->BeforeUnlink(path, killPoint);
}
inline void Unlinked(const std::string& path)
{
    if (StorageHooks* h = Hooks()) h->Unlinked(path);
}
inline int LookError(const std::string& path)
{
    StorageHooks* h = Hooks();
    return h ? h->LookError(path) : 0;
}
inline void BeforeOpen(const std::string& path)
{
    if (StorageHooks* h = Hooks()) h->BeforeOpen(path);
}
inline bool WriteProtected()
{
    StorageHooks* h = Hooks();
    return h && h->WriteProtected();
}

}  // namespace faults

}  // namespace qplat
