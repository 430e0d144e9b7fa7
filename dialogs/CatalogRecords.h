// The type catalogue of the device's family as the catalogue screen and the
// item editor see it: the wheel types of "WheelType.qav" or the disc types of
// "DiskType.qod", through their stored lists (settings/StoredModels.h).
#pragma once

#include "settings/StoredModels.h"

// One entry of either family, as listed: only the family's record is used.
struct TypeEntry {
    WheelTypeRecord wheel{};
    DiskTypeRecord disk{};
};

class CTypeRecords {
public:
    // Reads the family's file; `disc` chooses the disc types. Unreadable
    // where it could not be read (it then lists nothing).
    WriteOutcome Load(bool disc);
    bool IsDisc() const { return m_disc; }
    int Count() const { return m_disc ? m_disks.Count() : m_wheels.Count(); }
    bool HasRow(int row) const { return row >= 0 && row < Count(); }
    // The name field of a row ("" outside the catalogue); it may lack a terminator.
    const WCHAR* Name(int row) const;
    // The entry of a row as listed (a cleared one outside the catalogue).
    TypeEntry At(int row) const;
    // The entry's name field.
    const WCHAR* NameOf(const TypeEntry& entry) const { return m_disc ? entry.disk.name : entry.wheel.name; }
    // The writes of the stored list: each names the entry as listed, and the
    // list is read again after it.
    WriteOutcome Replace(const TypeEntry& asListed, const TypeEntry& with);
    WriteOutcome Append(const TypeEntry& entry);
    WriteOutcome Remove(const TypeEntry& asListed);
    // Whether the card holds the entry as listed now (the list read again).
    WriteOutcome Holds(const TypeEntry& asListed);
    // Sets the block's type fields from the entry.
    void ApplyTo(ParamBlock& block, const TypeEntry& entry) const;
    // The settings edit that applies the entry.
    CParamEdit Applied(const TypeEntry& entry) const;
    FileKind Kind() const { return m_disc ? FileKind::DiscTypes : FileKind::WheelTypes; }

private:
    bool m_disc = false;
    CWheelTypeList m_wheels;
    CDiskTypeList m_disks;
};
