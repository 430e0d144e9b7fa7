// The paired-sensor file over the shared fixed-record file mechanism.
#include "sensor/BTDeviceFile.h"

#include <cstring>

#include "platform/WinKernel.h"
#include "platform/WinText.h"
#include "settings/ProgramFolder.h"

void SerialFromSensorName(const WCHAR* name, size_t nameChars, WCHAR* serial, size_t serialChars)
{
    // With no room even for the terminator, nothing is written.
    if (!serial || serialChars == 0)
        return;
    // Cleared first, so each early return below leaves an empty serial.
    serial[0] = 0;
    if (!name)
        return;
    // The scan stops at nameChars when the name fills its field without a terminator.
    const size_t length = wcsnlen(name, nameChars);
    size_t blank = 0;
    while (blank < length && name[blank] != u' ')
        ++blank;
    if (blank >= length)
        return;
    // Offsets from the blank: with the blank at index 5, the characters at 6, 7, 8 and 10 are
    // taken.
    static const size_t kTaken[4] = {1, 2, 3, 5};
    size_t out = 0;
    for (size_t k : kTaken) {
        const size_t at = blank + k;
        // One place is kept for the terminator: serialChars 3 takes two characters at most.
        if (at >= length || out + 1 >= serialChars)
            break;
        serial[out++] = name[at];
    }
    serial[out] = 0;
}

CBTDeviceFile::CBTDeviceFile() : m_file(BT_DEVICE_RECORD_SIZE), m_count(0), m_path{}
{
    CProgramFolder folder;
    qplat::CopyField(m_path, sizeof m_path / sizeof m_path[0], folder.GetPath());
    // The file name goes after the folder path, into the room that is left.
    const size_t used = wcslen(m_path);
    qplat::CopyField(m_path + used, sizeof m_path / sizeof m_path[0] - used, BT_DEVICE_FILE_NAME);
}

CBTDeviceFile::~CBTDeviceFile()
{
    Close();
}

void CBTDeviceFile::Close()
{
    m_file.Close();
}

int CBTDeviceFile::GetCount()
{
    const int n = m_file.GetCount(m_path);
    // A failed count (-1) leaves m_count at its last value.
    if (n >= 0)
        m_count = static_cast<DWORD>(n);
    return n;
}

int CBTDeviceFile::ReadAll(BTDeviceRecord* records, int capacity)
{
    if (!records || capacity < 0)
        return 0;
    return m_file.ReadAll(m_path, records, capacity);
}

int CBTDeviceFile::Append(const BTDeviceRecord* record)
{
    if (!record)
        return 0;
    return m_file.Append(m_path, record);
}

int CBTDeviceFile::DeleteFile()
{
    m_file.Close();
    return m_file.Delete(m_path);
}

int CBTDeviceFile::WriteAll(const BTDeviceRecord* records, int n, const BTDeviceRecord* asRead, int readCount)
{
    if (!records || n < 0 || readCount < 0)
        return 0;
    if (!m_file.WriteAll(m_path, records, n, asRead, readCount))
        return 0;
    // Refreshes m_count from the new file; a -1 here does not change the 1 returned.
    GetCount();
    Close();
    return 1;
}

