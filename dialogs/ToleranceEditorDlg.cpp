/*
 * Browses and edits the tolerance sets of one family, wheel (QAV) or disc (QOD) as the device type
 * chooses; the settings block names the family's current set. In browse mode the set list and the
 * selected set's limits are shown. New or Edit switches to edit mode: the set list hides, and
 * double taps on limit cells and taps on the name field go through the keyboard into a work copy.
 * The list rows come from the constant row tables, filtered by switch bytes. m_shownRows ties each
 * list row to its table entry, and WorkWord uses that link to find the word a cell edits. Save
 * appends or replaces the work copy, renaming the current set in the settings first and putting
 * the name back if the file write fails.
 */
#include "dialogs/ToleranceEditorDlg.h"

#include <cstring>
#include <new>

#include "platform/WinText.h"

// AskValue returns a pointer to this buffer, so its text holds only until the next AskValue.
WCHAR g_toleranceValueText[KEYBOARD_TEXT_CHARS];

namespace {

constexpr BYTE kDiscDevice = 4;
constexpr BYTE kSwitchOn = 2;

enum : int {
    kTextNewSet = 40415,
    kTextSets = 40416,
    kTextParameter = 40417,
    kTextLower = 40418,
    kTextUpper = 40419,
    kTextLowerWarning = 40420,
    kTextUpperWarning = 40421,
    kTextSetName = 40422,
    kTextEditSet = 40423,
    kTextNoSelection = 50011,
    kTextNameTaken = 50012,
    kTextDeleteQuestion = 50013,
    kTextCurrentNotDeleted = 50014,
    kTextNotRenamed = 50090,
    kTextSettingsNotRestored = 50091,
    kTextSave = 50104,
    kTextCancel = 50103,
    kTextNew = 50105,
    kTextEdit = 50106,
    kTextDelete = 50107,
    kTextMakeCurrent = 50108,
};

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kCaptionHeight = 18;
constexpr COLORREF kBrowseTextColour = 0xC80000;
constexpr COLORREF kEditTextColour = 0x0000FF;
constexpr WCHAR kCurrentMark[] = u"\u2022";
constexpr WCHAR kDegrees[] = u"\u00B0";
constexpr WCHAR kPercent[] = u"%";
// Cell texts as the list gives them back (the Part's bounds for labels and
// names read from the lists).
constexpr int kCellChars = 100;
constexpr int kNameChars = PARAM_NAME_CHARS;  // 49 characters and the terminator

// Value-list columns: the label, the four limits, the unit.
enum : int { kColumnLabel = 0, kColumnLower = 1, kColumnLowerWarning = 2, kColumnUpperWarning = 3, kColumnUpper = 4,
             kColumnUnit = 5 };
// Browse and edit widths of the six value-list columns. SetEditMode resets only the first five, so
// the unit column stays 48 wide in both modes.
constexpr int kBrowseWidths[6] = {40, 55, 55, 55, 55, 48};
constexpr int kEditWidths[6] = {100, 70, 70, 70, 70, 48};
// 0 means no header text; it belongs to the unit column.
constexpr int kHeaderTexts[6] = {kTextParameter, kTextLower, kTextLowerWarning, kTextUpperWarning, kTextUpper, 0};

struct ButtonPlace {
    int id, x, y, w, h, normal, pressed, caption;
};
// Creation order of the buttons; the back button has no caption.
constexpr ButtonPlace kButtonPlaces[7] = {
    {487, 435, 7, 36, 36, 173, 174, 0},
    {CToleranceEditorDlg::kNewId, 20, 223, 141, 41, 564, 565, kTextNew},
    {CToleranceEditorDlg::kDeleteId, 172, 223, 141, 41, 566, 567, kTextDelete},
    {CToleranceEditorDlg::kEditId, 324, 223, 141, 41, 574, 573, kTextEdit},
    {CToleranceEditorDlg::kMakeCurrentId, 20, 53, 141, 41, 568, 569, kTextMakeCurrent},
    {CToleranceEditorDlg::kSaveId, 70, 223, 141, 41, 210, 211, kTextSave},
    {CToleranceEditorDlg::kCancelId, 240, 223, 141, 41, 572, 571, kTextCancel},
};
// Indices into kButtonPlaces and m_buttons. Entries 0 to 4, including the back button, show only
// while browsing; 5 and 6 (save, cancel) show only while editing.
constexpr int kBrowseButtons[5] = {0, 1, 2, 3, 4};
constexpr int kEditButtons[2] = {5, 6};

}  // namespace

// One constant row of the value list: which set position it shows, the switch byte that shows it,
// its texts, and how its values are scaled.
struct CToleranceEditorDlg::LimitRow {
    // How RowShown combines another setting with the wheel row's switch byte; disc rows ignore it.
    enum class Extra { None, Option2Not4, Option2Is3, OrDeviceType2, OrDeviceType3 };
    // Length: the unit system's length. Slope: an angle when byte 813 is 2,
    // else a length. Angles and percentages are kept in thousandths.
    enum class Unit { Length, Degrees, Percent, Slope };

    int position;     // k of the four QAV arrays, j of the four QOD groups
    int switchIndex;  // QAV: settings byte 820 + i; QOD: byte 1328 + i
    Extra extra;
    int caption;
    int shortText;
    Unit unit;
    bool lowerPair;  // QOD: the row shows the lower limit and lower warning, else the upper pair
};

namespace {

using Row = CToleranceEditorDlg::LimitRow;
using Extra = Row::Extra;
using Unit = Row::Unit;

// The wheel rows in the order they are shown.
constexpr Row kQavRows[] = {
    {0, 0, Extra::None, 40343, 40604, Unit::Length, false},
    {1, 1, Extra::None, 40344, 40605, Unit::Length, false},
    {2, 2, Extra::Option2Not4, 40345, 40609, Unit::Slope, false},
    {19, 18, Extra::None, 40344, 40608, Unit::Length, false},
    {20, 1, Extra::Option2Is3, 40344, 40606, Unit::Length, false},
    {21, 19, Extra::None, 40362, 40607, Unit::Length, false},
    {6, 7, Extra::OrDeviceType2, 40346, 40610, Unit::Length, false},
    {7, 8, Extra::None, 40347, 40611, Unit::Length, false},
    {3, 9, Extra::None, 40348, 40612, Unit::Length, false},
    {4, 10, Extra::None, 40348, 40626, Unit::Length, false},
    {5, 11, Extra::None, 40348, 40627, Unit::Length, false},
    {8, 3, Extra::None, 40351, 40614, Unit::Degrees, false},
    {9, 4, Extra::None, 40363, 40634, Unit::Degrees, false},
    // The fit figures (values 9 and 10) are percentages in thousandths.
    {11, 5, Extra::None, 40350, 40613, Unit::Percent, false},
    {10, 6, Extra::None, 40352, 40615, Unit::Length, false},
    {12, 12, Extra::None, 40356, 40617, Unit::Length, false},
    {13, 13, Extra::OrDeviceType3, 40353, 40616, Unit::Length, false},
    {18, 16, Extra::None, 40358, 40619, Unit::Length, false},
};

// The disc rows; each shows one side's pair of the position.
constexpr Row kQodRows[] = {
    {0, 0, Extra::None, 40380, 40640, Unit::Length, true},
    {1, 1, Extra::None, 40381, 40641, Unit::Length, false},
    {3, 3, Extra::None, 40381, 40643, Unit::Length, false},
    {2, 2, Extra::None, 40382, 40642, Unit::Length, true},
};

// The dialog's own font for the lists, the label and the name field.
template <class Control>
void GiveFont(Control& control, HFONT font)
{
    // The font is set only when the control has a window.
    if (control.m_hWnd) control.SetFont(font);
}

}  // namespace

CToleranceEditorDlg::CToleranceEditorDlg() = default;

CToleranceEditorDlg::~CToleranceEditorDlg() = default;

// ---------------------------------------------------------------- hooks

void CToleranceEditorDlg::OnLoadSettings()
{
    // Every family-specific choice below branches on m_qod.
    m_qod = m_params.deviceType == kDiscDevice;
    // The unit text is kept to 10 characters.
    qplat::CopyField(m_unitText, 10, m_language.GetText(LengthUnitTextId(m_params)));
}

void CToleranceEditorDlg::OnInitDialog()
{
    // The buttons are created in table order, so m_buttons[i] always matches kButtonPlaces[i]. The
    // back button's caption entry is 0, so it gets no text.
    AddButtons(m_buttons, 7);
    for (int i = 0; i < 7; ++i) {
        const ButtonPlace& b = kButtonPlaces[i];
        m_buttons[i].Create(m_hWnd, m_hInstance, b.x, b.y, b.w, b.h, b.id, b.normal, b.pressed, 0);
        if (b.caption) m_buttons[i].SetCaption(m_language.GetText(b.caption), kWhite, FALSE, FALSE, FALSE, 0, kCaptionHeight);
    }
    // The label and the name field come from the dialog template by id. If one is missing, its
    // window handle stays empty and the guarded calls below skip it.
    m_nameLabel.Attach(GetDlgItem(m_hWnd, kNameLabelId));
    GiveFont(m_nameLabel, m_font);
    if (m_nameLabel.m_hWnd) m_nameLabel.SetText(m_language.GetText(kTextSetName));
    m_nameField.Attach(GetDlgItem(m_hWnd, kNameFieldId));
    GiveFont(m_nameField, m_font);
    if (m_nameField.m_hWnd) m_nameField.SetText(qplat::FieldText(FamilySetName(), kNameChars).c_str());
    // Order matters. FillSetList sets m_current and m_selected before CreateValueList shows the
    // current set. SetEditMode then enters browse mode and shows the selected set, which after a
    // fill is row 0.
    CreateSetList(m_hWnd);
    CreateValueList(m_hWnd);
    SetEditMode(m_hWnd, 0, 0);
    // Told over the opened screen, whose empty list it explains.
    if (m_unreadable) TellOverOpenScreen(UnreadableAtOpenText(FileKind::ToleranceSets));
}

bool CToleranceEditorDlg::OnCommand(int id, int code, HWND, INT_PTR& answer)
{
    // Handled commands answer TRUE; the default case sets it back to 0.
    answer = TRUE;
    switch (id) {
    case kNewId: OnNewSet(); return true;
    case kEditId: OnEditSet(); return true;
    case kMakeCurrentId: OnMakeCurrent(); return true;
    case kDeleteId: OnDeleteSet(); return true;
    case kSaveId: OnSaveSet(); return true;
    case kCancelId: OnCancelEdit(); return true;
    // The name field reacts only to gaining the focus; its other notifications are swallowed.
    case kNameFieldId:
        if (code == EN_SETFOCUS) OnNameFocus();
        return true;
    default: answer = 0; return false;
    }
}

bool CToleranceEditorDlg::OnMessage(UINT msg, WPARAM, LPARAM lParam, INT_PTR& answer)
{
    if (msg != WM_NOTIFY || lParam == 0) return false;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Taps on the set list are ignored in edit mode, so the work copy on screen stays.
    if (header->idFrom == static_cast<UINT_PTR>(kSetListId) && header->code == static_cast<UINT>(NM_CLICK)) {
        if (!m_editing) {
            const int row = m_setList.GetSelected();
            // A tap that selects no row changes nothing.
            if (row >= 0) {
                m_selected = row;
                ShowSelectedSet();
            }
        }
        answer = 0;
        return true;
    }
    if (header->idFrom != static_cast<UINT_PTR>(kValueListId)) return false;
    if (header->code == static_cast<UINT>(NM_CUSTOMDRAW) && header->hwndFrom == m_valueList.m_hWnd) {
        // A dialog procedure returns a notification result through DWL_MSGRESULT; answer TRUE
        // tells the pattern the message was handled.
        SetWindowLongW(m_hWnd, DWL_MSGRESULT, OnValueListCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam)));
        answer = TRUE;
        return true;
    }
    if (header->code == static_cast<UINT>(NM_DBLCLK)) {
        const auto* tap = reinterpret_cast<NMITEMACTIVATE*>(lParam);
        // Only the four limit columns are editable, and only in edit mode; the label and unit
        // columns never are.
        if (m_editing && tap->iSubItem >= kColumnLower && tap->iSubItem <= kColumnUpper)
            OnValueDoubleTap(tap->iItem, tap->iSubItem);
        answer = 0;
        return true;
    }
    return false;
}

LPCWSTR CToleranceEditorDlg::TitleText()
{
    // The set-list heading while browsing; while editing, the new-set or edit-set heading as
    // m_newSet says.
    if (!m_editing) return m_language.GetText(kTextSets);
    return m_language.GetText(m_newSet ? kTextNewSet : kTextEditSet);
}

// ---------------------------------------------------------------- the family

CParamEdit::NameField CToleranceEditorDlg::FamilySetField() const
{
    // A member pointer to the settings field that names the family's current set; renames, deletes
    // and make-current all go through it.
    return m_qod ? &ParamBlock::qodToleranceName : &ParamBlock::qavToleranceName;
}

WCHAR* CToleranceEditorDlg::FamilySetName()
{
    return m_params.*FamilySetField();
}

WCHAR* CToleranceEditorDlg::WorkName()
{
    return m_qod ? m_qodWork.name : m_qavWork.name;
}

const WCHAR* CToleranceEditorDlg::SetName(int position) const
{
    // Positions outside the loaded sets give an empty name.
    if (position < 0 || position >= SetCount()) return u"";
    return m_qod ? m_qodSets.At(position).name : m_qavSets.At(position).name;
}


void CToleranceEditorDlg::LoadQavSets()
{
    // m_unreadable is true only for an Unreadable load; OnInitDialog tells the operator once, over
    // the opened screen.
    m_unreadable = m_qavSets.Load() == WriteOutcome::Unreadable;
}

void CToleranceEditorDlg::LoadQodSets()
{
    m_unreadable = m_qodSets.Load() == WriteOutcome::Unreadable;
}

// ---------------------------------------------------------------- the lists

void CToleranceEditorDlg::CreateSetList(HWND window)
{
    // The second column, 25 wide, holds the current-set mark.
    m_setList.Create(window, m_hInstance, kSetListId, 8, 100, 157, 110, FALSE, TRUE);
    GiveFont(m_setList, m_font);
    m_setList.InsertColumn(0, m_language.GetText(kTextSets), LVCFMT_LEFT, 115, 0);
    m_setList.InsertColumn(1, u"", LVCFMT_LEFT, 25, 1);
    FillSetList();
}

void CToleranceEditorDlg::FillSetList()
{
    if (m_qod)
        LoadQodSets();
    else
        LoadQavSets();
    m_setList.DeleteAllItems();
    m_current = -1;
    // After each fill the selection is the first set, or -1 when there is none.
    m_selected = SetCount() > 0 ? 0 : -1;
    const WCHAR* current = FamilySetName();
    for (int row = 0; row < SetCount(); ++row) {
        m_setList.InsertItem(row, qplat::FieldText(SetName(row), CATALOG_NAME_CHARS).c_str());
        // If several names match the settings name, the last matching row ends up as m_current and
        // every match gets the mark.
        if (IsCurrentName(SetName(row), current)) {
            m_current = row;
            m_setList.SetItemText(row, 1, kCurrentMark);
        }
    }
}

void CToleranceEditorDlg::CreateValueList(HWND window)
{
    // The value list starts in browse colour and place; SetEditMode moves and recolours it.
    m_valueList.Create(window, m_hInstance, kValueListId, 170, 53, 304, 157, TRUE, TRUE);
    GiveFont(m_valueList, m_font);
    m_valueList.SetTextColor(kBrowseTextColour);
    for (int c = 0; c < 6; ++c)
        m_valueList.InsertColumn(c, kHeaderTexts[c] ? m_language.GetText(kHeaderTexts[c]) : u"", LVCFMT_LEFT,
                                 kBrowseWidths[c], c);
    if (m_current >= 0) {
        if (m_qod)
            ShowQodSet(window, m_qodSets.At(m_current));
        else
            ShowQavSet(window, m_qavSets.At(m_current));
    }
}

bool CToleranceEditorDlg::RowShown(const LimitRow& r) const
{
    // Disc rows need only their byte in discSwitches. Wheel rows combine their byte with extra: a
    // row with OrDeviceType2 shows on device type 2 even when its byte is off.
    if (m_qod) return m_params.discSwitches[r.switchIndex] == kSwitchOn;
    const bool on = m_params.switches[r.switchIndex] == kSwitchOn;
    switch (r.extra) {
    case Extra::Option2Not4: return on && m_params.option2 != 4;
    case Extra::Option2Is3: return on && m_params.option2 == 3;
    case Extra::OrDeviceType2: return on || m_params.deviceType == 2;
    case Extra::OrDeviceType3: return on || m_params.deviceType == 3;
    default: return on;
    }
}

// Degrees and percentages are kept in thousandths, so they use VALUE_MILLI_DIVISOR. A slope row
// does so only when option4 is 2; otherwise it scales like a length.
LONG CToleranceEditorDlg::RowDivisor(const LimitRow& r) const
{
    switch (r.unit) {
    case Unit::Degrees:
    case Unit::Percent: return VALUE_MILLI_DIVISOR;
    case Unit::Slope: return m_params.option4 == 2 ? VALUE_MILLI_DIVISOR : LengthDivisor(m_params);
    default: return LengthDivisor(m_params);
    }
}

const WCHAR* CToleranceEditorDlg::RowUnit(const LimitRow& r) const
{
    switch (r.unit) {
    case Unit::Degrees: return kDegrees;
    case Unit::Percent: return kPercent;
    case Unit::Slope: return m_params.option4 == 2 ? kDegrees : m_unitText;
    default: return m_unitText;
    }
}

// The label is the short text, a hyphen, then the caption. A word of -1 leaves its cell empty, and
// OnValueDoubleTap ignores empty cells.
void CToleranceEditorDlg::FormatValue(int row, const LimitRow& r, LONG lower, LONG upper, LONG lowerWarning,
                                      LONG upperWarning)
{
    WCHAR label[kCellChars];
    WCHAR shortText[kCellChars];
    qplat::CopyField(shortText, kCellChars, m_language.GetText(r.shortText));
    swprintf(label, kCellChars, u"%s%s%s", shortText, u"-", m_language.GetText(r.caption));
    m_valueList.InsertItem(row, label);
    // Listed in column order, kColumnLower to kColumnUpper, which is not the order of the
    // parameters.
    const LONG words[4] = {lower, lowerWarning, upperWarning, upper};
    const LONG divisor = RowDivisor(r);
    for (int c = 0; c < 4; ++c) {
        WCHAR text[VALUE_TEXT_CHARS] = {};
        if (words[c] != -1) FormatScaledValue(words[c], divisor, ValueDecimals(m_params), text, VALUE_TEXT_CHARS);
        m_valueList.SetItemText(row, kColumnLower + c, text);
    }
    m_valueList.SetItemText(row, kColumnUnit, RowUnit(r));
    // A row beyond QAV_LIMIT_COUNT is shown but left out of m_shownRows and m_shownCount, so it
    // cannot be edited.
    if (row >= 0 && row < QAV_LIMIT_COUNT) {
        m_shownRows[row] = &r;
        if (row >= m_shownCount) m_shownCount = row + 1;
    }
}

// Rows are numbered consecutively over the table entries that RowShown lets through.
void CToleranceEditorDlg::ShowQavSet(HWND, DopuskQavRecord record)
{
    m_valueList.DeleteAllItems();
    m_shownCount = 0;
    m_nameField.SetText(qplat::FieldText(record.name, CATALOG_NAME_CHARS).c_str());
    int row = 0;
    for (const LimitRow& r : kQavRows) {
        if (!RowShown(r)) continue;
        const int k = r.position;
        FormatValue(row++, r, record.lower[k], record.upper[k], record.lowerWarning[k], record.upperWarning[k]);
    }
}

void CToleranceEditorDlg::ShowQodSet(HWND, DopuskQodRecord record)
{
    m_valueList.DeleteAllItems();
    m_shownCount = 0;
    m_nameField.SetText(qplat::FieldText(record.name, CATALOG_NAME_CHARS).c_str());
    int row = 0;
    for (const LimitRow& r : kQodRows) {
        if (!RowShown(r)) continue;
        // The limits come in groups of four: [j] lower, [4+j] upper, [8+j] upper warning, [12+j]
        // lower warning. For example, a lower-pair row at position 2 shows w[2] and w[14], and its
        // upper cells stay empty.
        const LONG* w = record.limits;
        const int j = r.position;
        if (r.lowerPair)
            FormatValue(row++, r, w[j], -1, w[12 + j], -1);
        else
            FormatValue(row++, r, -1, w[4 + j], -1, w[8 + j]);
    }
}

void CToleranceEditorDlg::ShowSelectedSet()
{
    // A selection outside the loaded sets clears the values instead of showing a stale set.
    if (m_selected < 0 || m_selected >= SetCount()) {
        m_valueList.DeleteAllItems();
        m_shownCount = 0;
        return;
    }
    if (m_qod)
        ShowQodSet(m_hWnd, m_qodSets.At(m_selected));
    else
        ShowQavSet(m_hWnd, m_qavSets.At(m_selected));
}

// Maps a cell to the word it edits in the work copy. A disc row gives a word only for its own
// pair, so an upper-pair row's Lower column gives nullptr.
LONG* CToleranceEditorDlg::WorkWord(int row, int column)
{
    if (row < 0 || row >= m_shownCount || !m_shownRows[row]) return nullptr;
    const LimitRow& r = *m_shownRows[row];
    const int p = r.position;
    if (m_qod) {
        LONG* w = m_qodWork.limits;
        switch (column) {
        case kColumnLower: return r.lowerPair ? &w[p] : nullptr;
        case kColumnLowerWarning: return r.lowerPair ? &w[12 + p] : nullptr;
        case kColumnUpperWarning: return r.lowerPair ? nullptr : &w[8 + p];
        case kColumnUpper: return r.lowerPair ? nullptr : &w[4 + p];
        default: return nullptr;
        }
    }
    switch (column) {
    case kColumnLower: return &m_qavWork.lower[p];
    case kColumnLowerWarning: return &m_qavWork.lowerWarning[p];
    case kColumnUpperWarning: return &m_qavWork.upperWarning[p];
    case kColumnUpper: return &m_qavWork.upper[p];
    default: return nullptr;
    }
}

LRESULT CToleranceEditorDlg::OnValueListCustomDraw(NMLVCUSTOMDRAW* draw)
{
    if (!draw) return CDRF_DODEFAULT;
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
    // Asks for a notification per sub-item so each cell can get its own colours.
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        WCHAR text[kCellChars] = {};
        // Reads the cell text; empty cells keep black text on white.
        m_valueList.GetItemText(static_cast<int>(draw->nmcd.dwItemSpec), draw->iSubItem, text, kCellChars);
        draw->clrText = 0x000000;
        draw->clrTextBk = 0xFFFFFF;
        if (text[0]) {
            const bool limit = draw->iSubItem == kColumnLower || draw->iSubItem == kColumnUpper;
            const bool warning = draw->iSubItem == kColumnLowerWarning || draw->iSubItem == kColumnUpperWarning;
            // While editing, limits and warnings get different text colours on one shared
            // background. While browsing, the text stays black and limits and warnings get
            // different backgrounds.
            if (m_editing) {
                if (limit || warning) {
                    draw->clrText = limit ? 0x0000FF : 0x0080FF;
                    draw->clrTextBk = 0xE6E6FF;
                }
            } else if (limit) {
                draw->clrTextBk = 0x7878FF;
            } else if (warning) {
                draw->clrTextBk = 0x78B4FF;
            }
        }
        // CDRF_NEWFONT makes the list draw the cell with the colours set here.
        return CDRF_NEWFONT;
    }
    default: return CDRF_DODEFAULT;
    }
}

// ---------------------------------------------------------------- modes

void CToleranceEditorDlg::SetEditMode(HWND window, int editing, int newSet)
{
    // Each mode shows its own buttons; the set list and the name widgets show in opposite modes.
    m_editing = editing;
    m_newSet = newSet;
    const int browse = editing ? SW_HIDE : SW_SHOW;
    const int edit = editing ? SW_SHOW : SW_HIDE;
    for (int i : kBrowseButtons) m_buttons[i].Show(browse);
    m_setList.Show(browse);
    for (int i : kEditButtons) m_buttons[i].Show(edit);
    if (m_nameLabel.m_hWnd) ShowWindow(m_nameLabel.m_hWnd, edit);
    if (m_nameField.m_hWnd) ShowWindow(m_nameField.m_hWnd, edit);
    const int* widths = editing ? kEditWidths : kBrowseWidths;
    if (editing) {
        m_valueList.SetTextColor(kEditTextColour);
        m_valueList.Move(8, 90, 450, 120);
    } else {
        m_valueList.SetTextColor(kBrowseTextColour);
        m_valueList.Move(170, 53, 304, 157);
    }
    // Only the first five columns are resized; the unit column keeps its width.
    for (int c = 0; c < 5; ++c) m_valueList.SetColumnWidth(c, widths[c]);
    if (editing) {
        // The name field asks for a name whenever it gains the focus: it
        // must not hold the focus before the operator taps it.
        SetFocus(m_valueList.m_hWnd);
    } else if (m_selected >= 0) {
        // Both browse branches show the selected set; the first also selects its row in the list.
        m_setList.SelectItem(m_selected);
        ShowSelectedSet();
    } else {
        ShowSelectedSet();
    }
    // Repaints the whole dialog so the new mode shows at once.
    InvalidateRect(window, nullptr, FALSE);
}

// ---------------------------------------------------------------- the keyboard

const WCHAR* CToleranceEditorDlg::AskValue(HWND window, const WCHAR* prompt, const WCHAR* currentText, int mode)
{
    const WCHAR* current = currentText ? currentText : u"";
    // Reset first, so a cancelled, refused or unallocated entry reads as no number to the caller.
    m_askedNumber = false;
    qplat::CopyField(g_toleranceValueText, KEYBOARD_TEXT_CHARS, current);
    CKeyboardDlg* keyboard = new (std::nothrow) CKeyboardDlg();
    // Without a keyboard the current text comes back unchanged.
    if (!keyboard) return g_toleranceValueText;
    int refusal = 0;
    if (keyboard->DoModal(m_hInstance, window, mode, prompt, current)) {
        // An empty confirmed entry keeps the current text.
        const WCHAR* entry = keyboard->m_result[0] ? keyboard->m_result : current;
        // Mode 1 (the name) takes the text as typed. Mode 0 normalises a number with m_askDivisor,
        // which the caller sets beforehand.
        if (mode != 0) {
            qplat::CopyField(g_toleranceValueText, KEYBOARD_TEXT_CHARS, entry);
        } else {
            WCHAR shown[VALUE_TEXT_CHARS];
            LONG word = 0;
            // A refused entry (not a number, out of range) keeps the text,
            // and the operator is told why.
            if (NormaliseEntry(entry, m_askDivisor, ValueDecimals(m_params), shown, VALUE_TEXT_CHARS, &word)) {
                qplat::CopyField(g_toleranceValueText, KEYBOARD_TEXT_CHARS, shown);
                m_askedWord = word;
                m_askedNumber = true;
            } else {
                refusal = RefusedEntryTextId(entry);
            }
        }
    }
    DeleteKeyboardDlg(keyboard);
    // The refusal is shown only after the keyboard is gone.
    if (refusal) ShowMessage(MESSAGE_NOTICE, refusal);
    return g_toleranceValueText;
}

void CToleranceEditorDlg::OnValueDoubleTap(int row, int column)
{
    if (row < 0 || row >= m_shownCount || !m_shownRows[row]) return;
    WCHAR current[kCellChars] = {};
    m_valueList.GetItemText(row, column, current, kCellChars);
    LONG* word = WorkWord(row, column);
    // Empty cells (no limit, or a half the disc row does not use) stay as they are.
    if (!current[0] || !word) return;
    WCHAR label[kCellChars] = {};
    WCHAR unit[kCellChars] = {};
    WCHAR header[kCellChars] = {};
    m_valueList.GetItemText(row, kColumnLabel, label, kCellChars);
    m_valueList.GetItemText(row, kColumnUnit, unit, kCellChars);
    qplat::CopyField(header, kCellChars, m_language.GetText(kHeaderTexts[column]));
    WCHAR prompt[KEYBOARD_TEXT_CHARS];
    swprintf(prompt, KEYBOARD_TEXT_CHARS, u"%s%s%s%s%s%s", header, u" ", label, u"(", unit, u")");
    // Set before AskValue, which scales the entry with it.
    m_askDivisor = RowDivisor(*m_shownRows[row]);
    const WCHAR* result = AskValue(m_hWnd, prompt, current, 0);
    // The same text again is no edit: the stored word stays exactly.
    if (!m_askedNumber || wcscmp(result, current) == 0) return;
    *word = m_askedWord;
    // The cell shows the normalised text, matching the word stored just above.
    m_valueList.SetItemText(row, column, result);
}

void CToleranceEditorDlg::OnNameFocus()
{
    // m_askingName stops a second keyboard from opening while this one is open, for instance when
    // the field regains the focus meanwhile.
    if (!m_editing || m_askingName) return;
    m_askingName = true;
    WCHAR prompt[KEYBOARD_TEXT_CHARS];
    swprintf(prompt, KEYBOARD_TEXT_CHARS, u"%s%s", m_language.GetText(kTextSetName), u":");
    WCHAR current[kNameChars] = {};
    // The current name is read from the field, at most 49 characters and the terminator.
    GetWindowTextW(m_nameField.m_hWnd, current, kNameChars);
    const WCHAR* result = AskValue(m_hWnd, prompt, current, 1);
    // The result is copied in even when nothing was typed: AskValue then returns the current text,
    // so the name stays the same.
    CopyName(WorkName(), result);
    m_nameField.SetText(qplat::FieldText(WorkName(), CATALOG_NAME_CHARS).c_str());
    // Away from the name field, so that the keyboard opens again only when
    // the operator taps the field.
    SetFocus(m_valueList.m_hWnd);
    m_askingName = false;
}

// ---------------------------------------------------------------- commands

void CToleranceEditorDlg::OnNewSet()
{
    // In edit mode SetEditMode shows no set, so the work copy displayed below is what the list
    // holds.
    SetEditMode(m_hWnd, 1, 1);
    // Both work copies start at zero, so a new set's shown limits read as 0; disc cells marked -1
    // still stay empty.
    std::memset(&m_qavWork, 0, sizeof m_qavWork);
    std::memset(&m_qodWork, 0, sizeof m_qodWork);
    CopyName(WorkName(), m_language.GetText(kTextNewSet));
    if (m_qod)
        ShowQodSet(m_hWnd, m_qodWork);
    else
        ShowQavSet(m_hWnd, m_qavWork);
}

void CToleranceEditorDlg::OnEditSet()
{
    m_selected = m_setList.GetSelected();
    if (m_selected < 0 || m_selected >= SetCount()) {
        m_selected = -1;
        ShowMessage(MESSAGE_NOTICE, kTextNoSelection);
        SetFocus(m_setList.m_hWnd);
        return;
    }
    ShowSelectedSet();
    if (m_qod)
        m_qodWork = m_qodListed = m_qodSets.At(m_selected);
    else
        m_qavWork = m_qavListed = m_qavSets.At(m_selected);
    SetEditMode(m_hWnd, 1, 0);
}

void CToleranceEditorDlg::OnMakeCurrent()
{
    m_selected = m_setList.GetSelected();
    if (m_selected < 0 || m_selected >= SetCount()) {
        m_selected = -1;
        ShowMessage(MESSAGE_NOTICE, kTextNoSelection);
        SetFocus(m_setList.m_hWnd);
        return;
    }
    // Made current only while the card holds the set as listed, by its own
    // name: the check reads the card again, and its rows may lie elsewhere.
    WCHAR name[kNameChars] = {};
    CopyName(name, SetName(m_selected));
    const WriteOutcome held = m_qod ? m_qodSets.Holds(m_qodSets.At(m_selected)) : m_qavSets.Holds(m_qavSets.At(m_selected));
    if (held != WriteOutcome::Written) {
        TellOutcome(held, FileKind::ToleranceSets);
        ShowCardState();
        return;
    }
    // The model shows every screen the card's settings, written or not; the
    // set made current is selected.
    SaveEdit(CParamEdit().MakeCurrent(FamilySetField(), name));
    // The loop runs downward, so the lowest matching row ends selected. With no match, m_selected
    // stays the tapped row.
    for (int row = SetCount() - 1; row >= 0; --row)
        if (SameName(SetName(row), name)) m_selected = row;
    if (m_selected >= 0) m_setList.SelectItem(m_selected);
    ShowSelectedSet();
}

void CToleranceEditorDlg::OnDeleteSet()
{
    const int row = m_setList.GetSelected();
    if (row < 0 || row >= SetCount()) {
        ShowMessage(MESSAGE_NOTICE, kTextNoSelection);
        return;
    }
    // The name to protect is read from the list cell.
    WCHAR name[kCellChars] = {};
    m_setList.GetItemText(row, 0, name, kCellChars);
    const CParamEdit::NameField field = FamilySetField();
    WriteOutcome outcome = WriteOutcome::Written;
    // FinishDelete runs only when DeleteUnlessCurrent returns true; the remover's outcome comes
    // back through the reference.
    const bool sent = DeleteUnlessCurrent(
        [&](const ParamBlock& settings) { return IsCurrentName(name, settings.*field); }, kTextCurrentNotDeleted,
        kTextDeleteQuestion,
        [&] { return m_qod ? m_qodSets.Remove(m_qodSets.At(row)) : m_qavSets.Remove(m_qavSets.At(row)); }, outcome);
    if (sent) FinishDelete(outcome);
}

void CToleranceEditorDlg::FinishDelete(WriteOutcome outcome)
{
    TellOutcome(outcome, FileKind::ToleranceSets);
    // The refill shows what the file holds, written or not.
    if (IsStale(outcome))
        ShowCardState();
    else
        FillSetList();
    // After a delete the selection returns to the first set, if any.
    if (SetCount() > 0) {
        m_selected = 0;
        m_setList.SelectItem(0);
    }
    ShowSelectedSet();
}

void CToleranceEditorDlg::OnSettingsChanged()
{
    // While a set is edited its name field holds the operator's name, and the
    // list is hidden: the card is shown once the edit ends.
    if (!m_editing) ShowCardState();
}

void CToleranceEditorDlg::ShowCardState()
{
    // The settings are reloaded first, so FillSetList marks the current set by its name as read
    // now.
    ReloadSettings();
    m_nameField.SetText(qplat::FieldText(FamilySetName(), kNameChars).c_str());
    FillSetList();
}

int CToleranceEditorDlg::IsNameFree(const WCHAR* name)
{
    // A name is taken when another set has it. While editing an existing set its own row is
    // excluded: editing row 2 named A and keeping A is allowed, while a new set named A is
    // refused.
    for (int position = 0; position < SetCount(); ++position)
        if (SameName(SetName(position), name) && (m_newSet || position != m_selected)) return 0;
    return 1;
}

WriteOutcome CToleranceEditorDlg::SaveQavSet(int newSet)
{
    // Replace gets the listed copy so it can find the record as it was read.
    return newSet ? m_qavSets.Append(m_qavWork) : m_qavSets.Replace(m_qavListed, m_qavWork);
}

WriteOutcome CToleranceEditorDlg::SaveQodSet(int newSet)
{
    // The half of each shown disc row that the row does not use is stored as 0.
    for (int row = 0; row < m_shownCount; ++row) {
        if (!m_shownRows[row]) continue;
        const LimitRow& r = *m_shownRows[row];
        LONG* w = m_qodWork.limits;
        const int j = r.position;
        if (r.lowerPair) {
            // For example, an upper-pair row at position 1 has w[1] and w[13] zeroed.
            w[4 + j] = 0;
            w[8 + j] = 0;
        } else {
            w[j] = 0;
            w[12 + j] = 0;
        }
    }
    return newSet ? m_qodSets.Append(m_qodWork) : m_qodSets.Replace(m_qodListed, m_qodWork);
}

void CToleranceEditorDlg::OnSaveSet()
{
    if (!IsNameFree(WorkName())) {
        ShowMessage(MESSAGE_NOTICE, kTextNameTaken);
        return;
    }
    // Renaming the card's current set renames it in the settings too, both
    // or neither: the name first, and back again when the set's file cannot
    // be written, so that some set is always current by its stored name.
    // Whether the set is the current one is asked of the card as the name is
    // written; only that name is written, and only that name put back.
    const bool renames = !m_newSet && m_selected >= 0 && !SameName(SetName(m_selected), WorkName());
    const CParamEdit::NameField field = FamilySetField();
    ParamBlock before{};
    bool renamedCurrent = false;
    if (renames) {
        WCHAR old[kNameChars] = {};
        CopyName(old, SetName(m_selected));
        // StoreEdit fills before with the block as it was, which tells whether the old name was
        // current.
        const WriteOutcome named = StoreEdit(CParamEdit().RenameCurrent(field, old, WorkName()), &before);
        if (named != WriteOutcome::Written) {
            // Still editing: the operator may try again or cancel.
            ShowMessage(MESSAGE_FAILURE, kTextNotRenamed);
            return;
        }
        // True only when the old name was the current one before the write, so only that case is
        // put back.
        renamedCurrent = IsCurrentName(old, before.*field);
    }
    const WriteOutcome outcome = m_qod ? SaveQodSet(m_newSet) : SaveQavSet(m_newSet);
    TellOutcome(outcome, FileKind::ToleranceSets);
    if (!IsMade(outcome)) {
        // The operator's values stay on the screen for another try or
        // cancel; a file changed on the card meanwhile is shown as it is.
        // The name goes back as the card held it, while the card still holds
        // the one just written (else another has been put there since).
        if (renamedCurrent) {
            const WriteOutcome back = StoreEdit(CParamEdit().Expect(field, WorkName()).PutBack(field, before.*field));
            // Changed counts as acceptable, since the card then holds another name than the one
            // just written.
            if (back != WriteOutcome::Written && back != WriteOutcome::Changed)
                ShowMessage(MESSAGE_FAILURE, kTextSettingsNotRestored);
        }
        // A file changed on the card ends the edit and shows the card's state instead.
        if (IsStale(outcome)) {
            ShowCardState();
            SetEditMode(m_hWnd, 0, 0);
        }
        return;
    }
    // The sets and the current one as the card holds them now.
    ShowCardState();
    SetEditMode(m_hWnd, 0, 0);
}

void CToleranceEditorDlg::OnCancelEdit()
{
    // Refilling from the file discards the work copy. SetEditMode then shows the selected set,
    // which is row 0 after the refill.
    FillSetList();
    SetEditMode(m_hWnd, 0, 0);
}
