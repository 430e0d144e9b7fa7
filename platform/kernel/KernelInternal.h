// Shared between the kernel's own source files: path resolution on the host,
// error translation and the hooks that let a new device root drop cached state.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinDef.h"
#include "platform/WinKernel.h"

namespace qplat {

// Win32 error for a failed host call (errno). `missingIsPath` chooses
// ERROR_PATH_NOT_FOUND over ERROR_FILE_NOT_FOUND for ENOENT/ENOTDIR.
DWORD ErrorFromErrno(int err, bool missingIsPath = false);
// The same for a look at what a name holds (a stat, a folder's listing):
// only "no such file" and "not a folder" say it is missing; any other error
// is the card's failure to be read (ERROR_READ_FAULT where no other code
// fits), never an absence.
DWORD LookErrorFromErrno(int err, bool missingIsPath = false);
inline bool IsMissingErrno(int err)
{
    return err == ENOENT || err == ENOTDIR;
}
// fstatat(2) of `path` in `dir` (AT_FDCWD: a host path) as every look of the
// kernel makes it, where the card's faults may fail it: 0, or -1 with errno.
int LookAt(int dir, const char* path, struct stat* st, int flags);
// Whether a host path names anything (`st` what), FALSE with errno set where
// it does not or cannot be told; links followed unless `noFollow`.
bool Looked(const std::string& path, struct stat& st, bool noFollow = false);

// A handheld path split into its parts, as given. Empty parts and "." are
// dropped. FALSE for ".." or a part the handheld could not name.
bool SplitDevicePath(const std::u16string& devicePath, std::vector<std::u16string>& parts);

// Where a handheld path lies on the host. A link on the way is followed only
// while it stays below the root and out of the platform folder, and the walk
// goes on from where it leads: `host` and `parent` hold no link below the
// root. Any other link refuses the path, with ERROR_ACCESS_DENIED, as a file
// that cannot be used, whether what it leads to exists or not.
struct ResolvedPath {
    bool ok = false;          // FALSE: refused (".." , the platform folder, bad name, a link leading out)
    DWORD refusal = ERROR_INVALID_NAME;  // the error of a refused path
    std::string host;         // host path (existing parts in their stored spelling)
    std::string parent;       // host path of the folder that holds the last part
    bool parentExists = false;
    bool exists = false;      // the whole path exists
    bool isRoot = false;      // the path names "\" itself
    std::u16string leaf;      // last part as stored (or as given when missing)
};
ResolvedPath ResolveDevicePath(const std::u16string& devicePath);
// Whether the file or folder open as `fd` lies below the device root, asked
// of the kernel after the open.
bool OpenedBelowRoot(int fd);
// The folder of a host path, opened and found below the root, and the name
// to act on in it (*leaf). Every change by name (open, delete, rename, a
// folder made or removed) is made inside that folder, so a folder swapped for
// a link since the path was resolved is refused (EACCES), never followed out
// of the root. -1 with errno set on failure.
int OpenFolderBelowRoot(const std::string& hostPath, std::string* leaf);
// unlinkat(2) inside such a folder: 0, or -1 with errno set.
int UnlinkBelowRoot(const std::string& hostPath, int flags);

// Case folding used for every name comparison of the file system and registry.
std::u16string FoldName(std::u16string_view name);
bool SameName(std::u16string_view a, std::u16string_view b);
// The one rule of letter case: of a folder's `names` (every entry, files and
// folders alike, as a path names either), the one a path naming `name`
// opens: the name of that spelling, else the first of those that differ from
// it only in letter case, in the byte order of their UTF-8 (so the choice is
// stable where a folder holds several). Empty when none matches. Only the
// lookup of a path feeds it; whoever needs to know which file a name opens
// asks that lookup (FindFirstFileW of the name), so no other list can choose
// otherwise.
std::u16string OpenedSpelling(const std::vector<std::u16string>& names, std::u16string_view name);

// Whole-file rewrite on a host path (the registry and the other platform files
// use it; the handheld's paths go through RewriteFile).
BOOL RewriteHostFile(const std::string& hostPath, const void* data, size_t size);

// The handheld's read-only mark of a file (not a folder) on the host; also
// true where the look fails, so such a file is never written over unseen.
bool IsReadOnlyHostFile(const std::string& hostPath);

// Renames a host file as MoveFileW does once its checks are passed: FALSE with
// the storage's error when it was not made, with ERROR_CHANGE_NOT_CONFIRMED
// when it was made but its folders could not be synced.
BOOL RenameHostFile(const std::string& from, const std::string& to);
// Where a platform file is set aside, by the rule of SetAsideName: the first
// free "<path><suffix>", "<path><suffix>2", ...; empty (last error set) where
// none is.
std::string SetAsideHostName(const std::string& hostPath, const std::string& suffix);

// Temporaries of whole-file rewrites (RewriteTemps.cpp). A rewrite holds its
// temporary's name from before the file is created until it is renamed or
// removed, so no clean-up in another thread takes it for a dead writer's.
std::string RewriteTempName(const std::string& folder, const std::string& fileName, unsigned serial);
void HoldTemp(const std::string& path);
void ReleaseTemp(const std::string& path);
// Removes the stale temporaries of one host folder (not its subfolders).
size_t RemoveStaleTempsIn(const std::string& hostFolder);

// Called when the device root changes: each cache drops what it read from the
// old root.
void ResetRegistryCache();
void ResetClockCache();

// Win32 wildcard match ("*", "?", no case; a name without a dot also matches
// as "name." so that "*.*" finds it).
bool MatchFilePattern(std::u16string_view pattern, std::u16string_view name);

// Opens a file of the device root (open(2) flags and mode). Only a regular
// file below the root is opened, and its type is looked at before the open:
// anything else in its place (a pipe, a device, a socket, a folder) is
// refused with errno EACCES and never opened, a link there with ELOOP (paths
// come resolved, see ResolveDevicePath), and a file swapped in between the
// look and the open with EACCES. An open for writing also refuses (EACCES) a
// file with more than one name: the other may lie outside the root, and a
// write in place would change it there. O_TRUNC cuts the file only once all
// of that is known. -1 with errno set on failure.
int OpenRegularHostFile(const std::string& hostPath, int flags, unsigned mode = 0644);

// A file of the platform folder read whole, at most `limit` bytes. Only a
// regular file is read (see OpenRegularHostFile); anything else in its place
// (a pipe, a folder, a link) is Refused with one line on standard
// error naming it, and the caller goes on as when it is Missing. A regular
// file that cannot be read whole (a read error half-way, no permission) is
// Unreadable: named likewise, unless `nameUnreadable` is false for a caller
// that says itself what becomes of it. `text` is empty unless Read.
enum class PlatformRead { Read, Missing, Refused, Unreadable };
PlatformRead ReadPlatformFile(const std::string& hostPath, std::string& text, size_t limit,
                              bool nameUnreadable = true);

// FILE_ATTRIBUTE_* of a host file (mode from stat).
DWORD HostAttributes(const std::string& hostPath, unsigned mode);

// Host wall clock in milliseconds since 1970-01-01 UTC.
long long HostUnixMillis();

}  // namespace qplat
