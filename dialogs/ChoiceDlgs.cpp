/*
 * Builds one shared two-radio screen and instantiates it for three concrete screens reached
 * through CRTP. The template creates the back and confirm buttons and the two radios. It asks the
 * screen for its InitialRadio and keeps that as the baseline, then routes radio taps and OK to the
 * screen's OnRadio and OnOk. The units and measuring screens save a one-byte CParamEdit only when
 * Touched reports a change. The USB screen instead compares its byte with the value loaded, and
 * sets the registry driver before the settings file.
 */
#include "dialogs/ChoiceDlgs.h"

#include "dialogs/SettingsScreen.h"
#include "settings/DeviceSetup.h"

namespace {

constexpr COLORREF kFrameFill = 0xFFFFFF;
constexpr int kFrameCorner = 10;
// Given as left, top, right, bottom, the frame is 350 wide and 120 high, which encloses the radios
// at y 100 and 145.
constexpr RECT kFrame = {50, 73, 50 + 350, 73 + 120};
constexpr int kRadioX = 70;
constexpr int kRadio1Y = 100;
constexpr int kRadio2Y = 145;
constexpr int kRadioWidth = 300;

// These are the unit-system bytes that OK stores.
constexpr BYTE kMillimetres = 1;
constexpr BYTE kInches = 2;

}  // namespace

// ---------------------------------------------------------------- the layout

template <class Screen>
void CTwoChoiceDlg<Screen>::OnInitDialog()
{
    this->AddButtons(m_buttons, 2);
    this->AddButtons(m_radios, 2);
    this->CreateBackButton(m_buttons[0]);
    CreateConfirmButton(m_buttons[1], this->m_hWnd, this->m_hInstance, kOkId,
                        this->m_language.GetText(SETTINGS_TEXT_CONFIRM));
    CreateRadio(m_radios[0], this->m_hWnd, this->m_hInstance, this->m_language.GetText(Screen::kRadio1Text), kRadioX,
                kRadio1Y, kRadioWidth, Screen::kRadio1Id, this->m_font);
    CreateRadio(m_radios[1], this->m_hWnd, this->m_hInstance, this->m_language.GetText(Screen::kRadio2Text), kRadioX,
                kRadio2Y, kRadioWidth, Screen::kRadio2Id, this->m_font);
    // This is kept as the baseline for Touched, so OK can tell an operator's change from the state
    // the screen opened in.
    m_shownRadio = Self().InitialRadio();
    CheckRadio(m_shownRadio);
}

template <class Screen>
void CTwoChoiceDlg<Screen>::PaintContent(HDC dc)
{
    this->m_paint.DrawRoundFrame(this->m_hWnd, dc, kFrame.left, kFrame.top, kFrame.right - kFrame.left,
                                 kFrame.bottom - kFrame.top, u"", kFrameFill, kFrameCorner, 1);
}

template <class Screen>
bool CTwoChoiceDlg<Screen>::OnCommand(int id, int, HWND, INT_PTR& answer)
{
    // The answer is preset to handled, and reset to 0 below for ids that are left to the default
    // handling.
    answer = TRUE;
    if (id == kOkId) {
        Self().OnOk();
        return true;
    }
    if (id == Screen::kRadio1Id || id == Screen::kRadio2Id) {
        // Radios reach the screen as 1 or 2, never as control ids, so OnRadio does not depend on
        // the ids.
        Self().OnRadio(id == Screen::kRadio1Id ? 1 : 2);
        return true;
    }
    answer = 0;
    return false;
}

template <class Screen>
void CTwoChoiceDlg<Screen>::CheckRadio(int which)
{
    // Any value of which other than 1 or 2 passes 0, an id outside the range, so neither radio
    // ends up checked.
    CheckRadioButton(this->m_hWnd, Screen::kRadio1Id, Screen::kRadio2Id,
                     which == 1 ? Screen::kRadio1Id : which == 2 ? Screen::kRadio2Id : 0);
}

template <class Screen>
int CTwoChoiceDlg<Screen>::CheckedRadio() const
{
    if (IsDlgButtonChecked(this->m_hWnd, Screen::kRadio1Id) == BST_CHECKED) return 1;
    if (IsDlgButtonChecked(this->m_hWnd, Screen::kRadio2Id) == BST_CHECKED) return 2;
    return 0;
}

template <class Screen>
void CTwoChoiceDlg<Screen>::EndScreen()
{
    EndDialog(this->m_hWnd, SETTINGS_SCREEN_END);
}

// The template's members are defined only in this file, so each screen that uses the template
// needs an explicit instantiation here.
template class CTwoChoiceDlg<CUnitsDlg>;
template class CTwoChoiceDlg<CUsbModeDlg>;
template class CTwoChoiceDlg<CModeOptionDlg>;

// ---------------------------------------------------------------- units

int CUnitsDlg::InitialRadio() const
{
    // Any byte other than 2 shows as millimetres; for example, 0, 1 or 7 all check radio 1.
    return m_params.unitSystem == kInches ? 2 : 1;
}

void CUnitsDlg::OnRadio(int which)
{
    CheckRadio(which);
}

void CUnitsDlg::OnOk()
{
    // A failed save keeps the screen for another try.
    if (!Touched() || SaveEdit(CParamEdit().SetByte(&ParamBlock::unitSystem, CheckedRadio() == 1 ? kMillimetres : kInches)))
        EndScreen();
}

// ---------------------------------------------------------------- USB mode

void CUsbModeDlg::OnLoadSettings()
{
    // The loaded byte tells OK whether anything changed, and which driver to restore if a step
    // fails.
    m_remembered = m_params.usbMode;
}

int CUsbModeDlg::InitialRadio() const
{
    // Any nonzero byte checks radio 1; only 0 checks radio 2.
    return m_params.usbMode != 0 ? 1 : 2;
}

void CUsbModeDlg::OnRadio(int which)
{
    // The tap writes the block copy at once, because this OK compares that byte with m_remembered
    // rather than using Touched.
    m_params.usbMode = which == 1 ? 1 : 0;
    CheckRadio(which);
}

void CUsbModeDlg::OnOk()
{
    if (m_params.usbMode == m_remembered) {
        EndScreen();
        return;
    }
    const RegistryRecord* driver = &g_registryRecords[REGREC_USB_CLIENT_DRIVER];
    // On a failure the driver goes back to the one the unchanged settings
    // stand for (as far as the registry takes it), so that driver and
    // settings byte never disagree after a restart.
    if (!ApplyRegistryRecord(driver, m_params.usbMode)) {
        // The restore is normalised to 0 or 1, so a loaded byte of, say, 5 restores the same
        // driver as 1.
        ApplyRegistryRecord(driver, m_remembered != 0 ? 1 : 0);
        ShowMessage(MESSAGE_FAILURE, SCREEN_SAVE_FAILED);
        return;
    }
    // The settings file reaches the card (rewritten and flushed) before a
    // restart is offered, so that the restart finds the mode the driver has.
    if (!SaveEdit(CParamEdit().SetByte(&ParamBlock::usbMode, m_params.usbMode))) {
        ApplyRegistryRecord(driver, m_remembered != 0 ? 1 : 0);
        return;
    }
    // An answer of 1 is taken as yes; the screen ends whether the restart is declined, done or
    // failed.
    if (ShowMessage(MESSAGE_QUESTION, TEXT_USB_RESTART_QUESTION) == 1 && !ResetDevice())
        ShowMessage(MESSAGE_FAILURE, TEXT_RESTART_FAILED);
    EndScreen();
}

// ---------------------------------------------------------------- measuring mode

int CModeOptionDlg::InitialRadio() const
{
    // Any nonzero byte checks radio 1; only 0 checks radio 2.
    return m_params.measureMode != 0 ? 1 : 2;
}

void CModeOptionDlg::OnRadio(int which)
{
    m_params.measureMode = which == 1 ? 1 : 0;
    CheckRadio(which);
}

void CModeOptionDlg::OnOk()
{
    // OK reads the checked radio rather than the byte that OnRadio also set.
    if (!Touched() || SaveEdit(CParamEdit().SetByte(&ParamBlock::measureMode, CheckedRadio() == 1 ? 1 : 0)))
        EndScreen();
}
