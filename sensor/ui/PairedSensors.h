// The paired-sensor file as both sensor screens read it.
#pragma once

#include <vector>

#include "sensor/BTDeviceFile.h"
#include "settings/StoredModels.h"

// The paired-sensor file as the list screen edits it: read once, written only
// over what was read (see settings/StoredModels.h).
class CPairedSensorList : public CStoredList<BTDeviceRecord> {
public:
    CPairedSensorList() : CStoredList(BT_DEVICE_FILE_NAME, FileKind::Sensors) {}
    // The record of that name and device type as listed, or nullptr.
    const BTDeviceRecord* Named(const WCHAR* name, DWORD deviceType) const;
};

// The file's records at its present size; none when it cannot be read whole.
std::vector<BTDeviceRecord> ReadPairedSensors(CBTDeviceFile& file);
