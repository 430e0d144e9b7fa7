// Stand-in drivers, power, memory, debug output and the program's own name.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/PowerSleep.h"
#include "platform/WinKernel.h"
#include "tests/support/Fields.h"
#include "tests/support/TempDeviceRoot.h"

namespace {

using qtest::DeviceRootTest;

// Opens an existing device for reading and writing, never creating one; an unknown name gives
// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND, as the end of this test checks.
HANDLE OpenDriver(const char16_t* name)
{
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

TEST_F(DeviceRootTest, StandInDriversRecordRequests)
{
    HANDLE power = OpenDriver(u"YGI1:");
    ASSERT_NE(INVALID_HANDLE_VALUE, power);
    // Starts at 77, not 0, so the check below proves the call writes 0 into it rather than leaving
    // it alone.
    DWORD returned = 77;
    EXPECT_TRUE(DeviceIoControl(power, 0x22043C, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(0u, returned);
    EXPECT_TRUE(CloseHandle(power));

    HANDLE bt = OpenDriver(u"btd0:");
    ASSERT_NE(INVALID_HANDLE_VALUE, bt);
    const WCHAR card[] = u"card";
    // sizeof card is 10 bytes: four characters and the terminator at two bytes each, the same
    // length the expected input below copies. A null bytes-returned pointer is accepted here.
    EXPECT_TRUE(DeviceIoControl(bt, 0x1040004, const_cast<WCHAR*>(card), sizeof card, nullptr, 0, nullptr, nullptr));
    char buffer[4];
    DWORD read = 0;
    EXPECT_FALSE(ReadFile(bt, buffer, sizeof buffer, &read, nullptr));  // a control-only driver
    CloseHandle(bt);

    // (device, code, input) of each request.
    using Request = std::tuple<std::string, DWORD, std::string>;
    std::vector<Request> requests;
    // Copies each recorded request into a tuple so the whole log compares in one equality. The
    // expected list shows requests kept in call order, with the device name recorded upper-cased:
    // "btd0:" opened, "BTD0:" logged.
    for (const auto& r : qplat::DriverRequests()) requests.emplace_back(r.device, r.code, r.input);
    const std::string cardBytes(reinterpret_cast<const char*>(card), 10);
    EXPECT_EQ(requests, (std::vector<Request>{{"YGI1:", 0x22043C, ""}, {"BTD0:", 0x1040004, cardBytes}}));
    qplat::ClearDriverRequests();
    EXPECT_TRUE(qplat::DriverRequests().empty());

    // Only the drivers the handheld has.
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenDriver(u"YGI2:"));
    EXPECT_EQ(INVALID_HANDLE_VALUE, OpenDriver(u"QQQ1:"));
    // Only the last failed open's error is checked here: a name outside the known set gives
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_FALSE(DeviceIoControl(INVALID_HANDLE_VALUE, 1, nullptr, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(DeviceRootTest, OnlyAResetRunsTheShutDownHooksBeforeTheHandler)
{
    std::vector<std::string> order;
    qplat::AddShutdownHook([&] { order.push_back("flush"); });
    qplat::AddShutdownHook([&] { order.push_back("close"); });
    // The handler receives the requested state's numeric value, so the expected strings below hold
    // each state constant in decimal.
    qplat::SetPowerHandler([&](DWORD state) { order.push_back("handler " + std::to_string(state)); });

    // A power-off ends nothing: the program carries on after waking.
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), SetSystemPowerState(nullptr, POWER_STATE_OFF, POWER_FORCE));
    // A power-off with a handler set returns ERROR_SUCCESS after calling only the handler; neither
    // hook runs.
    EXPECT_EQ((std::vector<std::string>{"handler 131072"}), order);

    order.clear();
    // With a handler set even a reset returns here: the hooks run first, in the order they were
    // added, then the handler.
    SetSystemPowerState(nullptr, POWER_STATE_RESET, POWER_FORCE);
    EXPECT_EQ((std::vector<std::string>{"flush", "close", "handler 8388608"}), order);

    order.clear();
    SetSystemPowerState(nullptr, POWER_STATE_SUSPEND, 0);
    EXPECT_EQ((std::vector<std::string>{"handler 2097152"}), order);

    // Every request is logged in call order, whether or not the hooks ran.
    EXPECT_EQ((std::vector<DWORD>{POWER_STATE_OFF, POWER_STATE_RESET, POWER_STATE_SUSPEND}),
              qplat::PowerStateRequests());
    // The hooks capture the local vector by reference, so they are removed before it leaves scope.
    qplat::ClearShutdownHooks();
}

TEST_F(DeviceRootTest, PowerOffSleepsUntilWokenAndKeepsTheProgram)
{
    // With no handler, a power-off takes the sleep path below instead of calling a handler.
    qplat::SetPowerHandler(nullptr);
    bool hookRan = false;
    qplat::AddShutdownHook([&] { hookRan = true; });
    // The counters run on across tests, so the checks compare against these snapshots rather than
    // absolute counts.
    const unsigned sleeps = qplat::DeviceSleeps(), wakes = qplat::DeviceWakes();
    std::atomic<bool> sawSleep{false};
    // The screen's side of the sleep: it sees the device asleep and wakes it
    // from another thread, as a tap would.
    qplat::SetSleepScreen([&] {
        // Read inside the sleep screen, so it records the state while the power-off call is still
        // under way.
        sawSleep = qplat::DeviceAsleep();
        std::thread waker([] { EXPECT_TRUE(qplat::WakeDevice()); });
        // Each call waits up to 1000 in WaitForWake's units and returns false on timeout; the loop
        // keeps waiting until the waker thread's wake lands.
        while (!qplat::WaitForWake(1000)) {
        }
        // Joined inside the screen so the waker's own expectation finishes before the power-off
        // returns.
        waker.join();
    });
    // Returns only after the screen has seen the wake, so every field checked next is already
    // final.
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), SetSystemPowerState(nullptr, POWER_STATE_OFF, POWER_FORCE));
    qplat::SetSleepScreen(nullptr);
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(sawSleep.load(), true), FIELD_IS(qplat::DeviceAsleep(), false),
                                 FIELD_IS(qplat::DeviceSleeps(), sleeps + 1),
                                 FIELD_IS(qplat::DeviceWakes(), wakes + 1), FIELD_IS(hookRan, false)));

    EXPECT_FALSE(qplat::WakeDevice()) << "an awake device is not woken again";

    // With nothing that could wake it, a power-off wakes at once.
    SetSystemPowerState(nullptr, POWER_STATE_OFF, POWER_FORCE);
    // With no screen set the device wakes at once, yet the wake is still counted, raising the
    // total to two past the snapshot.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(qplat::DeviceAsleep(), false), FIELD_IS(qplat::DeviceWakes(), wakes + 2)));
    // Leaves a do-nothing handler set, so power requests in later tests take the handler path
    // instead of sleeping.
    qplat::SetPowerHandler([](DWORD) {});
    qplat::ClearShutdownHooks();
}

// EXPECT_EXIT runs the block in a child process; exit code 5 with "hook ran" on stderr proves the
// hook ran before SetSystemPowerState could return and reach _Exit(3).
TEST(PowerDeathTest, AResetRunsTheHooksAndStartsTheProgramAgain)
{
    // The hooks run before the process is replaced; this one ends it there.
    EXPECT_EXIT(
        {
            qplat::SetPowerHandler(nullptr);
            qplat::AddShutdownHook([] {
                std::fputs("hook ran\n", stderr);
                // _Exit skips the normal flushing of stdio, so the text is flushed first for the
                // matcher to see it.
                std::fflush(stderr);
                std::_Exit(5);
            });
            SetSystemPowerState(nullptr, POWER_STATE_RESET, POWER_FORCE);
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(5), "hook ran");
}

TEST(Power, StatusIsPlausible)
{
    SYSTEM_POWER_STATUS_EX2 status;
    // Filling with 0xAB exposes any field the call leaves unwritten: an untouched
    // BatteryLifePercent would read 171 and fail the 100 limit.
    std::memset(&status, 0xAB, sizeof status);
    // The call returns the number of bytes it filled, which must be the whole structure.
    ASSERT_EQ(sizeof status, GetSystemPowerStatusEx2(&status, sizeof status, TRUE));
    EXPECT_LE(status.BatteryLifePercent, 100);
    EXPECT_TRUE(status.ACLineStatus == AC_LINE_ONLINE || status.ACLineStatus == AC_LINE_OFFLINE);
    // A buffer one byte short, like a null buffer, is refused with 0.
    EXPECT_EQ(0u, GetSystemPowerStatusEx2(&status, sizeof status - 1, TRUE));
    EXPECT_EQ(0u, GetSystemPowerStatusEx2(nullptr, sizeof status, TRUE));
}

TEST(Memory, LocalAllocZeroesAndFailsSoftly)
{
    auto* p = static_cast<unsigned char*>(LocalAlloc(LPTR, 4096));
    ASSERT_NE(nullptr, p);
    for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(0, p[i]);
    EXPECT_EQ(nullptr, LocalFree(p));
    // The largest possible size fails with null and ERROR_NOT_ENOUGH_MEMORY instead of ending the
    // program.
    EXPECT_EQ(nullptr, LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(-1)));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
    EXPECT_EQ(nullptr, LocalFree(nullptr));
}

TEST(Debug, OutputKeepsTheLastLines)
{
    qplat::ClearDebugOutput();
    OutputDebugStringW(u"first\n");
    OutputDebugStringW(nullptr);
    // Each call makes one line, with or without a newline: one "first", 250 "line" and one last
    // string exceed the 200-line cap, so the oldest are dropped and "first" is gone.
    for (int i = 0; i < 250; ++i) OutputDebugStringW(u"line");
    OutputDebugStringW(u"Последняя");
    auto lines = qplat::DebugOutput();
    ASSERT_EQ(200u, lines.size());
    // The non-ASCII text comes back intact as the newest line.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(lines.back(), u"Последняя"), FIELD_IS(lines.front(), u"line")));
}

TEST_F(DeviceRootTest, ModuleFileName)
{
    WCHAR name[512];
    DWORD length = GetModuleFileNameW(nullptr, name, 512);
    // The test program lies outside the device root: "\" and its file name.
    EXPECT_EQ(std::u16string(u"\\test_platform"), std::u16string(name, length));

    qplat::SetModuleDevicePath(u"\\SDMMC\\Autorun\\RunQav5.exe");
    length = GetModuleFileNameW(nullptr, name, 512);
    // 26 is the character count of the path, terminator excluded.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(name, u"\\SDMMC\\Autorun\\RunQav5.exe"), FIELD_IS(length, 26u)));
    // A short buffer: cut, terminated, the buffer size returned.
    length = GetModuleFileNameW(nullptr, name, 6);
    // Six slots hold the five characters "\SDMM" plus the terminator.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(length, 6u), FIELD_IS(name, u"\\SDMM")));

    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    // An empty path removes the override, so the name is again found from where the program lies.
    qplat::SetModuleDevicePath(u"");

    // A program inside the root gets its device path.
    qplat::SetDeviceRoot(QAV5_BINARY_DIR);
    length = GetModuleFileNameW(nullptr, name, 512);
    EXPECT_EQ(std::u16string(u"\\tests\\test_platform"), std::u16string(name, length));
    root.Reload();
}

}  // namespace
