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
