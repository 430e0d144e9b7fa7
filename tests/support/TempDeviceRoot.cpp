/*
 * Runs each test on its own host folder as the device root. The constructor puts the platform
 * hooks back to their defaults and then sets the root and the zone. The destructor resets the
 * hooks again and deletes the root and every folder made by Beside. The file helpers map a
 * handheld path to a host path through the platform. ManualClock hands the clock to the test until
 * it is destroyed.
 */
#include "tests/support/TempDeviceRoot.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "settings/ProgramFolder.h"
#include "tests/support/faults/CardFaults.h"

namespace qtest {

namespace fs = std::filesystem;

namespace {

// Names a folder after a random hex number and a process-wide counter, so two roots made in the
// same instant still differ. create_directory is false when the name is taken, so a clash just
// moves on to the next try. After 100 failed tries the test is marked failed.
std::string NewFolder()
{
    static std::atomic<unsigned> counter{0};
    std::random_device device;
    std::mt19937_64 random(device() ^ static_cast<unsigned long long>(
                                          std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "qav5-test-" << std::hex << random() << "-" << counter++;
        fs::path candidate = base / name.str();
        std::error_code ec;
        if (fs::create_directory(candidate, ec))
            return candidate.string();
    }
    ADD_FAILURE() << "cannot create a temporary device root under " << base;
    return (base / "qav5-test-fallback").string();
}

// The -1 budgets mean the faults never strike. The power handler ignores every event.
void ResetPlatform()
{
    qplat::SyncFileWrites(false);
    qplat::FailFileWritesAfter(-1);
    qplat::FailFileReadsAfter(-1);
    qplat::FailFileSyncsAfter(-1);
    qplat::ClearDriverRequests();
    qplat::ClearPowerStateRequests();
    qplat::ClearShutdownHooks();
    qplat::ClearDebugOutput();
    qplat::SetPowerHandler([](DWORD) {});
}

}  // namespace

// The platform is reset before the root is set, so no leftover fault or hook acts on the new
// root's first files. The zone is set last, once the root exists.
TempDeviceRoot::TempDeviceRoot() : path_(NewFolder())
{
    ResetPlatform();
    qplat::SetDeviceRoot(path_);
    UseUtcZone();
}

TempDeviceRoot::~TempDeviceRoot()
{
    ResetPlatform();
    std::error_code ec;
    // Gives the owner full rights on the root folder again first, in case a test took them away.
    // Errors are ignored, so cleanup never fails a test.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
    for (const fs::path& folder : beside_) fs::remove_all(folder, ec);
}

std::string TempDeviceRoot::Host(const std::u16string& devicePath) const
{
    return qplat::HostPath(devicePath);
}

fs::path TempDeviceRoot::Beside(const std::string& suffix)
{
    const fs::path root(path_);
    // For example, root "/tmp/qav5-test-1a-0" and suffix "-run" give "/tmp/qav5-test-1a-0-run".
    const fs::path folder = root.parent_path() / (root.filename().string() + suffix);
    std::error_code ec;
    fs::create_directories(folder, ec);
    EXPECT_FALSE(ec) << "cannot create " << folder;
    beside_.push_back(folder);
    return folder;
}

void TempDeviceRoot::WriteFile(const std::u16string& devicePath, const std::string& bytes) const
{
    fs::path host = Host(devicePath);
    std::error_code ec;
    // Creates the missing parent folders first. The file itself is truncated, so any old content
    // is replaced.
    fs::create_directories(host.parent_path(), ec);
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << "cannot write " << host;
}

std::string TempDeviceRoot::ReadFile(const std::u16string& devicePath) const
{
    return ReadHostFile(Host(devicePath));
}

bool TempDeviceRoot::Exists(const std::u16string& devicePath) const
{
    std::error_code ec;
    return fs::exists(Host(devicePath), ec);
}

void TempDeviceRoot::MakeFolder(const std::u16string& devicePath) const
{
    std::error_code ec;
    fs::create_directories(Host(devicePath), ec);
}

void TempDeviceRoot::UseUtcZone() const
{
    // Zero-initialised, so the bias is 0 and there are no daylight dates. The names end at the
    // zeros left after the three copied letters.
    TIME_ZONE_INFORMATION zone{};
    const char16_t name[] = u"UTC";
    for (size_t i = 0; name[i]; ++i) {
        zone.StandardName[i] = name[i];
        zone.DaylightName[i] = name[i];
    }
    EXPECT_TRUE(SetTimeZoneInformation(&zone));
}

void TempDeviceRoot::UseDefaultZone() const
{
    std::error_code ec;
    // Removing the stored zone is not enough on its own: Reload also drops the zone the platform
    // already cached.
    fs::remove(fs::path(qplat::PlatformFolder()) / "timezone.txt", ec);
    Reload();
}

void TempDeviceRoot::Reload() const
{
    qplat::SetDeviceRoot(path_);
}

std::string ReadHostFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadSourceFile(const std::filesystem::path& relative)
{
    return ReadHostFile(fs::path(QAV5_SOURCE_DIR) / relative);
}

void SetCardFolder(const std::u16string& folder)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, PROGRAM_FOLDER_KEY, 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &key, nullptr));
    // The size counts the terminating zero, for example 7 WCHARs for "\SDMMC". The key is closed
    // before the ASSERT, which returns from this function when it fails.
    const LONG set = RegSetValueExW(key, PROGRAM_FOLDER_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                                    static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, set);
}

ManualClock::ManualClock(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    // Fields left unset, such as the milliseconds and the weekday, stay zero.
    SYSTEMTIME start{};
    start.wYear = year;
    start.wMonth = month;
    start.wDay = day;
    start.wHour = hour;
    start.wMinute = minute;
    start.wSecond = second;
    qplat::UseManualClock(start);
}

ManualClock::~ManualClock()
{
    qplat::UseHostClock();
}

void ManualClock::Advance(DWORD milliseconds) const
{
    qplat::AdvanceClock(milliseconds);
}

}  // namespace qtest
