/*
 * Shows the dimension values of the settings block in a three-column report list (name, value,
 * unit) and lets the operator retype them with the on-screen keyboard. The list is filled either
 * with the wheel dimensions that DimensionShown allows or with the two disc lengths, depending on
 * the device type. While filling, AddRow records which row holds which dimension, and the word
 * each row stands for. A double tap changes only that row's word and text, so nothing reaches the
 * settings until OK. OK compares every listed row with the stored word and sends only the
 * differences as one edit.
 */
#include "dialogs/ParamTableDlg.h"

#include <new>

#include "dialogs/SettingsScreen.h"
#include "platform/WinText.h"
#include "ui/KeyboardDlg.h"

namespace {

constexpr BYTE kDiscDevice = 4;

enum : int {
    kTextDimension = 40301,
    kTextValue = 40302,
    kTextValueOf = 50045,
};

// Cell texts as read back from the list: a name (the Part's 60 characters) and
// a value.
constexpr int kNameChars = 61;
constexpr int kCellChars = 201;

// Indexes the switch bytes relative to byte 820, so switchByte must be at least 820. For example,
// On(b, 825) reads switches[5] and is true only when it holds SETTINGS_SWITCH_ON (2).
bool On(const ParamBlock& b, int switchByte)
{
    return b.switches[switchByte - 820] == SETTINGS_SWITCH_ON;
}

}  // namespace

CParamTableDlg::CParamTableDlg() = default;

CParamTableDlg::~CParamTableDlg() = default;

// ---------------------------------------------------------------- which rows

bool CParamTableDlg::DimensionShown(const ParamBlock& b, int k)
{
    // Variant 4 (option2 == 4) hides most wheel dimensions, shows L9 whatever byte 841 holds, and
    // makes L11 depend on byte 827 alone. With byte 828 on and 827 off, L11 shows for option2 3
    // but not for option2 4.
    const bool variant4 = b.option2 == 4;
    switch (k) {
    case DIM_L1: return !variant4;
    case DIM_L2:
    case DIM_L3: return true;
    case DIM_L4: return b.option3 == 2;
    case DIM_L5: return !variant4 && On(b, 831);
    case DIM_L6:
    case DIM_L7: return !variant4 && On(b, 825);
    case DIM_L8: return !variant4 && On(b, 823);
    case DIM_L9: return On(b, 841) || variant4;
    case DIM_L10: return !variant4 && (On(b, 827) || On(b, 828));
    case DIM_L11: return variant4 ? On(b, 827) : (On(b, 827) || On(b, 828));
    case DIM_L12: return !variant4 && On(b, 836);
    case DIM_L13: return false;  // used by the calculation, never set here
    case DIM_L15: return b.option2 == 3 && On(b, 838);
    case DIM_L16: return !variant4 && On(b, 824);
    case DIM_P7_1:
    case DIM_P7_2:
    case DIM_P8_1:
    case DIM_P8_2: return !variant4 && On(b, 826);
    case DIM_D1:
    case DIM_D2: return !variant4 && On(b, 840);
    default: return false;
    }
}

// Maps a dimension index to its settings field. Wheel indices 0 to PARAM_DIMENSION_COUNT-1 go to
// the dimensions array, and kFirstDiscDimension and the index after it go to discL1 and discL2.
// Any other index gives nullptr. FillWheelRows, ParseEdit and SaveDisk dereference the result
// directly, so they pass only indices from these ranges.
LONG* CParamTableDlg::StoredWord(int k)
{
    if (k >= 0 && k < PARAM_DIMENSION_COUNT) return &m_params.dimensions[k];
    if (k == kFirstDiscDimension) return &m_params.discL1;
    if (k == kFirstDiscDimension + 1) return &m_params.discL2;
    return nullptr;
}

// Gives -1 for an index outside the map and for a dimension that got no row in the latest fill.
int CParamTableDlg::RowOfDimension(int k) const
{
    return k >= 0 && k < kDimensionCount ? m_rowOfDimension[k] : -1;
}

// Returns the word held for the row, which is the operator's entry once the row has been edited,
// and 0 for a row outside the current fill.
LONG CParamTableDlg::ToMicrometres(int row) const
{
    return row >= 0 && row < m_rowCount ? m_rowWord[row] : 0;
}

// ---------------------------------------------------------------- hooks

void CParamTableDlg::OnLoadSettings()
{
    // AddRow and NormaliseEntry scale every value with m_divisor. The unit text goes into each
    // row's third column and into the keyboard prompt.
    m_divisor = LengthDivisor(m_params);
    qplat::CopyField(m_unitText, VALUE_TEXT_CHARS, m_language.GetText(LengthUnitTextId(m_params)));
}

void CParamTableDlg::OnInitDialog()
{
    // Button 0 is the back button. Button 1 is the confirm button with kOkId, the only command
    // OnCommand handles.
    AddButtons(m_buttons, 2);
    CreateBackButton(m_buttons[0]);
    CreateConfirmButton(m_buttons[1], m_hWnd, m_hInstance, kOkId, m_language.GetText(SETTINGS_TEXT_CONFIRM));
    BuildList(m_hWnd);
}

// Any other command returns false, so the pattern handles it.
bool CParamTableDlg::OnCommand(int id, int, HWND, INT_PTR& answer)
{
    if (id != kOkId) return false;
    OnOk();
    answer = TRUE;
    return true;
}

// Only a double tap on this list that leaves a row selected starts an edit. Every other
// notification is passed on.
bool CParamTableDlg::OnMessage(UINT msg, WPARAM, LPARAM lParam, INT_PTR& answer)
{
    if (msg != WM_NOTIFY) return false;
    const int row = DoubleTappedRow(lParam, kListId, m_list);
    if (row < 0) return false;
    OnValueDoubleTap(row);
    answer = 0;
    return true;
}

// ---------------------------------------------------------------- the list

void CParamTableDlg::BuildList(HWND window)
{
    // Three columns 120, 150 and 100 pixels wide; the third, the unit column, has an empty header.
    CreateTableList(m_list, window, m_hInstance, kListId, m_font);
    m_list.InsertColumn(0, m_language.GetText(kTextDimension), LVCFMT_LEFT, 120, 0);
    m_list.InsertColumn(1, m_language.GetText(kTextValue), LVCFMT_LEFT, 150, 1);
    m_list.InsertColumn(2, u"", LVCFMT_LEFT, 100, 2);
    // Disc devices get their two fixed lengths; every other device type gets the switch-filtered
    // wheel dimensions.
    if (m_params.deviceType == kDiscDevice)
        FillDiskRows();
    else
        FillWheelRows();
}

void CParamTableDlg::FillWheelRows()
{
    // The map is reset so that dimensions left out of this fill report row -1. Rows are numbered
    // consecutively, so the first shown dimension takes row 0, the next shown one row 1, and so
    // on, whatever their k.
    m_list.DeleteAllItems();
    m_rowCount = 0;
    for (int& r : m_rowOfDimension) r = -1;
    for (int k = 0; k < PARAM_DIMENSION_COUNT; ++k)
        if (DimensionShown(m_params, k)) AddRow(m_rowCount, k, *StoredWord(k), m_unitText);
}

void CParamTableDlg::FillDiskRows()
{
    m_list.DeleteAllItems();
    m_rowCount = 0;
    for (int& r : m_rowOfDimension) r = -1;
    // The disc lengths always take rows 0 and 1; no switch hides them.
    AddRow(0, kFirstDiscDimension, m_params.discL1, m_unitText);
    AddRow(1, kFirstDiscDimension + 1, m_params.discL2, m_unitText);
}

void CParamTableDlg::AddRow(int row, int k, LONG word, LPCWSTR unit)
{
    // Keeps row and k inside the maps; out-of-range input adds nothing.
    if (row < 0 || row >= kDimensionCount || k < 0 || k >= kDimensionCount) return;
    WCHAR value[VALUE_TEXT_CHARS];
    FormatScaledValue(word, m_divisor, ValueDecimals(m_params), value, VALUE_TEXT_CHARS);
    m_list.InsertItem(row, g_paramNames[k]);
    m_list.SetItemText(row, 1, value);
    m_list.SetItemText(row, 2, unit);
    // Records both directions of the mapping and the word as listed. ParseEdit and SaveDisk find
    // each dimension's row through this and compare its word with the stored one.
    m_rowOfDimension[k] = row;
    m_dimensionOfRow[row] = k;
    m_rowWord[row] = word;
    // The row count becomes one past the highest row added.
    if (row >= m_rowCount) m_rowCount = row + 1;
}

// ---------------------------------------------------------------- editing

void CParamTableDlg::OnValueDoubleTap(int row)
{
    // The prompt reads as the value-of text, a space, then the name and the unit in brackets,
    // built from the row's own cells. The name cell is read back in at most 60 characters.
    if (row < 0 || row >= m_rowCount) return;
    WCHAR name[kNameChars] = {};
    WCHAR shown[kCellChars] = {};
    WCHAR valueOf[LANGUAGE_TEXT_CHARS] = {};
    m_list.GetItemText(row, 0, name, kNameChars);
    m_list.GetItemText(row, 1, shown, kCellChars);
    qplat::CopyField(valueOf, LANGUAGE_TEXT_CHARS, m_language.GetText(kTextValueOf));
    WCHAR prompt[KEYBOARD_TEXT_CHARS];
    swprintf(prompt, KEYBOARD_TEXT_CHARS, u"%s%s%s%s%s%s", valueOf, u" ", name, u"(", m_unitText, u")");

    // If the keyboard cannot be allocated, the tap is ignored.
    CKeyboardDlg* keyboard = new (std::nothrow) CKeyboardDlg();
    if (!keyboard) return;
    WCHAR entry[KEYBOARD_TEXT_CHARS] = {};
    const bool confirmed = keyboard->DoModal(m_hInstance, m_hWnd, 0, prompt, shown) != 0;
    // An empty confirmed entry counts as "0". The entry is copied out before DeleteKeyboardDlg,
    // since m_result belongs to the keyboard.
    if (confirmed) qplat::CopyField(entry, KEYBOARD_TEXT_CHARS, keyboard->m_result[0] ? keyboard->m_result : u"0");
    DeleteKeyboardDlg(keyboard);
    if (!confirmed) return;

    WCHAR text[VALUE_TEXT_CHARS];
    LONG word = 0;
    // A refused entry (not a number, out of range) keeps the row as it was,
    // and the operator is told why; the text the row already shows is no
    // edit either, so its word stays exact.
    if (!NormaliseEntry(entry, m_divisor, ValueDecimals(m_params), text, VALUE_TEXT_CHARS, &word)) {
        ShowMessage(MESSAGE_NOTICE, RefusedEntryTextId(entry));
        return;
    }
    if (wcscmp(text, shown) == 0) return;
    // Only the row's word and cell change here; the settings change at OK.
    m_rowWord[row] = word;
    m_list.SetItemText(row, 1, text);
}

// ---------------------------------------------------------------- OK

bool CParamTableDlg::ParseEdit()
{
    // Each value the operator changed from what the table showed.
    CParamEdit edit;
    // For example, a shown dimension stored as 1500 whose row now holds 1520 goes into the edit as
    // 1520. Untouched rows still equal their stored word and are skipped, as are dimensions
    // without a row.
    for (int k = 0; k < PARAM_DIMENSION_COUNT; ++k) {
        const int row = m_rowOfDimension[k];
        if (DimensionShown(m_params, k) && row >= 0 && ToMicrometres(row) != *StoredWord(k))
            edit.SetDimension(k, ToMicrometres(row));
    }
    // An edit with no changes counts as saved without writing; otherwise SaveEdit's result
    // decides.
    return edit.Empty() || SaveEdit(edit);
}

bool CParamTableDlg::SaveDisk()
{
    CParamEdit edit;
    // The first disc index is written to discL1 and any later one to discL2. A row that is
    // unchanged or missing adds nothing.
    for (int k = kFirstDiscDimension; k < kDimensionCount; ++k) {
        const int row = m_rowOfDimension[k];
        if (row >= 0 && ToMicrometres(row) != *StoredWord(k))
            edit.SetDiscLength(k == kFirstDiscDimension ? &ParamBlock::discL1 : &ParamBlock::discL2, ToMicrometres(row));
    }
    return edit.Empty() || SaveEdit(edit);
}

void CParamTableDlg::OnOk()
{
    // The device type picks the save path, the same test that chose the rows in BuildList.
    const bool saved = m_params.deviceType == kDiscDevice ? SaveDisk() : ParseEdit();
    // A failed save keeps the screen with the operator's values for another try.
    if (saved) EndDialog(m_hWnd, SETTINGS_SCREEN_END);
}
