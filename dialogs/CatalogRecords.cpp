/*
 * Forwards each catalogue call to either the wheel-type list or the disc-type list, whichever the
 * last Load chose. Every method after Load reads that choice, so Load must come first. A TypeEntry
 * given to these methods is read only in the half that belongs to the current family.
 */
#include "dialogs/CatalogRecords.h"

WriteOutcome CTypeRecords::Load(bool disc)
{
    m_disc = disc;
    return disc ? m_disks.Load() : m_wheels.Load();
}

const WCHAR* CTypeRecords::Name(int row) const
{
    // A row outside the catalogue, which is any row after a load that listed nothing, gives an
    // empty string and never reaches the list.
    if (!HasRow(row)) return u"";
    return m_disc ? m_disks.At(row).name : m_wheels.At(row).name;
}

TypeEntry CTypeRecords::At(int row) const
{
    TypeEntry entry;
    // A row outside the catalogue returns the value-initialised entry, with both of its records
    // cleared.
    if (!HasRow(row)) return entry;
    if (m_disc)
        entry.disk = m_disks.At(row);
    else
        entry.wheel = m_wheels.At(row);
    return entry;
}

WriteOutcome CTypeRecords::Replace(const TypeEntry& asListed, const TypeEntry& with)
{
    // Only the current family's record of each entry is passed on; the other record is ignored.
    return m_disc ? m_disks.Replace(asListed.disk, with.disk) : m_wheels.Replace(asListed.wheel, with.wheel);
}

WriteOutcome CTypeRecords::Append(const TypeEntry& entry)
{
    return m_disc ? m_disks.Append(entry.disk) : m_wheels.Append(entry.wheel);
}

WriteOutcome CTypeRecords::Remove(const TypeEntry& asListed)
{
    return m_disc ? m_disks.Remove(asListed.disk) : m_wheels.Remove(asListed.wheel);
}

WriteOutcome CTypeRecords::Holds(const TypeEntry& asListed)
{
    return m_disc ? m_disks.Holds(asListed.disk) : m_wheels.Holds(asListed.wheel);
}

void CTypeRecords::ApplyTo(ParamBlock& block, const TypeEntry& entry) const
{
    if (m_disc)
        ApplyType(block, entry.disk);
    else
        ApplyType(block, entry.wheel);
}

CParamEdit CTypeRecords::Applied(const TypeEntry& entry) const
{
    CParamEdit edit;
    if (m_disc)
        edit.ApplyType(entry.disk);
    else
        edit.ApplyType(entry.wheel);
    return edit;
}
