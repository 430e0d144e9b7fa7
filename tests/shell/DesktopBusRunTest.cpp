// The program in a real window on an X server, started without a session bus
// in its environment: nothing it starts may outlive it. SDL's desktop-bus
// library would otherwise start dbus-launch and a session dbus-daemon of its
// own, which stay after the window has closed. Every process the program
// starts inherits its environment, so a mark put there finds them all. On a
// server without a window manager, the window brought to the front, or left
// when another closes, takes the keyboard.

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/shell/ShellTestSupport.h"

namespace {

namespace fs = std::filesystem;

// The processes whose environment holds `entry` ("NAME=value").
std::vector<std::string> ProcessesWith(const std::string& entry)
{
    std::vector<std::string> found;
    const std::string nul(1, '\0');
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", error)) {
        const std::string pid = e.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos ||
            (nul + qtest::ReadHostFile("/proc/" + pid + "/environ")).find(nul + entry + nul) == std::string::npos)
            continue;
        std::string command = qtest::ReadHostFile("/proc/" + pid + "/cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        found.push_back(pid + ": " + command);
    }
    return found;
}

// An X server of the test's own on a free display, ended with the object. Xvfb writes the display's
// number once it takes connections; the shell it replaces, its process id.
class XServer {
public:
    XServer() : m_out(::popen("echo $$; exec Xvfb -displayfd 1 -nolisten tcp -screen 0 800x600x24 2>/dev/null", "r"))
    {
        if (!m_out || std::fscanf(m_out, "%d %d", &m_pid, &m_display) != 2) m_display = -1;
    }
    ~XServer()
    {
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
        if (m_out) ::pclose(m_out);
    }
    std::string Display() const { return m_display < 0 ? std::string() : ":" + std::to_string(m_display); }

private:
    FILE* m_out;
    int m_pid = -1, m_display = -1;
};

bool HasXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

// The process (its _NET_WM_PID) whose window has the keyboard on the display: 0 for none, -1 when the X
// library SDL loads cannot ask. Its calls are looked up by name, as SDL does.
long KeyboardOwner(const std::string& display)
{
    using Window = unsigned long;
    static void* x = ::dlopen("libX11.so.6", RTLD_NOW);
    auto call = [](const char* name, auto type) { return reinterpret_cast<decltype(type)>(x ? ::dlsym(x, name) : x); };
    const auto open = call("XOpenDisplay", static_cast<void* (*)(const char*)>(nullptr));
    const auto focus = call("XGetInputFocus", static_cast<int (*)(void*, Window*, int*)>(nullptr));
    const auto atom = call("XInternAtom", static_cast<Window (*)(void*, const char*, int)>(nullptr));
    using Property = int (*)(void*, Window, Window, long, long, int, Window, Window*, int*, Window*, Window*, long**);
    const auto property = call("XGetWindowProperty", static_cast<Property>(nullptr));
    const auto release = call("XFree", static_cast<int (*)(void*)>(nullptr));
    const auto close = call("XCloseDisplay", static_cast<int (*)(void*)>(nullptr));
    void* d = open && focus && atom && property && release && close ? open(display.c_str()) : nullptr;
    if (!d) return -1;
    Window w = 0, type = 0, count = 0, after = 0;
    int revert = 0, format = 0;
    long *data = nullptr, pid = 0;
    if (focus(d, &w, &revert) && w > 1 &&  // 0 and 1: no window, the one under the pointer
        property(d, w, atom(d, "_NET_WM_PID", 0), 0, 1, 0, 0, &type, &format, &count, &after, &data) == 0 && data) {
        pid = count == 1 ? *data : 0;
        release(data);
    }
    close(d);
    return pid;
}

std::string Program() { return (fs::path(QAV5_BINARY_DIR) / "shell" / "Qav5_PA").string(); }

// The program on a root in a window on the server (`env` before it), run in the background until it is
// asked to close: its screen is up once the object is made (its script's snapshot, `name`.png).
class Windowed {
public:
    Windowed(const XServer& x, const fs::path& name, const std::string& rootPath, const std::string& env = "")
        : m_name(name.string())
    {
        std::ofstream(m_name + ".txt") << "snapshot " << m_name << ".png\nwait 600000\nquit\n";
        // SDL's libraries keep blocks the leak checker would report.
        const std::string command = "sh -c 'echo $$ >\"" + m_name + ".pid\"; exec env " + env + " DISPLAY=" +
                                    x.Display() + " SDL_VIDEODRIVER=x11 ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 " +
                                    "\"" + Program() + "\" --root \"" + rootPath + "\" --script \"" + m_name +
                                    ".txt\"' 2>\"" + m_name + ".err\"";
        m_run = std::thread([this, command] { m_status = std::system(command.c_str()); });
        up = qtest::AwaitFile(m_name + ".png");
        std::ifstream(m_name + ".pid") >> pid;
    }
    ~Windowed() { Close(); }
    // Asks it to close and waits for its end; its status as std::system gives it.
    int Close()
    {
        if (pid > 0) ::kill(std::exchange(pid, 0), SIGTERM);
        if (m_run.joinable()) m_run.join();
        return m_status;
    }
    std::string Errors() const { return qtest::ReadHostFile(m_name + ".err"); }
    bool up = false;
    pid_t pid = 0;

private:
    std::string m_name;
    int m_status = -1;
    std::thread m_run;
};

class DesktopBusRun : public qtest::ProgramRunTest {};

TEST_F(DesktopBusRun, AWindowedRunWithoutASessionBusLeavesNoProcessBehind)
{
    if (!HasXvfb()) GTEST_SKIP() << "needs Xvfb (tools/install-deps installs it)";
    XServer x;
    ASSERT_FALSE(x.Display().empty()) << "the X server did not start";
    const std::string mark = "QAV5_TEST_MARK=" + std::to_string(std::random_device{}());
    Windowed program(x, dir / "up", root.Path(), "-u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR " + mark);
    // Its screen is up: it is then in a window on the server if it has the X library loaded (SDL loads it only
    // for that). Then it is asked to close.
    const bool windowed = program.up && qtest::ReadHostFile("/proc/" + std::to_string(program.pid) + "/maps")
                                                .find("libX11") != std::string::npos;
    const int status = program.Close();
    EXPECT_TRUE(windowed) << "the program never opened its window: " << program.Errors();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << program.Errors();

    const std::vector<std::string> left = ProcessesWith(mark);
    for (const std::string& p : left) ADD_FAILURE() << "left running: " << p;
    for (const std::string& p : left) ::kill(std::stoi(p), SIGKILL);
}

// Two programs on two roots: the one left when the other closes takes the keyboard back. Then a third, and a
// hand-over to the first: it has the keyboard, not the one that took it last.
TEST_F(DesktopBusRun, OnAServerWithoutAWindowManagerTheWindowBroughtToTheFrontOrLeftTakesTheKeyboard)
{
    if (!HasXvfb()) GTEST_SKIP() << "needs Xvfb (tools/install-deps installs it)";
    XServer x;
    ASSERT_FALSE(x.Display().empty()) << "the X server did not start";
    Windowed first(x, dir / "first", root.Path()), second(x, dir / "second", root.Beside("-second").string());
    ASSERT_TRUE(first.up && second.up) << first.Errors() << second.Errors();
    auto owner = [&](long pid) {
        for (int i = 0; i < 3000 && KeyboardOwner(x.Display()) != pid; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return KeyboardOwner(x.Display());
    };
    EXPECT_EQ(owner(second.pid), second.pid) << "the window mapped last has the keyboard";
    EXPECT_EQ(second.Close(), 0) << second.Errors();
    EXPECT_EQ(owner(first.pid), first.pid) << "the window left has the keyboard";
    Windowed third(x, dir / "third", root.Beside("-third").string());
    EXPECT_EQ(owner(third.pid), third.pid) << "the window mapped last has the keyboard: " << third.Errors();
    // A copy that found no first one opens a window of its own and stays: the guard ends it as a failure.
    const std::string handOver = (dir / "hand-over.err").string();
    EXPECT_EQ(std::system(("timeout 120 env DISPLAY=" + x.Display() + " SDL_VIDEODRIVER=x11 ASAN_OPTIONS=" +
                           "detect_leaks=0 \"" + Program() + "\" --root \"" + root.Path() + "\" 2>\"" + handOver + "\"")
                              .c_str()),
              0)
        << "the hand-over: " << qtest::ReadHostFile(handOver);
    EXPECT_EQ(owner(first.pid), first.pid) << "the window brought to the front has the keyboard";
}

}  // namespace
