// A device root whose platform folder cannot hold the single-copy lock is no
// sign of a second copy: the program says so in one line and runs, guarded by
// its window check, which still turns a true second copy away. Where no guard
// is left it does not run at all.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ProgramScript.h"

namespace {

namespace fs = std::filesystem;

class InstanceClaimRun : public qtest::ProgramRunTest {
public:
    // Runs the program on the root with the script (through `prefix`, a
    // command that starts it), here or for a copy in the background; its
    // status, and its standard error in `err`.
    int Run(const std::string& script, std::string& err, const std::string& name = "script",
            const std::string& prefix = "", std::string rootPath = "")
    {
        if (rootPath.empty()) rootPath = root.Path();
        const fs::path errPath = dir / (name + ".err");
        const int status = qtest::RunProgramScript(rootPath, dir / (name + ".txt"), script, errPath, prefix);
        err = qtest::ReadHostFile(errPath);
        return status;
    }

protected:
    static long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

    fs::path PlatformFolder() const { return fs::path(root.Path()) / ".qav5-platform"; }
};

// The first copy of a test runs its script in the background, with its
// process id known so that it can be asked to close.
class BackgroundCopy {
public:
    // The usual first copy: its start screen up once `shot` is there, then
    // running until asked to close.
    BackgroundCopy(InstanceClaimRun& test, const fs::path& shot)
        : BackgroundCopy(test, "wait 300\nsnapshot " + shot.string() + "\nwait 600000\nquit\n", shot.string() + ".pid")
    {
    }
    BackgroundCopy(InstanceClaimRun& test, std::string script, fs::path pidFile, std::string rootPath = "")
        : m_pidFile(std::move(pidFile))
    {
        m_thread = std::thread([this, &test, script, rootPath] {
            status = test.Run(script, err, "first", "sh -c 'echo $$ > \"" + m_pidFile.string() +
                                                           "\"; exec \"$0\" \"$@\"' ", rootPath);
            ended = true;
        });
    }
    ~BackgroundCopy() { Closed(); }
    // Asks the copy to close by its process id, as the window system would.
    void Close()
    {
        pid_t pid = 0;
        if (std::ifstream(m_pidFile) >> pid && pid > 0 && !ended) ::kill(pid, SIGTERM);
    }
    // Asks it to close and waits for its end; its exit status.
    int Closed()
    {
        Close();
        if (m_thread.joinable()) m_thread.join();
        return status;
    }
    std::atomic<bool> ended{false};
    int status = -1;
    std::string err;

private:
    fs::path m_pidFile;
    std::thread m_thread;
};

// A file in place of the platform's folder, or a link that leads out of the
// root (never followed: the platform's files would be written there).
TEST_F(InstanceClaimRun, APlatformFolderReplacedByAFileIsSaidAndTheProgramRuns)
{
    const fs::path outside = root.Beside("-outside");
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a file");
        fs::remove_all(PlatformFolder());
        if (link) fs::create_directory_symlink(outside, PlatformFolder());
        else std::ofstream(PlatformFolder()) << "not a folder";
        std::string err;
        const std::string shot = (dir / "start.png").string();
        ASSERT_EQ(Run("wait 300\nsnapshot " + shot + "\nquit\n", err), 0) << err;
        EXPECT_TRUE(fs::remove(shot)) << "the program ran its script";
        EXPECT_EQ(Lines(err), link ? 3 : 2) << "the link, the lock, and the program folder the registry there named: "
                                            << err;
        EXPECT_NE(err.find(".qav5-platform"), std::string::npos) << err;
        EXPECT_NE(err.find("window check"), std::string::npos) << err;
        EXPECT_TRUE(fs::is_empty(outside));
    }
}

TEST_F(InstanceClaimRun, WithoutTheLockTheWindowCheckStillTurnsASecondCopyAway)
{
    fs::remove_all(PlatformFolder());
    std::ofstream(PlatformFolder()) << "not a folder";
    const fs::path firstShot = dir / "first.png", secondShot = dir / "second.png";
    // The first copy signals with a snapshot that its start screen is up and
    // runs on until it is asked to close.
    BackgroundCopy first(*this, firstShot);
    ASSERT_TRUE(qtest::AwaitFile(firstShot)) << "the first copy did not come up";
    std::string err;
    EXPECT_EQ(Run("wait 300\nsnapshot " + secondShot.string() + "\nquit\n", err, "second"), 0) << err;
    EXPECT_EQ(first.Closed(), 0) << first.err;
    EXPECT_FALSE(fs::exists(secondShot)) << "the second copy never ran its script";
    EXPECT_EQ(err, "") << "a second copy ends quietly, as on a writable root";
}

TEST_F(InstanceClaimRun, ARootReachedThroughALinkIsTheSameRootToTheWindowCheck)
{
    fs::remove_all(PlatformFolder());
    std::ofstream(PlatformFolder()) << "not a folder";
    const fs::path link = dir / "card-link";
    fs::create_directory_symlink(root.Path(), link);
    const fs::path firstShot = dir / "first.png", secondShot = dir / "second.png";
    std::string err;
    {
        BackgroundCopy first(*this, firstShot);
        ASSERT_TRUE(qtest::AwaitFile(firstShot)) << "the first copy did not come up";
        EXPECT_EQ(Run("wait 300\nsnapshot " + secondShot.string() + "\nquit\n", err, "second", "", link.string()), 0)
            << err;
    }
    EXPECT_FALSE(fs::exists(secondShot)) << "the copy started through the link never ran its script";
}

// The single-copy check comes before the screen (a window mapped before it would take the first
// copy's keys): a second copy that can open no window and has no script still hands over.
TEST_F(InstanceClaimRun, ASecondCopyHandsOverBeforeItOpensAWindow)
{
    const fs::path firstShot = dir / "first.png", errPath = dir / "second.err";
    BackgroundCopy first(*this, firstShot);
    ASSERT_TRUE(qtest::AwaitFile(firstShot)) << "the first copy did not come up";
    const int raw = std::system(("env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 DISPLAY=:gone '" +
                                 std::string(QAV5_BINARY_DIR) + "/shell/Qav5_PA' --root '" + root.Path() + "' 2>'" +
                                 errPath.string() + "'")
                                    .c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << qtest::ReadHostFile(errPath);
    EXPECT_EQ(first.Closed(), 0) << first.err;
}

TEST_F(InstanceClaimRun, ASecondStartWakesACopyAsleepWithoutAWindowAndStartsOnceItHasEnded)
{
    // The start screen's power key closes the program's windows, then the
    // device sleeps; the program ends once it is woken, and the second copy
    // runs in its place.
    const fs::path asleep = dir / "asleep.png", secondShot = dir / "second.png";
    std::string err;
    BackgroundCopy first(*this,
                         "wait 300\npower\nwait 200\ntap 155 190\nwait 200\nsnapshot " + asleep.string() +
                             "\nwait 600000\nquit\n",
                         dir / "first.pid");
    ASSERT_TRUE(qtest::AwaitFile(asleep)) << "the first copy did not fall asleep";
    EXPECT_EQ(Run("wait 300\nsnapshot " + secondShot.string() + "\nquit\n", err, "second"), 0) << err;
    EXPECT_TRUE(fs::exists(secondShot)) << "the second copy did not start: " << err;
    EXPECT_NE(err.find("has been woken and has ended"), std::string::npos) << err;
    EXPECT_EQ(first.Closed(), 0) << first.err;
}

TEST_F(InstanceClaimRun, AReadOnlyRootIsSaidAndTheProgramRuns)
{
    // Permission bits do not hold the super-user back, so the program is
    // run as another user there.
    std::string prefix;
    if (::geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "a read-only root needs a user that permissions bind: not root, or setpriv to become one";
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        const fs::path program = fs::path(QAV5_BINARY_DIR) / "shell" / "Qav5_PA";
        if (std::system((prefix + "test -x \"" + program.string() + "\"").c_str()) != 0)
            GTEST_SKIP() << "the program cannot be run as another user from this build folder";
        fs::permissions(dir, fs::perms::all, fs::perm_options::add);
    }
    fs::remove_all(PlatformFolder());
    fs::permissions(root.Path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    std::string err;
    const std::string shot = (dir / "start.png").string();
    EXPECT_EQ(Run("wait 300\nsnapshot " + shot + "\nquit\n", err, "script", prefix), 0) << err;
    EXPECT_TRUE(fs::exists(shot)) << "the program ran its script: " << err;
    EXPECT_NE(err.find(".qav5-platform"), std::string::npos) << err;
    EXPECT_NE(err.find("window check"), std::string::npos) << err;
}

// Ends the process with 3 when the start was refused as unguarded.
[[noreturn]] void StartWithEveryDescriptorTaken()
{
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(lowestFree);
    const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const BOOL started = InitInstance(nullptr, SW_SHOW);
    std::_Exit(!started && LastStartOutcome() == StartOutcome::Unguarded ? 3 : 0);
}

TEST(InstanceClaimDeathTest, WithNoGuardLeftTheProgramDoesNotStart)
{
    // Every descriptor taken: neither the lock file nor the window check's
    // socket can be had, and the program must not run unguarded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qtest::TempDeviceRoot root;
    EXPECT_EXIT(StartWithEveryDescriptorTaken(), ::testing::ExitedWithCode(3),
                "cannot hold the single-copy lock.*window name cannot be taken.*not starting");
}

}  // namespace
