/*
 * Runs the type catalogue screen for one family. DoModal picks the family from the device type in
 * the settings block, and OnInitDialog builds the back button and four command buttons, the
 * read-only current-name field and the list. FillRows reads the catalogue again on every fill and
 * marks the rows named like the current type. Edit and apply first confirm through StillListed
 * that the card still holds the selected entry. New and edit run the item editor and then redraw
 * from the card through ShowCardState, while delete is refused for the current type and apply
 * saves the entry into the settings block.
 */
#include "dialogs/TypeCatalogDlg.h"

#include "dialogs/TypeItemDlg.h"
#include "dialogs/ValueText.h"
#include "platform/WinText.h"

namespace {

constexpr BYTE kDiscDevice = 4;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kCaptionHeight = 18;
constexpr WCHAR kCurrentMark[] = u"\u2022";
constexpr int kRowNameChars = NAME_FIELD_CHARS + 1;  // 50 characters and the terminator

enum : int {
    kTextTypeName = 40424,
    kTextNew = 50105,
    kTextEdit = 50106,
    kTextDelete = 50107,
    kTextApply = 50116,
};

// The texts of the two families.
struct FamilyTexts {
    int title, label, noSelection, deleteQuestion, currentNotDeleted;
};
// Each field is a language text id; every message picks the wheel or disc set by m_disc.
constexpr FamilyTexts kWheelTexts = {40023, 40425, 50047, 50048, 50049};
constexpr FamilyTexts kDiscTexts = {40028, 40432, 50062, 50063, 50064};

struct ButtonPlace {
    int id, x, y, normal, pressed, disabled, caption;
};
// Entry i becomes m_buttons[i + 1], because slot 0 holds the back button; all four get the same
// 141 by 41 size in OnInitDialog.
constexpr ButtonPlace kButtonPlaces[4] = {
    {CTypeCatalogDlg::kNewId, 20, 223, 581, 582, 583, kTextNew},
    {CTypeCatalogDlg::kDeleteId, 172, 223, 584, 585, 586, kTextDelete},
    {CTypeCatalogDlg::kEditId, 324, 223, 603, 604, 605, kTextEdit},
    {CTypeCatalogDlg::kApplyId, 324, 53, 587, 588, 589, kTextApply},
};

}  // namespace

CTypeCatalogDlg::CTypeCatalogDlg() = default;

CTypeCatalogDlg::~CTypeCatalogDlg() = default;

BOOL CTypeCatalogDlg::DoModal(HINSTANCE instance, HWND owner)
{
    BeginModal(instance, owner);
    // Device type 4 selects the disc family and any other value the wheel family; this is set
    // before RunTemplate because the title, texts and list all branch on it.
    m_disc = m_params.deviceType == kDiscDevice;
    // The outcome is dropped here; FillRows loads again while the dialog is built and records
    // whether that read failed.
    m_types.Load(m_disc);
    return Answered(RunTemplate());
}

WCHAR* CTypeCatalogDlg::CurrentTypeName()
{
    return m_disc ? m_params.discTypeName : m_params.wheelTypeName;
}

LPCWSTR CTypeCatalogDlg::TitleText()
{
    return m_language.GetText(m_disc ? kDiscTexts.title : kWheelTexts.title);
}

// ---------------------------------------------------------------- controls

void CTypeCatalogDlg::OnInitDialog()
{
    const FamilyTexts& texts = m_disc ? kDiscTexts : kWheelTexts;
    // Five slots: the back button and the four entries of kButtonPlaces.
    AddButtons(m_buttons, 5);
    CreateBackButton(m_buttons[0]);
    for (int i = 0; i < 4; ++i) {
        const ButtonPlace& b = kButtonPlaces[i];
        m_buttons[i + 1].Create(m_hWnd, m_hInstance, b.x, b.y, 141, 41, b.id, b.normal, b.pressed, b.disabled);
        m_buttons[i + 1].SetCaption(m_language.GetText(b.caption), kWhite, FALSE, FALSE, FALSE, 0, kCaptionHeight);
    }
    m_label.Attach(GetDlgItem(m_hWnd, kLabelId));
    m_nameBox.Attach(GetDlgItem(m_hWnd, kNameBoxId));
    // Each template control is configured only when GetDlgItem found it, so a template without the
    // label or field still opens.
    if (m_label.m_hWnd) {
        m_label.SetFont(m_font);
        m_label.SetText(m_language.GetText(texts.label));
    }
    if (m_nameBox.m_hWnd) {
        m_nameBox.SetFont(m_font);
        m_nameBox.SetText(qplat::FieldText(CurrentTypeName(), NAME_FIELD_CHARS).c_str());
        // The current type changes only through apply: the field shows it
        // and takes no typing.
        SendMessageW(m_nameBox.m_hWnd, EM_SETREADONLY, TRUE, 0);
    }
    FillList(m_hWnd);
    // Told over the opened screen, whose empty list it explains.
    if (m_unreadable) TellOverOpenScreen(UnreadableAtOpenText(m_types.Kind()));
}

void CTypeCatalogDlg::FillList(HWND window)
{
    m_list.Create(window, m_hInstance, kListId, 10, 100, 450, 115, TRUE, TRUE);
    m_list.SetFont(m_font);
    m_list.InsertColumn(0, m_language.GetText(kTextTypeName), LVCFMT_LEFT, 400, 0);
    // The narrow second column holds nothing but the current mark.
    m_list.InsertColumn(1, u"", LVCFMT_LEFT, 25, 1);
    FillRows();
}

void CTypeCatalogDlg::FillRows()
{
    // Reading again on each fill means the rows show the file as it is now, not as it was read
    // when the screen opened.
    m_unreadable = m_types.Load(m_disc) == WriteOutcome::Unreadable;
    m_list.DeleteAllItems();
    // Every row named like the current type carries the mark; the last of
    // them is the marked row.
    m_marked = -1;
    for (int i = 0; i < m_types.Count(); ++i) {
        m_list.InsertItem(i, qplat::FieldText(m_types.Name(i), CATALOG_NAME_CHARS).c_str());
        if (IsCurrentName(m_types.Name(i), CurrentTypeName())) {
            m_list.SetItemText(i, 1, kCurrentMark);
            m_marked = i;
        }
    }
}

// The name comes from the list's column 0 as displayed, not from the records, and is limited to
// chars characters including the terminator.
void CTypeCatalogDlg::GetRowName(int row, WCHAR* name, int chars)
{
    m_list.GetItemText(row, 0, name, chars);
}

// ---------------------------------------------------------------- applying a type

bool CTypeCatalogDlg::ApplyAndSave(const TypeEntry& entry)
{
    return SaveEdit(m_types.Applied(entry));
}

bool CTypeCatalogDlg::StillListed(const TypeEntry& entry)
{
    // Written means the card still holds the entry as listed; any other outcome is told and the
    // screen is rebuilt from the card, so callers must stop when this returns false.
    const WriteOutcome held = m_types.Holds(entry);
    if (held == WriteOutcome::Written) return true;
    TellOutcome(held, m_types.Kind());
    ShowCardState();
    return false;
}

void CTypeCatalogDlg::ShowCardState()
{
    // Settings come first so that FillRows compares the rows against the current type name as the
    // card holds it.
    ReloadSettings();
    m_nameBox.SetText(qplat::FieldText(CurrentTypeName(), NAME_FIELD_CHARS).c_str());
    FillRows();
}

// ---------------------------------------------------------------- commands

bool CTypeCatalogDlg::OnCommand(int id, int, HWND, INT_PTR& answer)
{
    // Handled by default; only an unknown id resets the answer to 0 and returns false.
    answer = TRUE;
    switch (id) {
    case kNewId: OnNew(); return true;
    case kEditId: OnEdit(); return true;
    case kDeleteId: OnDelete(); return true;
    case kApplyId: OnApply(); return true;
    default: answer = 0; return false;
    }
}

void CTypeCatalogDlg::RunItemEditor(const TypeEntry* asListed)
{
    // The editor's result is ignored: whatever it wrote or refused, the settings and the list are
    // read again from the card.
    RunScreen<CTypeItemDlg>(m_hInstance, m_hWnd, asListed);
    ShowCardState();
}

void CTypeCatalogDlg::OnNew()
{
    RunItemEditor(nullptr);
}

void CTypeCatalogDlg::OnEdit()
{
    const int row = m_list.GetSelected();
    if (!m_types.HasRow(row)) {
        ShowMessage(MESSAGE_NOTICE, m_disc ? kDiscTexts.noSelection : kWheelTexts.noSelection);
        return;
    }
    const TypeEntry entry = m_types.At(row);
    if (!StillListed(entry)) return;
    RunItemEditor(&entry);
}

void CTypeCatalogDlg::OnDelete()
{
    const FamilyTexts& texts = m_disc ? kDiscTexts : kWheelTexts;
    const int row = m_list.GetSelected();
    // Here the row is range-checked directly against Count; an unselected list gives -1 and shows
    // the notice.
    if (row < 0 || row >= m_types.Count()) {
        ShowMessage(MESSAGE_NOTICE, texts.noSelection);
        return;
    }
    WCHAR name[kRowNameChars] = {};
    // The name is taken from the row before the delete runs, and the check lambda compares it with
    // the settings it is given, so the current type is refused by name.
    GetRowName(row, name, kRowNameChars);
    const bool disc = m_disc;
    WriteOutcome outcome = WriteOutcome::Written;
    const bool sent = DeleteUnlessCurrent(
        [&](const ParamBlock& settings) {
            return IsCurrentName(name, disc ? settings.discTypeName : settings.wheelTypeName);
        },
        texts.currentNotDeleted, texts.deleteQuestion, [&] { return m_types.Remove(m_types.At(row)); }, outcome);
    // When no delete was sent, nothing further is shown or refilled.
    if (!sent) return;
    TellOutcome(outcome, m_types.Kind());
    // The refill shows what the file holds, written or not.
    ShowCardState();
    // Selection returns to row 0 because the deleted row's index may now hold another entry or lie
    // past the end.
    if (m_types.Count() > 0) m_list.SelectItem(0);
}

void CTypeCatalogDlg::OnApply()
{
    const int row = m_list.GetSelected();
    if (!m_types.HasRow(row)) {
        ShowMessage(MESSAGE_NOTICE, m_disc ? kDiscTexts.noSelection : kWheelTexts.noSelection);
        return;
    }
    // Made current only while the card holds the type as listed.
    const TypeEntry entry = m_types.At(row);
    if (!StillListed(entry)) return;
    // The model shows the card's settings, written or not, with the rows as
    // the check read them again.
    if (ApplyAndSave(entry) && m_marked >= 0) m_list.SelectItem(m_marked);
}
