/*
 * Runs the screen that creates a new scheme file from a name, a car count, axles per car, an order
 * type and, when IsDisc holds, a layout. OnInitDialog builds the buttons, labels and controls,
 * fills them from default member values and posts kReadyMessage; only after that message does a
 * tap on the name or car edit open the on-screen keyboard through AskName or AskCarCount.
 * ReadControls turns the controls back into m_name, m_carCount, m_axlesPerCar, m_orderType and
 * m_layout, and both Save and the preview toggle call it before BuildDefaultScheme fills
 * m_preview. The toggle swaps the setting controls for a diagram of m_preview scrolled by
 * m_scroll, and Save closes the dialog with 1 only when the file was written.
 */
#include "scheme/ui/SchemeEditDlg.h"

#include <iterator>
#include <new>
#include <utility>

#include "platform/WinText.h"
#include "settings/FileNames.h"
#include "ui/KeyboardDlg.h"

namespace {

constexpr int kTextName = 40410;
constexpr int kTextAxles = 40411;
constexpr int kTextCars = 40412;
constexpr int kTextOrder = 40413;
constexpr int kTextLayout = 40430;
constexpr int kTextDefaultName = 40409;
constexpr int kTextSave = 50104;
constexpr int kTextCannotMeasure = 50033;
constexpr int kTextSchemeExists = 50124;
constexpr int kShowPreviewFace = 557, kShowPreviewPressed = 558;
constexpr int kShowControlsFace = 555, kShowControlsPressed = 556;
// The name edit hands the keyboard at most 60 characters.
constexpr int kKeyboardInitialChars = 61;
// The car count edit is read by at most 9 characters.
constexpr int kCarCountChars = 10;
// Posted to itself once the screen runs, so the focus the dialog manager
// gives the first field at opening does not bring the keyboard up.
constexpr UINT kReadyMessage = WM_APP + 0x59;

constexpr int kKeyboardLetters = 1;
constexpr int kKeyboardDigits = 0;

// The keyboard's text after OK, or false after cancel.
bool AskKeyboard(HINSTANCE instance, HWND parent, int mode, LPCWSTR prompt, LPCWSTR initial, WCHAR* result,
                 size_t resultChars)
{
    // The nothrow allocation lets a failed allocation end the same way as a cancel, so the caller
    // leaves its field unchanged.
    CKeyboardDlg* keyboard = new (std::nothrow) CKeyboardDlg();
    if (!keyboard) return false;
    const bool ok = keyboard->DoModal(instance, parent, mode, prompt, initial) != 0;
    // The result is copied only after OK, so a caller passing one buffer as both initial text and
    // result keeps its old text on cancel.
    if (ok) qplat::CopyField(result, resultChars, keyboard->m_result);
    DeleteKeyboardDlg(keyboard);
    return ok;
}

}  // namespace

CSchemeEditDlg::CSchemeEditDlg() = default;

void CSchemeEditDlg::OnInitDialog()
{
    // Three buttons: back in slot 0, save in slot 1 and the preview toggle in slot 2.
    AddButtons(m_buttons, 3);
    CreateBackButton(m_buttons[0]);
    m_buttons[1].Create(m_hWnd, m_hInstance, 170, 223, 141, 41, kSaveId, 210, 211, 0);
    m_buttons[1].SetCaption(m_language.GetText(kTextSave), 0xFFFFFF, FALSE, FALSE, FALSE, 0, 18);
    // The toggle starts with the show-preview faces, matching m_previewOff = 1 set further down.
    m_buttons[2].Create(m_hWnd, m_hInstance, 400, 55, 31, 31, kPreviewId, kShowPreviewFace, kShowPreviewPressed, 0);

    static const int kLabelIds[5] = {kNameLabelId, kAxlesLabelId, kCarsLabelId, kOrderLabelId, kLayoutLabelId};
    static const int kLabelTextIds[5] = {kTextName, kTextAxles, kTextCars, kTextOrder, kTextLayout};
    for (int i = 0; i < 5; ++i) {
        m_labels[i].Attach(GetDlgItem(m_hWnd, kLabelIds[i]));
        m_labels[i].SetFont(m_font);
        // The layout label gets its text only when IsDisc holds; otherwise FillControls hides it.
        if (kLabelIds[i] != kLayoutLabelId || IsDisc()) m_labels[i].SetText(m_language.GetText(kLabelTextIds[i]));
    }
    m_nameEdit.Attach(GetDlgItem(m_hWnd, kNameEditId));
    m_carsEdit.Attach(GetDlgItem(m_hWnd, kCarsEditId));
    for (auto [combo, id] : {std::pair{&m_axlesCombo, kAxlesComboId}, std::pair{&m_orderCombo, kOrderComboId},
                             std::pair{&m_layoutCombo, kLayoutComboId}}) {
        combo->m_hParent = m_hWnd;
        combo->m_hWnd = GetDlgItem(m_hWnd, id);
    }

    // Defaults are one car of four axles with the default name text; FillControls shows them and
    // picks the axle item by this value.
    m_carCount = 1;
    m_axlesPerCar = 4;
    qplat::CopyField(m_name, SCHEME_EDIT_NAME_CHARS, m_language.GetText(kTextDefaultName));
    FillControls();
    // A non-zero m_previewOff means the setting controls are shown and PaintContent draws nothing;
    // it is set before CreateScrollBar, so the first UpdateScrollRange sees the preview as hidden.
    m_previewOff = 1;
    CreateScrollBar();
    // Posted, not sent, so the message is handled only after the dialog manager has given the
    // first field its initial focus.
    PostMessageW(m_hWnd, kReadyMessage, 0, 0);
}

void CSchemeEditDlg::FillControls()
{
    m_nameEdit.SetText(m_name);
    WCHAR number[16];
    swprintf(number, 16, u"%d", m_carCount);
    m_carsEdit.SetText(number);
    // The axle items are the texts 1 to SCHEME_MAX_AXLES; the selection is then found by text, so
    // m_axlesPerCar = 4 selects the item "4", not index 4.
    for (int i = 1; i <= SCHEME_MAX_AXLES; ++i) {
        swprintf(number, 16, u"%d", i);
        m_axlesCombo.AddString(number);
    }
    swprintf(number, 16, u"%d", m_axlesPerCar);
    m_axlesCombo.SetCurSel(m_axlesCombo.FindString(-1, number));
    // Order types 1 to 6 with the first selected, so an untouched combo reads back as order type
    // 1.
    for (int i = 1; i <= 6; ++i) {
        swprintf(number, 16, u"%d", i);
        m_orderCombo.AddString(number);
    }
    m_orderCombo.SetCurSel(0);
    if (IsDisc()) {
        for (int i = 1; i <= 3; ++i) {
            swprintf(number, 16, u"%d", i);
            m_layoutCombo.AddString(number);
        }
        // Index 1 is the item "2", the same layout ReadControls uses when IsDisc is false.
        m_layoutCombo.SetCurSel(1);
    } else {
        // Without IsDisc the layout label and combo stay hidden for the whole screen, since
        // ShowSettingControls only shows them again under IsDisc.
        ShowWindow(m_labels[4].m_hWnd, SW_HIDE);
        ShowWindow(m_layoutCombo.m_hWnd, SW_HIDE);
    }
}

void CSchemeEditDlg::ShowSettingControls(int command)
{
    // The name edit and its label (slot 0) are not in this list, so the name stays visible while
    // the preview is shown.
    for (HWND control : {m_carsEdit.m_hWnd, m_axlesCombo.m_hWnd, m_orderCombo.m_hWnd, m_labels[1].m_hWnd,
                         m_labels[2].m_hWnd, m_labels[3].m_hWnd})
        ShowWindow(control, command);
    if (IsDisc()) {
        ShowWindow(m_layoutCombo.m_hWnd, command);
        ShowWindow(m_labels[4].m_hWnd, command);
    }
}

void CSchemeEditDlg::ShowControls()
{
    ShowSettingControls(SW_SHOW);
}

// Reads the selected item's text and converts it, e.g. the item "3" gives 3; no selection or a
// failed text read gives 0.
int CSchemeEditDlg::ComboValue(CComboBoxCtl& combo)
{
    WCHAR text[16] = {};
    const int chosen = combo.GetCurSel();
    if (chosen < 0 || combo.GetLBText(chosen, text, 16) < 0) return 0;
    return _wtoi(text);
}

void CSchemeEditDlg::ReadControls()
{
    WCHAR name[SCHEME_EDIT_NAME_CHARS] = {};
    GetWindowTextW(m_nameEdit.m_hWnd, name, SCHEME_EDIT_NAME_CHARS);
    // What the settings block can name as the current scheme.
    qplat::CopyField(m_name, SCHEME_MAX_NAME_CHARS + 1, name);
    WCHAR cars[kCarCountChars] = {};
    GetWindowTextW(m_carsEdit.m_hWnd, cars, kCarCountChars);
    const int count = _wtoi(cars);
    // The typed count is clamped to 1..SCHEME_MAX_CARS; empty or non-numeric text converts to 0
    // and so becomes 1.
    m_carCount = count < 1 ? 1 : count > SCHEME_MAX_CARS ? SCHEME_MAX_CARS : count;
    m_axlesPerCar = ComboValue(m_axlesCombo);
    m_orderType = ComboValue(m_orderCombo);
    // Without IsDisc the layout is always 2.
    m_layout = IsDisc() ? ComboValue(m_layoutCombo) : 2;
}

void CSchemeEditDlg::CreateScrollBar()
{
    m_scroll.Create(m_hWnd, m_hInstance);
    UpdateScrollRange();
}

void CSchemeEditDlg::UpdateScrollRange()
{
    // The range follows the width of m_preview's cars from car 0; the second argument is true only
    // while the preview is shown.
    m_scroll.Update(CSchemeView::CarWidth(m_preview.cars, 0), m_previewOff == 0);
}

void CSchemeEditDlg::AskName()
{
    WCHAR prompt[PAINT_CAPTION_CHARS + 2];
    swprintf(prompt, std::size(prompt), u"%s:", m_language.GetText(kTextName));
    WCHAR text[KEYBOARD_TEXT_CHARS] = {};
    // The keyboard is seeded with at most kKeyboardInitialChars - 1, that is 60, characters of the
    // current edit text.
    GetWindowTextW(m_nameEdit.m_hWnd, text, kKeyboardInitialChars);
    for (;;) {
        // The keyboard comes back until the name passes IsValidFileName; a cancel at any round
        // leaves the edit unchanged.
        if (!AskKeyboard(m_hInstance, m_hWnd, kKeyboardLetters, prompt, text, text, KEYBOARD_TEXT_CHARS)) return;
        if (text[0] == 0) qplat::CopyField(text, KEYBOARD_TEXT_CHARS, m_language.GetText(kTextDefaultName));
        // The name becomes the file's name and the settings block's: it is
        // cut to what both hold, and one that would leave the scheme folder
        // or that the card cannot store goes back to the keyboard.
        text[SCHEME_MAX_NAME_CHARS] = 0;
        if (IsValidFileName(text, SCHEME_MAX_NAME_CHARS)) break;
    }
    m_nameEdit.SetText(text);
}

void CSchemeEditDlg::AskCarCount()
{
    WCHAR prompt[PAINT_CAPTION_CHARS + 2];
    swprintf(prompt, std::size(prompt), u"%s:", m_language.GetText(kTextCars));
    WCHAR text[KEYBOARD_TEXT_CHARS] = {};
    GetWindowTextW(m_carsEdit.m_hWnd, text, KEYBOARD_TEXT_CHARS);
    if (!AskKeyboard(m_hInstance, m_hWnd, kKeyboardDigits, prompt, text, text, KEYBOARD_TEXT_CHARS)) return;
    // An empty answer becomes "1"; other text is not checked here, since ReadControls clamps the
    // count when it is read.
    if (text[0] == 0) qplat::CopyField(text, KEYBOARD_TEXT_CHARS, u"1");
    m_carsEdit.SetText(text);
}

bool CSchemeEditDlg::Save()
{
    // The controls are read first, so the checks and the write use what the operator sees now.
    ReadControls();
    // An invalid name opens the keyboard, but Save still returns false, so the dialog stays open
    // and the operator presses save again.
    if (!IsValidFileName(m_name, SCHEME_MAX_NAME_CHARS)) {
        AskName();
        return false;
    }
    BuildDefaultScheme(&m_preview, m_carCount, m_axlesPerCar, m_orderType, m_layout);
    // The order positions are counted on the scheme just built; none, or more than
    // SCHEME_MAX_ORDER, cannot be measured and nothing is written.
    const int positions = CScheme::CountOrderPositions(m_preview.cars, m_carCount, m_orderType);
    if (positions == 0 || positions > SCHEME_MAX_ORDER) {
        ShowMessage(MESSAGE_FAILURE, kTextCannotMeasure);
        return false;
    }
    // A new scheme never replaces one the card holds: the operator names
    // another (the check is made on the card as the file is written).
    bool taken = false;
    // Clearing the last error first means any error value seen after a failed Write comes from
    // that write.
    SetLastError(NO_ERROR);
    if (!m_schemeFile.Write(m_carCount, m_axlesPerCar, m_orderType, m_name, m_layout, m_params.deviceType, &taken)) {
        // Only a failure other than a taken name reaches TellRewriteFailure, whose result becomes
        // Save's result.
        if (!taken) return TellRewriteFailure();
        ShowMessage(MESSAGE_NOTICE, kTextSchemeExists);
        return false;
    }
    return true;
}

bool CSchemeEditDlg::OnCommand(int id, int code, HWND, INT_PTR& answer)
{
    answer = TRUE;
    switch (id) {
    case kSaveId:
        // The dialog closes with 1 only on a successful save; every refusal keeps the screen open.
        if (Save()) EndDialog(m_hWnd, 1);
        return true;
    case kPreviewId:
        m_previewOff = m_previewOff ? 0 : 1;
        if (m_previewOff) {
            ShowControls();
            m_buttons[2].SetBitmaps(kShowPreviewFace, kShowPreviewPressed, 0);
        } else {
            ShowSettingControls(SW_HIDE);
            // The controls are read before they are used, so the preview shows the current edits
            // even though the name is not validated on this path.
            ReadControls();
            BuildDefaultScheme(&m_preview, m_carCount, m_axlesPerCar, m_orderType, m_layout);
            m_buttons[2].SetBitmaps(kShowControlsFace, kShowControlsPressed, 0);
        }
        UpdateScrollRange();
        InvalidateRect(m_hWnd, nullptr, FALSE);
        InvalidateRect(m_buttons[2].m_hWnd, nullptr, FALSE);
        return true;
    case kNameEditId:
    case kCarsEditId:
        // Only focus gains after kReadyMessage open the keyboard, and m_asking stops a second
        // keyboard while one is already up.
        if (code != EN_SETFOCUS || !m_ready || m_asking) return false;
        m_asking = true;
        if (id == kNameEditId)
            AskName();
        else
            AskCarCount();
        // The field keeps no focus, so the next tap on it asks again.
        SetFocus(m_hWnd);
        m_asking = false;
        return true;
    default: return false;
    }
}

bool CSchemeEditDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM, INT_PTR& answer)
{
    if (msg == kReadyMessage) {
        // The field the dialog manager focused at opening gives the focus up,
        // so that the operator's first tap on it asks for its text.
        const HWND focus = GetFocus();
        // Only the two keyboard edits give the focus up; another focused control keeps it.
        if (focus == m_nameEdit.m_hWnd || focus == m_carsEdit.m_hWnd) SetFocus(m_hWnd);
        m_ready = true;
        answer = TRUE;
        return true;
    }
    if (msg == WM_HSCROLL) {
        // HIWORD is cast to short so the position keeps its sign.
        if (m_scroll.Scroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam))))
            InvalidateRect(m_hWnd, nullptr, FALSE);
        answer = kUnhandledAnswer;
        return true;
    }
    return false;
}

void CSchemeEditDlg::PaintContent(HDC dc)
{
    // The diagram is drawn only while the preview is shown (m_previewOff is 0).
    if (m_previewOff) return;
    // For device type 3 the order type passed is -1 instead of the preview's order type.
    m_view.DrawCar(m_hWnd, dc, DIAGRAM_X, DIAGRAM_Y, DIAGRAM_WIDTH, DIAGRAM_HEIGHT, m_scroll.position, m_preview.cars, 0,
                   m_preview.carCount, m_params.deviceType == 3 ? -1 : m_preview.orderType, m_params.deviceType);
}
