#include "sensor/ui/PairedSensors.h"

#include <iterator>

#include "platform/WinText.h"

const BTDeviceRecord* CPairedSensorList::Named(const WCHAR* name, DWORD deviceType) const
{
    for (const BTDeviceRecord& record : Records())
        if (record.deviceType == deviceType && qplat::FieldText(record.name, std::size(record.name)) == name)
            return &record;
    return nullptr;
}

std::vector<BTDeviceRecord> ReadPairedSensors(CBTDeviceFile& file)
{
    std::vector<BTDeviceRecord> records;
    const int count = file.GetCount();
    if (count <= 0) return records;
    records.resize(static_cast<size_t>(count));
    if (!file.ReadAll(records.data(), count)) records.clear();
    return records;
}
