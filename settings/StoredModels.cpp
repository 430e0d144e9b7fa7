/*
 * Turns record-file refusals, delete results and the platform's last error into one WriteOutcome,
 * and an outcome with a file kind into the id of the operator's text. It also copies a wheel or
 * disc type's names and values into and out of the settings block. The name fields go through
 * tables of member-pointer pairs, so ApplyNames and NamesFromBlock walk the same pairs, one in
 * each direction.
 */
#include "settings/StoredModels.h"

#include "platform/WinKernel.h"
#include "platform/WinText.h"

namespace {

// The texts of the outcomes (see the language files).
enum OutcomeTextIds {
    // OutcomeText returns these ids as they are and uses 0 for Written, so none of them may be 0.
    kTextSaveFailed = 50015,
    kTextToleranceNameTaken = 50012,
    kTextWheelNameTaken = 50050,
    kTextDiscNameTaken = 50065,
    kTextJournalsDifferInCase = 50073,
    kTextCardFull = 50075,
    kTextNoCopyName = 50076,
    kTextCardChanged = 50077,
    kTextAlreadyGone = 50078,
    kTextJournalUnreadable = 50079,
    kTextJournalReadOnly = 50093,
    kTextRecordChanged = 50097,
    kTextCardFailing = 50098,
    kTextNotConfirmed = 50099,
    kTextCatalogueReadOnly = 50118,
    kTextSensorsReadOnly = 50119,
    kTextCataloguesDifferInCase = 50120,
    kTextSensorsDifferInCase = 50121,
    kTextSettingsUnreadable = 50122,
    kTextNameTaken = 50123,
    kTextCatalogueUnreadable = 50125,
    kTextSensorsUnreadable = 50126,
    kTextMayBeStored = 50140,
    kTextWriteProtected = 50141,
    kTextSettingsUnreadableAtOpen = 50142,
    kTextCatalogueUnreadableAtOpen = 50143,
    kTextSensorsUnreadableAtOpen = 50144,
    kTextListFull = 50145,
};

// The three catalogues share one text each for the unreadable, read-only and letter-case outcomes.
bool IsCatalogue(FileKind kind)
{
    return kind == FileKind::WheelTypes || kind == FileKind::DiscTypes || kind == FileKind::ToleranceSets;
}

// N comes from the array type, so the bound handed to CopyField is always the destination field's
// own size.
template <size_t N>
void CopyText(WCHAR (&field)[N], const WCHAR* text)
{
    qplat::CopyField(field, N, text);
}

}  // namespace

// Refusal None and any refusal not listed fall through to Failed.
WriteOutcome OutcomeOf(CFixedRecordFile::Refusal why)
{
    switch (why) {
    case CFixedRecordFile::Refusal::CutOffSaveStuck: return WriteOutcome::HeldReadOnly;
    case CFixedRecordFile::Refusal::CutOffSaveFailing: return WriteOutcome::HeldFailing;
    case CFixedRecordFile::Refusal::CutOffSaveCardFull: return WriteOutcome::HeldCardFull;
    case CFixedRecordFile::Refusal::CutOffSaveNoCopyName: return WriteOutcome::HeldNoCopyName;
    case CFixedRecordFile::Refusal::CutOffSaveAmbiguous: return WriteOutcome::HeldAmbiguous;
    case CFixedRecordFile::Refusal::RecordChanged: return WriteOutcome::Changed;
    case CFixedRecordFile::Refusal::Unreadable: return WriteOutcome::Unreadable;
    case CFixedRecordFile::Refusal::MayBeStored: return WriteOutcome::MayBeStored;
    case CFixedRecordFile::Refusal::WriteProtected: return WriteOutcome::WriteProtected;
    default: return WriteOutcome::Failed;
    }
}

WriteOutcome OutcomeOf(int result, const CFixedRecordFile& file)
{
    // Only a result of 1 is success. Any other result goes by the file's last refusal, so a
    // failure that leaves the refusal at None comes out as Failed.
    if (result == 1) return file.LastUnconfirmed() ? WriteOutcome::Unconfirmed : WriteOutcome::Written;
    return OutcomeOf(file.LastRefusal());
}

WriteOutcome OutcomeOf(DeleteOutcome outcome)
{
    switch (outcome) {
    case DeleteOutcome::Deleted: return WriteOutcome::Written;
    case DeleteOutcome::Unconfirmed: return WriteOutcome::Unconfirmed;
    case DeleteOutcome::Changed: return WriteOutcome::Changed;
    case DeleteOutcome::Gone: return WriteOutcome::Gone;
    // A Failed delete is read from GetLastError, so this must be called while the last error is
    // still the one the failed lookup or DeleteFileW set.
    default: return OutcomeOfLastError();
    }
}

int OutcomeText(WriteOutcome outcome, FileKind kind)
{
    switch (outcome) {
    case WriteOutcome::Written: return 0;
    case WriteOutcome::Unconfirmed: return kTextNotConfirmed;
    // A journal's record is the one the operator was asked about; any other
    // file is a list the screen shows anew.
    case WriteOutcome::Changed: return kind == FileKind::Journal ? kTextRecordChanged : kTextCardChanged;
    // Only a file from a folder listing is told it is already gone; a vanished list entry is shown
    // as the card having changed.
    case WriteOutcome::Gone: return kind == FileKind::ListedFile ? kTextAlreadyGone : kTextCardChanged;
    case WriteOutcome::NameTaken:
        switch (kind) {
        case FileKind::WheelTypes: return kTextWheelNameTaken;
        case FileKind::DiscTypes: return kTextDiscNameTaken;
        case FileKind::ToleranceSets: return kTextToleranceNameTaken;
        default: return kTextNameTaken;
        }
    case WriteOutcome::Unreadable:
        if (IsCatalogue(kind)) return kTextCatalogueUnreadable;
        if (kind == FileKind::Sensors) return kTextSensorsUnreadable;
        if (kind == FileKind::Journal) return kTextJournalUnreadable;
        // FileKind::ListedFile has no unreadable text of its own and gets the save-failed text.
        return kind == FileKind::Settings ? kTextSettingsUnreadable : kTextSaveFailed;
    case WriteOutcome::HeldReadOnly:
        if (IsCatalogue(kind)) return kTextCatalogueReadOnly;
        // Journal, Settings and ListedFile all get the journal's read-only text.
        return kind == FileKind::Sensors ? kTextSensorsReadOnly : kTextJournalReadOnly;
    case WriteOutcome::HeldFailing: return kTextCardFailing;
    case WriteOutcome::MayBeStored: return kTextMayBeStored;
    case WriteOutcome::WriteProtected: return kTextWriteProtected;
    case WriteOutcome::Full: return kTextListFull;
    case WriteOutcome::HeldCardFull: return kTextCardFull;
    case WriteOutcome::HeldNoCopyName: return kTextNoCopyName;
    case WriteOutcome::HeldAmbiguous:
        if (IsCatalogue(kind)) return kTextCataloguesDifferInCase;
        return kind == FileKind::Sensors ? kTextSensorsDifferInCase : kTextJournalsDifferInCase;
    // Covers Failed and any outcome not listed above.
    default: return kTextSaveFailed;
    }
}

// Only Settings and Sensors have their own text; every other kind, Journal included, gets the
// catalogue's.
int UnreadableAtOpenText(FileKind kind)
{
    if (kind == FileKind::Settings) return kTextSettingsUnreadableAtOpen;
    return kind == FileKind::Sensors ? kTextSensorsUnreadableAtOpen : kTextCatalogueUnreadableAtOpen;
}

WriteOutcome OutcomeOfLastError()
{
    switch (GetLastError()) {
    // The change was made but the card did not confirm it.
    case ERROR_CHANGE_NOT_CONFIRMED: return WriteOutcome::Unconfirmed;
    case ERROR_WRITE_PROTECT: return WriteOutcome::WriteProtected;
    default: return WriteOutcome::Failed;
    }
}

// Written here only says the file still matches the listing; nothing is written.
WriteOutcome CheckAsListed(LPCWSTR path, const ListedFile& listed)
{
    switch (FindAsListed(path, listed)) {
    case ListedState::Same: return WriteOutcome::Written;
    case ListedState::Changed: return WriteOutcome::Changed;
    case ListedState::Gone: return WriteOutcome::Gone;
    default: return WriteOutcome::Failed;
    }
}

WriteOutcome CheckNameFree(LPCWSTR path)
{
    // Anything found at the path, a folder as well as a file, counts as taken. An error that does
    // not say the name is missing (access denied, for one) gives Failed, not free.
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return WriteOutcome::NameTaken;
    return IsGoneError(GetLastError()) ? WriteOutcome::Written : WriteOutcome::Failed;
}

// ---------------------------------------------------------------- types

namespace {

// The names a type gives and the block's fields that hold them: the type's
// own name first.
template <class Record>
struct NameField {
    // The type's array holds CATALOG_NAME_CHARS and the block's PARAM_NAME_CHARS. Each copy is
    // bounded by its destination, so the pairs work in both directions even where the two lengths
    // differ.
    WCHAR (Record::*type)[CATALOG_NAME_CHARS];
    WCHAR (ParamBlock::*block)[PARAM_NAME_CHARS];
};
constexpr NameField<WheelTypeRecord> kWheelNames[] = {
    {&WheelTypeRecord::name, &ParamBlock::wheelTypeName},
    {&WheelTypeRecord::referName, &ParamBlock::qavReferName},
    {&WheelTypeRecord::schemeName, &ParamBlock::qavSchemeName},
    {&WheelTypeRecord::toleranceName, &ParamBlock::qavToleranceName},
};
constexpr NameField<DiskTypeRecord> kDiscNames[] = {
    {&DiskTypeRecord::name, &ParamBlock::discTypeName},
    {&DiskTypeRecord::referName, &ParamBlock::qodReferName},
    {&DiskTypeRecord::schemeName, &ParamBlock::qodSchemeName},
    {&DiskTypeRecord::toleranceName, &ParamBlock::qodToleranceName},
};
// The overloads let ApplyNames and NamesFromBlock pick the table from the record type; a record
// without an overload does not compile.
const auto& NamesOf(const WheelTypeRecord&) { return kWheelNames; }
const auto& NamesOf(const DiskTypeRecord&) { return kDiscNames; }

template <class Record>
void ApplyNames(ParamBlock& p, const Record& r)
{
    // Copies each name of the type into its field in the block.
    for (const auto& f : NamesOf(r)) CopyText(p.*f.block, r.*f.type);
}

template <class Record>
void NamesFromBlock(Record& r, const ParamBlock& p)
{
    // The same pairs walked the other way: the block's names into the record.
    for (const auto& f : NamesOf(r)) CopyText(r.*f.type, p.*f.block);
}

}  // namespace

void ApplyType(ParamBlock& p, const WheelTypeRecord& r)
{
    ApplyNames(p, r);
    // "L16" belongs to the handheld, not to a type.
    for (int k = 0; k < PARAM_DIMENSION_COUNT; ++k)
        if (k != DIM_L16) p.dimensions[k] = r.dimensions[k];
    // Worked example: ApplyType followed by TypeValuesFromBlock gives back every value of the type
    // except dimensions[DIM_L16], which returns as 0, while the block keeps its own L16.
    p.option1 = r.option1;
    p.option2 = r.option2;
    p.option3 = r.option3;
    p.wheelTypeOption = r.wheelTypeOption;
    // The copy length is the block's switches field, so the record's switches must be at least
    // that large.
    std::memcpy(p.switches, r.switches, sizeof p.switches);
}

void ApplyType(ParamBlock& p, const DiskTypeRecord& r)
{
    ApplyNames(p, r);
    p.discL1 = r.discL1;
    p.discL2 = r.discL2;
    std::memcpy(p.discSwitches, r.switches, sizeof p.discSwitches);
    p.discOption1 = r.discOption1;
    // The disc record's headMode is stored in the block as discHeadMode.
    p.discHeadMode = r.headMode;
}

void TypeValuesFromBlock(WheelTypeRecord& r, const ParamBlock& p)
{
    // "L16" is not part of a type: its slot stays 0.
    for (int k = 0; k < PARAM_DIMENSION_COUNT; ++k) r.dimensions[k] = k == DIM_L16 ? 0 : p.dimensions[k];
    r.option1 = p.option1;
    r.option2 = p.option2;
    r.option3 = p.option3;
    r.wheelTypeOption = p.wheelTypeOption;
    // Here the copy length is the record's field, the reverse of ApplyType.
    std::memcpy(r.switches, p.switches, sizeof r.switches);
}

// The disc type has no field that is left out, unlike the wheel type's L16.
void TypeValuesFromBlock(DiskTypeRecord& r, const ParamBlock& p)
{
    r.discL1 = p.discL1;
    r.discL2 = p.discL2;
    std::memcpy(r.switches, p.discSwitches, sizeof r.switches);
    r.discOption1 = p.discOption1;
    r.headMode = p.discHeadMode;
}

void TypeFromBlock(WheelTypeRecord& r, const ParamBlock& p)
{
    // Names come from the block first, then the values; TypeValuesFromBlock alone keeps the
    // record's names.
    NamesFromBlock(r, p);
    TypeValuesFromBlock(r, p);
}

void TypeFromBlock(DiskTypeRecord& r, const ParamBlock& p)
{
    NamesFromBlock(r, p);
    TypeValuesFromBlock(r, p);
}
