/*
 * Edits one catalogue entry, either new or as listed, on the settings block held in m_params.
 * DoModal copies a listed entry's values into that block, and OnInitDialog builds the name box,
 * three settings-screen buttons and the reference, scheme and tolerance lists, each selecting the
 * name stored in the block. The settings screens, reached through g_typeItemScreens, edit the
 * block in place. OnOk reads the name box and the three lists into a zeroed record, adds the
 * block's values, and then appends the record or replaces the listed entry, closing only when the
 * write was made or the catalogue was stale. A one-shot timer moves the focus off the name box, so
 * the keyboard opens only for a later tap.
 */
#include "dialogs/TypeItemDlg.h"

#include <cstring>
#include <new>

#include "dialogs/ParamOptionsDlg.h"
#include "dialogs/ParamSwitchesDlg.h"
#include "dialogs/ParamTableDlg.h"
#include "dialogs/ValueText.h"
#include "measurement/ReferStore.h"
#include "platform/WinText.h"
#include "scheme/SchemeFile.h"
#include "ui/KeyboardDlg.h"

namespace {

// Each opener runs its screen modally on the block it is given, which is always this editor's
// m_params.
BOOL OpenDimensions(HINSTANCE instance, HWND owner, ParamBlock* values)
{
    return RunScreen<CParamTableDlg>(instance, owner, values);
}
BOOL OpenOptions(HINSTANCE instance, HWND owner, ParamBlock* values)
{
    return RunScreen<CParamOptionsDlg>(instance, owner, values);
}
BOOL OpenSwitches(HINSTANCE instance, HWND owner, ParamBlock* values)
{
    return RunScreen<CParamSwitchesDlg>(instance, owner, values);
}

}  // namespace

// OnCommand calls through this table; a null pointer in it makes the matching button do nothing.
TypeItemSettingsScreens g_typeItemScreens = {OpenDimensions, OpenOptions, OpenSwitches};

namespace {

constexpr BYTE kDiscDevice = 4;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr int kCaptionHeight = 18;
constexpr int kScreenCaptionLeft = 40;
constexpr UINT kFocusDelayMs = 100;
constexpr int kNameBoxChars = 101;  // the box's text as read for the keyboard
constexpr int kListTextChars = 101;

enum : int {
    kTextDimensions = 40020,
    kTextOptions = 40021,
    kTextSwitches = 40022,
    kTextReferences = 40025,
    kTextSchemes = 40026,
    kTextTolerances = 40027,
    kTextNewWheelType = 40426,
    kTextEditWheelType = 40427,
    kTextName = 40428,
    kTextNewDiscType = 40433,
    kTextEditDiscType = 40434,
    kTextNewType = 40435,
    kTextOk = 50104,
};

struct Label {
    int y, text;
};
// The y positions 70, 105, 140 and 175 match the name box and the reference, scheme and tolerance
// lists, so each caption is drawn at x 10 beside its control.
constexpr Label kLabels[4] = {{70, kTextName}, {105, kTextReferences}, {140, kTextSchemes}, {175, kTextTolerances}};

}  // namespace

CTypeItemDlg::CTypeItemDlg() = default;

CTypeItemDlg::~CTypeItemDlg() = default;

BOOL CTypeItemDlg::DoModal(HINSTANCE instance, HWND owner, const TypeEntry* asListed)
{
    // m_row serves only as a flag: -1 for a new entry and 0 for a listed one; CreateNameBox,
    // FillReferenceList and TitleText branch on its sign.
    m_row = asListed ? 0 : -1;
    BeginModal(instance, owner);
    // Device type 4 is the disc family and any other value the wheel family; the catalogue is
    // loaded for it before any write.
    m_disc = m_params.deviceType == kDiscDevice;
    m_types.Load(m_disc);
    if (asListed) {
        m_asListed = *asListed;
        // The entry's values, which its settings screens edit here: the
        // file never has them.
        m_types.ApplyTo(m_params, m_asListed);
    }
    return Answered(RunTemplate());
}

// ---------------------------------------------------------------- controls

void CTypeItemDlg::OnInitDialog()
{
    AddButtons(m_buttons, 5);
    CreateBackButton(m_buttons[0]);
    m_buttons[1].Create(m_hWnd, m_hInstance, 170, 223, 141, 41, kOkId, 210, 211, 212);
    m_buttons[1].SetCaption(m_language.GetText(kTextOk), kWhite, FALSE, FALSE, FALSE, 0, kCaptionHeight);
    m_buttons[2].Create(m_hWnd, m_hInstance, 300, 60, 0, 0, kOptionsId, 625, 624, 0);
    m_buttons[2].SetCaption(m_language.GetText(kTextOptions), kWhite, FALSE, FALSE, FALSE, kScreenCaptionLeft,
                            kCaptionHeight);
    m_buttons[3].Create(m_hWnd, m_hInstance, 300, 111, 0, 0, kSwitchesId, 601, 602, 0);
    m_buttons[3].SetCaption(m_language.GetText(kTextSwitches), kWhite, FALSE, FALSE, FALSE, kScreenCaptionLeft,
                            kCaptionHeight);
    m_buttons[4].Create(m_hWnd, m_hInstance, 300, 162, 0, 0, kDimensionsId, 623, 622, 0);
    m_buttons[4].SetCaption(m_language.GetText(kTextDimensions), kWhite, FALSE, FALSE, FALSE, kScreenCaptionLeft,
                            kCaptionHeight);
    CreateNameBox();
    FillReferenceList();
    FillSchemeList();
    FillToleranceList();
    // Both records start zeroed; ReadNames zeroes the one in use again before each save.
    std::memset(&m_wheelRecord, 0, sizeof m_wheelRecord);
    std::memset(&m_diskRecord, 0, sizeof m_diskRecord);
    m_keyboardReady = false;
    // The name box has the focus first; the keyboard opens only for a tap
    // after the timer has moved the focus away.
    if (m_nameBox.m_hWnd) SetFocus(m_nameBox.m_hWnd);
    SetTimer(m_hWnd, kFocusTimer, kFocusDelayMs, nullptr);
}

void CTypeItemDlg::CreateNameBox()
{
    // A new entry starts with the generic new-type text and a listed one with its own name, copied
    // through CopyField with NAME_FIELD_CHARS as the limit.
    WCHAR text[NAME_FIELD_CHARS] = {};
    if (m_row < 0)
        qplat::CopyField(text, NAME_FIELD_CHARS, m_language.GetText(kTextNewType));
    else
        qplat::CopyField(text, NAME_FIELD_CHARS, m_types.NameOf(m_asListed));
    m_nameBox.Create(m_hWnd, m_hInstance, text, kNameBoxId, 130, 70, 140, 25,
                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    if (m_nameBox.m_hWnd) m_nameBox.SetFont(m_font);
}

// Scans the items in list order and returns the index of the first one SameName matches against
// the stored name, or -1 if none does.
int CTypeItemDlg::FindEntry(CComboBoxCtl& list, const WCHAR* stored)
{
    const int count = static_cast<int>(SendMessageW(list.m_hWnd, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        WCHAR text[kListTextChars] = {};
        list.GetLBText(i, text, kListTextChars);
        if (SameName(text, stored)) return i;
    }
    return -1;
}

bool CTypeItemDlg::HasEntry(CComboBoxCtl& list, const WCHAR* stored)
{
    return FindEntry(list, stored) >= 0;
}

void CTypeItemDlg::SelectStored(CComboBoxCtl& list, const WCHAR* stored)
{
    const int count = static_cast<int>(SendMessageW(list.m_hWnd, CB_GETCOUNT, 0, 0));
    const int found = FindEntry(list, stored);
    // A missing stored name falls back to item 0, so confirming saves the first item's name; an
    // empty list keeps no selection, and ListText then saves an empty name.
    if (count > 0) list.SetCurSel(found >= 0 ? found : 0);
}

void CTypeItemDlg::FillReferenceList()
{
    m_referList.Create(m_hWnd, m_hInstance, kListId, 130, 105, 140, 100);
    m_referList.SetFont(m_font);
    // If the allocation fails, no profiles are listed; only the stored name below can then appear.
    std::unique_ptr<CReferStore> store(new (std::nothrow) CReferStore());
    if (store) {
        store->List(m_params.deviceType);
        // Bounded by both the store's count and kMaxReferEntries, so a count larger than the entry
        // array never reads past it.
        for (DWORD i = 0; i < store->m_count && i < static_cast<DWORD>(kMaxReferEntries); ++i)
            m_referList.AddString(qplat::FieldText(store->m_entries[i].profileName, kReferNameChars).c_str());
    }
    const WCHAR* stored = m_disc ? m_params.qodReferName : m_params.qavReferName;
    // An entry under edit keeps a reference whose file is not on this card
    // (another card may hold it): its name is offered too, so that confirming
    // does not put another profile in its place.
    if (m_row >= 0 && stored[0] != 0 && !HasEntry(m_referList, stored))
        m_referList.AddString(qplat::FieldText(stored, NAME_FIELD_CHARS).c_str());
    SelectStored(m_referList, stored);
}

void CTypeItemDlg::FillSchemeList()
{
    m_schemeList.Create(m_hWnd, m_hInstance, kListId, 130, 140, 140, 100);
    m_schemeList.SetFont(m_font);
    std::unique_ptr<CSchemeFile> schemes(new (std::nothrow) CSchemeFile());
    if (schemes) {
        schemes->List(m_params.deviceType);
        // Indexes for which GetEntry returns null are skipped, so the list can be shorter than
        // GetCount.
        for (int i = 0; i < schemes->GetCount(); ++i)
            if (const SchemeListEntry* entry = schemes->GetEntry(i))
                m_schemeList.AddString(qplat::FieldText(entry->schemeName, SCHEME_LIST_TEXT_CHARS).c_str());
    }
    // Unlike the reference list, a stored scheme that is not listed is not added, so an edited
    // entry whose scheme is missing takes the first scheme on confirm.
    SelectStored(m_schemeList, m_disc ? m_params.qodSchemeName : m_params.qavSchemeName);
}

namespace {

template <class List>
void FillToleranceNames(CComboBoxCtl& list)
{
    // A fresh list loads the family's sets on every call; the outcome of Load is not examined, and
    // the names are whatever Count reports afterwards.
    List sets;
    sets.Load();
    for (int i = 0; i < sets.Count(); ++i) list.AddString(qplat::FieldText(sets.At(i).name, CATALOG_NAME_CHARS).c_str());
}

}  // namespace

void CTypeItemDlg::FillToleranceList()
{
    m_toleranceList.Create(m_hWnd, m_hInstance, kListId, 130, 175, 140, 100);
    m_toleranceList.SetFont(m_font);
    if (m_disc) {
        FillToleranceNames<CDopuskQodList>(m_toleranceList);
        // As with schemes, a stored tolerance set missing from the file is replaced by the first
        // listed set on confirm.
        SelectStored(m_toleranceList, m_params.qodToleranceName);
    } else {
        FillToleranceNames<CDopuskQavList>(m_toleranceList);
        SelectStored(m_toleranceList, m_params.qavToleranceName);
    }
}

// ---------------------------------------------------------------- painting

LPCWSTR CTypeItemDlg::TitleText()
{
    if (m_disc) return m_language.GetText(m_row < 0 ? kTextNewDiscType : kTextEditDiscType);
    return m_language.GetText(m_row < 0 ? kTextNewWheelType : kTextEditWheelType);
}

void CTypeItemDlg::PaintContent(HDC dc)
{
    for (const Label& label : kLabels)
        m_paint.DrawCaption(m_hWnd, dc, 10, label.y, 0, m_language.GetText(label.text), kCaptionHeight, 0, kBlack,
                            FALSE, TRUE, 0);
}

// ---------------------------------------------------------------- input

void CTypeItemDlg::OnTimer(UINT_PTR)
{
    // Killed on its first tick, so the focus is moved away from the name box only once.
    KillTimer(m_hWnd, kFocusTimer);
    if (m_buttons[1].m_hWnd) SetFocus(m_buttons[1].m_hWnd);
    m_keyboardReady = true;
}

bool CTypeItemDlg::OnCommand(int id, int code, HWND, INT_PTR& answer)
{
    answer = TRUE;
    switch (id) {
    case kOkId: OnOk(); return true;
    case kDimensionsId: OnSettingsScreen(g_typeItemScreens.dimensions); return true;
    case kOptionsId: OnSettingsScreen(g_typeItemScreens.options); return true;
    case kSwitchesId: OnSettingsScreen(g_typeItemScreens.switches); return true;
    case kNameBoxId:
        // Every other notification from the name box is consumed without action.
        if (code == EN_SETFOCUS) OnNameFocus();
        return true;
    default: answer = 0; return false;
    }
}

void CTypeItemDlg::OnNameFocus()
{
    // Nothing happens before the first timer tick, and m_asking keeps a nested EN_SETFOCUS from
    // opening a second keyboard while one is running.
    if (!m_keyboardReady || m_asking) return;
    m_asking = true;
    WCHAR prompt[KEYBOARD_TEXT_CHARS];
    swprintf(prompt, KEYBOARD_TEXT_CHARS, u"%s%s", m_language.GetText(kTextName), u":");
    WCHAR current[kNameBoxChars] = {};
    GetWindowTextW(m_nameBox.m_hWnd, current, kNameBoxChars);
    CKeyboardDlg* keyboard = new (std::nothrow) CKeyboardDlg();
    // Mode 1 asks for text; when the keyboard is not created or DoModal returns false, the box
    // keeps its text.
    if (keyboard && keyboard->DoModal(m_hInstance, m_hWnd, 1, prompt, current)) {
        // An empty answer puts back the family's new-type title rather than leaving the name
        // blank.
        if (keyboard->m_result[0])
            m_nameBox.SetText(keyboard->m_result);
        else
            m_nameBox.SetText(m_language.GetText(m_disc ? kTextNewDiscType : kTextNewWheelType));
    }
    DeleteKeyboardDlg(keyboard);
    // Away from the name box, so that the keyboard opens again only when the
    // operator taps the box.
    if (m_buttons[1].m_hWnd) SetFocus(m_buttons[1].m_hWnd);
    m_asking = false;
}

void CTypeItemDlg::OnSettingsScreen(SettingsScreenOpener open)
{
    // The screen works on the entry's values, which this editor holds: it
    // reads and writes nothing of "param.qav", so a computer's or another
    // card's settings are neither taken into the entry nor written over.
    if (open) open(m_hInstance, m_hWnd, &m_params);
}

// ---------------------------------------------------------------- the record

void CTypeItemDlg::ListText(CComboBoxCtl& list, WCHAR* field)
{
    WCHAR text[kListTextChars] = {};
    const int index = list.GetCurSel();
    // With no selection (CB_ERR) the text stays empty, so the field gets an empty name.
    if (index != CB_ERR) list.GetLBText(index, text, kListTextChars);
    CopyName(field, text);
}

template <class Record>
void CTypeItemDlg::ReadNames(Record& r)
{
    // Zeroing first leaves every field not written here at zero before TypeValuesFromBlock adds
    // the values.
    std::memset(&r, 0, sizeof r);
    WCHAR name[NAME_FIELD_CHARS] = {};
    // Reading stops at NAME_FIELD_CHARS including the terminator, so a longer name in the box is
    // cut.
    GetWindowTextW(m_nameBox.m_hWnd, name, NAME_FIELD_CHARS);
    CopyName(r.name, name);
    ListText(m_referList, r.referName);
    ListText(m_schemeList, r.schemeName);
    ListText(m_toleranceList, r.toleranceName);
}

void CTypeItemDlg::ReadWheelFields(HWND)
{
    ReadNames(m_wheelRecord);
    // The values come from m_params, so they include whatever the settings screens changed during
    // this edit.
    TypeValuesFromBlock(m_wheelRecord, m_params);
}

void CTypeItemDlg::ReadDiskFields(HWND)
{
    ReadNames(m_diskRecord);
    TypeValuesFromBlock(m_diskRecord, m_params);
}

void CTypeItemDlg::OnOk()
{
    TypeEntry edited;
    if (m_disc) {
        ReadDiskFields(m_hWnd);
        edited.disk = m_diskRecord;
    } else {
        ReadWheelFields(m_hWnd);
        edited.wheel = m_wheelRecord;
    }
    // Checked on the card as it is written: the entry as listed must still
    // be there, and the name free among the others.
    const WriteOutcome outcome = m_row < 0 ? m_types.Append(edited) : m_types.Replace(m_asListed, edited);
    TellOutcome(outcome, m_types.Kind());
    // A refused name or a failed write keeps the editor open: the entry can
    // be saved again or dropped. A catalogue changed on the card since it
    // was read is not written over: the list behind shows it as it is.
    if (IsMade(outcome) || IsStale(outcome)) EndDialog(m_hWnd, WM_COMMAND);
}
