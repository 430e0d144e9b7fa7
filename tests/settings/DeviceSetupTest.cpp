// Setting the handheld up: the registry records by USB vendor, idempotent
// start-ups, the GMT zone, the driver requests, power-off and reset, the card
// test and the small text routines.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/WinKernel.h"
#include "platform/WinText.h"
#include "settings/DeviceSetup.h"
#include "settings/Language.h"
#include "tests/support/Fields.h"
#include "tests/support/TempDeviceRoot.h"
#include "tests/support/faults/CardFaults.h"

namespace {

// The key, made where it is missing.
HKEY CreateKey(const char16_t* path)
{
    // A failed create is only recorded by EXPECT_EQ, so the test goes on and the caller gets back
    // a key that is still nullptr.
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                             nullptr));
    return key;
}

// Creates the key and closes it at once, so that the code under test finds an existing key; text
// records do not create a missing one, as MissingTextKeysAreNotCreated shows.
void MakeKey(const char16_t* path) { RegCloseKey(CreateKey(path)); }

void SetText(const char16_t* path, const char16_t* name, const std::u16string& value, bool withTerminator = true)
{
    HKEY key = CreateKey(path);
    // The byte count is two per UTF-16 unit, plus two for the terminator when asked: "MediaTek" is
    // 18 bytes with it and 16 without. The form without it lets tests check that readers stay
    // within the value's stated size.
    const DWORD bytes = static_cast<DWORD>((value.size() + (withTerminator ? 1 : 0)) * 2);
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes));
    RegCloseKey(key);
}

// A snapshot of one registry value. type and data mean something only when present is true; a
// missing key or value leaves all three at their defaults.
struct Stored {
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> data;
};

Stored Query(const char16_t* path, const char16_t* name)
{
    Stored stored;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return stored;
    // A value bigger than this buffer makes RegQueryValueExW fail with ERROR_MORE_DATA, so it
    // reads back as not present rather than cut short.
    BYTE data[1024];
    DWORD size = sizeof(data);
    if (RegQueryValueExW(key, name, nullptr, &stored.type, data, &size) == ERROR_SUCCESS) {
        stored.present = true;
        // size now holds the bytes actually stored, so data keeps a stored terminator only if one
        // was written.
        stored.data.assign(data, data + size);
    }
    RegCloseKey(key);
    return stored;
}

std::vector<BYTE> TextBytes(const std::u16string& text)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(text.c_str());
    // Includes the terminator: "HT700M Device" gives 13 units plus one, 28 bytes. A value stored
    // without its terminator would therefore not compare equal.
    return std::vector<BYTE>(p, p + (text.size() + 1) * 2);
}

std::vector<BYTE> DwordBytes(DWORD value)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    // Host byte order, as the registry holds a REG_DWORD given by address: 2057 (0x809) gives 09
    // 08 00 00 on a little-endian host.
    return std::vector<BYTE>(p, p + 4);
}

bool KeyExists(const char16_t* path)
{
    HKEY key = nullptr;
    // Opens for reading only, so asking never creates the key.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The key whose Manufacturer text GetUsbVendor reads, as the vendor tests show.
const char16_t* const kUsbKey = u"\\Drivers\\USB\\FunctionDrivers\\Mass_Storage_Class";
// The program path the start-up records are expected to hold, under Launch50 or Launch92 depending
// on the vendor.
const char16_t* const kProgram = u"\\SDMMC\\Autorun\\Qav5_PA.exe";

class DeviceSetupTest : public qtest::DeviceRootTest {
protected:
    // The keys a handheld's image has; the REG_SZ records only fill them.
    void HandheldKeys()
    {
        // Without these keys the text records under them are skipped, as
        // MissingTextKeysAreNotCreated shows.
        MakeKey(u"\\Init");
        MakeKey(u"\\Ident");
        MakeKey(u"\\System\\Explorer\\Shell Folders");
    }
    // Everything the platform keeps of its own (registry, zone, clock).
    static std::string PlatformState()
    {
        // Each regular file's path is followed by its contents, so two snapshots differ if any
        // file was added, removed or changed. The error_code stops the walk quietly instead of
        // throwing, so a missing folder yields an empty string; SecondStartUpWritesNothing asserts
        // against that.
        std::string all;
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(qplat::PlatformFolder(), ec))
            if (entry.is_regular_file()) all += entry.path().string() + "\n" + qtest::ReadHostFile(entry.path());
        return all;
    }
    static std::map<std::string, std::filesystem::file_time_type> PlatformStamps()
    {
        std::map<std::string, std::filesystem::file_time_type> stamps;
        std::error_code ec;
        // Folders are included with the files. Equal maps before and after show that nothing was
        // rewritten, even if it was rewritten with the same bytes.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(qplat::PlatformFolder(), ec))
            stamps[entry.path().string()] = entry.last_write_time(ec);
        return stamps;
    }
};

TEST_F(DeviceSetupTest, VendorComesFromTheManufacturerValue)
{
    // With no Manufacturer value stored, the vendor is 0.
    EXPECT_EQ(0, GetUsbVendor());
    // The last stored without its terminator: still read within the value's size.
    for (const auto& [name, terminated, vendor] : {std::tuple{u"MediaTek", true, 1},
                                                   std::tuple{u"MStar Semiconductor, Inc.", true, 2},
                                                   std::tuple{u"MStar", true, 0}, std::tuple{u"MediaTek", false, 1}}) {
        // Each case overwrites the previous value. "MStar" alone gives 0, so a leading part of the
        // second name does not match. The unterminated "MediaTek" still gives 1.
        SetText(kUsbKey, u"Manufacturer", name, terminated);
        EXPECT_EQ(vendor, GetUsbVendor()) << qplat::ToUtf8(name) << (terminated ? "" : " unterminated");
    }
}

TEST_F(DeviceSetupTest, UnknownVendorGetsTheLaunch50Set)
{
    HandheldKeys();
    // No Manufacturer value is stored here, so vendor 0 receives the same records as vendor 1.
    ApplyDeviceRegistry();

    // The LCID record is a DWORD and must be stored as REG_DWORD, even though no \nls\overrides
    // key was made beforehand.
    const Stored lcid = Query(u"\\nls\\overrides", u"LCID");
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(Query(u"\\Init", u"Launch50").data, TextBytes(kProgram)),
                                 FIELD_IS(Query(u"\\Init", u"Launch92").present, false),
                                 FIELD_IS(Query(u"\\Ident", u"Name").data, TextBytes(u"HT700M Device")),
                                 FIELD_IS(lcid.type, static_cast<DWORD>(REG_DWORD)),
                                 FIELD_IS(lcid.data, DwordBytes(2057)),
                                 FIELD_IS(Query(u"\\SOFTWARE\\Microsoft\\Shell\\AutoHide", u"Default").present, false),
                                 FIELD_IS(Query(u"\\System\\Explorer\\Shell Folders", u"Desktop").present, false)));
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    // ApplyDeviceRegistry also sets the time zone; FieldText reads the fixed 32-unit name field.
    EXPECT_EQ(u"GMT Standard Time", qplat::FieldText(zone.StandardName, 32));
}

TEST_F(DeviceSetupTest, VendorOneGetsTheLaunch50Set)
{
    HandheldKeys();
    // "MediaTek" maps to vendor 1, as the first test shows.
    SetText(kUsbKey, u"Manufacturer", u"MediaTek");
    ApplyDeviceRegistry();
    EXPECT_EQ(TextBytes(kProgram), Query(u"\\Init", u"Launch50").data);
    EXPECT_FALSE(Query(u"\\Init", u"Launch92").present);
    EXPECT_FALSE(Query(u"\\SOFTWARE\\Microsoft\\Shell\\AutoHide", u"Default").present);
}

TEST_F(DeviceSetupTest, VendorTwoGetsTheLaunch92SetWithShellSettings)
{
    HandheldKeys();
    // The full MStar name maps to vendor 2, the only vendor that gets the shell's AutoHide and
    // Desktop values.
    SetText(kUsbKey, u"Manufacturer", u"MStar Semiconductor, Inc.");
    ApplyDeviceRegistry();
    EXPECT_EQ(TextBytes(kProgram), Query(u"\\Init", u"Launch92").data);
    EXPECT_FALSE(Query(u"\\Init", u"Launch50").present);
    EXPECT_EQ(TextBytes(u"HT700M Device"), Query(u"\\Ident", u"Name").data);
    EXPECT_EQ(DwordBytes(2057), Query(u"\\nls\\overrides", u"LCID").data);
    EXPECT_EQ(DwordBytes(1), Query(u"\\SOFTWARE\\Microsoft\\Shell\\AutoHide", u"Default").data);
    EXPECT_EQ(TextBytes(u"\\Windows\\Deskto_"), Query(u"\\System\\Explorer\\Shell Folders", u"Desktop").data);
}

TEST_F(DeviceSetupTest, MissingTextKeysAreNotCreated)
{
    // No keys are prepared, unlike the other start-up tests.
    ApplyDeviceRegistry();
    EXPECT_FALSE(KeyExists(u"\\Init") || KeyExists(u"\\Ident"));
    // The DWORD record creates its key.
    EXPECT_EQ(DwordBytes(2057), Query(u"\\nls\\overrides", u"LCID").data);
}

TEST_F(DeviceSetupTest, SecondStartUpWritesNothing)
{
    HandheldKeys();
    SetText(kUsbKey, u"Manufacturer", u"MStar Semiconductor, Inc.");
    ApplyDeviceRegistry();
    const std::string first = PlatformState();
    ASSERT_FALSE(first.empty());
    TIME_ZONE_INFORMATION zoneBefore{};
    GetTimeZoneInformation(&zoneBefore);

    // Any write would rewrite a file of the platform's state: after a pause
    // longer than the file system's time stamp step, none may be newer.
    const auto stamps = PlatformStamps();
    // Sleeps past the file system's time stamp step so a rewrite shows up as a newer stamp.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ApplyDeviceRegistry();
    EXPECT_EQ(stamps, PlatformStamps());
    EXPECT_EQ(first, PlatformState());
    // Reloads only after the file checks, so the query below reads the value as it was kept, not a
    // copy still held in memory.
    root.Reload();
    EXPECT_EQ(TextBytes(kProgram), Query(u"\\Init", u"Launch92").data);
    TIME_ZONE_INFORMATION zoneAfter{};
    GetTimeZoneInformation(&zoneAfter);
    // Both structs were zeroed by {} first, so comparing them whole, padding included, compares
    // only what GetTimeZoneInformation filled in.
    EXPECT_EQ(0, std::memcmp(&zoneBefore, &zoneAfter, sizeof(zoneBefore)));
}

TEST_F(DeviceSetupTest, StringRecordRewritesOnlyADifferentOrDamagedValue)
{
    // Only the parent key is made; the record's value name lives directly under it.
    MakeKey(u"\\Drivers\\USB\\FunctionDrivers");
    const RegistryRecord& usb = g_registryRecords[REGREC_USB_CLIENT_DRIVER];
    const char16_t* key = u"\\Drivers\\USB\\FunctionDrivers";

    // Choice 1 selects "Serial_Class" and choice 0 "Mass_Storage_Class". Each call replaces what
    // the other wrote.
    ApplyRegistryRecord(&usb, 1);
    EXPECT_EQ(TextBytes(u"Serial_Class"), Query(key, u"DefaultClientDriver").data);
    ApplyRegistryRecord(&usb, 0);
    EXPECT_EQ(TextBytes(u"Mass_Storage_Class"), Query(key, u"DefaultClientDriver").data);

    // A value of the wrong type, one without a terminator and one too long for
    // the query all count as different and are replaced by the proper text.
    HKEY h = CreateKey(key);
    const DWORD number = 5;
    // A REG_DWORD under the same name: the record must replace it and change the type to REG_SZ.
    RegSetValueExW(h, u"DefaultClientDriver", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    RegCloseKey(h);
    ApplyRegistryRecord(&usb, 1);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), Query(key, u"DefaultClientDriver").type);
    EXPECT_EQ(TextBytes(u"Serial_Class"), Query(key, u"DefaultClientDriver").data);

    for (bool unterminated : {true, false}) {
        // The first case is the same text without a terminator. The second is 300 units, 602 bytes
        // with its terminator, which fits this file's 1024-byte Query but is still replaced.
        SetText(key, u"DefaultClientDriver", unterminated ? u"Serial_Class" : std::u16string(300, u'z'), !unterminated);
        ApplyRegistryRecord(&usb, 1);
        EXPECT_EQ(TextBytes(u"Serial_Class"), Query(key, u"DefaultClientDriver").data)
            << (unterminated ? "without a terminator" : "too long");
    }

    // Other types are not written at all.
    RegistryRecord binary = usb;
    // Only the record's type is changed, so the only reason nothing is written is that type.
    binary.type = REG_BINARY;
    ApplyRegistryRecord(&binary, 0);
    EXPECT_EQ(TextBytes(u"Serial_Class"), Query(key, u"DefaultClientDriver").data);
}

TEST_F(DeviceSetupTest, RecordResultSaysWhetherTheRegistryHoldsTheChosenValue)
{
    const RegistryRecord& usb = g_registryRecords[REGREC_USB_CLIENT_DRIVER];
    const char16_t* key = u"\\Drivers\\USB\\FunctionDrivers";
    // 0 here means the registry does not hold the chosen value; the missing key is not made.
    EXPECT_EQ(0, ApplyRegistryRecord(&usb, 1)) << "the key is missing and a text record does not create it";
    MakeKey(key);
    EXPECT_EQ(1, ApplyRegistryRecord(&usb, 1));
    // A value already equal to the chosen text still counts as success.
    EXPECT_EQ(1, ApplyRegistryRecord(&usb, 1)) << "already there";
    // The registry cannot be written to the card: the change is reported as failed.
    qplat::FailFileWritesAfter(0);
    EXPECT_EQ(0, ApplyRegistryRecord(&usb, 0));
    EXPECT_EQ(0, ApplyRegistryRecord(&g_registryRecords[REGREC_TASKBAR_AUTOHIDE], 0));
    // -1 removes the write limit again; the same record then succeeds and stores the text.
    qplat::FailFileWritesAfter(-1);
    EXPECT_EQ(1, ApplyRegistryRecord(&usb, 0));
    EXPECT_EQ(TextBytes(u"Mass_Storage_Class"), Query(key, u"DefaultClientDriver").data);
    RegistryRecord binary = usb;
    binary.type = REG_BINARY;
    // An unsupported type and a null record both give 0 without writing.
    EXPECT_EQ(0, ApplyRegistryRecord(&binary, 0));
    EXPECT_EQ(0, ApplyRegistryRecord(nullptr, 0));
}

TEST_F(DeviceSetupTest, DwordRecordChoosesValueAOrB)
{
    const RegistryRecord& hide = g_registryRecords[REGREC_TASKBAR_AUTOHIDE];
    ApplyRegistryRecord(&hide, 0);
    EXPECT_EQ(DwordBytes(0), Query(u"\\SOFTWARE\\Microsoft\\Shell\\AutoHide", u"Default").data);
    ApplyRegistryRecord(&hide, 1);
    EXPECT_EQ(DwordBytes(1), Query(u"\\SOFTWARE\\Microsoft\\Shell\\AutoHide", u"Default").data);
    // A choice of 2 gives 1033, not the 2057 that ApplyDeviceRegistry stores.
    ApplyRegistryRecord(&g_registryRecords[REGREC_LANGUAGE_OVERRIDE], 2);
    EXPECT_EQ(DwordBytes(1033), Query(u"\\nls\\overrides", u"LCID").data);
}

TEST_F(DeviceSetupTest, GmtZoneIsSetOnlyWhenNamedOtherwise)
{
    // Starts from a zone with another name, so SetGmtTimeZone has to write the GMT zone.
    root.UseUtcZone();
    EXPECT_EQ(1, SetGmtTimeZone());
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    EXPECT_EQ(u"GMT Standard Time", qplat::FieldText(zone.StandardName, 32));
    EXPECT_EQ(u"GMT Daylight Time", qplat::FieldText(zone.DaylightName, 32));
    // The biases, then daylight from the last Sunday of March at 01:00 to the
    // last of October.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(zone.Bias, 0), FIELD_IS(zone.StandardBias, 0),
                                 FIELD_IS(zone.DaylightBias, -60)));
    // In these transition dates wDay 5 means the last occurrence of the weekday in the month, and
    // wDayOfWeek 0 is Sunday.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(zone.DaylightDate.wMonth, 3), FIELD_IS(zone.DaylightDate.wDayOfWeek, 0),
                                 FIELD_IS(zone.DaylightDate.wDay, 5), FIELD_IS(zone.DaylightDate.wHour, 1),
                                 FIELD_IS(zone.StandardDate.wMonth, 10), FIELD_IS(zone.StandardDate.wDay, 5)));

    // Already named GMT: left alone even though its rules differ.
    TIME_ZONE_INFORMATION odd{};
    // Only the standard name and the bias are set. The daylight name stays empty and DaylightBias
    // 0, unlike the proper GMT zone.
    qplat::CopyField(odd.StandardName, 32, u"GMT Standard Time");
    odd.Bias = 120;
    ASSERT_TRUE(SetTimeZoneInformation(&odd));
    EXPECT_EQ(1, SetGmtTimeZone());
    TIME_ZONE_INFORMATION after{};
    GetTimeZoneInformation(&after);
    // A bias still at 120 and a DaylightBias still at 0 show that the zone was not rewritten, yet
    // the call returned 1.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(after.Bias, 120), FIELD_IS(after.DaylightBias, 0)));
}

TEST_F(DeviceSetupTest, BluetoothCardModeDropsTheSecurityKeyAndSignalsTheDriver)
{
    // The subkey under bluetooth makes the test show that the whole key goes with its subkeys,
    // while its sibling other stays.
    MakeKey(u"\\Comm\\Security\\bluetooth\\pins");
    MakeKey(u"\\Comm\\Security\\other");
    // Clears earlier requests so that exactly one request from this call is counted.
    qplat::ClearDriverRequests();
    EnableBluetoothCardMode();
    EXPECT_FALSE(KeyExists(u"\\Comm\\Security\\bluetooth"));
    EXPECT_TRUE(KeyExists(u"\\Comm\\Security\\other"));

    const auto requests = qplat::DriverRequests();
    ASSERT_EQ(1u, requests.size());
    // The input is the UTF-16 text "card" with its terminator, 10 bytes.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(requests[0].device, "BTD0:"), FIELD_IS(requests[0].code, 0x1040004u),
                                 FIELD_IS(requests[0].input, std::string("c\0a\0r\0d\0\0\0", 10))));
}

TEST_F(DeviceSetupTest, PowerOffPreparesTheDriverThenSwitchesOffOrResets)
{
    std::vector<DWORD> handled;
    // Records each power state asked for, in order, so the sequence over the three calls can be
    // compared.
    qplat::SetPowerHandler([&](DWORD state) { handled.push_back(state); });
    qplat::ClearDriverRequests();

    EXPECT_EQ(1, PowerOffDevice());
    const auto requests = qplat::DriverRequests();
    ASSERT_EQ(1u, requests.size());
    // The driver is sent one request with empty input before the power state changes.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(requests[0].device, "YGI1:"), FIELD_IS(requests[0].code, 0x22043Cu),
                                 FIELD_IS(requests[0].input, "")));
    EXPECT_EQ(std::vector<DWORD>{POWER_STATE_OFF}, handled);
    // MediaTek hardware is reset instead of switched off.
    SetText(kUsbKey, u"Manufacturer", u"MediaTek");
    EXPECT_EQ(1, PowerOffDevice());
    EXPECT_EQ((std::vector<DWORD>{POWER_STATE_OFF, POWER_STATE_RESET}), handled);
    // ResetDevice asks for a reset; the vendor is MediaTek at this point.
    EXPECT_EQ(1, ResetDevice());
    EXPECT_EQ((std::vector<DWORD>{POWER_STATE_OFF, POWER_STATE_RESET, POWER_STATE_RESET}), handled);
}

TEST_F(DeviceSetupTest, StorageCardIsPresentWhenItsFolderExists)
{
    // The device root starts without \SDMMC, so the card counts as absent.
    EXPECT_FALSE(IsStorageCardPresent());
    root.MakeFolder(u"\\SDMMC");
    EXPECT_TRUE(IsStorageCardPresent());
    // Asked from the card-watch thread too.
    BOOL fromThread = FALSE;
    // The same query made from a second thread must give the same answer.
    std::thread watch([&] { fromThread = IsStorageCardPresent(); });
    watch.join();
    EXPECT_TRUE(fromThread);
}

TEST_F(DeviceSetupTest, DiagnosticLogWritesNothing)
{
    // The Autorun folder exists, so a log file would have somewhere to go; any file found outside
    // the platform's own folder fails the test.
    root.MakeFolder(u"\\SDMMC\\Autorun");
    const std::string before = PlatformState();
    AppendDiagnosticLog("sTire = 12");
    AppendDiagnosticLog(nullptr, "sDiam = 900");
    size_t files = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Path(), ec))
        files += entry.is_regular_file() && entry.path().string().find(qplat::PlatformFolder()) != 0;
    EXPECT_EQ(0u, files);
    EXPECT_EQ(before, PlatformState());
}

TEST(DeviceText, UnitFactorLooksAtTheLowByte)
{
    // Only the low byte decides: 2 and 0x302 both give 25400, while 0, 1 and 3 give 1000.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(GetUnitFactor(1), 1000), FIELD_IS(GetUnitFactor(2), 25400),
                                 FIELD_IS(GetUnitFactor(0x302), 25400), FIELD_IS(GetUnitFactor(0), 1000),
                                 FIELD_IS(GetUnitFactor(3), 1000)));
}

TEST(DeviceText, HexAddressesAreReadAndLowerCased)
{
    // All twelve digits count, the highest pair first; beyond twelve nothing
    // more is taken, so the result stays within 48 bits. The text is left
    // lower-cased.
    const struct {
        std::u16string text;
        unsigned long long number;
        std::u16string after;
    } cases[] = {{u"00a0C6FF0011", 690533367825ull, u"00a0c6ff0011"},
                 {u"00:A0:C6:FF:00:11", 0xA0C6FF0011ull, u"00:a0:c6:ff:00:11"},
                 {u"FFFFFFFFFFFF", 0xFFFFFFFFFFFFull, u"ffffffffffff"},
                 {u"123456789ABCDEF0123", 0x123456789ABCull, u"123456789abcdef0123"},
                 {u"xyz-", 0, u"xyz-"},
                 {u"", 0, u""}};
    for (const auto& c : cases) {
        std::u16string text = c.text;
        // HexTextToNumber lower-cases the text in place, so it gets a writable copy. Non-hex
        // characters are skipped: 00:A0:C6:FF:00:11 gives 0xA0C6FF0011, which is 690533367825.
        EXPECT_EQ(c.number, HexTextToNumber(text.data())) << qplat::ToUtf8(c.text);
        EXPECT_EQ(c.after, text);
    }
    // A null text gives 0.
    EXPECT_EQ(0u, HexTextToNumber(nullptr));

    // The link monitor reaches it through a language table.
    CLanguage owner;
    WCHAR again[] = u"0000000000FF";
    // The member form gives the same result: twelve digits ending in FF give 255.
    EXPECT_EQ(255u, owner.HexTextToNumber(again));
}

TEST(DeviceText, IntToTextIsPerThread)
{
    // The lowest int is written as -2147483647 - 1 because 2147483648 alone does not fit an int
    // literal; its text must still come out whole.
    EXPECT_EQ(u"-2147483648", std::u16string(IntToText(-2147483647 - 1)));
    EXPECT_EQ(u"0", std::u16string(IntToText(0)));
    // The text behind this pointer must still read "12345" after another thread calls IntToText.
    WCHAR* mine = IntToText(12345);
    std::u16string other;
    std::thread t([&] { other = IntToText(987); });
    t.join();
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(mine, u"12345"), FIELD_IS(other, u"987")));
}

}  // namespace
