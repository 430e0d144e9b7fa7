/*
 * Looks up a paired record by name and device type, and turns a paired record into the settings'
 * sensor entry. Both read the record's fixed text fields through FieldText, since those fields may
 * lack a terminator.
 */
#include "sensor/ui/PairedSensors.h"

#include <iterator>

#include "platform/WinText.h"

const BTDeviceRecord* CPairedSensorList::Named(const WCHAR* name, DWORD deviceType) const
{
    // The records are scanned in file order, so the first match wins when a name appears twice for
    // one type.
    for (const BTDeviceRecord& record : Records())
        if (record.deviceType == deviceType && qplat::FieldText(record.name, std::size(record.name)) == name)
            return &record;
    return nullptr;
}

ParamBTRecord SensorOf(const BTDeviceRecord& record)
{
    ParamBTRecord sensor{};
    qplat::CopyField(sensor.name, std::size(sensor.name), qplat::FieldText(record.name, std::size(record.name)).c_str());
    // The record's serial becomes the sensor's PIN.
    qplat::CopyField(sensor.pin, std::size(sensor.pin), qplat::FieldText(record.serial, std::size(record.serial)).c_str());
    qplat::CopyField(sensor.address, std::size(sensor.address),
                     qplat::FieldText(record.address, std::size(record.address)).c_str());
    return sensor;
}
