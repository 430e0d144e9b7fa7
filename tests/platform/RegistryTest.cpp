// The registry: values, sizes, keys, persistence and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "platform/WinKernel.h"
#include "tests/support/Fields.h"
#include "tests/support/PipeGuard.h"
#include "tests/support/TempDeviceRoot.h"
#include "tests/support/faults/CardFaults.h"

namespace {

using qtest::DeviceRootTest;

// The trailing backslash stays in the path; opens and creates accept it, as the later spellings
// without it show.
const char16_t kProfiles[] = u"\\System\\StorageManager\\Profiles\\SDMemory\\";

// Fails the test through EXPECT_EQ but still returns, handing back null when the key could not be
// made; the disposition pointer is optional.
HKEY Create(HKEY parent, const char16_t* path, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExW(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition));
    return key;
}

// The byte count covers the terminator unless told not to: "SDMMC" gives (5 + 1) * 2 = 12 bytes,
// and "abc" without it gives 6.
LONG SetText(HKEY key, const char16_t* name, const std::u16string& text, bool withTerminator = true)
{
    DWORD bytes = static_cast<DWORD>((text.size() + (withTerminator ? 1 : 0)) * sizeof(char16_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes);
}

LONG SetDword(HKEY key, const char16_t* name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// The host file that holds the registry across reloads, inside the platform folder.
std::string RegistryFile() { return qplat::PlatformFolder() + "/registry.txt"; }

TEST_F(DeviceRootTest, RegistryValuesAndQuerySizes)
{
    DWORD disposition = 0;
    HKEY key = Create(HKEY_LOCAL_MACHINE, kProfiles, &disposition);
    // A first create of a deep path builds every missing key along it in one call and reports it
    // new.
    EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, u"Folder", u"SDMMC"));
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, u"Count", 0x12345678));
    const BYTE blob[3] = {0, 0xFF, 0x7F};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Blob", 0, REG_BINARY, blob, 3));
    RegCloseKey(key);

    // The same key under another spelling, with or without the separators.
    HKEY again = nullptr;
    // Key names match without regard to case and with or without the trailing separator.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"system\\storagemanager\\PROFILES\\sdmemory", 0,
                                           KEY_READ, &again));
    DWORD type = 0;
    DWORD size = 0;
    // Size query without a buffer.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(again, u"FOLDER", nullptr, &type, nullptr, &size));
    // 12 bytes is the five characters plus terminator at two bytes each.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(type, static_cast<DWORD>(REG_SZ)), FIELD_IS(size, 12u)));
    // A short buffer: more data, the size needed, nothing promised in the buffer.
    WCHAR small[3];
    // Six bytes, half of what the value needs.
    size = sizeof small;
    EXPECT_EQ(ERROR_MORE_DATA,
              RegQueryValueExW(again, u"Folder", nullptr, &type, reinterpret_cast<BYTE*>(small), &size));
    // The size is set to the full need even though the call failed.
    EXPECT_EQ(12u, size);
    WCHAR text[64] = {};
    size = sizeof text;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(again, u"Folder", nullptr, &type, reinterpret_cast<BYTE*>(text), &size));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(size, 12u), FIELD_IS(text, u"SDMMC")));

    DWORD value = 0;
    size = sizeof value;
    // Value names match without regard to case too.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(again, u"count", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(type, static_cast<DWORD>(REG_DWORD)), FIELD_IS(value, 0x12345678u)));

    BYTE got[8] = {};
    size = sizeof got;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(again, u"Blob", nullptr, &type, got, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    // Binary data comes back at its stored length of 3, not the 8 the buffer offered.
    ASSERT_EQ(3u, size);
    EXPECT_EQ(0, std::memcmp(blob, got, 3));

    // A missing value fails even in a size-only query.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(again, u"Missing", nullptr, &type, nullptr, &size));
    // A data buffer without a size pointer is refused, since the call could not know how much room
    // there is.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueExW(again, u"Folder", nullptr, &type, got, nullptr));

    // Overwrite with another type, then delete.
    ASSERT_EQ(ERROR_SUCCESS, SetDword(again, u"FOLDER", 7));
    size = sizeof value;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExW(again, u"Folder", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueW(again, u"folder"));
    // Once deleted, the value is gone for any spelling.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueW(again, u"folder"));
    EXPECT_EQ(ERROR_SUCCESS, RegFlushKey(again));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(again));
    // A closed handle cannot be closed again.
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(again));
}

TEST_F(DeviceRootTest, RegistryKeysOpenCreateAndDeleteWithSubKeys)
{
    // Preset to a non-null value so the check below proves a failed open writes null.
    HKEY missing = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Comm\\Security", 0, KEY_READ, &missing));
    EXPECT_EQ(nullptr, missing);

    // Creates Comm, Security, Bluetooth, Devices and 0001 together.
    HKEY bt = Create(HKEY_LOCAL_MACHINE, u"Comm\\Security\\Bluetooth\\Devices\\0001");
    SetDword(bt, u"x", 1);
    RegCloseKey(bt);
    DWORD disposition = 0;
    // A differently cased path with a trailing separator reaches the key just made and reports it
    // existing.
    HKEY security = Create(HKEY_LOCAL_MACHINE, u"COMM\\security\\", &disposition);
    EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), disposition);

    HKEY held = nullptr;
    // This handle stays open across the delete below.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(security, u"bluetooth", 0, KEY_READ, &held));
    // The key goes with its whole subtree even while a handle to it is open; the next delete finds
    // nothing.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyW(security, u"BLUETOOTH"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(security, u"bluetooth"));
    HKEY gone = nullptr;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND,
              RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Comm\\Security\\Bluetooth\\Devices", 0, KEY_READ, &gone));
    // A handle to a deleted key fails cleanly.
    DWORD size = 0;
    // The held handle now answers ERROR_KEY_DELETED instead of reaching the removed data.
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExW(held, u"x", nullptr, nullptr, nullptr, &size));
    RegCloseKey(held);
    // An empty sub-key name is refused.
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegDeleteKeyW(security, u""));
    RegCloseKey(security);

    // Roots are separate trees.
    HKEY cu = nullptr;
    // HKEY_CURRENT_USER does not see keys made under HKEY_LOCAL_MACHINE.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_CURRENT_USER, u"Comm", 0, KEY_READ, &cu));
}

TEST_F(DeviceRootTest, RegistryPersistsAcrossReload)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, kProfiles);
    // The text holds a backslash, brackets, '=', '/', a newline and a tab, marks the file format
    // itself uses, so storing and loading must escape and restore them.
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, u"Folder", u"Карта \\ [x] = y/z\n\t"));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, u"NoTerminator", u"abc", false));
    // The name carries '=' and '/', which must also survive the file.
    ASSERT_EQ(ERROR_SUCCESS, SetDword(key, u"Name=With/Marks", 42));
    const BYTE odd[3] = {1, 2, 3};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"OddText", 0, REG_SZ, odd, 3));  // not whole characters
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, nullptr, 0, REG_DWORD, odd, 2));   // default value, short dword
    // A null buffer with zero length stores an empty value.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, u"Empty", 0, REG_BINARY, nullptr, 0));
    HKEY sub = Create(key, u"Empty Sub [key]");
    RegCloseKey(sub);
    RegCloseKey(key);

    // Reloading reads everything back from the registry file, so every check below is of what the
    // file kept.
    root.Reload();

    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfiles, 0, KEY_READ, &key));
    WCHAR text[64] = {};
    DWORD size = sizeof text;
    DWORD type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"folder", nullptr, &type, reinterpret_cast<BYTE*>(text), &size));
    // 19 characters plus the terminator at two bytes each gives 40.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(text, u"Карта \\ [x] = y/z\n\t"), FIELD_IS(size, 2u * 19 + 2)));
    size = sizeof text;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExW(key, u"NoTerminator", nullptr, &type, reinterpret_cast<BYTE*>(text), &size));
    // Still 6 bytes: no terminator is added on the way through the file.
    EXPECT_EQ(6u, size);
    DWORD value = 0;
    size = sizeof value;
    ASSERT_EQ(ERROR_SUCCESS,
              RegQueryValueExW(key, u"name=with/marks", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(42u, value);
    BYTE bytes[8] = {};
    size = sizeof bytes;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"OddText", nullptr, &type, bytes, &size));
    // An odd byte count under REG_SZ survives exactly, down to the last byte.
    EXPECT_TRUE(
        qtest::FieldsAre(FIELD_IS(type, static_cast<DWORD>(REG_SZ)), FIELD_IS(size, 3u), FIELD_IS(bytes[2], 3)));

    size = sizeof bytes;
    // The default value set through a null name reads back through an empty one.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"", nullptr, &type, bytes, &size));
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(type, static_cast<DWORD>(REG_DWORD)), FIELD_IS(size, 2u)));
    size = sizeof bytes;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"Empty", nullptr, &type, bytes, &size));
    EXPECT_EQ(0u, size);
    HKEY opened = nullptr;
    // The empty sub-key survives, and its name with a space and brackets still matches without
    // regard to case.
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExW(key, u"empty sub [KEY]", 0, KEY_READ, &opened));
    RegCloseKey(opened);
    RegCloseKey(key);

    // Another root starts with an empty registry.
    qtest::TempDeviceRoot other;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfiles, 0, KEY_READ, &key));
}

TEST_F(DeviceRootTest, DamagedRegistryFileIsSetAsideAndWhatParsesIsKept)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Keep");
    SetDword(key, u"A", 1);
    SetDword(key, u"B", 2);
    RegCloseKey(key);
    // The file as written after the changes above; it carries an END marker.
    std::string good = qtest::ReadHostFile(RegistryFile());
    ASSERT_NE(std::string::npos, good.find("END"));

    // Cut short in the middle of the last value line.
    std::string cut = good.substr(0, good.find("B=") + 5);
    std::ofstream(RegistryFile(), std::ios::binary | std::ios::trunc) << cut;
    // The load keeps what parsed before the break: A survives, B is dropped.
    root.Reload();
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Keep", 0, KEY_READ, &key));
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"A", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(1u, value);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key, u"B", nullptr, nullptr, nullptr, &size));
    RegCloseKey(key);
    // The damaged text is moved aside unchanged.
    EXPECT_EQ(cut, qtest::ReadHostFile(RegistryFile() + ".bad"));
    // The file was written again whole: the next start reads it cleanly.
    std::string rewritten = qtest::ReadHostFile(RegistryFile());
    EXPECT_NE(std::string::npos, rewritten.find("END"));

    // Pure garbage, binary zeros and over-long lines never crash.
    std::string garbage = "\x01\x02[HKLM/\xff\xfe]\nA=dword:zz\n[nope]\n=hex99999999999:0\n\\u12" +
                          std::string(3, '\0') + std::string(100000, 'x') + "\n[HKLM/ok]\nV=sz:\\u00\nW=sz:fine\n";
    std::ofstream(RegistryFile(), std::ios::binary | std::ios::trunc) << garbage;
    root.Reload();
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"ok", 0, KEY_READ, &key));
    WCHAR text[16] = {};
    size = sizeof text;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"W", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
    // size / 2 is the character count: "fine" read back as 8 bytes shows a value loaded from sz:
    // text carries no terminator.
    EXPECT_EQ(std::u16string(u"fine"), std::u16string(text, size / 2));
    // V's escape is cut short, so V is dropped while W in the same section still loads.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key, u"V", nullptr, nullptr, nullptr, &size));
    RegCloseKey(key);
    // A second damaged file takes the next free name, .bad2.
    EXPECT_EQ(garbage, qtest::ReadHostFile(RegistryFile() + ".bad2")) << "never over the earlier one";
    EXPECT_EQ(cut, qtest::ReadHostFile(RegistryFile() + ".bad"));

    // A read error half-way is not an empty registry, which the next change
    // would write over the file with its one value: the file is kept aside.
    std::filesystem::remove(RegistryFile() + ".bad");
    std::filesystem::remove(RegistryFile() + ".bad2");
    std::ofstream(RegistryFile(), std::ios::binary | std::ios::trunc) << good;
    root.Reload();
    // Reads fail once half the file's length has been read, so the load breaks off part-way
    // through a well-formed file.
    qplat::FailFileReadsAfter(static_cast<long long>(good.size() / 2));
    // The file is loaded on the first registry call after the reload, so the message comes out
    // during the open below.
    testing::internal::CaptureStderr();
    // Nothing is kept from a read that failed part-way, not even A from the first half, unlike the
    // parse damage above.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Keep", 0, KEY_READ, &key));
    std::string said = testing::internal::GetCapturedStderr();
    // -1 turns the injected read failure off again.
    qplat::FailFileReadsAfter(-1);
    EXPECT_NE(std::string::npos, said.find(RegistryFile() + ": cannot be read: kept aside as registry.txt.bad"))
        << said;
    EXPECT_EQ(good, qtest::ReadHostFile(RegistryFile() + ".bad"));
    key = Create(HKEY_LOCAL_MACHINE, u"Later");
    EXPECT_EQ(ERROR_SUCCESS, SetDword(key, u"C", 3));
    RegCloseKey(key);
    // The next change writes a new registry file and leaves the set-aside copy as it was.
    EXPECT_EQ(good, qtest::ReadHostFile(RegistryFile() + ".bad"));
    EXPECT_NE(std::string::npos, qtest::ReadHostFile(RegistryFile()).find("C=dword:")) << "a new file beside it";

    // A set-aside the card does not confirm was made: the registry goes on
    // beside it. A folder in the way of the first name takes the next one.
    // Where it cannot be kept aside (every name taken, or the file is
    // read-only) it is not written over either.
    enum Obstacle { Unconfirmed, FolderInTheWay, EveryNameTaken, ReadOnly };
    // Removes .bad whether file or folder, and .bad2 up to .bad999.
    const auto clear = [] {
        std::filesystem::remove_all(RegistryFile() + ".bad");
        for (int n = 2; n < 1000; ++n) std::filesystem::remove(RegistryFile() + ".bad" + std::to_string(n));
    };
    // Eight cases: a read failure over good content or a parse failure over the cut content,
    // against each obstacle.
    for (const bool unreadable : {false, true}) {
        for (const Obstacle obstacle : {Unconfirmed, FolderInTheWay, EveryNameTaken, ReadOnly}) {
            SCOPED_TRACE(testing::Message() << unreadable << " " << obstacle);
            // The content that must survive, whether moved aside or left in place.
            const std::string& held = unreadable ? good : cut;
            std::filesystem::remove(RegistryFile());
            clear();
            std::ofstream(RegistryFile(), std::ios::binary | std::ios::trunc) << held;
            if (obstacle == FolderInTheWay || obstacle == EveryNameTaken)
                std::filesystem::create_directories(RegistryFile() + ".bad/full");
            // With .bad2 to .bad999 also taken, no name is left; the expected failure shows no
            // name past .bad999 is tried.
            for (int n = 2; obstacle == EveryNameTaken && n < 1000; ++n)
                std::ofstream(RegistryFile() + ".bad" + std::to_string(n)) << "taken";
            // Only the owner may read, so the file cannot be written over.
            if (obstacle == ReadOnly) std::filesystem::permissions(RegistryFile(), std::filesystem::perms::owner_read);
            root.Reload();
            // Set after the reload so the failure hits the load that Create triggers.
            if (unreadable) qplat::FailFileReadsAfter(10);
            // The first sync fails, so the card never confirms the set-aside.
            if (obstacle == Unconfirmed) qplat::FailFileSyncsAfter(0);
            testing::internal::CaptureStderr();
            key = Create(HKEY_LOCAL_MACHINE, u"Later");
            said = testing::internal::GetCapturedStderr();
            // Both faults end before the writes below, so those writes meet only the obstacle.
            qplat::FailFileReadsAfter(-1);
            qplat::FailFileSyncsAfter(-1);
            EXPECT_EQ(ERROR_SUCCESS, SetDword(key, u"C", 3));
            const bool asideTaken = obstacle == Unconfirmed || obstacle == FolderInTheWay;
            // SetDword succeeds in memory either way; the flush fails with ERROR_WRITE_FAULT where
            // the damaged file could not be moved aside, since it is then not written over.
            EXPECT_EQ(asideTaken ? ERROR_SUCCESS : ERROR_WRITE_FAULT, RegFlushKey(key));
            RegCloseKey(key);
            const std::string why = RegistryFile() + (unreadable ? ": cannot be read" : ": cannot be parsed");
            // Indexed by Obstacle, so the entries must stay in the enum's order.
            const char* const told[] = {": kept aside as registry.txt.bad, not confirmed by the card",
                                        ": kept aside as registry.txt.bad2",
                                        " nor kept aside (every name for it is taken)",
                                        ": read-only: not kept aside nor written over"};
            EXPECT_NE(std::string::npos, said.find(why + told[obstacle])) << said;
            if (asideTaken) {
                // An unconfirmed set-aside still lies at .bad; a folder in the way pushes it to
                // .bad2.
                EXPECT_EQ(held, qtest::ReadHostFile(RegistryFile() + (obstacle == Unconfirmed ? ".bad" : ".bad2")));
                EXPECT_NE(std::string::npos, qtest::ReadHostFile(RegistryFile()).find("C=dword:"));
            } else {
                // Without a set-aside the damaged file stays untouched in place.
                EXPECT_EQ(held, qtest::ReadHostFile(RegistryFile()));
            }
        }
    }
    clear();
}

// A pipe in the registry file's place (a card made on a PC) held the first
// registry call in its open until a writer came, and the program before its
// first screen. It, and a folder or a link to nothing, is passed by as a
// missing file, with one line naming it; the first change puts a registry
// file in its place, but for a folder, which stays, the change then standing
// only while the program runs.
TEST_F(DeviceRootTest, APipeInPlaceOfTheRegistryFileIsPassedByAsAMissingFile)
{
    // Each kind of non-file the comment above names: a pipe, a folder and a link to nothing.
    for (const qtest::Stranger stranger : qtest::kStrangers) {
        SCOPED_TRACE(static_cast<int>(stranger));
        HKEY key = Create(HKEY_LOCAL_MACHINE, u"Kept");
        SetDword(key, u"A", 1);
        RegCloseKey(key);
        // Puts the stranger where the file holding A was, so A is lost in every case.
        ASSERT_TRUE(qtest::PutInPlace(RegistryFile(), stranger));
        root.Reload();

        LONG opened = ERROR_SUCCESS;
        testing::internal::CaptureStderr();
        // returned is false if the open sat waiting for a writer on the pipe.
        const bool returned = qtest::ReturnsWithoutThePipesOtherEnd(
            {RegistryFile()}, [&] { opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Kept", 0, KEY_READ, &key); });
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(returned) << "the open waited for the pipe's other end";
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, opened) << "as on a card without the file";
        // Exactly one line is written, naming the file and what lies there.
        EXPECT_EQ(1, std::count(said.begin(), said.end(), '\n')) << said;
        EXPECT_NE(std::string::npos, said.find(RegistryFile() + ": " + qtest::SaidOf(stranger))) << said;
        // Only the pipe stays in place after the load; the load neither removes nor renames it.
        EXPECT_EQ(stranger == qtest::Stranger::Pipe, std::filesystem::is_fifo(RegistryFile()));

        const bool folder = stranger == qtest::Stranger::Folder;
        key = Create(HKEY_LOCAL_MACHINE, u"New");
        EXPECT_EQ(ERROR_SUCCESS, SetDword(key, u"B", 2));
        // A folder cannot be replaced by a file, so the flush fails; in the other cases a regular
        // file takes the stranger's place.
        EXPECT_EQ(folder ? ERROR_WRITE_FAULT : ERROR_SUCCESS, RegFlushKey(key));
        RegCloseKey(key);
        EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(std::filesystem::is_directory(RegistryFile()), folder),
                                     FIELD_IS(std::filesystem::is_regular_file(RegistryFile()), !folder)));

        root.Reload();
        // After the reload New exists only where a file was written; for the folder it lived only
        // in memory.
        EXPECT_EQ(folder ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS,
                  RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"New", 0, KEY_READ, &key));
        RegCloseKey(key);
        // remove_all because the path may still be a folder; the reload then starts the next round
        // empty.
        std::filesystem::remove_all(RegistryFile());
        root.Reload();
    }
}

TEST_F(DeviceRootTest, MutatedRegistryFilesNeverCrash)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"A\\B");
    SetText(key, u"Text", u"Привет \\ world");
    SetDword(key, u"D", 5);
    const BYTE blob[4] = {1, 2, 3, 4};
    RegSetValueExW(key, u"Bin", 0, REG_BINARY, blob, 4);
    RegCloseKey(key);
    const std::string good = qtest::ReadHostFile(RegistryFile());

    // A fixed seed repeats the same 25 rounds of edits on every run.
    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round) {
        std::string text = good;
        // One to four edits a round.
        int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = static_cast<char>(random() % 256); break;
            // Deletes one to eight bytes, fewer near the end of the text.
            case 1: text.erase(at, 1 + random() % 8); break;
            // Inserts one of the format's marks; the index runs 0 to 7, and 7 is the embedded
            // '\0', not the literal's own terminator.
            default: text.insert(at, 1, "\\[]=:/\n\0"[random() % 8]); break;
            }
        }
        std::ofstream(RegistryFile(), std::ios::binary | std::ios::trunc) << text;
        root.Reload();
        HKEY opened = nullptr;
        // The damage may have removed the key; the queries' results are ignored, since only
        // getting through them matters.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A\\B", 0, KEY_READ, &opened) == ERROR_SUCCESS) {
            BYTE data[64];
            DWORD size = sizeof data;
            DWORD type = 0;
            for (const char16_t* name : {u"Text", u"D", u"Bin"})
                RegQueryValueExW(opened, name, nullptr, &type, data, &size);
            RegCloseKey(opened);
        }
        // Whatever came in, the registry works and writes a clean file.
        HKEY fresh = Create(HKEY_CURRENT_USER, u"After");
        EXPECT_EQ(ERROR_SUCCESS, SetDword(fresh, u"Round", static_cast<DWORD>(round)));
        RegCloseKey(fresh);
        std::string written = qtest::ReadHostFile(RegistryFile());
        // Guards the substr below against a file shorter than the marker.
        ASSERT_GE(written.size(), 4u);
        EXPECT_EQ("END\n", written.substr(written.size() - 4));
    }
}

TEST_F(DeviceRootTest, RegistryIsSafeFromSeveralThreads)
{
    std::vector<std::thread> threads;
    // Four threads, each with its own key T0 to T3, each writing N twenty times.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::u16string path = u"Threads\\T" + std::u16string(1, static_cast<char16_t>(u'0' + t));
            HKEY key = nullptr;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr) != 0)
                return;
            for (DWORD i = 0; i < 20; ++i) SetDword(key, u"N", i);
            RegCloseKey(key);
        });
    }
    for (auto& th : threads) th.join();
    // Reloading reads the file, so each thread's last write must have reached it.
    root.Reload();
    for (int t = 0; t < 4; ++t) {
        std::u16string path = u"Threads\\T" + std::u16string(1, static_cast<char16_t>(u'0' + t));
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key));
        DWORD value = 0;
        DWORD size = sizeof value;
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, u"N", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
        // 19 is the last of the 20 values each thread wrote.
        EXPECT_EQ(19u, value);
        RegCloseKey(key);
    }
}

}  // namespace
