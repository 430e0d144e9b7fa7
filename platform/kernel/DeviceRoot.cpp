// The device root: the host folder that stands for "\" of the handheld, and the
// translation of the handheld's paths (backslashes, any letter case) to host
// paths below it.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <mutex>
#include <set>

#include "platform/WinKernel.h"
#include "platform/kernel/KernelInternal.h"
#include "platform/kernel/StorageHooks.h"

namespace qplat {

namespace {

// Hidden below the root; the handheld's own paths can never name it.
const char kPlatformFolderName[] = ".qav5-platform";

struct RootState {
    std::mutex lock;
    // Every root ever chosen stays allocated: DeviceRoot() hands out a
    // reference, and a thread still holding the previous one (a worker that
    // outlived a test's root) must not read freed memory.
    std::list<std::string> roots;
    const std::string* root = nullptr;
};

RootState& State()
{
    static RootState* state = new RootState;
    return *state;
}

bool MakeFolders(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Absolute(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec)
        return path;
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

void ChooseRootLocked(RootState& s, const std::string& folder)
{
    std::string root = Absolute(folder);
    MakeFolders(root);
    for (const auto& known : s.roots) {
        if (known == root) {
            s.root = &known;
            return;
        }
    }
    s.roots.push_back(root);
    s.root = &s.roots.back();
}

bool IsForbiddenNameChar(char16_t c)
{
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// Finds `name` in the host folder `dir`, as a path of that name opens it: an
// entry of any kind, a link as itself (`st` from lstat), so that a link to
// nothing is found too and judged by where it leads. 1 found, 0 missing, -1
// with errno set where the folder or the entry cannot be read: a look that
// fails is never taken for an absence.
int FindInFolder(const std::string& dir, const std::u16string& name, std::string& found, struct stat& st)
{
    std::string exact = ToUtf8(name);
    if (Looked(dir + "/" + exact, st, true)) {
        found = exact;
        return 1;
    }
    if (!IsMissingErrno(errno))
        return -1;
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return IsMissingErrno(errno) ? 0 : -1;
    std::vector<std::u16string> names;
    errno = 0;
    while (struct dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        if (entry != "." && entry != "..")
            names.push_back(FromUtf8(entry));
    }
    int error = errno;
    if (const int injected = faults::LookError(dir + "/"))
        error = injected;
    ::closedir(d);
    if (error != 0) {
        errno = error;
        return -1;
    }
    const std::u16string opened = OpenedSpelling(names, name);
    found = ToUtf8(opened);
    if (opened.empty())
        return 0;
    if (Looked(dir + "/" + found, st, true))
        return 1;
    return IsMissingErrno(errno) ? 0 : -1;
}

// Where the absolute host path `path` leads with every link on the way
// followed, as the kernel follows them, even where its end is missing (a
// link to nothing is judged by what it would make): a path without links.
// FALSE for a loop or a link that cannot be read.
bool FollowLinks(const std::string& path, std::string& real)
{
    std::vector<std::string> todo;  // the parts still to walk, the next last
    auto push = [&todo](const std::string& p) {
        size_t end = p.size();
        while (end > 0) {
            const size_t slash = p.rfind('/', end - 1);
            const size_t begin = slash == std::string::npos ? 0 : slash + 1;
            if (end > begin)
                todo.push_back(p.substr(begin, end - begin));
            if (slash == std::string::npos)
                break;
            end = slash;
        }
    };
    push(path);
    std::string cur;  // "" is "/"
    bool missing = false;
    int links = 0;
    while (!todo.empty()) {
        const std::string part = todo.back();
        todo.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            const size_t slash = cur.rfind('/');
            cur.erase(slash == std::string::npos ? 0 : slash);
            continue;
        }
        const std::string next = cur + "/" + part;
        struct stat st {};
        if (!missing && ::lstat(next.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                return false;
            missing = true;
        }
        if (!missing && S_ISLNK(st.st_mode)) {
            if (++links > 40)
                return false;
            std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
            const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
            if (n <= 0 || static_cast<size_t>(n) >= target.size())
                return false;
            target.resize(static_cast<size_t>(n));
            if (target[0] == '/')
                cur.clear();
            push(target);
            continue;
        }
        cur = next;
    }
    real = cur.empty() ? "/" : cur;
    return true;
}

// The device root as the kernel resolves it, links and all.
std::string RealRoot(const std::string& root)
{
    std::string real;
    if (char* resolved = ::realpath(root.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    } else if (!FollowLinks(root, real)) {
        real = root;
    }
    return real;
}

// The part of the link-free host path `real` below `realRoot` ("" for the
// root itself, else "/..."); FALSE where it lies outside.
bool BelowRoot(const std::string& real, const std::string& realRoot, std::string& below)
{
    if (realRoot == "/") {
        below = real == "/" ? std::string() : real;
        return true;
    }
    if (real.compare(0, realRoot.size(), realRoot) != 0 ||
        (real.size() > realRoot.size() && real[realRoot.size()] != '/'))
        return false;
    below = real.substr(realRoot.size());
    return true;
}

bool InPlatformFolder(const std::string& below)
{
    const std::string folder = std::string("/") + kPlatformFolderName;
    return below.compare(0, folder.size(), folder) == 0 && (below.size() == folder.size() || below[folder.size()] == '/');
}

}  // namespace

int LookAt(int dir, const char* path, struct stat* st, int flags)
{
    if (faults::Hooks()) {
        std::string whole = path;
        if (dir != AT_FDCWD && path[0] != '/') {
            char link[64];
            char at[4096];
            std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
            const ssize_t n = ::readlink(link, at, sizeof at - 1);
            whole = (n > 0 ? std::string(at, static_cast<size_t>(n)) : std::string(".")) + "/" + path;
        }
        if (const int error = faults::LookError(whole)) {
            errno = error;
            return -1;
        }
    }
    return ::fstatat(dir, path, st, flags);
}

bool Looked(const std::string& path, struct stat& st, bool noFollow)
{
    return LookAt(AT_FDCWD, path.c_str(), &st, noFollow ? AT_SYMLINK_NOFOLLOW : 0) == 0;
}

DWORD LookErrorFromErrno(int err, bool missingIsPath)
{
    const DWORD error = ErrorFromErrno(err, missingIsPath);
    return error == ERROR_WRITE_FAULT ? ERROR_READ_FAULT : error;
}

DWORD ErrorFromErrno(int err, bool missingIsPath)
{
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
    case ENOTDIR:
        return missingIsPath ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ELOOP:  // a link where none is followed
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
    case EINVAL:
        return ERROR_INVALID_NAME;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    default:
        return ERROR_WRITE_FAULT;
    }
}

std::u16string FoldName(std::u16string_view name)
{
    std::u16string out(name);
    for (auto& c : out)
        c = towupper(c);
    return out;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && towupper(a[i]) != towupper(b[i]))
            return false;
    }
    return true;
}

bool SameFileName(std::u16string_view a, std::u16string_view b)
{
    return SameName(a, b);
}

std::u16string OpenedSpelling(const std::vector<std::u16string>& names, std::u16string_view name)
{
    std::u16string opened;
    std::string openedBytes;
    for (const std::u16string& candidate : names) {
        if (candidate == name)
            return candidate;
        if (!SameName(candidate, name))
            continue;
        const std::string bytes = ToUtf8(candidate);
        if (opened.empty() || bytes < openedBytes) {
            opened = candidate;
            openedBytes = bytes;
        }
    }
    return opened;
}

std::string DefaultDeviceRootPath()
{
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/tmp") + "/.local/share";
    }
    return base + "/qav5/root";
}

std::string DefaultDeviceRoot()
{
    std::string root = DefaultDeviceRootPath();
    MakeFolders(root);
    return root;
}

void SetDeviceRoot(const std::string& hostFolder)
{
    {
        RootState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        ChooseRootLocked(s, hostFolder.empty() ? DefaultDeviceRoot() : hostFolder);
    }
    // What was read from the old root no longer applies.
    ResetRegistryCache();
    ResetClockCache();
}

const std::string& DeviceRoot()
{
    RootState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.root) {
        const char* env = std::getenv("QAV5_ROOT");
        ChooseRootLocked(s, env && env[0] ? std::string(env) : DefaultDeviceRoot());
    }
    return *s.root;
}

std::string PlatformFolder()
{
    std::string folder = DeviceRoot() + "/" + kPlatformFolderName;
    // A link in its place is never followed, wherever it leads: out of the
    // root it would have the platform write elsewhere, into it the
    // handheld's paths reach the platform's files. The platform then keeps
    // no state, as on a card it cannot write.
    struct stat st;
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        static std::mutex lock;
        static std::set<std::string> said;
        std::lock_guard<std::mutex> guard(lock);
        if (said.insert(folder).second) {
            std::fprintf(stderr, "%s: a link in place of the platform's folder: not followed, nothing kept there\n",
                         folder.c_str());
            std::fflush(stderr);
        }
        return std::string();
    }
    MakeFolders(folder);
    return folder;
}

std::string PlatformFile(const std::string& name)
{
    const std::string folder = PlatformFolder();
    return folder.empty() ? folder : folder + "/" + name;
}

bool SplitDevicePath(const std::u16string& devicePath, std::vector<std::u16string>& parts)
{
    parts.clear();
    std::u16string part;
    auto finish = [&]() -> bool {
        if (part.empty() || part == u".") {
            part.clear();
            return true;
        }
        if (part == u"..")
            return false;
        // Trailing blanks and dots are not part of a name on the handheld's
        // file system; "a." and "a" are the same file there.
        while (!part.empty() && (part.back() == u' ' || part.back() == u'.'))
            part.pop_back();
        if (part.empty())
            return false;
        for (char16_t c : part) {
            if (IsForbiddenNameChar(c))
                return false;
        }
        parts.push_back(part);
        part.clear();
        return true;
    };
    for (char16_t c : devicePath) {
        if (c == u'\\' || c == u'/') {
            if (!finish())
                return false;
        } else {
            part.push_back(c);
        }
    }
    return finish();
}

ResolvedPath ResolveDevicePath(const std::u16string& devicePath)
{
    ResolvedPath r;
    std::vector<std::u16string> parts;
    if (!SplitDevicePath(devicePath, parts))
        return r;
    const std::string& root = DeviceRoot();
    std::string realRoot;  // found at the first link, most paths have none
    std::string cur = root;
    bool existing = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (cur == root && SameName(parts[i], u".qav5-platform"))
            return r;
        std::string found;
        struct stat st;
        const int inFolder = existing ? FindInFolder(cur, parts[i], found, st) : 0;
        if (inFolder < 0) {
            r.refusal = LookErrorFromErrno(errno, i + 1 < parts.size());
            return r;
        }
        if (inFolder > 0) {
            if (i + 1 == parts.size())
                r.leaf = FromUtf8(found);
            cur += '/';
            cur += found;
            if (!S_ISLNK(st.st_mode))
                continue;
            // Followed only while it stays below the root, and never into
            // the platform's folder; the walk goes on from where it leads,
            // so nothing after it follows a link unchecked.
            if (realRoot.empty())
                realRoot = RealRoot(root);
            std::string real, below;
            if (!FollowLinks(cur, real) || !BelowRoot(real, realRoot, below) || InPlatformFolder(below)) {
                r.refusal = ERROR_ACCESS_DENIED;
                return r;
            }
            cur = root + below;
            existing = Looked(cur, st, true);
            if (!existing && !IsMissingErrno(errno)) {
                r.refusal = LookErrorFromErrno(errno, i + 1 < parts.size());
                return r;
            }
        } else {
            existing = false;
            cur += '/';
            cur += ToUtf8(parts[i]);
            if (i + 1 == parts.size())
                r.leaf = parts[i];
        }
    }
    r.ok = true;
    r.host = cur;
    r.exists = existing;
    r.isRoot = cur == root;
    if (r.isRoot) {
        r.parent = cur;
        r.parentExists = true;
        return r;
    }
    r.parent = cur.substr(0, cur.rfind('/'));
    struct stat st;
    const bool parentThere = Looked(r.parent, st);
    if (!parentThere && !IsMissingErrno(errno)) {
        r.ok = false;
        r.refusal = LookErrorFromErrno(errno, true);
        return r;
    }
    r.parentExists = parentThere && S_ISDIR(st.st_mode);
    return r;
}

bool OpenedBelowRoot(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char opened[PATH_MAX];
    const ssize_t n = ::readlink(link, opened, sizeof opened - 1);
    if (n <= 0)
        return true;  // no /proc to ask: the walk above is all there is
    opened[n] = 0;
    std::string below;
    return BelowRoot(opened, RealRoot(DeviceRoot()), below);
}

std::string HostPath(const std::u16string& devicePath)
{
    ResolvedPath r = ResolveDevicePath(devicePath);
    return r.ok ? r.host : std::string();
}

}  // namespace qplat
