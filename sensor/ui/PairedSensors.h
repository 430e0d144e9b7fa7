// The paired-sensor file as both sensor screens read and write it.
#pragma once

#include <vector>

#include "sensor/BTDeviceFile.h"
#include "settings/StoredModels.h"

// The settings' sensor of a paired record: its address, name and PIN.
ParamBTRecord SensorOf(const BTDeviceRecord& record);

// The paired-sensor file as the sensor screens edit it: read once, written only
// over what was read (see settings/StoredModels.h).
class CPairedSensorList : public CStoredList<BTDeviceRecord> {
public:
    CPairedSensorList() : CStoredList(BT_DEVICE_FILE_NAME, FileKind::Sensors) {}
    // The record of that name and device type as listed, or nullptr.
    const BTDeviceRecord* Named(const WCHAR* name, DWORD deviceType) const;
};
