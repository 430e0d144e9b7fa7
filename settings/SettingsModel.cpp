#include "settings/SettingsModel.h"

#include <algorithm>

namespace {

CSettingsModel* s_program = nullptr;

}  // namespace

CSettingsModel::CSettingsModel()
{
    CParamFile::PutDefaults(&m_block);
    m_previous = s_program;
    s_program = this;
}

CSettingsModel::~CSettingsModel()
{
    if (s_program == this) s_program = m_previous;
}

CSettingsModel& CSettingsModel::Program()
{
    if (s_program) return *s_program;
    // Made once and never destroyed: a screen run without the program still
    // has the program's one model, and no exit order can outlive it.
    static CSettingsModel* const own = new CSettingsModel();
    return *own;
}

SettingsState CSettingsModel::Read()
{
    ParamBlock block{};
    CParamFile::PutDefaults(&block);
    const int read = CParamFile().Read(&block);
    // A file that cannot be read tells nothing of the card: the program runs
    // on the factory values until it can be read (Read leaves them whole).
    m_block = block;
    if (read < 0) return m_state = SettingsState::Unreadable;
    return m_state = read > 0 ? SettingsState::Loaded : SettingsState::Missing;
}

SettingsState CSettingsModel::Load(bool writeFactory)
{
    if (Read() == SettingsState::Missing && writeFactory && CParamFile().WriteFactory(m_block))
        m_state = SettingsState::Loaded;
    return m_state;
}

WriteOutcome CSettingsModel::Save(const CParamEdit& edit, ParamBlock* before)
{
    ParamBlock after{};
    WriteOutcome outcome = WriteOutcome::Failed;
    switch (CParamFile().Save(edit, &after, before)) {
    case ParamSaveResult::Written: outcome = WriteOutcome::Written; break;
    case ParamSaveResult::Unreadable: outcome = WriteOutcome::Unreadable; break;
    case ParamSaveResult::Changed: outcome = WriteOutcome::Changed; break;
    case ParamSaveResult::Unconfirmed: outcome = WriteOutcome::Unconfirmed; break;
    case ParamSaveResult::WriteProtected: outcome = WriteOutcome::WriteProtected; break;
    case ParamSaveResult::Failed: break;
    }
    // What the card holds now, whatever came of the save; where it cannot be
    // read back, a save that was made is what it holds.
    if (Read() == SettingsState::Unreadable && IsMade(outcome)) {
        m_block = after;
        m_state = SettingsState::Loaded;
    }
    TellListeners();
    return outcome;
}

WriteOutcome CSettingsModel::DeleteUnlessCurrent(const std::function<bool(const ParamBlock&)>& isCurrent,
                                                 const std::function<WriteOutcome()>& remove, Held* held)
{
    Held why = Held::SettingsUnreadable;
    WriteOutcome outcome = WriteOutcome::Unreadable;
    if (Read() != SettingsState::Unreadable) {
        why = isCurrent(m_block) ? Held::Current : Held::No;
        outcome = why == Held::Current ? WriteOutcome::Changed : remove();
    }
    if (held) *held = why;
    TellListeners();
    return outcome;
}

void CSettingsModel::Listen(const void* key, Listener listener)
{
    Forget(key);
    m_listeners.emplace_back(key, std::move(listener));
}

void CSettingsModel::Forget(const void* key)
{
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [key](const auto& entry) { return entry.first == key; }),
                      m_listeners.end());
}

void CSettingsModel::TellListeners()
{
    // A listener may come or go while the others are told.
    const auto listeners = m_listeners;
    const ParamBlock block = m_block;
    for (const auto& entry : listeners)
        if (std::any_of(m_listeners.begin(), m_listeners.end(), [&](const auto& e) { return e.first == entry.first; }))
            entry.second(block);
}
