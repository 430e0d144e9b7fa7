// The demo as a new user meets it: a card laid out by democard alone, the
// simulated head paired on it, and the program run from a script of taps.
// The first measurement is graded against the card's demo tolerance set and
// stored in its current journal; a wheel with a worn-thin flange is flagged.
// A stored profile is saved as a reference from the journal browser, chosen
// on the reference list, and the next measurement is compared with it.
// The README's example sessions run word for word on such a card.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "measurement/ReferStore.h"
#include "screens/ResultView.h"
#include "settings/CatalogFiles.h"
#include "settings/ParamFile.h"
#include "settings/writer/ParamBlockWriter.h"
#include "tests/shell/MeasureRoadSupport.h"
#include "tools/profilegen/ProfileGen.h"

namespace {

namespace fs = std::filesystem;
using namespace qtest;

// The journal browser (start screen), its first record and its
// save-as-reference button; the reference list (data menu), its first row
// and its button that makes the selected profile the current one.
constexpr Spot kJournalBrowser{88, 151};
constexpr Spot kFirstRecord{100, 115};
constexpr Spot kSaveAsReference{458, 252};
constexpr Spot kReferences{130, 161};
constexpr Spot kFirstReference{100, 127};
constexpr Spot kMakeCurrent{243, 244};
// The measuring screen's chart view: the button that switches to the
// deviation view, shown only when the run was compared with a reference.
constexpr Spot kDeviationView{270, 71};
constexpr RECT kDeviationViewFace{254, 54, 286, 88};
// The reference list's box of the current reference's name.
constexpr RECT kCurrentReference{174, 63, 344, 83};

// What tools/run-demo gives democard and the simulator, read from it so the
// tests lay out the card it lays out.
struct RunDemoSensor {
    std::string address, name, pin;
};
const RunDemoSensor& RunDemo()
{
    static const RunDemoSensor sensor = [] {
        const std::string text = ReadSourceFile("tools/run-demo");
        std::smatch m;
        auto value = [&](const std::string& key) {
            return std::regex_search(text, m, std::regex("\n" + key + "=\"?([^\"\n]*)")) ? m[1].str() : "";
        };
        return RunDemoSensor{value("address"), value("name"), value("pin")};
    }();
    return sensor;
}

// A command of the README's example sessions and what it prints.
struct ReadmeStep {
    std::string command;
    std::vector<std::string> output;
};
// The indented lines of a README section, an empty one where a block ends.
std::vector<std::string> ReadmeLines(const std::string& heading)
{
    std::istringstream in(ReadSourceFile("README.md"));
    std::vector<std::string> lines;
    bool section = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) section = line == heading;
        if (section) lines.push_back(line.rfind("    ", 0) == 0 ? line.substr(4) : "");
    }
    return lines;
}
// The sessions ("$ " lines and what follows them in their block) of a
// README section.
std::vector<ReadmeStep> ReadmeSessions(const std::string& heading)
{
    std::vector<ReadmeStep> steps;
    bool session = false;
    for (const std::string& line : ReadmeLines(heading)) {
        if (line.rfind("$ ", 0) == 0) steps.push_back({line.substr(2), {}});
        session = line.rfind("$ ", 0) == 0 || (session && !line.empty());
        if (session && line.rfind("$ ", 0) != 0) steps.back().output.push_back(line);
    }
    return steps;
}

// What a shell command prints on its standard output.
std::string Printed(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        for (char chunk[4096]; size_t n = std::fread(chunk, 1, sizeof chunk, pipe);) text.append(chunk, n);
        ::pclose(pipe);
    }
    return text;
}

// `text` with every `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class DemoCardRun : public qtest::MeasureRoad {
protected:
    void SetUp() override
    {
        // The card is democard's alone: nothing of the fixture's own lay-out.
        fs::remove_all(root.Path());
        fs::create_directories(root.Path());
        dir = root.Beside("-demo");
    }

    static int RunDemoCard(const std::string& rootPath)
    {
        const RunDemoSensor& head = RunDemo();
        const int raw = std::system(("'" + std::string(QAV5_DEMOCARD) + "' --root '" + rootPath + "' --data '" +
                                     QAV5_SOURCE_DIR + "/data' --sensor " + head.address + " '" + head.name + "' " +
                                     head.pin).c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    void StartHead(const std::vector<std::string>& extra = {}, const char* kind = "wheel",
                   const std::string& name = RunDemo().name)
    {
        std::vector<std::string> args = {"--root", root.Path(), "--kind", kind, "--address", RunDemo().address,
                                         "--name", name,        "--pin",  RunDemo().pin};
        args.insert(args.end(), extra.begin(), extra.end());
        sim = std::make_unique<SimProcess>(args);
        ASSERT_EQ(0u, sim->Path().find("/dev/")) << "the simulator did not start";
    }

    // From the start screen, once the head is linked: measure, save with the
    // record data as offered once the run has a result, back to the start
    // screen.
    int MeasureAndSave(const std::string& prefix)
    {
        Script s;
        Measured(Linked(s).Tap(kStartMeasure).Tap(kMeasure)).Snap(Snap(prefix + "-results"));
        Stored(s.Tap(kSave).Tap(kRecordOk)).Snap(Snap(prefix + "-saved")).Tap(kClose);
        return Run(s);
    }

    std::vector<QavJournalRecord> DemoJournal() const { return Journal<QavJournalRecord>(u"qav", u"Demo"); }
    std::vector<QodJournalRecord> DemoDiscJournal() const { return Journal<QodJournalRecord>(u"qod", u"Demo"); }

    // Changes the settings democard left (its names stay).
    void ChangeSettings(const std::function<void(ParamBlock&)>& change)
    {
        root.Reload();
        ParamBlock b = StoredParams();
        change(b);
        ASSERT_EQ(1, CParamBlockWriter().Save(&b));
    }
    // The points of a wheel whose flange is worn thinner, as the
    // simulator's --profile takes them.
    fs::path WornProfile(double flangeThinningUm) const
    {
        profilegen::WheelShape worn;
        worn.flangeThinningUm = flangeThinningUm;
        const fs::path points = dir / "worn.txt";
        std::ofstream out(points);
        for (const profilegen::Point& p : profilegen::S1002Profile(100.0, worn))
            out << static_cast<long>(p.x) << ";" << static_cast<long>(p.z) << "\n";
        return points;
    }

    // The browser's first record saved as a reference under the keyboard's
    // initial name; with `snapshot` the screen once it is done.
    static Script& SaveFirstRecordAsReference(Script& s, const std::string& snapshot)
    {
        s.Tap(kJournalBrowser).Tap(kFirstRecord).Tap(kSaveAsReference).Tap(kKeyboardOkKey);
        return s.Snap(snapshot).Tap(kClose);
    }

    static bool OutFill(COLORREF c) { return c == RESULT_OUT_FILL; }
    static bool MessageTitle(COLORREF c) { return c == kMessageTitleBlue; }
    static bool WarningFill(COLORREF c) { return c == RESULT_WARNING_FILL; }
};

TEST_F(DemoCardRun, TheFirstMeasurementIsGradedAndStoredAndAWornFlangeIsFlagged)
{
    ASSERT_EQ(0, RunDemoCard(root.Path()));

    // The standard wheel: in tolerance, stored in the demo journal.
    StartHead();
    ASSERT_EQ(0, MeasureAndSave("standard"));
    std::vector<QavJournalRecord> journal = DemoJournal();
    ASSERT_EQ(1u, journal.size()) << "the first measurement is stored in the current journal";
    EXPECT_NEAR(GetQavRecordValue(journal[0], 0), 28000, 1500);
    EXPECT_EQ(Field(journal[0].sensorName1), u"LX412 12345");
    const qplat::Surface standard = Png("standard-results");
    EXPECT_EQ(0, Count(standard, kResultValues, OutFill)) << "the standard wheel is in tolerance";
    EXPECT_EQ(0, Count(standard, kResultValues, WarningFill));

    // A flange worn 12 mm thinner: below the demo set's flange thickness.
    sim.reset();
    StartHead({"--profile", WornProfile(12000).string()});
    ASSERT_EQ(0, MeasureAndSave("worn"));
    EXPECT_GT(Count(Png("worn-results"), kResultValues, OutFill), 50) << "flagged out of tolerance";
    // Saved under the same record data as offered: it replaces the record of
    // that wheel.
    journal = DemoJournal();
    ASSERT_EQ(1u, journal.size());
    EXPECT_LT(GetQavRecordValue(journal[0], 1), 22000) << "the thin flange was stored";
}

TEST_F(DemoCardRun, TheStandardDiscIsInToleranceAndAThinDiscIsFlagged)
{
    ASSERT_EQ(0, RunDemoCard(root.Path()));
    ChangeSettings([](ParamBlock& b) {
        b.deviceType = 4;
        PairSensor(b, 4, qplat::FromUtf8(RunDemo().address).c_str(), u"LX413 12345",
                   qplat::FromUtf8(RunDemo().pin).c_str());
    });
    StartHead({}, "disc2", "LX413 12345");
    ASSERT_EQ(0, MeasureAndSave("disc"));
    std::vector<QodJournalRecord> journal = DemoDiscJournal();
    ASSERT_EQ(1u, journal.size()) << "stored in the disc device's current journal";
    EXPECT_NEAR(GetQodRecordValue(journal[0], 6), 108000, 1500) << "the simulator's unworn disc";
    const qplat::Surface standard = Png("disc-results");
    EXPECT_EQ(0, Count(standard, kResultValues, OutFill)) << "the standard disc is in tolerance";
    EXPECT_EQ(0, Count(standard, kResultValues, WarningFill));

    // Worn down to 95 mm: below the demo set's least thickness.
    sim.reset();
    StartHead({"--thickness", "95000"}, "disc2", "LX413 12345");
    ASSERT_EQ(0, MeasureAndSave("thin"));
    EXPECT_GT(Count(Png("thin-results"), kResultValues, OutFill), 50) << "flagged out of tolerance";
    journal = DemoDiscJournal();
    ASSERT_FALSE(journal.empty());
    EXPECT_NEAR(GetQodRecordValue(journal.back(), 6), 95000, 1500) << "the thin disc was stored";
}

// The stored profile of the first measurement saved as a reference by taps in
// the journal browser: the card democard lays out takes it (the program makes
// no reference folder itself), no failure is shown, and the file holds the
// stored profile point by point.
TEST_F(DemoCardRun, AStoredProfileIsSavedAsAReferenceFromTheJournalBrowser)
{
    ASSERT_EQ(0, RunDemoCard(root.Path()));
    StartHead();
    ASSERT_EQ(0, MeasureAndSave("standard"));
    const std::vector<QavJournalRecord> journal = DemoJournal();
    ASSERT_EQ(1u, journal.size());

    Script s;
    ASSERT_EQ(0, Run(SaveFirstRecordAsReference(s, Snap("reference-saved"))));
    EXPECT_EQ(0, Count(Png("reference-saved"), RECT{100, 56, 380, 72}, MessageTitle)) << "no \"could not be saved\"";

    ASSERT_TRUE(root.Exists(u"\\SDMMC\\Autorun\\Refer\\Reference.ref"));
    root.Reload();
    CReferStore store;
    std::vector<ProfilePoint> points(kMaxProfilePoints);
    DWORD count = 0;
    ASSERT_EQ(1, store.Load(u"Reference", points.data(), &count, 1));
    const QavJournalRecord& r = journal[0];
    ASSERT_GT(StoredPoints(r), 500);
    ASSERT_EQ(count, static_cast<DWORD>(StoredPoints(r))) << "every stored point";
    EXPECT_EQ(points[0].x, r.firstX);
    for (DWORD i = 0; i < count; ++i) {
        ASSERT_EQ(points[i].z, r.profileZ[i]) << i;
        if (i > 0) {
            ASSERT_GT(points[i].x, points[i - 1].x) << i;
        }
    }
}

// The demo's road to a comparison, by taps in one run of the program: the
// standard wheel measured and stored, its profile saved as a reference in the
// journal browser, that reference chosen on the reference list, the wheel
// measured again and compared with it (reference values beside the measured
// ones, the deviation view offered and showing the areas). Then a wheel with
// a worn flange against the same reference: its curve apart from the
// reference's and deviations in the deviation view.
TEST_F(DemoCardRun, AStoredProfileBecomesTheReferenceTheNextMeasurementIsComparedWith)
{
    ASSERT_EQ(0, RunDemoCard(root.Path()));
    StartHead();
    Script s;
    Measured(Linked(s).Tap(kStartMeasure).Tap(kMeasure)).Snap(Snap("first-results"));
    s.Tap(kChartView).Snap(Snap("first-chart")).Tap(kResultsView);
    Stored(s.Tap(kSave).Tap(kRecordOk)).Tap(kClose);
    SaveFirstRecordAsReference(s, Snap("saved"));
    s.Tap(kDataMenu).Tap(kReferences).Snap(Snap("references")).Tap(kFirstReference).Tap(kMakeCurrent);
    s.Snap(Snap("chosen")).Tap(kClose).Tap(kClose);
    Measured(Linked(s).Tap(kStartMeasure).Tap(kMeasure)).Snap(Snap("compared-results"));
    s.Tap(kChartView).Snap(Snap("compared-chart")).Tap(kDeviationView).Snap(Snap("compared-deviation"));
    s.Tap(kClose);
    ASSERT_EQ(0, Run(s));

    root.Reload();
    EXPECT_EQ(Field(StoredParams().qavReferName), u"Reference") << "the saved profile is the current reference";

    const qplat::Surface firstResults = Png("first-results"), firstChart = Png("first-chart");
    const qplat::Surface saved = Png("saved"), references = Png("references"), chosen = Png("chosen");
    const qplat::Surface results = Png("compared-results"), chart = Png("compared-chart");
    const qplat::Surface deviation = Png("compared-deviation");
    EXPECT_EQ(0, Count(saved, RECT{100, 56, 380, 72}, MessageTitle)) << "the reference was saved";
    // The list's row of the saved profile; once chosen, its name in the box
    // of the current reference.
    EXPECT_GT(Count(references, RECT{14, 118, 390, 136}, Dark), 20) << "the saved profile is listed";
    EXPECT_EQ(0, Count(references, kCurrentReference, Dark)) << "no current reference yet";
    EXPECT_GT(Count(chosen, kCurrentReference, Dark), 20) << "the chosen one";
    // Without a reference: no reference values, no deviation view.
    EXPECT_EQ(0, Count(firstResults, kResultValues, Greenish));
    EXPECT_EQ(0, Count(firstChart, kDeviationViewFace, [](COLORREF c) { return c == kFaceOn; }));
    // Compared: the reference's values beside the measured ones, and the
    // deviation view offered and shown with its two areas.
    EXPECT_GT(Count(results, kResultValues, Greenish), 200) << "the reference values";
    EXPECT_GT(Count(results, kResultValues, Blueish), 200) << "the measured values";
    EXPECT_GT(Count(chart, kDeviationViewFace, [](COLORREF c) { return c == kFaceOn; }), 200)
        << "the deviation view offered";
    EXPECT_GT(Count(deviation, RECT{290, 70, 320, 84}, Greenish), 5) << "the area above the reference";
    EXPECT_GT(Count(deviation, RECT{330, 70, 360, 84}, Blueish), 5) << "the area below it";
    EXPECT_EQ(0, Count(deviation, kChartArea, Blueish)) << "no profile curve in the deviation view";

    // A worn flange against the same reference.
    sim.reset();
    StartHead({"--profile", WornProfile(3000).string()});
    Script w;
    Measured(Linked(w).Tap(kStartMeasure).Tap(kMeasure)).Tap(kChartView).Snap(Snap("worn-chart"));
    w.Tap(kDeviationView).Snap(Snap("worn-deviation")).Tap(kClose);
    ASSERT_EQ(0, Run(w));
    const qplat::Surface wornChart = Png("worn-chart"), wornDeviation = Png("worn-deviation");
    EXPECT_GT(Count(wornChart, kChartArea, Greenish), Count(chart, kChartArea, Greenish) + 30)
        << "the reference's curve apart from the worn one";
    EXPECT_GT(Count(wornDeviation, kChartArea, Greenish) + Count(wornDeviation, kChartArea, Blueish),
              Count(deviation, kChartArea, Greenish) + Count(deviation, kChartArea, Blueish) + 30)
        << "the deviations";
}

// democard run again on a card where the operator chose a journal and a
// tolerance set of the wheel family and keeps a set of the demo's name: what
// the operator chose stays, only the disc device's empty choices are filled.
TEST_F(DemoCardRun, ASecondRunKeepsWhatTheOperatorChose)
{
    ASSERT_EQ(0, RunDemoCard(root.Path()));
    root.Reload();
    WriteParams(root, [](ParamBlock& b) {
        qplat::CopyField(b.qavJournalName, PARAM_NAME_CHARS, u"Mine");
        qplat::CopyField(b.qavToleranceName, PARAM_NAME_CHARS, u"Strict");
    });
    DopuskQavRecord own;
    std::memset(&own, 0, sizeof own);
    qplat::CopyField(own.name, CATALOG_NAME_CHARS, u"Demo");
    own.upper[0] = 1234;
    own.lower[0] = 1000;
    const std::string ownSet(reinterpret_cast<const char*>(&own), sizeof own);
    root.WriteFile(u"\\SDMMC\\Autorun\\Dopusk.qav", ownSet);
    root.WriteFile(u"\\SDMMC\\Autorun\\DB\\Demo.qav", "the operator's measurements");

    ASSERT_EQ(0, RunDemoCard(root.Path()));
    root.Reload();
    const ParamBlock b = StoredParams();
    EXPECT_EQ(Field(b.qavJournalName), u"Mine");
    EXPECT_EQ(Field(b.qavToleranceName), u"Strict");
    EXPECT_EQ(Field(b.qodJournalName), u"Demo") << "an empty choice is the demo's";
    EXPECT_EQ(Field(b.qodToleranceName), u"Demo");
    EXPECT_EQ(root.ReadFile(u"\\SDMMC\\Autorun\\Dopusk.qav"), ownSet) << "the operator's set of that name stays";
    EXPECT_EQ(root.ReadFile(u"\\SDMMC\\Autorun\\DB\\Demo.qav"), "the operator's measurements");
    EXPECT_TRUE(root.Exists(u"\\SDMMC\\Autorun\\DB\\Demo.qod"));
    EXPECT_EQ(root.ReadFile(u"\\SDMMC\\Autorun\\Dopusk.qod").size(), sizeof(DopuskQodRecord));
}

// install-deps asks apt-get only for what dpkg lacks (a second start needs no network nor root);
// run-demo takes --root as the demo's root, refuses a second one before it installs or builds,
// and hands over to a program on that root; both tools answer --help first. dpkg-query, apt-get,
// sudo and cmake are stand-ins, and the programs run-demo starts.
TEST_F(DemoCardRun, TheToolsInstallOnlyWhatIsMissingAndTakeTheDemosRoot)
{
    // The stand-ins, and a copy of run-demo among stand-ins for the programs it starts.
    const fs::path bin = dir / "bin", tree = dir / "tree";
    fs::create_directories(tree / "tools");
    fs::copy_file(fs::path(QAV5_SOURCE_DIR) / "tools/run-demo", tree / "tools/run-demo");
    for (const auto& [name, body] : std::map<std::string, std::string>{
             {"bin/dpkg-query", "case \" $MISSING \" in *\" $3 \"*) exit 1;; esac; printf installed"},
             {"bin/apt-get", "echo apt-get \"$@\""},
             {"bin/sudo", "exec \"$@\""},
             {"bin/cmake", "echo cmake; [ -n \"$CMAKE_OK\" ]"},
             {"tree/build/demo/tools/democard/democard", ""},
             {"tree/build/demo/tools/sensorsim/sensorsim", "echo $$ $PPID >\"$HOLDER\"; echo /dev/pts/9; kill -9 $$"},
             // It ends once the simulator, and a process that held it (not run-demo itself), have ended.
             {"tree/build/demo/shell/Qav5_PA", "for p in $(cat \"$HOLDER\"); do while [ $p != $PPID ] && kill -0 $p "
                                               "2>/dev/null; do sleep 0.01; done; done; pwd; echo \"$@\""}}) {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(dir / name, fs::perms::owner_all);
    }
    auto run = [&](const std::string& command) {
        return Printed("PATH='" + bin.string() + "':\"$PATH\" QAV5_ROOT='" + (dir / "other").string() + "' " +
                       Replaced(command, "tools/", QAV5_SOURCE_DIR + std::string("/tools/")) + " 2>&1; echo $?");
    };
    EXPECT_EQ(run("MISSING= tools/install-deps"), "0\n");
    EXPECT_EQ(run("MISSING='libpng-dev xvfb' tools/install-deps"),
              "install-deps: installing libpng-dev xvfb\napt-get update\n"
              "apt-get install -y --no-install-recommends libpng-dev xvfb\n0\n");
    EXPECT_EQ(run("MISSING=xvfb tools/run-demo --root /tmp/a --root=/tmp/b"),
              "run-demo: option --root is given twice\n2\n");
    // A program holds the root given: run-demo builds, then hands over to it.
    const std::string held = fs::canonical(root.Path()).string();
    fs::create_directories(held + "/.qav5-platform");
    const int lock = ::open((held + "/.qav5-platform/instance-QAV5_PA.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(0, ::flock(lock, LOCK_EX));
    const std::string handed = run("QAV5_NO_INSTALL=1 CMAKE_OK=1 tools/run-demo --root '" + held + "' --headless");
    ::close(lock);
    EXPECT_NE(handed.find("run-demo: a program runs on " + held + " already: handing over to it\n"), handed.npos)
        << handed;
    // --help is answered before anything is installed or built.
    for (const std::string tool : {"tools/run-demo", "tools/run-tests"}) {
        const std::string help = run("MISSING=xvfb " + tool + " --help");
        EXPECT_TRUE(help.rfind("usage: " + tool + " ", 0) == 0 && help.find("install") == help.npos &&
                    help.find("\ncmake\n") == help.npos && help.find("\n0\n") + 3 == help.size()) << help;
    }
    // The copy started from another folder: the program runs there with the arguments given, and a simulator
    // killed meanwhile is said in words, not in a notice of bash's.
    const fs::path started = fs::canonical(dir) / "started", holder = dir / "holder";
    fs::create_directories(started);
    EXPECT_EQ(Printed("cd '" + started.string() + "' && PATH='" + bin.string() + "':\"$PATH\" HOLDER='" +
                      holder.string() + "' QAV5_NO_INSTALL=1 CMAKE_OK=1 '" + (tree / "tools/run-demo").string() +
                      "' --root card --script look.txt 2>&1; echo $?"),
              "cmake\ncmake\nsimulated laser head on /dev/pts/9\n" + started.string() + "\n--root " +
                  started.string() + "/card --script look.txt\n"
                  "run-demo: the simulated laser head had ended before the demo (status 137)\n0\n");
}

// run-demo after a switch-off on the start screen: its program takes the sleeping one's place, and as the first
// run's head ends with that run, it starts one its program links to (run-demo starts this build's programs).
TEST_F(DemoCardRun, RunDemoAfterASwitchOffGivesTheProgramThatTakesTheSleepingOnesPlaceAHead)
{
    const fs::path tree = dir / "tree", bin = tree / "tools", asleep = dir / "asleep.png";
    for (const char* program : {"shell/Qav5_PA", "tools/democard/democard", "tools/sensorsim/sensorsim"}) {
        fs::create_directories((tree / "build/demo" / program).parent_path());
        fs::create_symlink(fs::path(QAV5_BINARY_DIR) / program, tree / "build/demo" / program);
    }
    fs::create_directories(bin);  // run-demo's folder, on the path with its stand-in for cmake
    for (const char* s : {"tools/run-demo", "data"}) fs::create_symlink(fs::path(QAV5_SOURCE_DIR) / s, tree / s);
    fs::create_symlink("/bin/true", bin / "cmake");
    // The first run, on the start screen once the head is linked: the power key, answered yes.
    std::ofstream(dir / "first.txt") << "await 150 230 26384E\npower\nwait 200\ntap 155 190\nwait 200\nsnapshot "
                                     << asleep.string() << "\nwait 600000\nquit\n";
    std::ofstream(dir / "second.txt") << "await 150 230 26384E 30000\nquit\n";
    auto runDemo = [&](const char* script) {
        return Printed("PATH='" + bin.string() + "':\"$PATH\" QAV5_NO_INSTALL=1 '" +
                       (tree / "tools/run-demo").string() + "' --root '" + root.Path() + "' --headless --script '" +
                       (dir / script).string() + "' 2>&1; echo $?");
    };
    std::string first, second;
    std::thread firstRun([&] { first = runDemo("first.txt"); });
    if (qtest::AwaitFile(asleep)) second = runDemo("second.txt");
    firstRun.join();
    EXPECT_TRUE(first.ends_with("\n0\n") && fs::exists(asleep)) << first;
    EXPECT_NE(second.find("runs on " + fs::canonical(root.Path()).string() + " already: handing over to it\n"),
              second.npos) << second;
    EXPECT_NE(second.find("runs in its place: starting a simulated laser head for it\nsimulated laser head on /dev/"),
              second.npos) << second;
    EXPECT_TRUE(second.ends_with("\n0\n")) << "the start screen shows the head linked: " << second;
}

// The README's example sessions, word for word, from the top folder of the
// sources: its democard pairs the head tools/run-demo pairs, its simulator is
// run-demo's, and each command prints what the README shows and ends with the
// status it shows. Only /tmp/ is moved into the test's folder and build/demo/
// is this build.
TEST_F(DemoCardRun, TheReadmeSessionsRunWordForWordWithTheSensorOfRunDemo)
{
    const std::vector<ReadmeStep> steps = ReadmeSessions("## Screen, headless runs and scripts");
    const std::string runDemo = ReadSourceFile("tools/run-demo");
    const RunDemoSensor& sensor = RunDemo();
    ASSERT_FALSE(sensor.address.empty() || sensor.name.empty() || sensor.pin.empty()) << runDemo;
    ASSERT_NE(runDemo.find("--sensor \"$address\" \"$name\" \"$pin\""), std::string::npos);
    ASSERT_NE(runDemo.find("--address \"$address\" --name \"$name\" --pin \"$pin\""), std::string::npos);
    const std::string paired = "--sensor " + sensor.address + " \"" + sensor.name + "\" " + sensor.pin;
    const std::string simulated = "--address " + sensor.address + " --name \"" + sensor.name + "\" --pin " + sensor.pin;

    const std::string here = fs::canonical(dir).string();
    fs::create_directories(here + "/tmp");
    fs::create_directory_symlink(std::string(QAV5_SOURCE_DIR) + "/data", here + "/data");
    auto inHere = [&](const std::string& text) {
        return Replaced(Replaced(text, "/tmp/", here + "/tmp/"), "build/demo/", std::string(QAV5_BINARY_DIR) + "/");
    };
    const std::string printed = here + "/printed.txt";
    std::vector<std::string> snapshots, seen;
    int status = -1;
    for (const ReadmeStep& step : steps) {
        seen.push_back(step.command);
        const std::string& c = step.command;
        if (c.rfind("build/demo/", 0) == 0) {
            EXPECT_NE(runDemo.find(c.substr(0, c.find(' '))), std::string::npos) << "not run-demo's program: " << c;
        }
        if (c.find("democard") != std::string::npos && c.find("--sensor") != std::string::npos) {
            EXPECT_NE(c.find(paired), std::string::npos) << c;
        }
        if (c.rfind("cat ", 0) == 0) {
            std::ofstream script(here + "/" + c.substr(4));
            for (const std::string& line : step.output) {
                script << inHere(line) << "\n";
                if (line.rfind("snapshot ", 0) == 0) snapshots.push_back(inHere(line.substr(9)));
            }
        } else if (c == "echo $?") {
            EXPECT_EQ(step.output, std::vector<std::string>{std::to_string(status)})
                << "the status of " << seen.end()[-2];
        } else if (c == "kill $!") {
            ASSERT_TRUE(sim) << "no simulator to end";
            EXPECT_EQ(0, sim->Stop()) << "the simulator ends in order";
            sim.reset();
        } else if (c.size() > 2 && c.compare(c.size() - 2, 2, " &") == 0) {
            EXPECT_NE(c.find("sensorsim"), std::string::npos) << c;
            EXPECT_NE(c.find(simulated), std::string::npos) << c;
            sim = std::make_unique<SimProcess>(
                std::vector<std::string>{"-c", "cd '" + here + "' && exec " + inHere(c.substr(0, c.size() - 2))},
                "/bin/sh");
            ASSERT_EQ(1u, step.output.size()) << c;
            const std::string device = step.output[0].substr(0, step.output[0].rfind('/') + 1);
            EXPECT_EQ(0u, sim->Path().rfind(device, 0)) << "the serial device first: " << sim->Path();
        } else {
            const int raw = std::system(("cd '" + here + "' && " + inHere(c) + " >'" + printed + "' 2>&1").c_str());
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            std::ifstream in(printed);
            std::vector<std::string> lines, expected;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            for (const std::string& line : step.output) expected.push_back(inHere(line));
            EXPECT_EQ(lines, expected) << c;
        }
    }
    EXPECT_FALSE(sim) << "a simulator the README leaves running";
    // The simulator's talkative example prints what the tools' reference shows, and, with the program run
    // on its card, the session's first requests.
    const std::vector<ReadmeStep> verbose = ReadmeSessions("## Tools");
    ASSERT_EQ(verbose.size(), 1u);
    ASSERT_GE(verbose[0].output.size(), 4u) << verbose[0].command;
    SimProcess talking({"-c", "cd '" + here + "' && exec " + inHere(verbose[0].command)}, "/bin/sh");
    const std::string& device = verbose[0].output[0];
    EXPECT_EQ(0u, talking.Path().rfind(device.substr(0, device.rfind('/') + 1), 0)) << talking.Path();
    for (size_t i = 1; i < verbose[0].output.size(); ++i) {
        if (i == 3) Printed("cd '" + here + "' && " + inHere("build/demo/shell/Qav5_PA --headless --root /tmp/qav5-root"
                                                             " --script measure.txt") + " 2>&1");
        EXPECT_EQ(talking.ReadLine(), inHere(verbose[0].output[i]));
    }
    EXPECT_EQ(0, talking.Stop());
    // Both examples, each with its card and its script.
    for (const char* command : {"democard --root /tmp/qav5-root --data data", "cat look.txt", "cat measure.txt",
                                "--script look.txt", "--script measure.txt", "sensorsim --root /tmp/qav5-root"})
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                                [&](const std::string& s) { return s.find(command) != std::string::npos; }))
            << command;
    ASSERT_FALSE(snapshots.empty());
    for (const std::string& png : snapshots) EXPECT_EQ(ReadPngFile(png).width, 480) << png;

    // The developer section's commands name the quick build's folder (its first command), or with
    // the sanitizer settings tools/run-tests exports, its folder; the tests they pick exist here.
    const std::string runTests = ReadSourceFile("tools/run-tests"), binary = QAV5_BINARY_DIR;
    std::vector<std::string> commands;
    for (std::string line : ReadmeLines("## For developers"))
        if (!line.empty())
            commands.push_back((line.erase(std::remove(line.begin(), line.end(), '\''), line.end()), line));
    std::smatch m;
    std::map<std::string, std::string> folderOf;
    const std::string builds = commands.at(0) + "\n" + runTests;
    for (const auto& [kind, option] : std::map<std::string, std::string>{
             {"", ""}, {"ASAN", "-DQAV5_SANITIZE=ON"}, {"TSAN", "-DQAV5_SANITIZE_THREAD=ON"}})
        if (std::regex_search(builds, m, std::regex("cmake -S \\. -B (\\S+)[^\n]*" + option))) folderOf[kind] = m[1];
    ASSERT_EQ(folderOf.size(), 3u) << runTests;
    int picked = 0;
    for (const std::string& c : commands) {
        static const std::regex setting("(?:^| )([A-Z_]+=\\S+)");
        for (std::sregex_iterator v(c.begin(), c.end(), setting), end; v != end; ++v)
            EXPECT_NE(runTests.find("export " + (*v)[1].str() + "\n"), std::string::npos) << c;
        const std::string kind = c.find("TSAN_") != c.npos ? "TSAN" : c.find("ASAN_") != c.npos ? "ASAN" : "";
        ASSERT_TRUE(std::regex_search(c, m, std::regex("(?:--test-dir|-B|--build) (\\S+)|(\\S+)/tests/"))) << c;
        EXPECT_EQ(m[1].matched ? m[1] : m[2], folderOf[kind]) << c;
        if (std::regex_search(c, m, std::regex(" -R (\\S+)")) && ++picked) {
            EXPECT_EQ(Printed("ctest --test-dir " + binary + " -N -R '" + m[1].str() + "'").find("Total Tests: 0"),
                      std::string::npos) << c;
        }
        if (std::regex_search(c, m, std::regex("\\S+(/tests/\\S+) (--gtest_filter=\\S+)")) && ++picked) {
            EXPECT_NE(Printed(binary + m[1].str() + " --gtest_list_tests '" + m[2].str() + "'").find("\n  "), c.npos)
                << c;
        }
    }
    EXPECT_EQ(picked, 4) << "a test picked by -R in each build, one by --gtest_filter";
}

}  // namespace
