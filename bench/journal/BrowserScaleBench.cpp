// Opening the journal browser on journals of 1000, 10000 and 100000 wheel
// records, until the first list is drawn, in warm openings of one process:
//
//   build/<dir>/bench/bench_journal --benchmark_filter=Browser/OpenJournalOf
//
// Besides the time, three counters: the bytes one opening reads from files
// (the process's read count, which is the journal's share but for the
// language and settings files), the process's peak memory, and that peak
// over the memory the process held before the first opening. The time
// grows with the records listed; the memory must not grow with the journal
// but by what its list holds per row.
//
// A journal of 100000 records is 2.4 GB: the journals are written sparse,
// each record's head (its texts) and the first record's profile alone, the
// rest holes the file system reads as zeros. The card goes when the run ends.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/journal/BrowserOpening.h"
#include "bench/support/BenchCard.h"
#include "platform/WinKernel.h"
#include "platform/WinText.h"
#include "settings/JournalRecords.h"
#include "settings/ParamFile.h"
#include "settings/writer/ParamBlockWriter.h"
#include "tools/profilegen/ProfileGen.h"

namespace {

namespace fs = std::filesystem;

// A number from one of the process's /proc files ("VmHWM:", "rchar:").
long long ProcField(const char* file, const std::string& field)
{
    std::ifstream in(file);
    std::string key;
    long long value = -1;
    while (in >> key) {
        if (key == field) {
            in >> value;
            return value;
        }
        in.ignore(1 << 12, '\n');
    }
    return -1;
}

// The peak memory so far is forgotten: the next peak is of what follows.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::vector<ProfilePoint> Wheel()
{
    const auto profile = profilegen::S1002Profile(50.0, profilegen::WheelShape{});
    std::vector<ProfilePoint> points;
    for (size_t i = 0; i < profile.size() && points.size() < kMaxProfilePoints; ++i)
        points.push_back({1000 + static_cast<LONG>(50 * i), static_cast<LONG>(std::lround(profile[i].z))});
    return points;
}

// A card whose current journal "Season" holds n wheel records, written sparse.
std::string MakeCard(int n)
{
    const std::string root = qbench::MakeCard("qav5-browser-scale-" + std::to_string(n));
    ParamBlock block;
    std::memset(&block, 0, sizeof block);
    CParamBlockWriter file;
    file.WriteDefaults(&block);
    qplat::CopyField(block.qavJournalName, PARAM_NAME_CHARS, u"Season");
    file.Save(&block);

    const std::string path = qplat::HostPath(u"\\SDMMC\\Autorun\\DB\\Season.qav");
    {
        std::ofstream create(path, std::ios::binary);
    }
    fs::resize_file(path, static_cast<std::uintmax_t>(n) * sizeof(QavJournalRecord));
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    QavJournalRecord record;
    std::memset(&record, 0, sizeof record);
    const auto points = Wheel();
    StoreQavProfile(&record, points.data(), static_cast<DWORD>(points.size()), 500);
    out.write(reinterpret_cast<const char*>(&record), sizeof record);
    // Each record's texts, up to its axle name (what the list shows and the
    // filter compares); written into a record so that any reader finds them.
    constexpr size_t kTexts = offsetof(QavJournalRecord, spareText1);
    for (int i = 0; i < n; ++i) {
        QavJournalRecord& head = record;
        std::memset(&head, 0, kTexts);
        qplat::CopyField(head.date, 10, u"01/12/26");
        qplat::CopyField(head.time, 10, u"08:00:00");
        qplat::CopyField(head.carName, 20, qplat::FromUtf8("Car " + std::to_string(i)).c_str());
        qplat::CopyField(head.carNumber, 20, qplat::FromUtf8(std::to_string(1000 + i / 8)).c_str());
        qplat::CopyField(head.axleName, 10, qplat::FromUtf8(std::to_string(1 + (i / 2) % 4)).c_str());
        qplat::CopyField(head.side, 2, i % 2 ? u"1" : u"0");
        qplat::CopyField(head.wheelName, 13, u"W");
        out.seekp(static_cast<std::streamoff>(i) * static_cast<std::streamoff>(sizeof(QavJournalRecord)));
        out.write(reinterpret_cast<const char*>(&head), kTexts);
    }
    return out ? root : std::string();
}

void BM_BrowserOpenJournalOf(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string root = MakeCard(n);
    if (root.empty()) {
        state.SkipWithError("the journal could not be written");
        return;
    }
    qplat::StartPresenter(qplat::PresenterKind::Headless);
    HWND owner = qbench::MakeBrowserOwner();
    ResetPeakMemory();
    const long long before = ProcField("/proc/self/status", "VmRSS:");
    const long long read = ProcField("/proc/self/io", "rchar:");
    long long openings = 0;
    for (auto _ : state) {
        const qbench::BrowserOpening opening = qbench::OpenBrowser(owner);
        state.SetIterationTime(opening.seconds);
        ++openings;
        if (opening.rows != n) {
            state.SkipWithError("the list does not hold every record");
            break;
        }
    }
    const long long peak = ProcField("/proc/self/status", "VmHWM:");
    const double perOpening = openings > 0 ? static_cast<double>(ProcField("/proc/self/io", "rchar:") - read) / openings : 0;
    state.counters["bytes_read"] = benchmark::Counter(perOpening, benchmark::Counter::kDefaults,
                                                      benchmark::Counter::OneK::kIs1024);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.counters["peak_over_start_MB"] = static_cast<double>(peak - before) / 1024.0;
    DestroyWindow(owner);
    qplat::StopPresenter();
    fs::remove_all(root);
}

}  // namespace

BENCHMARK(BM_BrowserOpenJournalOf)
    ->Name("Browser/OpenJournalOf")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
