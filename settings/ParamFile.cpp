/*
 * Reads and writes the 1436-byte settings block kept in "param.qav", and builds edits of it. A
 * CParamEdit collects steps, each a std::function that sets a field, leaves it or refuses the
 * whole edit. CParamFile::Save lays the card's block over the factory defaults, runs the edit
 * through ApplyTo on a copy, and writes only when some step set a field. Rewrite writes the block,
 * then copies up to PARAM_TAIL_KEPT bytes of any tail through qplat::FileRewrite, and commits only
 * when that tail was copied or there was no file. m_file is opened and closed within each call.
 */
#include "settings/ParamFile.h"

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/WinKernel.h"
#include "platform/WinText.h"
#include "settings/StoredFiles.h"
#include "settings/StoredModels.h"

// Entries 21 and 22 repeat "L1" and "L2" for the disc lengths, so a name alone does not tell a
// wheel dimension from a disc one: go by index.
const WCHAR* const g_paramNames[PARAM_NAME_COUNT] = {
    u"L1",   u"L2",   u"L3",   u"L4",   u"L5",   u"L6",   u"L7",   u"L8",   u"L9",   u"L10", u"L11", u"L12",
    u"L13",  u"L15",  u"L16",  u"P7_1", u"P7_2", u"P8_1", u"P8_2", u"D1",   u"D2",   u"L1",  u"L2",
};

namespace {

constexpr DWORD FILE_SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Factory values of the wheel dimensions, micrometres, in the block's order.
constexpr LONG DEFAULT_DIMENSIONS[PARAM_DIMENSION_COUNT] = {
    2000,  70000,  13000,  10000,  13000,  70000,  105000, 10000,  140000, 674000, 910000,
    127000, 105000, 15000, 90000, 50000, 105000, 110000, 130000, 70000, 107500,
};

// The counts 20, 12 and 5 are the widths of ParamBTRecord's fields; a null address leaves that
// field as the block already held it.
void SetSensorDefaults(ParamBTRecord* record, const WCHAR* address, const WCHAR* name)
{
    if (address)
        qplat::CopyField(record->address, 20, address);
    qplat::CopyField(record->name, 12, name);
    qplat::CopyField(record->pin, 5, u"7351");
}

}  // namespace

// ---------------------------------------------------------------- the edit

namespace {

template <size_t N>
bool SameName(const WCHAR (&field)[N], const WCHAR* name)
{
    // Compares at most N characters, so a field filled to its width without a terminator is still
    // compared over its whole width.
    return wcsncmp(field, name, N) == 0;
}

}  // namespace

namespace {

// The option bytes of the measurement (810 to 815, 817, 819, and the disc's
// 1332 and 1333, which the option screen sets with the others).
bool IsWheelOption(BYTE ParamBlock::*field)
{
    // Only these ten bytes mark a SetByte step as choosing a wheel setting; setting unitSystem,
    // measureMode, usbMode or a spare byte keeps the wheel type's name.
    for (BYTE ParamBlock::*option :
         {&ParamBlock::option1, &ParamBlock::option2, &ParamBlock::option3, &ParamBlock::option4,
          &ParamBlock::wheelTypeOption, &ParamBlock::option6, &ParamBlock::gaugeSteps, &ParamBlock::option5,
          &ParamBlock::discOption1, &ParamBlock::discHeadMode})
        if (field == option) return true;
    return false;
}

// The current names a wheel type gives.
bool IsWheelTypeName(CParamEdit::NameField field)
{
    // The journal name is not among these, so choosing a journal never clears the wheel type's
    // name.
    return field == &ParamBlock::qavReferName || field == &ParamBlock::qavSchemeName ||
           field == &ParamBlock::qavToleranceName;
}

}  // namespace

// Steps run in the order they were added; returning *this lets calls be chained.
CParamEdit& CParamEdit::Add(std::function<int(ParamBlock&)> apply, bool choosesWheelSetting)
{
    m_steps.push_back(Step{std::move(apply), choosesWheelSetting});
    return *this;
}

CParamEdit& CParamEdit::SetName(NameField field, const WCHAR* name)
{
    // The text is copied into the step, so the caller's string need not outlive the edit; null
    // counts as "".
    std::u16string text = name ? name : u"";
    return Add([field, text](ParamBlock& b) {
        // Not marked as choosing a wheel setting, yet a name set here in wheelTypeName is still
        // cleared at the end of ApplyTo when another step of the same edit changed a wheel
        // setting.
        qplat::CopyField(b.*field, PARAM_NAME_CHARS, text.c_str());
        return kSets;
    });
}

CParamEdit& CParamEdit::MakeCurrent(NameField field, const WCHAR* name)
{
    std::u16string text = name ? name : u"";
    // The name the card already holds is left byte for byte: choosing it
    // again changes nothing.
    return Add(
        [field, text](ParamBlock& b) {
            // Leaving the bytes untouched makes ApplyTo's comparison find no change, so the wheel
            // type's name survives a reselection of the current set.
            if (!SameName(b.*field, text.c_str())) qplat::CopyField(b.*field, PARAM_NAME_CHARS, text.c_str());
            return kSets;
        },
        IsWheelTypeName(field));
}

CParamEdit& CParamEdit::RenameCurrent(NameField field, const WCHAR* from, const WCHAR* to)
{
    std::u16string old = from ? from : u"";
    std::u16string text = to ? to : u"";
    return Add([field, old, text](ParamBlock& b) {
        // An empty `from` never matches, and kLeaves does not count as a set, so a rename alone of
        // a name the card lacks writes nothing.
        if (old.empty() || !SameName(b.*field, old.c_str())) return kLeaves;
        qplat::CopyField(b.*field, PARAM_NAME_CHARS, text.c_str());
        return kSets;
    });
}

CParamEdit& CParamEdit::PutBack(NameField field, const WCHAR (&bytes)[PARAM_NAME_CHARS])
{
    // Built with an explicit length, so characters after an embedded zero are kept, and all
    // PARAM_NAME_CHARS characters are copied back.
    std::u16string whole(bytes, PARAM_NAME_CHARS);
    return Add([field, whole](ParamBlock& b) {
        std::memcpy(b.*field, whole.data(), sizeof(b.*field));
        return kSets;
    });
}

CParamEdit& CParamEdit::Expect(NameField field, const WCHAR* name)
{
    std::u16string text = name ? name : u"";
    // A match returns kLeaves, so an edit made only of expectations writes nothing; kRefuses makes
    // ApplyTo return false at once.
    return Add([field, text](ParamBlock& b) { return SameName(b.*field, text.c_str()) ? kLeaves : kRefuses; });
}

namespace {

// A step that sets one field of the block.
template <class T>
std::function<int(ParamBlock&)> SetField(T ParamBlock::*field, T value)
{
    return [field, value](ParamBlock& b) {
        b.*field = value;
        return static_cast<int>(CParamEdit::kSets);
    };
}

// A step that sets element `k` of one of the block's arrays (one out of
// range sets nothing).
template <class T, size_t N>
std::function<int(ParamBlock&)> SetElement(T (ParamBlock::*array)[N], int k, T value)
{
    return [array, k, value](ParamBlock& b) {
        if (k >= 0 && static_cast<size_t>(k) < N) (b.*array)[k] = value;
        return static_cast<int>(CParamEdit::kSets);
    };
}

}  // namespace

CParamEdit& CParamEdit::SetByte(BYTE ParamBlock::*field, BYTE value)
{
    return Add(SetField(field, value), IsWheelOption(field));
}

CParamEdit& CParamEdit::SetSwitch(int k, BYTE value)
{
    return Add(SetElement(&ParamBlock::switches, k, value), true);
}

CParamEdit& CParamEdit::SetDiscSwitch(int k, BYTE value)
{
    return Add(SetElement(&ParamBlock::discSwitches, k, value));
}

CParamEdit& CParamEdit::SetDimension(int k, LONG value)
{
    return Add(SetElement(&ParamBlock::dimensions, k, value), true);
}

CParamEdit& CParamEdit::SetDiscLength(LONG ParamBlock::*field, LONG value)
{
    return Add(SetField(field, value));
}

CParamEdit& CParamEdit::SetSensor(int deviceType, const ParamBTRecord& sensor)
{
    return Add([deviceType, sensor](ParamBlock& b) {
        // A device type outside 1 to 4 gives no record, and the step sets nothing.
        if (ParamBTRecord* record = SensorRecordOf(&b, deviceType)) *record = sensor;
        return kSets;
    });
}

CParamEdit& CParamEdit::ApplyType(const WheelTypeRecord& type)
{
    // Not marked as choosing a wheel setting, so the type's own name, written by ::ApplyType, is
    // kept unless another step in the edit changes a wheel setting.
    return Add([type](ParamBlock& b) {
        ::ApplyType(b, type);
        return kSets;
    });
}

CParamEdit& CParamEdit::ApplyType(const DiskTypeRecord& type)
{
    return Add([type](ParamBlock& b) {
        ::ApplyType(b, type);
        return kSets;
    });
}

bool CParamEdit::ApplyTo(ParamBlock& block, bool* sets) const
{
    // Steps work on a copy; `block` is assigned only once every step has run, so a refusal leaves
    // it as it was and leaves `sets` unwritten.
    ParamBlock edited = block;
    bool any = false;
    bool typeGone = false;
    for (const Step& step : m_steps) {
        const ParamBlock was = edited;
        const int done = step.apply(edited);
        if (done == kRefuses) return false;
        any = any || done == kSets;
        // The whole block is compared before and after the step. Example: SetDimension(DIM_L1,
        // 2000) on a block already holding 2000 keeps the type's name, while 2100 clears it.
        if (step.choosesWheelSetting && std::memcmp(&was, &edited, sizeof edited) != 0) typeGone = true;
    }
    if (sets) *sets = any;
    // Cleared after all the steps, so a type applied earlier in the same edit loses its name here
    // as well.
    if (typeGone) std::memset(edited.wheelTypeName, 0, sizeof edited.wheelTypeName);
    block = edited;
    return true;
}

ParamBTRecord* SensorRecordOf(ParamBlock* block, int deviceType)
{
    if (!block)
        return nullptr;
    // Types 1 to 3 index qavSensors 0 to 2.
    if (deviceType >= 1 && deviceType <= 3)
        return &block->qavSensors[deviceType - 1];
    if (deviceType == 4)
        return &block->qodSensor;
    return nullptr;
}

const ParamBTRecord* SensorRecordOf(const ParamBlock* block, int deviceType)
{
    return SensorRecordOf(const_cast<ParamBlock*>(block), deviceType);
}

CParamFile::CParamFile()
{
    // The folder path is cut to PROGRAM_FOLDER_CHARS - 1 characters and always terminated;
    // m_fileName has 16 more characters, room for the 9 of "param.qav".
    wcsncpy(m_path, m_folder.GetPath(), PROGRAM_FOLDER_CHARS - 1);
    m_path[PROGRAM_FOLDER_CHARS - 1] = 0;
    swprintf(m_fileName, sizeof(m_fileName) / sizeof(m_fileName[0]), u"%s%s", m_path, u"param.qav");
}

CParamFile::~CParamFile() {}

int CParamFile::Load(ParamBlock* block)
{
    // Folds an unreadable file (-1) into 0, like a missing one.
    return Read(block) > 0 ? 1 : 0;
}

int CParamFile::Read(ParamBlock* block)
{
    if (!block)
        return 0;
    m_file = CreateFileW(m_fileName, GENERIC_READ, FILE_SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A file that is gone gives 0; any other open failure gives -1.
    if (m_file == INVALID_HANDLE_VALUE)
        return IsGoneError(GetLastError()) ? 0 : -1;
    // Read into a scratch copy, so a read that fails half-way leaves the
    // caller's block as it was.
    BYTE bytes[PARAM_BLOCK_SIZE];
    DWORD total = 0;
    bool failed = false;
    // ReadFile may return fewer bytes than asked, so the loop reads until 1436 bytes or end of
    // file. Example: a 900-byte file replaces block bytes 0 to 899, and the rest keep the caller's
    // values.
    while (total < PARAM_BLOCK_SIZE) {
        DWORD got = 0;
        if (!ReadFile(m_file, bytes + total, PARAM_BLOCK_SIZE - total, &got, nullptr)) {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        total += got;
    }
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    if (failed)
        return -1;
    if (total == 0)
        return 0;
    std::memcpy(block, bytes, total);
    return 1;
}

int CParamFile::Save(ParamBlock* block)
{
    return block && Rewrite(*block) ? 1 : 0;
}

ParamSaveResult CParamFile::Save(const CParamEdit& edit, ParamBlock* after, ParamBlock* before)
{
    // The block as the card holds it now; where there is none, or the file is
    // short, the factory values stand for what it does not hold. Where it
    // cannot be read, the card's fields cannot be told, and nothing is written.
    ParamBlock onCard{};
    // Defaults go in first so that a missing or short file leaves factory values in the fields it
    // does not hold.
    PutDefaults(&onCard);
    if (Read(&onCard) < 0) return ParamSaveResult::Unreadable;
    ParamBlock edited = onCard;
    bool sets = false;
    if (!edit.ApplyTo(edited, &sets)) return ParamSaveResult::Changed;
    // `before` and `after` are filled ahead of the write, so they hold these blocks even when the
    // write then fails.
    if (before) *before = onCard;
    if (after) *after = edited;
    if (!sets) return ParamSaveResult::Written;
    if (Rewrite(edited)) return ParamSaveResult::Written;
    // The last error from Rewrite picks the result.
    switch (GetLastError()) {
    case ERROR_CHANGE_NOT_CONFIRMED: return ParamSaveResult::Unconfirmed;
    case ERROR_WRITE_PROTECT: return ParamSaveResult::WriteProtected;
    default: return ParamSaveResult::Failed;
    }
}

bool CParamFile::Rewrite(const ParamBlock& block)
{
    // Block first, then the tail copied from the file as it stands, which the rewrite has not
    // replaced before Commit.
    qplat::FileRewrite rewrite(m_fileName);
    if (!rewrite.Ok() || !rewrite.Write(&block, PARAM_BLOCK_SIZE))
        return false;

    // A longer file keeps what lies beyond the block, up to PARAM_TAIL_KEPT.
    m_file = CreateFileW(m_fileName, GENERIC_READ, FILE_SHARE_ALL, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file != INVALID_HANDLE_VALUE) {
        bool tailOk = SetFilePointer(m_file, static_cast<LONG>(PARAM_BLOCK_SIZE), nullptr, FILE_BEGIN) !=
                      INVALID_SET_FILE_POINTER;
        BYTE chunk[4096];
        DWORD kept = 0;
        while (tailOk && kept < PARAM_TAIL_KEPT) {
            DWORD got = 0;
            // Chunks of at most 4096 bytes, capped by what remains of PARAM_TAIL_KEPT. Example: a
            // 70000-byte tail stops after 65536 bytes, and the rest is not carried over.
            const DWORD want = std::min<DWORD>(sizeof chunk, PARAM_TAIL_KEPT - kept);
            if (!ReadFile(m_file, chunk, want, &got, nullptr)) {
                tailOk = false;
                break;
            }
            if (got == 0)
                break;
            if (!rewrite.Write(chunk, got))
                tailOk = false;
            kept += got;
        }
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        // Rather report the save as failed than drop bytes the file held.
        if (!tailOk)
            return false;
    } else if (!IsGoneError(GetLastError())) {
        // Something is there that cannot be read: never replace it unseen.
        return false;
    }
    return rewrite.Commit();
}

bool CParamFile::WriteFactory(const ParamBlock& factory)
{
    ParamBlock onCard = factory;
    // Read returns 1 for a file with bytes and -1 for one that cannot be read; both leave the card
    // as it is.
    if (Read(&onCard) != 0) return false;
    ParamBlock block = factory;
    return Save(&block) == 1;
}

// Sets only the fields listed here; names, spares, unitSystem and the disc address keep whatever
// the block held, so callers start from a zeroed block, as Save does.
void CParamFile::PutDefaults(ParamBlock* block)
{
    block->deviceType = 1;
    for (int i = 0; i < PARAM_DIMENSION_COUNT; ++i)
        block->dimensions[i] = DEFAULT_DIMENSIONS[i];
    SetSensorDefaults(&block->qavSensors[0], u"000000000000", u"LX412 00000");
    SetSensorDefaults(&block->qavSensors[1], u"000000000000", u"QUN 00000");
    SetSensorDefaults(&block->qavSensors[2], u"000000000000", u"QEM 00000");
    block->option1 = 1;
    block->option2 = 1;
    block->option3 = 1;
    block->option4 = 1;
    block->wheelTypeOption = 1;
    block->option6 = 1;
    block->spareOption1 = 1;
    block->gaugeSteps = 1;
    block->unitSystem = 1;
    block->option5 = 1;
    for (int k = 0; k < PARAM_SWITCH_COUNT; ++k)
        block->switches[k] = k < 3 ? 2 : 1;
    block->measureMode = 1;
    block->spareOption2 = 1;
    block->usbMode = 1;
    // The disc device's address has no factory value.
    SetSensorDefaults(&block->qodSensor, nullptr, u"QOD 00000");
    block->discL1 = 100000;
    block->discL2 = 7000;
    block->discSwitches[0] = 2;
    block->discSwitches[1] = 2;
    block->discSwitches[2] = 2;
    block->discSwitches[3] = 1;
    block->discOption1 = 2;
    block->discHeadMode = 2;
}

// Copies the dimensions, option bytes 810 to 814 and the switches; fields of `settings` outside
// these keep their values.
void CParamFile::WheelCalcSettingsFromBlock(HeadSettings* settings, ParamBlock block)
{
    if (!settings)
        return;
    for (int i = 0; i < PARAM_DIMENSION_COUNT; ++i)
        settings->dimensions[i] = block.dimensions[i];
    settings->options[0] = block.option1;
    settings->options[1] = block.option2;
    settings->options[2] = block.option3;
    settings->options[3] = block.option4;
    settings->options[4] = block.wheelTypeOption;
    for (int k = 0; k < PARAM_SWITCH_COUNT; ++k)
        settings->switches[k] = block.switches[k];
}

void CParamFile::DiskCalcSettingsFromBlock(DiscSettings* settings, ParamBlock block)
{
    if (!settings)
        return;
    settings->discL1 = block.discL1;
    settings->discL2 = block.discL2;
    settings->discOption1 = block.discOption1;
    settings->headMode = block.discHeadMode;
    for (int k = 0; k < PARAM_DISC_SWITCH_COUNT; ++k)
        settings->switches[k] = block.discSwitches[k];
}

const WCHAR* CParamFile::ReadJournalName(bool discDevice)
{
    // Zeroed first, so a failed Load returns "" and leaves no stale block.
    std::memset(&m_block, 0, sizeof(m_block));
    m_journalName[0] = 0;
    if (Load(&m_block)) {
        // A stored name may fill its field without a terminator.
        const WCHAR* field = discDevice ? m_block.qodJournalName : m_block.qavJournalName;
        // len is at most PARAM_NAME_CHARS, and m_journalName has one more character, so the
        // terminator fits even after a full field.
        const size_t len = qplat::FieldLength(field, PARAM_NAME_CHARS);
        for (size_t i = 0; i < len; ++i)
            m_journalName[i] = field[i];
        m_journalName[len] = 0;
    }
    return m_journalName;
}

const WCHAR* CParamFile::GetQavJournalName()
{
    return ReadJournalName(false);
}

const WCHAR* CParamFile::GetQodJournalName()
{
    return ReadJournalName(true);
}
