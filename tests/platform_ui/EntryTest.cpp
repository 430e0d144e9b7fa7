// The command line of the programs and the choice of device root and screen.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/entry/Entry.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDeviceRoot.h"

namespace {

using qtest::ScopedEnv;

// Takes the words by value so each pointer placed in argv stays valid for the whole parse, and
// clears the error first so a test sees only the message from this call; the results the tests
// rely on are 1 for a run, 0 for help and -1 for an error.
int Parse(std::vector<std::string> args, qplat::EntryOptions& o, std::string& error,
          qplat::EntryOptionSet set = qplat::EntryOptionSet::Application)
{
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    error.clear();
    return qplat::ParseEntryOptions(static_cast<int>(argv.size()), argv.data(), o, error, set);
}

TEST(Entry, OptionsAreReadInAnyOrderAndInBothSpellings)
{
    qplat::EntryOptions o;
    std::string error;
    ASSERT_EQ(Parse({"Qav5_PA", "--script", "s.txt", "--headless", "--root=/tmp/r"}, o, error), 1);
    EXPECT_EQ(o.root, "/tmp/r");
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_TRUE(o.headless);
    // The same options object is reused, so the empty root and false headless here show that a
    // parse resets fields left from the previous one.
    ASSERT_EQ(Parse({"Qav5_PA"}, o, error), 1);
    EXPECT_TRUE(o.root.empty());
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(Parse({"Qav5_PA", "--help"}, o, error), 0);
}

TEST(Entry, UnknownOptionsAndMissingValuesAreErrors)
{
    qplat::EntryOptions o;
    std::string error;
    EXPECT_EQ(Parse({"Qav5_PA", "--fast"}, o, error), -1);
    EXPECT_NE(error.find("--fast"), std::string::npos);
    EXPECT_EQ(Parse({"Qav5_PA", "--root"}, o, error), -1);
    // An empty value after "=" is refused just like a missing value after the bare spelling.
    EXPECT_EQ(Parse({"Qav5_PA", "--root="}, o, error), -1);
    // A flag takes no value, so attaching one with "=" is an error rather than being ignored.
    EXPECT_EQ(Parse({"Qav5_PA", "--headless=yes"}, o, error), -1);
    EXPECT_EQ(Parse({"Qav5_PA", "stray"}, o, error), -1);
    // A second option would silently win over the first, in either spelling.
    EXPECT_EQ(Parse({"Qav5_PA", "--root", "/tmp/a", "--root=/tmp/b"}, o, error), -1);
    EXPECT_NE(error.find("option --root is given twice"), std::string::npos) << error;
    EXPECT_EQ(Parse({"Qav5_PA", "--headless", "--headless"}, o, error), -1) << "a flag as well";
    // In the RootOnly set a repeat is refused as well, even when both spellings give the same
    // folder.
    EXPECT_EQ(Parse({"RunQav5", "--root=/tmp/a", "--root", "/tmp/a"}, o, error, qplat::EntryOptionSet::RootOnly), -1);
    EXPECT_NE(error.find("option --root is given twice"), std::string::npos) << error;
    // Only the last component of the program path appears in the usage line.
    EXPECT_EQ(qplat::EntryUsage("/usr/bin/Qav5_PA"), "usage: Qav5_PA [--root DIR] [--headless] [--script FILE]");
}

// The launcher has no screen and passes nothing on: the screen's options are
// errors there, in either spelling, and its usage line offers only the root.
TEST(Entry, TheRootOnlySetRefusesTheScreensOptions)
{
    const auto set = qplat::EntryOptionSet::RootOnly;
    qplat::EntryOptions o;
    std::string error;
    std::vector<std::string> args = {"RunQav5", "--root", "/tmp/r", "--headless"};
    // Captures o, error and set by reference, so each call reuses the same options and error
    // string that the checks below read.
    auto parse = [&](std::vector<std::string> words) { return Parse(words, o, error, set); };
    EXPECT_EQ(parse(args), -1);
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
    EXPECT_EQ(parse({"RunQav5", "--script", "s.txt"}), -1);
    EXPECT_NE(error.find("--script"), std::string::npos) << error;
    EXPECT_EQ(parse({"RunQav5", "--script=s.txt"}), -1);
    EXPECT_NE(error.find("--script"), std::string::npos) << error;
    ASSERT_EQ(parse({"RunQav5", "--root=/tmp/r"}), 1);
    EXPECT_EQ(o.root, "/tmp/r");
    EXPECT_EQ(parse({"RunQav5", "--help"}), 0);
    EXPECT_EQ(qplat::EntryUsage("/usr/bin/RunQav5", set), "usage: RunQav5 [--root DIR]");
    // With an empty program name, the RootOnly usage line falls back to the launcher's name.
    EXPECT_EQ(qplat::EntryUsage("", set), "usage: RunQav5 [--root DIR]");
}

TEST(Entry, AnOptionWordIsNeverTakenAsAValue)
{
    qplat::EntryOptions o;
    std::string error;
    // A following word that starts with a dash is treated as the next option, so the root is
    // reported as missing a value and stays empty.
    EXPECT_EQ(Parse({"Qav5_PA", "--root", "--headless"}, o, error), -1);
    EXPECT_NE(error.find("--root"), std::string::npos);
    EXPECT_TRUE(o.root.empty());
    EXPECT_EQ(Parse({"Qav5_PA", "--script", "--root", "/tmp/r"}, o, error), -1);
    EXPECT_NE(error.find("--script"), std::string::npos);
    // A single-dash word counts as an option word too.
    EXPECT_EQ(Parse({"Qav5_PA", "--root", "-h"}, o, error), -1);
    // Spelled with "=", the value is taken as written.
    ASSERT_EQ(Parse({"Qav5_PA", "--root=--odd", "--headless"}, o, error), 1);
    EXPECT_EQ(o.root, "--odd");
    EXPECT_TRUE(o.headless);
}

// Runs RunEntry: its status, and whether WinMain was reached ("status 2, not
// run").
std::string RunOnce(const qplat::EntryOptions& o, std::string& message)
{
    // The stub program only records that it was entered, so "not run" shows that RunEntry stopped
    // before calling it.
    bool ran = false;
    // Standard error is captured around the call so the refusal text can be searched; folding the
    // status and the run flag into one string lets a single comparison check both.
    testing::internal::CaptureStderr();
    const int rc = qplat::RunEntry(o, [&](HINSTANCE, LPWSTR) {
        ran = true;
        return 0;
    });
    message = testing::internal::GetCapturedStderr();
    return "status " + std::to_string(rc) + (ran ? ", run" : ", not run");
}
const std::string kRefused = "status 2, not run";

TEST(Entry, ARootThatIsNoFolderAndAScriptThatIsNoFileAreRefusedWithAMessage)
{
    qtest::TempDeviceRoot base;
    qplat::EntryOptions o;
    o.headless = true;
    std::string message;
    {
        std::ofstream(base.Path() + "/plain") << "x";
    }
    o.root = base.Path() + "/plain";
    EXPECT_EQ(RunOnce(o, message), kRefused);
    EXPECT_NE(message.find("not a folder"), std::string::npos) << message;
    // The parent "plain" is a regular file, so no folder can be created beneath it.
    o.root = base.Path() + "/plain/below";
    EXPECT_EQ(RunOnce(o, message), kRefused) << "cannot be created";
    EXPECT_NE(message.find("cannot create"), std::string::npos) << message;

    // A missing root is made.
    o.root = base.Path() + "/new/root";
    // Both missing levels, "new" and "root", are created and the program runs with status 0.
    EXPECT_EQ(RunOnce(o, message), "status 0, run");
    EXPECT_TRUE(std::filesystem::is_directory(o.root));

    o.script = base.Path();  // a folder (it used to hang)
    EXPECT_EQ(RunOnce(o, message), kRefused);
    EXPECT_NE(message.find("folder"), std::string::npos) << message;
    o.script = base.Path() + "/locked.txt";
    {
        std::ofstream(o.script) << "quit\n";
    }
    std::filesystem::permissions(o.script, std::filesystem::perms::none);
    // Root ignores file permissions, so the refusal can only be checked when not running as the
    // superuser.
    if (geteuid() != 0) {  // the superuser reads it anyway
        EXPECT_EQ(RunOnce(o, message), kRefused);
        EXPECT_NE(message.find(o.script), std::string::npos) << message;
    }
    // Gives the owner its rights back before the temporary root goes out of scope.
    std::filesystem::permissions(o.script, std::filesystem::perms::owner_all);
}

// A run that its script stops stops before it starts: a missing device root
// is not made for it.
TEST(Entry, AScriptThatIsRefusedLeavesAMissingRootUnmade)
{
    qtest::TempDeviceRoot base;
    qplat::EntryOptions o;
    o.headless = true;
    o.root = base.Path() + "/missing/root";
    std::string message;
    o.script = base.Path() + "/no-such-script.txt";
    // The script is checked before the root, so a missing script is refused while the missing root
    // is still left unmade.
    EXPECT_EQ(RunOnce(o, message), kRefused);
    EXPECT_NE(message.find("no-such-script.txt"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(base.Path() + "/missing")) << "the root was made";
    o.script = base.Path();  // a folder
    EXPECT_EQ(RunOnce(o, message), kRefused);
    EXPECT_FALSE(std::filesystem::exists(base.Path() + "/missing")) << "the root was made";
    {
        // The file exists and is readable, but its command is rejected while the script is read,
        // and the message names that command.
        std::ofstream(base.Path() + "/bad.txt") << "jump 1 2\n";
    }
    o.script = base.Path() + "/bad.txt";
    EXPECT_EQ(RunOnce(o, message), kRefused);
    EXPECT_NE(message.find("jump"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(base.Path() + "/missing")) << "the root was made";

    // A root that cannot be made leaves no script behind for the next run.
    {
        std::ofstream(base.Path() + "/plain") << "x";
        std::ofstream(base.Path() + "/good.txt") << "tap 1 1\nquit\n";
    }
    o.root = base.Path() + "/plain/below";
    o.script = base.Path() + "/good.txt";
    // Here the script is loaded successfully and the root then fails; InputScriptFinished
    // reporting true shows that the loaded script was dropped.
    EXPECT_EQ(RunOnce(o, message), kRefused);
    EXPECT_TRUE(qplat::InputScriptFinished()) << "the script stayed loaded";
}

TEST(Entry, DeviceRootComesFromTheOptionThenTheEnvironmentThenTheDefault)
{
    qplat::EntryOptions o;
    // The option wins even while the environment variable is set; clearing the option exposes the
    // variable, and unsetting the variable leaves only the default.
    ScopedEnv env("QAV5_ROOT", "/tmp/from-env");
    o.root = "/tmp/from-option";
    EXPECT_EQ(qplat::ChooseDeviceRoot(o), "/tmp/from-option");
    o.root.clear();
    EXPECT_EQ(qplat::ChooseDeviceRoot(o), "/tmp/from-env");
    ScopedEnv none("QAV5_ROOT", nullptr);
    EXPECT_EQ(qplat::ChooseDeviceRoot(o), qplat::DefaultDeviceRoot());
}

// Unless SDL_VIDEODRIVER names a driver that shows nothing: asked for by
// name, it is a window with or without a display.
TEST(Entry, WithoutADisplayTheScreenIsHeadless)
{
    // Both display variables are removed so the result depends only on SDL_VIDEODRIVER and, later,
    // DISPLAY.
    ScopedEnv x("DISPLAY", nullptr);
    ScopedEnv w("WAYLAND_DISPLAY", nullptr);
    qplat::EntryOptions o;
    using Kind = qplat::PresenterKind;
    const struct {
        const char* driver;
        Kind kind;
    } drivers[] = {{"offscreen", Kind::Window}, {"DUMMY", Kind::Window}, {"x11,offscreen", Kind::Window},
                   {"x11", Kind::Headless}, {"", Kind::Headless}};
    for (const auto& d : drivers) {
        // Each iteration's ScopedEnv ends with that iteration, so every row starts from the
        // previous setting being restored.
        ScopedEnv named("SDL_VIDEODRIVER", d.driver);
        EXPECT_EQ(qplat::ChoosePresenter(o), d.kind) << d.driver;
    }
    ScopedEnv unnamed("SDL_VIDEODRIVER", nullptr);
    EXPECT_EQ(qplat::ChoosePresenter(o), qplat::PresenterKind::Headless);
    ScopedEnv x2("DISPLAY", ":0");
    // Once a display exists the screen is a window, unless the headless option asks otherwise
    // below.
    EXPECT_EQ(qplat::ChoosePresenter(o), qplat::PresenterKind::Window);
    o.headless = true;
    EXPECT_EQ(qplat::ChoosePresenter(o), qplat::PresenterKind::Headless);
}

TEST(Entry, RunEntryRunsWinMainOnTheChosenRootAndStopsThePresenter)
{
    qtest::TempDeviceRoot root;
    qplat::EntryOptions o;
    o.root = root.Path();
    o.headless = true;
    HINSTANCE seen = nullptr;
    int rc = qplat::RunEntry(o, [&](HINSTANCE instance, LPWSTR commandLine) {
        seen = instance;
        EXPECT_EQ(qplat::DeviceRoot(), root.Path());
        EXPECT_EQ(qplat::ActivePresenter(), qplat::PresenterKind::Headless);
        // The program receives a non-null, empty wide command line.
        EXPECT_TRUE(commandLine && commandLine[0] == 0);
        return 7;
    });
    EXPECT_EQ(rc, 7);
    EXPECT_EQ(seen, qplat::ProgramInstance());
    // After RunEntry returns, its presenter has been stopped, and the program's own status 7 is
    // passed straight through.
    EXPECT_EQ(qplat::ActivePresenter(), qplat::PresenterKind::None);
    // The single-copy check comes first, on the chosen root, before any screen
    // (any window) exists: its -1 goes on, a status ends the run there.
    using Kind = qplat::PresenterKind;
    std::vector<Kind> order;
    // Builds a single-copy check that records which presenter exists when it runs and returns the
    // given status; status is copied because claim's parameter ends when claim returns.
    auto claim = [&](int status) {
        return [&, status](HINSTANCE) {
            EXPECT_EQ(qplat::DeviceRoot(), root.Path());
            // The comma operator records the presenter first and then yields the status.
            return order.push_back(qplat::ActivePresenter()), status;
        };
    };
    auto program = [&](HINSTANCE, LPWSTR) { return order.push_back(qplat::ActivePresenter()), 7; };
    EXPECT_EQ(qplat::RunEntry(o, program, claim(-1)), 7);
    EXPECT_EQ(qplat::RunEntry(o, program, claim(0)), 0) << "a second copy's program never runs";
    // First run: check sees None, program sees Headless. Second run: check sees None and its 0
    // ends the run, so the program adds nothing.
    EXPECT_EQ(order, (std::vector<Kind>{Kind::None, Kind::Headless, Kind::None}));
    o.script = root.Path() + "/no-such-script.txt";
    // A missing script gives status 2 here too, even without a single-copy check.
    EXPECT_EQ(qplat::RunEntry(o, [](HINSTANCE, LPWSTR) { return 0; }), 2);
}

}  // namespace
