// The one pattern every modal screen of the program follows.
//
// A screen is a class of its own, derived from CScreenDlg<Screen>: the opener
// allocates it on the heap (RunScreen below does the opener's part), DoModal
// loads the screen's copy of the settings block and its language table, runs
// the screen's dialog template and returns whether the screen ended with a
// non-zero result. The base answers the messages every screen answers alike:
// painting through the off-screen context (panel, corner logo, title, then the
// screen's own content), the colour questions, owner-drawn buttons routed by
// window handle, the back button, WM_CLOSE and the power key.
//
// What a screen states of itself, as static members:
//   kTemplateId       its dialog template
//   kTitleTextId      the title's text id (0: no title)
//   kBackId           the command id of its back button (0: none)
//   kEraseAnswer      the answer to WM_ERASEBKGND (0: the dialog manager erases)
//   kUnhandledAnswer  the answer to messages nobody handled
//   kPanelFactor      the factor of the background panel (see CPaintHelper)
// and, where a screen differs from the common answer (the base's value holds
// otherwise):
//   kDefaultsWhenUnread  false: a settings file that gives nothing leaves the
//                     copy zeroed and nothing is written (screens that only
//                     read the settings)
// and what it adds, as members hiding the base's defaults (no virtual calls):
//   OnLoadSettings()  its own part of the initialisation step
//   OnInitDialog()    creates its controls and timers
//   PaintFrame(dc)    the background (default: panel, corner logo, title)
//   PaintContent(dc)  draws its content over the panel and the title
//   OnCommand(id, code, control, answer)  true when it handled the command
//   OnTimer(id)
//   OnClose()         its own clean-up before the buttons go and the dialog ends
//   CloseResult()     the value WM_CLOSE ends the dialog with (default 0x10)
//   OnMessage(msg, wParam, lParam, answer)  sees every message first; true
//                     when it answered it (the common handling is then skipped)
//   TitleText()       the title (default: the text of kTitleTextId)
//
// Messages reach the object through its dialog window, so a message that
// arrives after the screen ended touches no freed object; the class's
// current-instance pointer only serves the messages before WM_INITDIALOG and
// is cleared when the dialog returns.
#pragma once

#include <cstring>
#include <new>
#include <utility>

#include "platform/WinDef.h"
#include "platform/WinGdi.h"
#include "platform/WinUser.h"
#include "settings/DeviceSetup.h"
#include "settings/FixedRecordFile.h"
#include "settings/Language.h"
#include "settings/ParamFile.h"
#include "settings/StoredModels.h"
#include "settings/ProgramFolder.h"
#include "settings/SettingsModel.h"
#include "ui/BufferedDC.h"
#include "ui/MessageDlg.h"
#include "ui/ModalDialog.h"
#include "ui/OwnerButton.h"
#include "ui/PaintHelper.h"

// Text of the power-off question every screen asks.
constexpr int SCREEN_POWER_QUESTION = 50021;
// Text of the failure notice of any file the operator's work could not be
// written to.
constexpr int SCREEN_SAVE_FAILED = 50015;
// Text of the refusal of a journal held back by a cut-off save that could
// not be undone: nothing is written into it until then.
constexpr int SCREEN_CUT_OFF_SAVE_STUCK = 50093;
// The same where the card fails (a write it does not confirm, an I/O error,
// an unreadable roll-back) rather than being read-only: the operator's next
// step is to check the card, not to unlock it.
constexpr int SCREEN_CUT_OFF_SAVE_FAILING = 50098;
// The same where two journals whose names differ only in letter case could
// own the cut-off save: one of them is renamed on a PC.
constexpr int SCREEN_CUT_OFF_SAVE_AMBIGUOUS = 50073;
// The same where the copy of the journal as found, which the undo keeps
// first, finds no room on the card (room is freed on a PC), or no free name
// (earlier copies are cleared on a PC).
constexpr int SCREEN_CUT_OFF_SAVE_CARD_FULL = 50075;
constexpr int SCREEN_CUT_OFF_SAVE_NO_COPY_NAME = 50076;
// A journal browser's write over a journal that no longer holds the records
// the screen shows: nothing was written, and the screen reads it anew.
constexpr int SCREEN_JOURNAL_CHANGED = 50074;
// A save that could not read its journal to look its record up: nothing was
// written, for it could not tell a replace from an append.
constexpr int SCREEN_JOURNAL_UNREADABLE = 50079;
// A write of a list a screen read (a catalogue, the paired sensors, a file
// deleted by its name) that found the card's file changed since (a PC,
// another card): nothing was written, and the screen shows the card anew.
constexpr int SCREEN_CARD_CHANGED = 50077;
// A file the list showed, to be deleted, that the card no longer holds: its
// row goes.
constexpr int SCREEN_ALREADY_GONE = 50078;
// A replace that found another record at its place than the one the
// operator was asked about: nothing was written.
constexpr int SCREEN_RECORD_CHANGED = 50097;
// A change that was made, but that the card did not confirm.
constexpr int SCREEN_NOT_CONFIRMED = 50099;
// A change that failed half-way and may be stored all the same.
constexpr int SCREEN_MAY_BE_STORED = 50140;
// The one choice of the box a text about a stored file is told in: a change
// made but not confirmed, or one that may be stored, is a warning (the card
// may hold it); a file already gone a notice; anything else a failure.
inline int ToldAs(int text)
{
    if (text == SCREEN_NOT_CONFIRMED || text == SCREEN_MAY_BE_STORED) return MESSAGE_WARNING;
    return text == SCREEN_ALREADY_GONE ? MESSAGE_NOTICE : MESSAGE_FAILURE;
}

// The notice of a journal write that wrote nothing: the record file's
// reason where it gave one, else the screen's own `otherwise`.
inline int JournalRefusalText(CFixedRecordFile::Refusal why, int otherwise)
{
    return why == CFixedRecordFile::Refusal::None ? otherwise : OutcomeText(OutcomeOf(why), FileKind::Journal);
}
// The kind of box an outcome is told in (by ToldAs; a name taken is a notice).
inline int OutcomeToldAs(WriteOutcome outcome)
{
    return outcome == WriteOutcome::NameTaken ? MESSAGE_NOTICE : ToldAs(OutcomeText(outcome, FileKind::Journal));
}
// The back button's place and faces, the same on every screen.
constexpr int SCREEN_BACK_X = 435;
constexpr int SCREEN_BACK_Y = 7;
constexpr int SCREEN_BACK_SIZE = 36;
constexpr int SCREEN_BACK_BITMAP = 173;
constexpr int SCREEN_BACK_PRESSED = 174;
// The title: blue bold Calibri, centred over the client width.
constexpr int SCREEN_TITLE_Y = 10;
constexpr int SCREEN_TITLE_HEIGHT = 20;
constexpr int SCREEN_TITLE_WIDTH = 7;
constexpr COLORREF SCREEN_TITLE_COLOUR = 0xFF0000;
// How many button arrays one screen may route.
constexpr int SCREEN_BUTTON_ARRAYS = 8;

// What every screen draws first: the white panel with its separator lines
// (and a frame when the factor is not 0), the corner logo and the title.
inline void PaintScreenFrame(CPaintHelper& paint, HWND window, HDC dc, HINSTANCE instance, float panelFactor,
                             LPCWSTR title)
{
    RECT client{0, 0, 0, 0};
    GetClientRect(window, &client);
    paint.DrawPanel(window, dc, panelFactor);
    paint.DrawBitmapTopLeft(instance, dc);
    paint.DrawCaption(window, dc, 0, SCREEN_TITLE_Y, client.right, title, SCREEN_TITLE_HEIGHT, SCREEN_TITLE_WIDTH,
                      SCREEN_TITLE_COLOUR, TRUE, FALSE, 0);
}

template <class Screen>
class CScreenDlg {
public:
    // Always the first three members, in this order.
    HINSTANCE m_hInstance = nullptr;
    HWND m_hParent = nullptr;
    HWND m_hWnd = nullptr;

    HFONT m_font = nullptr;
    // The settings as the program's model last told them: what the screen
    // shows (a screen may change its copy while the operator chooses). Its
    // saves never write it back; they hand the model an edit (CParamEdit).
    ParamBlock m_params;
    // Where an editor of a catalogue entry opened the screen: the entry's
    // values, which the screen shows and edits instead of the card's
    // settings (it reads and writes nothing of "param.qav").
    ParamBlock* m_entryValues = nullptr;
    CProgramFolder m_folder;
    CPaintHelper m_paint;
    CLanguage m_language;
    CMessageDlg m_messageBox;
    // The settings file could not be read as the screen opened: it shows the
    // factory values, and says so.
    bool m_settingsUnreadable = false;

    CScreenDlg(const CScreenDlg&) = delete;
    CScreenDlg& operator=(const CScreenDlg&) = delete;

    static constexpr bool kDefaultsWhenUnread = true;

    // The screen being run, while its dialog runs; nullptr otherwise.
    static Screen* Current() { return s_current; }

    // The opening of a screen that takes nothing but its owner. Screens with
    // further arguments write their own DoModal from BeginModal and RunTemplate.
    BOOL DoModal(HINSTANCE instance, HWND parent)
    {
        BeginModal(instance, parent);
        return Answered(RunTemplate());
    }
    // The same on an entry's values (see m_entryValues).
    BOOL DoModal(HINSTANCE instance, HWND parent, ParamBlock* entryValues)
    {
        m_entryValues = entryValues;
        return DoModal(instance, parent);
    }

    // The message TellOverOpenScreen posts.
    static constexpr UINT kTellOverOpenScreen = WM_APP + 45;

    static INT_PTR CALLBACK StaticDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        return RouteDialogMessage(s_current, hwnd, msg, wParam, lParam);
    }

    INT_PTR DlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        INT_PTR answer = 0;
        if (Self().OnMessage(msg, wParam, lParam, answer)) return answer;
        switch (msg) {
        case WM_INITDIALOG:
            m_hWnd = hwnd;
            Self().OnInitDialog();
            if (m_settingsUnreadable) TellOverOpenScreen(UnreadableAtOpenText(FileKind::Settings));
            return TRUE;
        case WM_PAINT:
            PaintScreen();
            return Screen::kUnhandledAnswer;
        case WM_ERASEBKGND: return Screen::kEraseAnswer;
        case kTellOverOpenScreen:
            ShowMessage(MESSAGE_FAILURE, static_cast<int>(wParam));
            return TRUE;
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORDLG: return ScreenColourBrush(msg, wParam);
        case WM_DRAWITEM:
            RouteDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return Screen::kUnhandledAnswer;
        case WM_TIMER:
            Self().OnTimer(static_cast<UINT_PTR>(wParam));
            return Screen::kUnhandledAnswer;
        case WM_CLOSE:
            Self().OnClose();
            DestroyButtons();
            EndDialog(hwnd, Self().CloseResult());
            return TRUE;
        case WM_POWERKEY:
        case WM_POWERKEY_SHELL:
            PowerKeyPath();
            return Screen::kUnhandledAnswer;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            if (Self().OnCommand(id, HIWORD(wParam), reinterpret_cast<HWND>(lParam), answer)) return answer;
            if (Screen::kBackId != 0 && id == Screen::kBackId) {
                EndDialog(hwnd, WM_COMMAND);
                return TRUE;
            }
            return Screen::kUnhandledAnswer;
        }
        default: return Screen::kUnhandledAnswer;
        }
    }

protected:
    CScreenDlg(int fontHeight = 18, int fontWeight = FW_NORMAL)
    {
        std::memset(&m_params, 0, sizeof m_params);
        m_font = m_paint.MakeFont(u"Calibri", fontHeight, 0, fontWeight, 0);
    }
    ~CScreenDlg()
    {
        Settings().Forget(this);
        if (m_font) DeleteObject(m_font);
    }

    // ---- the defaults a screen hides with its own
    void OnLoadSettings() {}
    // The model told a save's or a guarded delete's outcome (m_params holds
    // what the card holds): a screen that shows the card's settings shows
    // them anew.
    void OnSettingsChanged() { InvalidateRect(m_hWnd, nullptr, FALSE); }
    void OnInitDialog() {}
    void PaintFrame(HDC dc)
    {
        PaintScreenFrame(m_paint, m_hWnd, dc, m_hInstance, Screen::kPanelFactor, Self().TitleText());
    }
    void PaintContent(HDC) {}
    bool OnCommand(int, int, HWND, INT_PTR&) { return false; }
    void OnTimer(UINT_PTR) {}
    void OnClose() {}
    INT_PTR CloseResult() const { return WM_CLOSE; }
    bool OnMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }
    LPCWSTR TitleText() { return Screen::kTitleTextId ? m_language.GetText(Screen::kTitleTextId) : u""; }

    // ---- the steps of DoModal
    // Keeps the owner, makes this the class's current screen and runs the
    // initialisation step.
    void BeginModal(HINSTANCE instance, HWND parent)
    {
        m_hInstance = instance;
        m_hParent = parent;
        s_current = &Self();
        LoadSettings();
    }
    // Runs the template; the value the dialog ended with (0 when the template
    // is missing or the dialog could not be shown).
    INT_PTR RunTemplate()
    {
        INT_PTR end = 0;
        if (!RunDialogTemplate(m_hInstance, Screen::kTemplateId, m_hParent, StaticDlgProc, end)) end = 0;
        s_current = nullptr;
        m_hWnd = nullptr;
        Settings().Forget(this);
        return end;
    }
    // Gives up after BeginModal without running the template (the screen has
    // nothing to work on): the class has no current screen again.
    void CancelModal()
    {
        s_current = nullptr;
        Settings().Forget(this);
    }
    // Whether a dialog's end value counts as true: non-zero and not the
    // failure -1.
    static BOOL Answered(INT_PTR end) { return DialogAnswered(end); }

    // The initialisation step: the settings copy (the card's, through the
    // program's model, with the factory values written where the card has no
    // settings file, unless the screen says not to; shown but never written,
    // and told at open, where it cannot be read; an entry's values where an
    // editor handed them over), the language table, then the screen's own
    // part. A screen on the card's settings listens to the model until it
    // ends.
    void LoadSettings()
    {
        m_settingsUnreadable = false;
        if (m_entryValues) {
            m_params = *m_entryValues;
        } else {
            Settings().Load(Screen::kDefaultsWhenUnread);
            m_params = Settings().Block();
            m_settingsUnreadable = Screen::kDefaultsWhenUnread && Settings().State() == SettingsState::Unreadable;
            Settings().Listen(this, [this](const ParamBlock& block) {
                m_params = block;
                if (m_hWnd) Self().OnSettingsChanged();
            });
        }
        m_language.Load();
        Self().OnLoadSettings();
    }
    // The program's settings model.
    static CSettingsModel& Settings() { return CSettingsModel::Program(); }

    // ---- helpers for the screens
    // Button arrays the base routes WM_DRAWITEM to and destroys on WM_CLOSE,
    // in the order they were added.
    void AddButtons(COwnerButton* buttons, int count)
    {
        if (m_arrayCount < SCREEN_BUTTON_ARRAYS && buttons && count > 0) {
            m_arrays[m_arrayCount] = buttons;
            m_arraySizes[m_arrayCount] = count;
            ++m_arrayCount;
        }
    }
    // The back button in the top right corner.
    HWND CreateBackButton(COwnerButton& button)
    {
        return button.Create(m_hWnd, m_hInstance, SCREEN_BACK_X, SCREEN_BACK_Y, SCREEN_BACK_SIZE, SCREEN_BACK_SIZE,
                             Screen::kBackId, SCREEN_BACK_BITMAP, SCREEN_BACK_PRESSED, 0);
    }
    // A message of this screen's language table through its own message box.
    int ShowMessage(int type, int textId)
    {
        return m_messageBox.Show(m_hInstance, m_hWnd, type, m_language.GetText(textId));
    }
    // A failure told once the screen is up, over what it explains (an empty
    // list of a file that could not be read at open).
    void TellOverOpenScreen(int textId) { PostMessageW(m_hWnd, kTellOverOpenScreen, static_cast<WPARAM>(textId), 0); }
    // Writes the edit onto the settings block as the card holds it now (or
    // onto the entry's values); the model then tells every screen what the
    // card holds. `before` gets the card's block the edit was applied to.
    WriteOutcome StoreEdit(const CParamEdit& edit, ParamBlock* before = nullptr)
    {
        if (!m_entryValues) return Settings().Save(edit, before);
        if (before) *before = *m_entryValues;
        if (!edit.ApplyTo(*m_entryValues)) return WriteOutcome::Changed;
        m_params = *m_entryValues;
        return WriteOutcome::Written;
    }
    // The same, with a save that wrote nothing told to the operator (50015,
    // a write-protected card,
    // or the text of a card whose settings file cannot be read, or of one
    // whose block no longer holds what the edit expects) and answered false,
    // so the screen never shows it as done. The model then shows every
    // screen what the card holds. One made but not confirmed is told so,
    // and answered true.
    bool SaveEdit(const CParamEdit& edit)
    {
        const WriteOutcome outcome = StoreEdit(edit);
        if (outcome == WriteOutcome::Written) return true;
        const int text = SettingsNotSavedText(outcome);
        ShowMessage(ToldAs(text), text);
        return IsMade(outcome);
    }
    // What a settings save that wrote nothing is told as.
    static int SettingsNotSavedText(WriteOutcome outcome)
    {
        return outcome == WriteOutcome::Failed ? SCREEN_SAVE_FAILED : OutcomeText(outcome, FileKind::Settings);
    }
    // Tells the operator an outcome of a stored file's write (nothing for
    // Written); true when the write was made.
    bool TellOutcome(WriteOutcome outcome, FileKind kind)
    {
        if (outcome != WriteOutcome::Written) ShowMessage(OutcomeToldAs(outcome), OutcomeText(outcome, kind));
        return IsMade(outcome);
    }
    // Tells a whole-file write that answered false (a scheme, a reference,
    // the language choice) by the platform's last error, which the caller
    // cleared before it: made but not confirmed is a warning and true (the
    // card holds it); a write-protected card says so; else 50015.
    bool TellRewriteFailure()
    {
        const WriteOutcome outcome = OutcomeOfLastError();
        const int text = outcome == WriteOutcome::Failed ? SCREEN_SAVE_FAILED : OutcomeText(outcome, FileKind::ListedFile);
        ShowMessage(ToldAs(text), text);
        return IsMade(outcome);
    }
    // Reads the settings again into the copy (another program may have
    // changed them); false, with the copy as it was, when they cannot be
    // read.
    bool ReloadSettings()
    {
        if (m_entryValues) return true;
        if (Settings().Load(false) == SettingsState::Unreadable) return false;
        m_params = Settings().Block();
        return true;
    }
    // The delete of an entry the card's settings may name as the current
    // one, in its steps: refused with the notice `currentText` where the
    // screen shows it current; the question `questionText` (0: none); then
    // `remove` goes out only while the card's settings, read as it does, do
    // not name the entry (`isCurrent`), else the notice again, or the
    // settings' own text where they cannot be read. True when `remove` ran:
    // `outcome` is then its outcome, for the caller to tell in its file's
    // terms. Every screen on the settings is shown the card anew.
    template <class IsCurrent, class Remove>
    bool DeleteUnlessCurrent(const IsCurrent& isCurrent, int currentText, int questionText, const Remove& remove,
                             WriteOutcome& outcome)
    {
        if (isCurrent(m_params)) {
            ShowMessage(MESSAGE_NOTICE, currentText);
            return false;
        }
        if (questionText != 0 && ShowMessage(MESSAGE_QUESTION, questionText) != 1) return false;
        CSettingsModel::Held held = CSettingsModel::Held::No;
        outcome = Settings().DeleteUnlessCurrent(isCurrent, remove, &held);
        if (held == CSettingsModel::Held::Current) ShowMessage(MESSAGE_NOTICE, currentText);
        if (held == CSettingsModel::Held::SettingsUnreadable)
            ShowMessage(MESSAGE_FAILURE, OutcomeText(WriteOutcome::Unreadable, FileKind::Settings));
        return held == CSettingsModel::Held::No;
    }
    // The power key: question 50021; on yes the handheld is switched off and
    // the screen stays as it was for when it wakes. A question already open
    // refuses the second one, so nothing happens then.
    void PowerKeyPath()
    {
        if (ShowMessage(MESSAGE_QUESTION, SCREEN_POWER_QUESTION) == 1) PowerOffDevice();
    }
    void RouteDrawItem(const DRAWITEMSTRUCT* item)
    {
        if (!item) return;
        for (int a = 0; a < m_arrayCount; ++a)
            for (int i = 0; i < m_arraySizes[a]; ++i)
                if (m_arrays[a][i].m_hWnd && m_arrays[a][i].m_hWnd == item->hwndItem) m_arrays[a][i].DrawItem(item);
    }
    void DestroyButtons()
    {
        for (int a = 0; a < m_arrayCount; ++a)
            for (int i = 0; i < m_arraySizes[a]; ++i) m_arrays[a][i].Destroy();
    }
    // The painting steps: panel, corner logo, title, the screen's content,
    // all into the off-screen context, copied to the window in one step.
    void PaintScreen()
    {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(m_hWnd, &ps);
        RECT client;
        GetClientRect(m_hWnd, &client);
        CBufferedDC* buffered = new (std::nothrow) CBufferedDC(hdc, RECT{0, 0, client.right, client.bottom});
        if (buffered) {
            HDC dc = buffered->m_hDC;
            Self().PaintFrame(dc);
            Self().PaintContent(dc);
            delete buffered;
        }
        EndPaint(m_hWnd, &ps);
    }

private:
    Screen& Self() { return static_cast<Screen&>(*this); }

    static inline Screen* s_current = nullptr;
    COwnerButton* m_arrays[SCREEN_BUTTON_ARRAYS] = {};
    int m_arraySizes[SCREEN_BUTTON_ARRAYS] = {};
    int m_arrayCount = 0;
};

// The opener's part: allocate the screen, run it, delete it. An allocation
// that fails opens nothing and counts as a screen that was not confirmed.
template <class Screen, class... Args>
BOOL RunScreen(Args&&... args)
{
    Screen* screen = new (std::nothrow) Screen();
    if (!screen) return FALSE;
    BOOL result = screen->DoModal(std::forward<Args>(args)...);
    delete screen;
    return result;
}
