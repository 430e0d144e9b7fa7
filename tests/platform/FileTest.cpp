// Files on the device root: dispositions, sharing, name resolution, searches.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Bluetooth.h"
#include "platform/WinKernel.h"
#include "tests/support/Fields.h"
#include "tests/support/TempDeviceRoot.h"
#include "tests/support/faults/CardFaults.h"

namespace {

using qtest::DeviceRootTest;

HANDLE Open(const char16_t* name, DWORD access, DWORD share, DWORD disposition)
{
    return CreateFileW(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

const DWORD kRW = GENERIC_READ | GENERIC_WRITE;
const DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Opens and closes at once: whether the open succeeded.
bool Opens(const char16_t* name, DWORD access, DWORD share, DWORD disposition)
{
    HANDLE h = Open(name, access, share, disposition);
    return h != INVALID_HANDLE_VALUE && CloseHandle(h);
}

// Whether a call failed and left `error` as the last error: one expectation that names both.
::testing::AssertionResult FailedWith(bool failed, DWORD error)
{
    const DWORD last = GetLastError();
    if (failed && last == error) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (failed ? "failed" : "succeeded") << " with last error " << last;
}

std::string ReadAll(HANDLE h)
{
    std::string out;
    char buffer[7];  // odd size: several reads and a short one at the end
    DWORD read = 0;
    while (ReadFile(h, buffer, sizeof buffer, &read, nullptr) && read > 0) out.append(buffer, read);
    return out;
}

std::vector<std::u16string> Find(const char16_t* pattern)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        names.push_back(data.cFileName);
    } while (FindNextFileW(h, &data));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), GetLastError());
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(DeviceRootTest, DispositionsCreateTruncateAndReportExisting)
{
    root.WriteFile(u"\\a.bin", "0123456789");
    root.WriteFile(u"\\t.bin", "abc");
    const std::string kNone = "(no file)";
    // In order, each on what the opens before left: the error it leaves, and the file after it.
    const struct {
        const char16_t* name;
        DWORD access, disposition, error;
        std::string after;
    } opens[] = {
        {u"\\a.bin", kRW, OPEN_ALWAYS, ERROR_ALREADY_EXISTS, "0123456789"},  // kept, said to be there
        {u"\\a.bin", kRW, CREATE_NEW, ERROR_FILE_EXISTS, "0123456789"},      // refused, left alone
        {u"\\a.bin", kRW, CREATE_ALWAYS, ERROR_ALREADY_EXISTS, ""},          // truncated, said to be there
        {u"\\new.bin", kRW, OPEN_ALWAYS, NO_ERROR, ""},
        {u"\\new2.bin", kRW, CREATE_NEW, NO_ERROR, ""},
        {u"\\missing.bin", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND, kNone},
        {u"\\nofolder\\x.bin", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND, kNone},
        {u"\\nofolder\\x.bin", kRW, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND, kNone},
        {u"\\t.bin", GENERIC_WRITE, TRUNCATE_EXISTING, NO_ERROR, ""},                   // emptied
        {u"\\t2.bin", GENERIC_WRITE, TRUNCATE_EXISTING, ERROR_FILE_NOT_FOUND, kNone},  // never made
    };
    for (const auto& o : opens) {
        SCOPED_TRACE(qplat::ToUtf8(o.name) + " " + std::to_string(o.disposition));
        HANDLE h = Open(o.name, o.access, 0, o.disposition);
        EXPECT_EQ(o.error, GetLastError());
        EXPECT_EQ(o.error == NO_ERROR || o.error == ERROR_ALREADY_EXISTS, h != INVALID_HANDLE_VALUE);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        EXPECT_EQ(o.after, root.Exists(o.name) ? root.ReadFile(o.name) : kNone);
    }
}

TEST_F(DeviceRootTest, ReadWriteSeekAndShortReads)
{
    HANDLE h = Open(u"\\data.bin", kRW, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &done, nullptr));
    EXPECT_EQ(11u, done);

    EXPECT_EQ(6u, SetFilePointer(h, 6, nullptr, FILE_BEGIN));
    char buffer[32] = {};
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ("world", std::string(buffer, done));  // a short read at the end is a success
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(0u, done);
    // A refused move leaves the pointer.
    for (const auto& [distance, from, at] : {std::tuple{-2, FILE_END, 9u}, {-2, FILE_CURRENT, 7u},
                                            {-100, FILE_BEGIN, INVALID_SET_FILE_POINTER}, {0, FILE_CURRENT, 7u}})
        EXPECT_EQ(at, SetFilePointer(h, distance, nullptr, from)) << distance << " from " << from;

    // Writing past the end extends; SetEndOfFile cuts at the pointer.
    ASSERT_TRUE(SetFilePointer(h, 5, nullptr, FILE_BEGIN) == 5u && SetEndOfFile(h));
    EXPECT_EQ(5u, GetFileSize(h, nullptr));
    ASSERT_TRUE(FlushFileBuffers(h) && CloseHandle(h));
    EXPECT_EQ("hello", root.ReadFile(u"\\data.bin"));

    // A read-only handle cannot write, a closed handle does nothing.
    h = Open(u"\\data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_FALSE(WriteFile(h, "x", 1, &done, nullptr));
    EXPECT_EQ(0u, done);
    EXPECT_EQ("hello", ReadAll(h));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(FailedWith(!CloseHandle(h), ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(h, buffer, 1, &done, nullptr));
    EXPECT_EQ(INVALID_FILE_SIZE, GetFileSize(h, nullptr));
}

TEST_F(DeviceRootTest, SharingBetweenHandles)
{
    root.WriteFile(u"\\s.bin", "x");
    HANDLE exclusive = Open(u"\\s.bin", kRW, 0, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, exclusive);
    EXPECT_TRUE(FailedWith(Open(u"\\S.BIN", GENERIC_READ, kShareRW, OPEN_EXISTING) == INVALID_HANDLE_VALUE,
                           ERROR_SHARING_VIOLATION));
    // A refused CREATE_ALWAYS must not have truncated the file first.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(u"\\s.bin", kRW, kShareRW, CREATE_ALWAYS));
    EXPECT_EQ("x", root.ReadFile(u"\\s.bin"));
    EXPECT_TRUE(FailedWith(!DeleteFileW(u"\\s.bin"), ERROR_SHARING_VIOLATION));
    CloseHandle(exclusive);

    // Readers sharing reads get along; a writer needs them to share writes.
    HANDLE reader1 = Open(u"\\s.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    HANDLE reader2 = Open(u"\\s.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(reader1 != INVALID_HANDLE_VALUE && reader2 != INVALID_HANDLE_VALUE);
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(u"\\s.bin", GENERIC_WRITE, kShareRW, OPEN_EXISTING));
    // A new reader that does not share reads conflicts with the open readers.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(u"\\s.bin", GENERIC_READ, 0, OPEN_EXISTING));
    CloseHandle(reader1), CloseHandle(reader2);

    HANDLE a = Open(u"\\s.bin", kRW, kShareRW, OPEN_EXISTING);
    HANDLE b = Open(u"\\s.bin", kRW, kShareRW, OPEN_EXISTING);
    EXPECT_TRUE(a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE);
    CloseHandle(a), CloseHandle(b);
    EXPECT_TRUE(DeleteFileW(u"\\s.bin"));
}

TEST_F(DeviceRootTest, NamesMatchWithoutCaseAndStayInsideTheRoot)
{
    root.WriteFile(u"\\SDMMC\\Autorun\\Param.QAV", "p");
    ASSERT_TRUE(Opens(u"\\sdmmc\\AUTORUN\\param.qav", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    // Forward slashes and doubled separators are accepted too.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"/SDMMC//autorun/PARAM.qav"));
    EXPECT_EQ(root.Path() + "/SDMMC/Autorun/Param.QAV", qplat::HostPath(u"\\sdmmc\\autorun\\param.qav"));
    // A new file in an existing folder lands next to the stored spelling.
    ASSERT_TRUE(Opens(u"\\sdmmc\\autorun\\New.txt", kRW, 0, CREATE_NEW));
    EXPECT_TRUE(root.Exists(u"\\SDMMC\\Autorun\\New.txt"));

    // Cyrillic names match without case as well.
    root.WriteFile(u"\\Журнал.db", "j");
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"\\ЖУРНАЛ.DB"));

    // ".." and the platform's own folder are out of reach.
    EXPECT_TRUE(
        FailedWith(Open(u"\\SDMMC\\..\\..\\etc\\passwd", GENERIC_READ, kShareRW, OPEN_EXISTING) == INVALID_HANDLE_VALUE,
                   ERROR_INVALID_NAME));
    EXPECT_EQ("", qplat::HostPath(u"\\..\\x"));
    ASSERT_FALSE(qplat::PlatformFolder().empty());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"\\.qav5-platform"));
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(u"\\.QAV5-Platform\\registry.txt", kRW, 0, OPEN_ALWAYS));
    EXPECT_FALSE(CreateDirectoryW(u"\\.qav5-platform\\x", nullptr));

    // Two spellings of one name, neither the one asked for: the first in the
    // byte order of their UTF-8 opens, whatever order the folder lists them in.
    root.WriteFile(u"\\Case\\ab.qav", "lower");
    std::ofstream(root.Host(u"\\Case") + "/AB.qav") << "upper";
    EXPECT_EQ("upper", root.ReadFile(u"\\case\\Ab.qav"));
}

// A card copied to the host, or another program, may leave links on the root.
// One that stays below it is followed (as democard allows). One that leads
// out, or into the platform's folder, whether its end exists or not, is a
// file that cannot be used: every call refuses it as access denied, and
// nothing outside is opened, made, written or deleted through it.
TEST_F(DeviceRootTest, LinksAreFollowedOnlyWhileTheyStayBelowTheRoot)
{
    namespace fs = std::filesystem;
    const fs::path outside = root.Beside("-outside");
    std::ofstream(outside / "text.txt") << "not the card's";
    root.WriteFile(u"\\DB\\kept.qav", "in");
    const fs::path db = root.Host(u"\\DB");
    fs::create_symlink("kept.qav", db / "Near.qav");
    fs::create_directory_symlink("..", db / "Up");
    EXPECT_TRUE(qplat::RewriteFile(u"\\db\\near.QAV", "in+", 3));
    EXPECT_EQ("in+", root.ReadFile(u"\\DB\\kept.qav"));
    EXPECT_EQ((std::vector<std::u16string>{u"kept.qav", u"Near.qav", u"Up"}), Find(u"\\DB\\up\\DB\\*"));
    EXPECT_EQ((std::vector<std::u16string>{u"DB"}), Find(u"\\DB\\Up\\*")) << "the platform's folder unlisted";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"\\DB\\Up\\.qav5-platform\\registry.txt"));

    fs::create_symlink(outside / "text.txt", db / "File.qav");
    fs::create_symlink(fs::path("../..") / outside.filename() / "text.txt", db / "Relative.qav");
    fs::create_symlink(outside / "new.qav", db / "Gone.qav");
    fs::create_directory_symlink(outside, db / "Folder");
    fs::create_symlink("../.qav5-platform/registry.txt", db / "Platform.qav");
    const auto refused = [](bool failed) {
        EXPECT_TRUE(failed);
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    };
    for (const char16_t* path : {u"\\DB\\File.qav", u"\\DB\\relative.QAV", u"\\DB\\Gone.qav",
                                 u"\\DB\\Folder\\text.txt", u"\\db\\FOLDER\\new.qav", u"\\DB\\Platform.qav"}) {
        SCOPED_TRACE(qplat::ToUtf8(path));
        for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, CREATE_NEW, TRUNCATE_EXISTING})
            refused(Open(path, kRW, kShareRW, disposition) == INVALID_HANDLE_VALUE);
        refused(!DeleteFileW(path));
        refused(!MoveFileW(path, u"\\DB\\moved.qav"));
        refused(!MoveFileW(u"\\DB\\kept.qav", path));
        refused(!CopyFileW(u"\\DB\\kept.qav", path, FALSE));
        refused(!CreateDirectoryW(path, nullptr));
        refused(GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES);
        WIN32_FIND_DATAW found;
        refused(FindFirstFileW(path, &found) == INVALID_HANDLE_VALUE);
        refused(!qplat::RewriteFile(path, "x", 1));
        EXPECT_EQ(nullptr, _wfopen(path, u"w"));
    }
    WIN32_FIND_DATAW found;
    refused(FindFirstFileW(u"\\DB\\Folder\\*", &found) == INVALID_HANDLE_VALUE);
    refused(!CreateDirectoryW(u"\\DB\\Folder\\Sub", nullptr));

    // A second name of a file outside the root (same file system) is read, never written in place; a
    // rewrite gives the card's name a file of its own.
    fs::create_hard_link(outside / "text.txt", db / "Hard.qav");
    for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING})
        refused(Open(u"\\DB\\Hard.qav", GENERIC_WRITE, kShareRW, disposition) == INVALID_HANDLE_VALUE);
    for (const char16_t* mode : {u"w", u"a", u"r+"}) EXPECT_EQ(nullptr, _wfopen(u"\\DB\\Hard.qav", mode));
    EXPECT_TRUE(Opens(u"\\DB\\Hard.qav", GENERIC_READ, kShareRW, OPEN_EXISTING));
    EXPECT_TRUE(qplat::RewriteFile(u"\\DB\\Hard.qav", "card", 4) && root.ReadFile(u"\\DB\\Hard.qav") == "card");

    // A folder swapped for a link out of the root after the lookup, just before a delete, a rename or a
    // new file (a rewrite's or a copy's temporary among them).
    std::ofstream(outside / "swapped.qav") << "not the card's";
    root.WriteFile(u"\\Swap\\swapped.qav", "card");
    const fs::path swap = root.Host(u"\\Swap"), real = swap.string() + "-real";
    const auto swapIn = [&] { fs::rename(swap, real), fs::create_directory_symlink(outside, swap); };
    using Step = qplat::CardStep;
    const std::pair<Step, std::function<bool()>> swaps[] = {
        {Step::Unlink, [] { return DeleteFileW(u"\\Swap\\swapped.qav"); }},
        {Step::Rename, [] { return MoveFileW(u"\\Swap\\swapped.qav", u"\\Swap\\moved.qav"); }},
        {Step::Create, [] { return qplat::RewriteFile(u"\\Swap\\swapped.qav", "new", 3); }},
        {Step::Create, [] { return CopyFileW(u"\\DB\\kept.qav", u"\\Swap\\swapped.qav", FALSE); }},
        {Step::Create, [] { return Opens(u"\\Swap\\made.qav", kRW, 0, CREATE_NEW); }},
    };
    for (const auto& [step, change] : swaps) {
        SCOPED_TRACE(static_cast<int>(step));
        qplat::AtNextCardStep(step, swapIn);
        refused(!change());
        fs::remove(swap), fs::rename(real, swap);
    }
    // Another file put in a name's place between the look and the open (a PC's rename over it) is neither
    // written nor cut; nor is a link put there followed out of the root, where a missing file would be made.
    const auto otherIn = [&] {
        { std::ofstream(swap / "other") << "the PC's"; }
        fs::rename(swap / "other", swap / "looked.qav");
    };
    const auto linkIn = [&] { fs::create_symlink(outside / "made.qav", swap / "new.qav"); };
    struct SwappedOpen { const char* what; std::function<void()> act; std::function<bool()> open; const char* looked; };
    const SwappedOpen opens[] = {
        {"made anew", otherIn, [] { return Opens(u"\\Swap\\looked.qav", kRW, kShareRW, CREATE_ALWAYS); }, "the PC's"},
        {"cut as a stream", otherIn, [] { return _wfopen(u"\\Swap\\looked.qav", u"w") != nullptr; }, "the PC's"},
        {"made through a link", linkIn, [] { return _wfopen(u"\\Swap\\new.qav", u"w") != nullptr; }, "looked at"},
    };
    for (const SwappedOpen& c : opens) {
        root.WriteFile(u"\\Swap\\looked.qav", "looked at");
        qplat::AtNextCardStep(qplat::CardStep::Open, c.act);
        const bool opened = c.open();
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(opened, false), FIELD_IS(root.ReadFile(u"\\Swap\\looked.qav"), c.looked)))
            << c.what;
        fs::remove(swap / "new.qav");
    }
    EXPECT_EQ("card", root.ReadFile(u"\\Swap\\swapped.qav"));
    EXPECT_EQ("not the card's", qtest::ReadHostFile(outside / "swapped.qav"));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(outside)) left.insert(entry.path().filename().string());
    EXPECT_EQ((std::set<std::string>{"swapped.qav", "text.txt"}), left);
    EXPECT_EQ("not the card's", qtest::ReadHostFile(outside / "text.txt"));
    EXPECT_EQ("in+", root.ReadFile(u"\\DB\\kept.qav"));
}

// A look at what a name holds that the card fails (an I/O error, no memory, no handle left, no permission on
// the way) was taken for no file: a settings save then wrote the factory block over the card's. Only "no such
// file" and "not a folder" are an absence; every other failure fails the call as the card's, and nothing is
// made, written or deleted.
TEST_F(DeviceRootTest, ALookTheCardFailsIsNeverTakenForNoFile)
{
    root.WriteFile(u"\\DB\\param.qav", "kept");
    WIN32_FIND_DATAW found;
    const std::pair<int, DWORD> faults[] = {{EIO, ERROR_READ_FAULT}, {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
                                            {EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {EACCES, ERROR_ACCESS_DENIED}};
    // The look that fails (the file's own, a folder on the way, the listing that finds another spelling), and
    // the name the calls use.
    const std::pair<const char*, const char16_t*> places[] = {
        {"param.qav", u"\\DB\\param.qav"}, {"DB", u"\\DB\\param.qav"}, {"DB", u"\\DB\\new.qav"},
        {"DB/", u"\\DB\\PARAM.QAV"}, {"DB/", u"\\DB\\new.qav"}};
    for (const auto& [error, told] : faults) {
        for (const auto& [leaf, path] : places) {
            SCOPED_TRACE(testing::Message() << error << " at " << leaf << " for " << qplat::ToUtf8(path));
            qplat::FailCardLooks(qplat::LooksAt(leaf, error));
            EXPECT_TRUE(FailedWith(GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES, told));
            EXPECT_TRUE(FailedWith(FindFirstFileW(path, &found) == INVALID_HANDLE_VALUE, told));
            EXPECT_TRUE(FailedWith(!Opens(path, GENERIC_READ, kShareRW, OPEN_EXISTING), told));
            EXPECT_TRUE(FailedWith(!Opens(path, kRW, kShareRW, OPEN_ALWAYS), told));
            EXPECT_TRUE(FailedWith(!qplat::RewriteFile(path, "factory", 7), told));
            EXPECT_TRUE(FailedWith(!DeleteFileW(path), told));
            EXPECT_TRUE(FailedWith(qplat::SetAsideName(u"\\DB\\param", u".qav").empty(), told));
            EXPECT_EQ(nullptr, _wfopen(path, u"w"));
            if (std::string(leaf) == "DB/") {
                EXPECT_TRUE(FailedWith(FindFirstFileW(u"\\DB\\*", &found) == INVALID_HANDLE_VALUE, told));
            }
            qplat::FailCardLooks(nullptr);
            EXPECT_EQ("kept", root.ReadFile(u"\\DB\\param.qav"));
            EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"\\DB\\new.qav"));
        }
    }
    // The card fails between the lookup's look and the call's own (whether a folder, read-only, the same file).
    const std::function<bool()> calls[] = {
        [] { return GetFileAttributesW(u"\\DB\\param.qav") == INVALID_FILE_ATTRIBUTES; },
        [&] { return FindFirstFileW(u"\\DB\\param.qav", &found) == INVALID_HANDLE_VALUE; },
        [] { return !Opens(u"\\DB\\param.qav", GENERIC_READ, kShareRW, OPEN_EXISTING); },
        [] { return !Opens(u"\\DB\\param.qav", kRW, kShareRW, OPEN_EXISTING); },
        [] { return !qplat::RewriteFile(u"\\DB\\param.qav", "factory", 7); },
        [] { return !CopyFileW(u"\\DB\\param.qav", u"\\DB\\copy.qav", FALSE); },
        [] { return !MoveFileW(u"\\DB\\param.qav", u"\\DB\\moved.qav"); },
        [] { return !DeleteFileW(u"\\DB\\param.qav"); }};
    for (const auto& call : calls) {
        int looks = 0;
        qplat::FailCardLooks(
            [&looks](const std::string& p) { return qplat::LooksAt("param.qav", 1)(p) && ++looks == 2 ? EIO : 0; });
        EXPECT_TRUE(FailedWith(call(), ERROR_READ_FAULT)) << looks;
        qplat::FailCardLooks(nullptr);
        EXPECT_EQ("kept", root.ReadFile(u"\\DB\\param.qav")) << looks;
    }
    EXPECT_FALSE(root.Exists(u"\\DB\\copy.qav") || root.Exists(u"\\DB\\moved.qav"));
    // "No such file" and "not a folder" stay an absence.
    for (const int error : {ENOENT, ENOTDIR}) {
        qplat::FailCardLooks(qplat::LooksAt("new.qav", error));
        EXPECT_TRUE(FailedWith(GetFileAttributesW(u"\\DB\\new.qav") == INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(qplat::SetAsideName(u"\\DB\\new", u".qav"), u"\\DB\\new.qav");
    }
    qplat::FailCardLooks(nullptr);
}

TEST_F(DeviceRootTest, FolderOperations)
{
    EXPECT_TRUE(CreateDirectoryW(u"\\SDMMC", nullptr));
    EXPECT_TRUE(FailedWith(!CreateDirectoryW(u"\\sdmmc", nullptr), ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(FailedWith(!CreateDirectoryW(u"\\a\\b", nullptr), ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributesW(u"\\SDMMC"));

    // A folder cannot be opened as a file or deleted as one.
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(u"\\SDMMC", GENERIC_READ, kShareRW, OPEN_EXISTING));
    EXPECT_FALSE(DeleteFileW(u"\\SDMMC"));

    root.WriteFile(u"\\SDMMC\\f.txt", "f");
    EXPECT_TRUE(FailedWith(!RemoveDirectoryW(u"\\SDMMC"), ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(DeleteFileW(u"\\sdmmc\\F.TXT"));
    EXPECT_TRUE(FailedWith(!DeleteFileW(u"\\sdmmc\\F.TXT"), ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(RemoveDirectoryW(u"\\sdmmc"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"\\SDMMC"));
}

TEST_F(DeviceRootTest, CopyAndMove)
{
    root.WriteFile(u"\\src.txt", "source");
    root.WriteFile(u"\\dst.txt", "old");
    EXPECT_TRUE(FailedWith(!CopyFileW(u"\\src.txt", u"\\dst.txt", TRUE), ERROR_FILE_EXISTS));
    EXPECT_EQ("old", root.ReadFile(u"\\dst.txt"));
    EXPECT_TRUE(CopyFileW(u"\\SRC.txt", u"\\dst.txt", FALSE));
    EXPECT_EQ("source", root.ReadFile(u"\\dst.txt"));
    EXPECT_TRUE(FailedWith(!CopyFileW(u"\\none.txt", u"\\x.txt", FALSE), ERROR_FILE_NOT_FOUND));
    // Copying a file onto itself must not destroy it.
    EXPECT_FALSE(CopyFileW(u"\\src.txt", u"\\SRC.TXT", FALSE));
    EXPECT_EQ("source", root.ReadFile(u"\\src.txt"));

    // A copy cut short by a write failure leaves the old target whole.
    root.WriteFile(u"\\big.txt", std::string(1000, 'b'));
    qplat::FailFileWritesAfter(10);
    EXPECT_FALSE(CopyFileW(u"\\big.txt", u"\\dst.txt", FALSE));
    qplat::FailFileWritesAfter(-1);
    EXPECT_EQ("source", root.ReadFile(u"\\dst.txt"));

    EXPECT_TRUE(FailedWith(!MoveFileW(u"\\src.txt", u"\\dst.txt"), ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileW(u"\\src.txt", u"\\moved.txt"));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(root.Exists(u"\\src.txt"), false),
                                 FIELD_IS(root.ReadFile(u"\\moved.txt"), "source")));
    // Changing only the letter case is a rename of the same file.
    EXPECT_TRUE(MoveFileW(u"\\moved.txt", u"\\MOVED.TXT"));
    EXPECT_EQ(std::vector<std::u16string>{u"MOVED.TXT"}, Find(u"\\mov*"));
}

TEST_F(DeviceRootTest, FindPatterns)
{
    root.WriteFile(u"\\DB\\Wheel1.dat", "1");
    root.WriteFile(u"\\DB\\wheel22.DAT", "22");
    root.WriteFile(u"\\DB\\README", "r");
    root.WriteFile(u"\\DB\\notes.txt", "n");
    root.MakeFolder(u"\\DB\\Sub");

    auto all = Find(u"\\db\\*.*");
    EXPECT_EQ((std::vector<std::u16string>{u"notes.txt", u"README", u"Sub", u"Wheel1.dat", u"wheel22.DAT"}), all);
    EXPECT_EQ((std::vector<std::u16string>{u"Wheel1.dat", u"wheel22.DAT"}), Find(u"\\DB\\WHEEL*.dat"));
    EXPECT_EQ((std::vector<std::u16string>{u"Wheel1.dat"}), Find(u"\\DB\\wheel?.dat"));
    EXPECT_EQ((std::vector<std::u16string>{u"README", u"Sub"}), Find(u"\\DB\\*."));
    EXPECT_EQ(5u, Find(u"\\DB\\*").size());

    // The entries carry size and kind.
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(u"\\DB\\wheel22.dat", &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(data.cFileName, u"wheel22.DAT"), FIELD_IS(data.nFileSizeLow, 2u),
                                 FIELD_IS(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u)));
    EXPECT_FALSE(FindNextFileW(h, &data));
    FindClose(h);

    // A folder named without a wildcard finds the folder itself.
    h = FindFirstFileW(u"\\db", &data);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(data.cFileName, u"DB"),
                                 FIELD_IS(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY)));
    FindClose(h);

    EXPECT_TRUE(FailedWith(FindFirstFileW(u"\\nowhere\\*.*", &data) == INVALID_HANDLE_VALUE, ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(FailedWith(FindFirstFileW(u"\\DB\\*.xyz", &data) == INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND));

    // The root lists the handheld's folders only, never ".", ".." or the
    // platform's hidden folder.
    ASSERT_FALSE(qplat::PlatformFolder().empty());
    EXPECT_EQ(std::vector<std::u16string>{u"DB"}, Find(u"\\*.*"));
}

TEST_F(DeviceRootTest, RewriteReplacesWholeOrNothing)
{
    qplat::SyncFileWrites(true);  // the real road, with its syncs
    const std::string old = std::string("old content\0with a zero", 24);
    root.WriteFile(u"\\SDMMC\\param.qav", old);

    ASSERT_TRUE(qplat::RewriteFile(u"\\sdmmc\\PARAM.QAV", "new", 3));
    EXPECT_EQ("new", root.ReadFile(u"\\SDMMC\\param.qav"));

    // Fail in the middle of the new content: the old file stays byte for byte
    // and no temporary file is left behind.
    std::string big(5000, 'z');
    qplat::FailFileWritesAfter(100);
    SetLastError(NO_ERROR);
    EXPECT_TRUE(FailedWith(!qplat::RewriteFile(u"\\SDMMC\\param.qav", big.data(), big.size()), ERROR_DISK_FULL));
    qplat::FailFileWritesAfter(-1);
    EXPECT_EQ("new", root.ReadFile(u"\\SDMMC\\param.qav"));

    {
        qplat::FailFileWritesAfter(10);
        qplat::FileRewrite rewrite(u"\\SDMMC\\param.qav");
        ASSERT_TRUE(rewrite.Ok());
        EXPECT_TRUE(rewrite.Write("0123456789", 10));
        EXPECT_FALSE(rewrite.Write("more", 4));
        EXPECT_FALSE(rewrite.Commit());
        qplat::FailFileWritesAfter(-1);
    }
    EXPECT_EQ("new", root.ReadFile(u"\\SDMMC\\param.qav"));

    {
        // Abandoned without Commit: nothing changes.
        qplat::FileRewrite rewrite(u"\\SDMMC\\param.qav");
        EXPECT_TRUE(rewrite.Write("abandoned", 9));
    }
    EXPECT_EQ("new", root.ReadFile(u"\\SDMMC\\param.qav"));

    {
        qplat::FileRewrite rewrite(u"\\SDMMC\\param.qav");
        EXPECT_TRUE(rewrite.Write("pi", 2));
        EXPECT_TRUE(rewrite.Write("eces", 4));
        EXPECT_TRUE(rewrite.Commit());
    }
    EXPECT_EQ("pieces", root.ReadFile(u"\\SDMMC\\param.qav"));
    EXPECT_EQ(std::vector<std::u16string>{u"param.qav"}, Find(u"\\SDMMC\\*"));

    // A rewrite in a missing folder fails without creating anything.
    EXPECT_TRUE(FailedWith(!qplat::RewriteFile(u"\\nofolder\\x.bin", "x", 1), ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(root.Exists(u"\\nofolder"));
}

TEST_F(DeviceRootTest, InjectedWriteFailureThroughWriteFile)
{
    HANDLE h = Open(u"\\w.bin", kRW, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    qplat::FailFileWritesAfter(4);
    DWORD written = 99;
    EXPECT_FALSE(WriteFile(h, "abcdefgh", 8, &written, nullptr));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(written, 4u), FIELD_IS(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL))));

    EXPECT_FALSE(WriteFile(h, "x", 1, &written, nullptr));
    EXPECT_EQ(0u, written);
    qplat::FailFileWritesAfter(-1);
    EXPECT_TRUE(WriteFile(h, "x", 1, &written, nullptr));
    CloseHandle(h);
    EXPECT_EQ("abcdx", root.ReadFile(u"\\w.bin"));
}

// A change is done only once the storage keeps it: a rename into place or a
// deletion once its folder is synced, a new file once its folder, which keeps
// its name, is synced at its first flush. A failed sync reports failure.
TEST_F(DeviceRootTest, AFailedSyncIsAFailureNotADurableChange)
{
    root.WriteFile(u"\\SDMMC\\param.qav", "old");
    qplat::FailFileSyncsAfter(1);  // the file's own sync goes, its folder's fails: in place, only not confirmed
    SetLastError(NO_ERROR);
    EXPECT_TRUE(FailedWith(!qplat::RewriteFile(u"\\SDMMC\\param.qav", "new", 3), ERROR_CHANGE_NOT_CONFIRMED));
    EXPECT_EQ("new", root.ReadFile(u"\\SDMMC\\param.qav"));
    qplat::FailFileSyncsAfter(0);
    EXPECT_TRUE(FailedWith(!qplat::RewriteFile(u"\\SDMMC\\param.qav", "not", 3), ERROR_WRITE_FAULT));
    {
        qplat::FailFileSyncsAfter(1);
        qplat::FileRewrite rewrite(u"\\SDMMC\\param.qav");
        ASSERT_TRUE(rewrite.Write("newer", 5));
        EXPECT_FALSE(rewrite.Commit());
        EXPECT_FALSE(rewrite.Commit()) << "still not synced";
        qplat::FailFileSyncsAfter(-1);
        EXPECT_TRUE(rewrite.Commit()) << "the folder's sync tried again";
    }
    EXPECT_EQ("newer", root.ReadFile(u"\\SDMMC\\param.qav"));

    root.WriteFile(u"\\gone.bin", "x");
    qplat::FailFileSyncsAfter(0);
    // Made, only not confirmed: told apart from a change that was not made.
    EXPECT_TRUE(FailedWith(!DeleteFileW(u"\\gone.bin"), ERROR_CHANGE_NOT_CONFIRMED));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"\\gone.bin"));
    // A rename and a new folder are kept by their folders' syncs alike.
    for (long long syncs : {0, 1}) {
        qplat::FailFileSyncsAfter(syncs);
        EXPECT_TRUE(FailedWith(!MoveFileW(u"\\SDMMC\\param.qav", u"\\param.bad"), ERROR_CHANGE_NOT_CONFIRMED)) << syncs;
        qplat::FailFileSyncsAfter(-1);
        EXPECT_TRUE(MoveFileW(u"\\param.bad", u"\\SDMMC\\param.qav")) << "moved, only not kept";
    }
    qplat::FailFileSyncsAfter(0);
    SetLastError(NO_ERROR);
    EXPECT_TRUE(FailedWith(!CreateDirectoryW(u"\\SDMMC\\DB2", nullptr), ERROR_CHANGE_NOT_CONFIRMED));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(u"\\SDMMC\\DB2"));
    qplat::FailFileSyncsAfter(-1);
    // A change that is not made keeps the storage's own error.
    SetLastError(NO_ERROR);
    EXPECT_TRUE(FailedWith(!DeleteFileW(u"\\gone.bin"), ERROR_FILE_NOT_FOUND));

    // A new file: made by one handle, written and flushed through another,
    // as a journal's first record is.
    ASSERT_TRUE(Opens(u"\\SDMMC\\new.qav", kRW, kShareRW, CREATE_NEW));
    HANDLE h = Open(u"\\SDMMC\\new.qav", kRW, kShareRW, OPEN_ALWAYS);
    DWORD written = 0;
    ASSERT_TRUE(h != INVALID_HANDLE_VALUE && WriteFile(h, "rec", 3, &written, nullptr));
    // Its folder is not synced at first; once it was, only the file is.
    for (const auto& [syncs, flushed] : {std::pair{1LL, false}, {-1LL, true}, {1LL, true}, {0LL, false}}) {
        qplat::FailFileSyncsAfter(syncs);
        EXPECT_EQ(flushed, FlushFileBuffers(h) != FALSE) << syncs;
    }
    qplat::FailFileSyncsAfter(-1);
    CloseHandle(h);

    // A new file whose folder went from under it (the id a later file may
    // get): its folder is nothing to keep, not a failure of every flush.
    ASSERT_TRUE(CreateDirectoryW(u"\\SDMMC\\Gone", nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, h = Open(u"\\SDMMC\\Gone\\new.qav", kRW, kShareRW, CREATE_NEW));
    std::filesystem::remove_all(root.Host(u"\\SDMMC\\Gone"));
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
}

// The injected kill ends a child process at the nth change of the storage:
// what the child changed before is on the card, nothing after, and a torn
// write leaves the first half of its bytes.
TEST_F(DeviceRootTest, InjectedKillStrikesAtTheNthChange)
{
    struct Case {
        long long n;
        bool tear;
        bool killed;
        const char* file;
        bool goneKept;
    } cases[] = {
        {1, false, true, "", true},              // before the first write
        {2, false, true, "abcd", true},          // before the flush
        {3, false, true, "abcd", true},          // before the second write
        {3, true, true, "abcdefg", true},        // half-way through it
        {4, true, true, "abcdefghij", true},     // before the deletion
        {5, false, true, "abcdefghij", false},   // after it, before its folder's sync
        {0, false, false, "abcdefghij", false},  // never
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        SCOPED_TRACE(c.tear);
        root.WriteFile(u"\\gone.bin", "x");
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            qplat::KillAtStorageChange(c.n, c.tear);
            HANDLE h = Open(u"\\k.bin", kRW, 0, CREATE_ALWAYS);
            DWORD written = 0;
            WriteFile(h, "abcd", 4, &written, nullptr);
            FlushFileBuffers(h);
            WriteFile(h, "efghij", 6, &written, nullptr);
            CloseHandle(h);
            DeleteFileW(u"\\gone.bin");
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_EQ(c.killed, WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(c.file, root.ReadFile(u"\\k.bin"));
        EXPECT_EQ(c.goneKept, root.Exists(u"\\gone.bin"));
    }
}

TEST_F(DeviceRootTest, ReadOnlyFilesAreKept)
{
    root.WriteFile(u"\\ro.txt", "keep");
    std::filesystem::permissions(root.Host(u"\\ro.txt"), std::filesystem::perms::owner_read);
    EXPECT_NE(0u, GetFileAttributesW(u"\\RO.TXT") & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(Opens(u"\\ro.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_TRUE(FailedWith(Open(u"\\ro.txt", kRW, 0, OPEN_EXISTING) == INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED));
    EXPECT_EQ(INVALID_HANDLE_VALUE, Open(u"\\ro.txt", kRW, 0, CREATE_ALWAYS));
    EXPECT_TRUE(FailedWith(!qplat::RewriteFile(u"\\ro.txt", "new", 3), ERROR_ACCESS_DENIED));
    EXPECT_FALSE(DeleteFileW(u"\\ro.txt"));
    root.WriteFile(u"\\src.txt", "new");
    EXPECT_TRUE(FailedWith(!CopyFileW(u"\\src.txt", u"\\ro.txt", FALSE), ERROR_ACCESS_DENIED));
    EXPECT_EQ("keep", root.ReadFile(u"\\ro.txt"));

    // The platform's own files alike: a new date or zone is refused, a
    // registry change stands while the program runs and is not flushed.
    struct PlatformFile { const char* name; const char* text; DWORD (*change)(); DWORD refusal; };
    const PlatformFile files[] = {
        {"clock.txt", "86400000\n",
         [] {
             SYSTEMTIME t{2031, 6, 0, 15, 12, 0, 0, 0};
             return SetSystemTime(&t) ? DWORD{NO_ERROR} : GetLastError();
         },
         ERROR_ACCESS_DENIED},
        {"timezone.txt", "not read\n",
         [] {
             TIME_ZONE_INFORMATION z{};
             z.Bias = -120;
             return SetTimeZoneInformation(&z) ? DWORD{NO_ERROR} : GetLastError();
         },
         ERROR_ACCESS_DENIED},
        {"registry.txt", "QAV5-REGISTRY 1\nEND\n",
         [] {
             HKEY key = nullptr;
             if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"New", 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
                 return DWORD{ERROR_INVALID_HANDLE};
             const LONG flushed = RegFlushKey(key);
             RegCloseKey(key);
             return static_cast<DWORD>(flushed);
         },
         ERROR_WRITE_FAULT},
        {"bluetooth.txt", "radio = on\n",
         [] {
             qplat::Neighbour sensor;
             sensor.address = 0x00126f0de301, sensor.name = "LX412 12345";
             return qplat::AddNeighbour(sensor) ? DWORD{NO_ERROR} : GetLastError();
         },
         ERROR_ACCESS_DENIED},
    };
    for (const PlatformFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string host = qplat::PlatformFolder() + "/" + file.name;
        std::filesystem::remove(host);
        { std::ofstream(host) << file.text; }
        std::filesystem::permissions(host, std::filesystem::perms::owner_read);
        root.Reload();
        EXPECT_EQ(file.refusal, file.change());
        EXPECT_EQ(file.text, qtest::ReadHostFile(host));
        EXPECT_EQ(std::filesystem::perms::owner_read, std::filesystem::status(host).permissions());
    }
}

// A pipe in a file's place (made on a PC, or left by a tool) would hold an
// ordinary open until its other end came: it is refused at once as a file
// that cannot be opened, by every way of opening, for reading and writing,
// and stays as it is. A run that breaks this does not end; the harness's
// time limit is its bound.
TEST_F(DeviceRootTest, AnythingButARegularFileIsRefusedAtOnce)
{
    const std::string pipe = root.Host(u"\\pipe.qav");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0644));
    // Looked at, never opened: an open alone reaches a pipe's other end or a device's driver.
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_LE(0, opens);
    ASSERT_LE(0, ::inotify_add_watch(opens, pipe.c_str(), IN_OPEN));
    struct Way {
        DWORD access, disposition;
    };
    for (const Way& w :
         {Way{GENERIC_READ, OPEN_EXISTING}, Way{GENERIC_READ, OPEN_ALWAYS}, Way{GENERIC_WRITE, OPEN_EXISTING},
          Way{kRW, OPEN_ALWAYS}, Way{kRW, CREATE_ALWAYS}, Way{GENERIC_WRITE, TRUNCATE_EXISTING}}) {
        SCOPED_TRACE(testing::Message() << std::hex << w.access << " " << w.disposition);
        EXPECT_TRUE(FailedWith(Open(u"\\PIPE.qav", w.access, kShareRW, w.disposition) == INVALID_HANDLE_VALUE,
                               ERROR_ACCESS_DENIED));
    }
    for (const char16_t* mode : {u"r", u"rb", u"r+", u"w", u"ab", u"a+"}) {
        FILE* f = _wfopen(u"\\pipe.qav", mode);
        EXPECT_EQ(nullptr, f) << qplat::ToUtf8(mode);
        if (f) std::fclose(f);
    }
    EXPECT_FALSE(CopyFileW(u"\\pipe.qav", u"\\copy.qav", FALSE));
    EXPECT_FALSE(root.Exists(u"\\copy.qav"));
    char event[256];
    EXPECT_EQ(-1, ::read(opens, event, sizeof event)) << "the pipe was opened";
    ::close(opens);
    struct stat st {};
    ASSERT_EQ(0, ::stat(pipe.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A file beside it opens, reads and writes as ever.
    root.WriteFile(u"\\file.bin", "0123");
    HANDLE h = Open(u"\\file.bin", kRW, 0, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ("0123", ReadAll(h));
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "45", 2, &written, nullptr));
    CloseHandle(h);
    EXPECT_EQ("012345", root.ReadFile(u"\\file.bin"));
    FILE* f = _wfopen(u"\\file.bin", u"rb");
    ASSERT_NE(nullptr, f);
    std::fclose(f);
}

TEST_F(DeviceRootTest, StreamFilesTranslateLineEndsInTextMode)
{
    root.MakeFolder(u"\\Ref");
    FILE* f = _wfopen(u"\\ref\\Wheel.ref", u"w");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(0, fputws(u"Колесо 1\n", f));
    EXPECT_EQ(0, fputws(u"12.5\r\n", f));  // a CR already there is kept as it is
    EXPECT_EQ(0, std::fclose(f));
    EXPECT_EQ("\xCA\xEE\xEB\xE5\xF1\xEE 1\r\n12.5\r\r\n", root.ReadFile(u"\\Ref\\Wheel.ref"));

    f = _wfopen(u"\\Ref\\wheel.REF", u"r");
    ASSERT_NE(nullptr, f);
    WCHAR line[64];
    ASSERT_NE(nullptr, fgetws(line, 64, f));
    EXPECT_EQ(std::u16string(u"Колесо 1\n"), line);
    ASSERT_NE(nullptr, fgetws(line, 4, f));  // bounded by the buffer
    EXPECT_EQ(std::u16string(u"12."), line);
    ASSERT_NE(nullptr, fgetws(line, 64, f));
    EXPECT_EQ(std::u16string(u"5\r\n"), line);
    EXPECT_EQ(nullptr, fgetws(line, 64, f));
    std::fclose(f);

    // Binary mode writes the bytes as given; append adds at the end.
    f = _wfopen(u"\\Ref\\raw.bin", u"wb");
    ASSERT_NE(nullptr, f);
    std::fputs("a\nb", f);
    std::fclose(f);
    f = _wfopen(u"\\Ref\\raw.bin", u"ab");
    ASSERT_NE(nullptr, f);
    std::fputs("\n", f);
    std::fclose(f);
    EXPECT_EQ("a\nb\n", root.ReadFile(u"\\Ref\\raw.bin"));

    for (const auto& [path, mode] : {std::pair{u"\\Ref\\missing.txt", u"r"}, std::pair{u"\\NoFolder\\x.txt", u"w"},
                                     std::pair{u"\\Ref", u"r"}, std::pair{u"\\Ref\\x.txt", u"q"}})
        EXPECT_EQ(nullptr, _wfopen(path, mode)) << qplat::ToUtf8(path) << " " << qplat::ToUtf8(mode);
}

}  // namespace
