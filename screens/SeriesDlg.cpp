/*
 * Runs a measuring series over the positions of a car scheme, for the wheel (qav) or the disc
 * (qod) record family that Disc() picks. Prepare copies the caller's record. A one-shot start
 * timer, or the first command, reads the journal once, marks measured positions and reloads each
 * stored result into the controller's slots. The value list shows the controller's loaded result
 * for the current slot. Step buttons and saved measurements move the scheme's position, and
 * FollowPosition makes the record names, loaded result, scroll bar, buttons and list follow it. A
 * status timer ties the measure button and the controller's port to the link monitor.
 */
#include "screens/SeriesDlg.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/WinText.h"
#include "screens/MeasureDlg.h"
#include "screens/MeasuringScreens.h"
#include "screens/RecordInfoDlg.h"
#include "ui/BusyAnimation.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
// Language text ids for the measure caption, the list's middle column header and the failure
// notices this screen shows.
constexpr int kTextMeasure = 50114;
constexpr int kTextMeasured = 40601;
constexpr int kTextZeroFailed = 50051;
constexpr int kTextJournalUnreadable = 50066;
constexpr int kTextSettingsUnreadable = 50072;

// The record panel and the arguments of its drawing.
constexpr int kPanelX = 3, kPanelY = 50, kPanelFontWidth = 6, kPanelFontHeight = 14, kPanelLineStep = 13;

// A button's id and rectangle, then the three image ids that Create takes for its normal, pressed
// and disabled states.
struct ButtonPlace {
    int id, x, y, w, h, normal, pressed, disabled;
};
// Created into slots kSlotPrevPosition + i, so this order must match the slot order; the ids are
// the ones Step switches on.
constexpr ButtonPlace kStepPlaces[4] = {
    {CSeriesDlg::kPrevPositionId, 384, 170, 41, 41, 616, 617, 618},
    {CSeriesDlg::kNextPositionId, 434, 170, 41, 41, 610, 611, 612},
    {CSeriesDlg::kPrevCarId, 384, 220, 41, 41, 613, 614, 615},
    {CSeriesDlg::kNextCarId, 434, 220, 41, 41, 607, 608, 609},
};

// The measure button of each device type (1 to 4).
constexpr ButtonPlace kMeasurePlaces[4] = {
    {CSeriesDlg::kMeasureId, 384, 52, 90, 111, 693, 692, 691},
    {CSeriesDlg::kMeasureQunId, 384, 52, 90, 0, 690, 689, 688},
    {CSeriesDlg::kMeasureQemId, 384, 52, 90, 0, 687, 686, 685},
    {CSeriesDlg::kMeasureId, 384, 52, 90, 111, 763, 764, 765},
};

// Value-list columns: no header is shown.
constexpr int kColumnWidths[3] = {30, 56, 36};
// The value list's rectangle, right of the record panel and above the step buttons.
constexpr int kListX = 235, kListY = 48, kListWidth = 143, kListHeight = 97;

// Page steps of one refresh are bounded by what the widest car can need.
constexpr int kMaxPageSteps = (SCHEME_MAX_AXLES * 48 + 23) / CSeriesDlg::kPageStep + 2;

}  // namespace

CSeriesDlg::CSeriesDlg()
{
    // Both records start zeroed; Prepare then overwrites only the one of the family that Disc()
    // picks.
    std::memset(&m_qav, 0, sizeof m_qav);
    std::memset(&m_qod, 0, sizeof m_qod);
    m_listFont = m_paint.MakeFont(u"Calibri", 14, 6, FW_NORMAL, 0);
    // Every row the table can build (the switches may ask for more than 22).
    m_rows = new (std::nothrow) ResultRow[RESULT_TABLE_ROWS]();
}

// The font and row table are the screen's own; delete[] on a null m_rows (failed allocation) does
// nothing.
CSeriesDlg::~CSeriesDlg()
{
    if (m_listFont) DeleteObject(m_listFont);
    delete[] m_rows;
}

// Any missing collaborator, a failed row allocation or a null record of the chosen family cancels
// the modal start. The screen then works on its own copy of the record.
bool CSeriesDlg::Prepare(HINSTANCE instance, HWND parent, CMeasureController* controller, QavJournalRecord* qav,
                         QodJournalRecord* qod, CScheme* scheme, CLinkMonitor* linkMonitor)
{
    BeginModal(instance, parent);
    const bool disc = Disc();
    if (!m_rows || !controller || !scheme || !linkMonitor || (disc ? qod == nullptr : qav == nullptr)) {
        CancelModal();
        return false;
    }
    if (disc)
        m_qod = *qod;
    else
        m_qav = *qav;
    m_controller = controller;
    m_scheme = scheme;
    m_linkMonitor = linkMonitor;
    return true;
}

// A failed Prepare returns FALSE without running the template.
BOOL CSeriesDlg::DoModal(HINSTANCE instance, HWND parent, CMeasureController* controller, QavJournalRecord* qav,
                         QodJournalRecord* qod, CScheme* scheme, CLinkMonitor* linkMonitor)
{
    if (!Prepare(instance, parent, controller, qav, qod, scheme, linkMonitor)) return FALSE;
    return Answered(RunTemplate());
}

void CSeriesDlg::OnLoadSettings()
{
    m_statusImages.Load(m_hInstance);
    // Settings that cannot be read are told once the series has started,
    // with what they mean here (no values to show), not twice.
    m_settingsUnreadable = false;
}

LPCWSTR CSeriesDlg::TitleText()
{
    return m_language.GetText(MeasuringTitleId(m_params.deviceType));
}

// ---------------------------------------------------------------- controls

void CSeriesDlg::OnInitDialog()
{
    CreateControls();
    SetTimer(m_hWnd, kStatusTimer, kStatusMs, nullptr);
    // Loading the series is left to the start timer (or the first command), not done while the
    // controls are being created.
    SetTimer(m_hWnd, kStartTimer, kStartDelayMs, nullptr);
}

void CSeriesDlg::CreateControls()
{
    AddButtons(m_buttons, 7);
    CreateBackButton(m_buttons[kSlotBack]);
    // A device type outside 1 to 4 falls back to 1, so type 0 uses kMeasurePlaces[0] and the index
    // never leaves the table.
    const int type = m_params.deviceType >= 1 && m_params.deviceType <= 4 ? m_params.deviceType : 1;
    const ButtonPlace& m = kMeasurePlaces[type - 1];
    COwnerButton& measure = m_buttons[kSlotMeasure];
    measure.Create(m_hWnd, m_hInstance, m.x, m.y, m.w, m.h, m.id, m.normal, m.pressed, m.disabled);
    measure.SetCaption(m_language.GetText(kTextMeasure), kWhite, FALSE, TRUE, FALSE, 0, 0);
    m_buttons[kSlotRecordData].Create(m_hWnd, m_hInstance, 193, 52, 41, 41, kRecordDataId, 273, 274, 0);
    for (int i = 0; i < 4; ++i) {
        const ButtonPlace& p = kStepPlaces[i];
        m_buttons[kSlotPrevPosition + i].Create(m_hWnd, m_hInstance, p.x, p.y, p.w, p.h, p.id, p.normal, p.pressed,
                                                p.disabled);
    }
}

void CSeriesDlg::CreateValueList()
{
    // The list is created once; later calls only refill it from the controller's current result.
    if (!m_list.m_hWnd) {
        m_list.Create(m_hWnd, m_hInstance, kValueListId, kListX, kListY, kListWidth, kListHeight, FALSE, FALSE);
        m_list.SetTextColor(0x000000);
        m_list.SetFont(m_listFont);
        m_list.InsertColumn(0, u"", LVCFMT_LEFT, kColumnWidths[0], 0);
        m_list.InsertColumn(1, m_language.GetText(kTextMeasured), LVCFMT_LEFT, kColumnWidths[1], 1);
        m_list.InsertColumn(2, u"", LVCFMT_LEFT, kColumnWidths[2], 2);
    }
    FillValueList();
}

void CSeriesDlg::FillValueList()
{
    BYTE count = 0;
    if (Disc())
        m_results.BuildDiscTable(m_controller->m_discResult, 0, m_rows, RESULT_TABLE_ROWS, &count, 0);
    else
        m_results.BuildWheelTable(m_controller->m_result, m_controller->m_result, 0, m_rows, RESULT_TABLE_ROWS,
                                  &count, 0);
    // The builders may report more rows than the table holds; clamping keeps every m_rows index
    // inside the allocation.
    m_rowCount = count > RESULT_TABLE_ROWS ? RESULT_TABLE_ROWS : count;
    // The verdict words are copied into fixed buffers once, then used by FormatRowValue for every
    // row.
    WCHAR pass[RESULT_VALUE_CHARS] = {};
    WCHAR fail[RESULT_VALUE_CHARS] = {};
    qplat::CopyField(pass, RESULT_VALUE_CHARS, m_language.GetText(TEXT_VERDICT_PASS));
    qplat::CopyField(fail, RESULT_VALUE_CHARS, m_language.GetText(TEXT_VERDICT_FAIL));
    m_list.DeleteAllItems();
    for (int i = 0; i < m_rowCount; ++i) {
        const ResultRow& row = m_rows[i];
        m_list.InsertItem(i, qplat::FieldText(row.name, RESULT_NAME_CHARS).c_str());
        WCHAR value[RESULT_VALUE_CHARS] = {};
        FormatRowValue(value, RESULT_VALUE_CHARS, row, pass, fail);
        m_list.SetItemText(i, 1, value);
        m_list.SetItemText(i, 2, qplat::FieldText(row.units, RESULT_UNITS_CHARS).c_str());
    }
}

LRESULT CSeriesDlg::OnListCustomDraw(NMLVCUSTOMDRAW* draw)
{
    if (!draw) return CDRF_DODEFAULT;
    switch (draw->nmcd.dwDrawStage) {
    // Asking for sub-item notifications is what lets each column get its own colours below.
    case CDDS_PREPAINT:
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        const int item = static_cast<int>(draw->nmcd.dwItemSpec);
        if (draw->iSubItem == 1) {
            // Status 2 gets the out fill and status 1 the warning fill, both with white text. Any
            // other status, or an item outside the built rows, is drawn as a plain value.
            const BYTE status = item >= 0 && item < m_rowCount ? m_rows[item].status : 0;
            if (status == 2 || status == 1) {
                draw->clrText = 0xFFFFFF;
                draw->clrTextBk = status == 2 ? RESULT_OUT_FILL : RESULT_WARNING_FILL;
            } else {
                draw->clrText = RESULT_VALUE_TEXT;
                draw->clrTextBk = 0xFFFFFF;
            }
            return CDRF_NEWFONT;
        }
        if (draw->iSubItem == 0 || draw->iSubItem == 2) {
            draw->clrText = 0x000000;
            draw->clrTextBk = 0xFFFFFF;
            return CDRF_NEWFONT;
        }
        return CDRF_DODEFAULT;
    }
    default: return CDRF_DODEFAULT;
    }
}

void CSeriesDlg::CreateScrollBar()
{
    if (!m_scroll.bar.m_hWnd) m_scroll.bar.Create(m_hWnd, m_hInstance, kScrollBarId, 1, 254, 372, 15);
    UpdateScrollRange();
}

void CSeriesDlg::UpdateScrollRange()
{
    const int w = CSchemeView::CarWidth(m_scheme->cars, m_scheme->currentCar);
    CDiagramScroll& s = m_scroll;
    s.position = 0;
    // The position is reset to 0 on every call. A car at least kScrollFrom wide shows the bar with
    // range 0 to width minus kScrollVisible; a narrower car hides the bar and pins the range to
    // zero.
    if (w >= kScrollFrom) {
        s.minimum = 0;
        s.maximum = w - kScrollVisible;
        s.bar.SetRange(s.minimum, s.maximum, FALSE);
        s.bar.SetPos(s.position, TRUE);
        s.bar.Show(SW_SHOW);
    } else {
        s.minimum = s.maximum = 0;
        s.bar.SetPos(0, FALSE);
        s.bar.Show(SW_HIDE);
    }
}

// Recomputing the range puts the view back at 0, and the loops then page until the current axle's
// x lies within the view. The position changes only through the bar's handling, which is why each
// loop compares it with its value before the page.
void CSeriesDlg::RefreshList()
{
    UpdateScrollRange();
    if (!m_scroll.bar.m_visible) {
        m_scroll.position = 0;
        return;
    }
    const int x = CSchemeView::AxleX(m_scheme->cars, m_scheme->currentCar, m_scheme->currentAxle);
    // Each page goes through the bar's own handling; a position the range
    // cannot reach ends the stepping instead of repeating it for ever.
    for (int i = 0; i < kMaxPageSteps && x > m_scroll.position + kScrollFrom; ++i) {
        const int before = m_scroll.position;
        m_scroll.bar.PageDown();
        if (m_scroll.position == before) break;
    }
    for (int i = 0; i < kMaxPageSteps && x < m_scroll.position - 39; ++i) {
        const int before = m_scroll.position;
        m_scroll.bar.PageUp();
        if (m_scroll.position == before) break;
    }
}

// Each step button is disabled at the matching end of the scheme, for example the next-car button
// on the last car.
void CSeriesDlg::UpdateStepButtons()
{
    m_buttons[kSlotPrevPosition].Enable(m_scheme->atFirst ? FALSE : TRUE);
    m_buttons[kSlotNextPosition].Enable(m_scheme->atLast ? FALSE : TRUE);
    m_buttons[kSlotPrevCar].Enable(m_scheme->atFirstCar ? FALSE : TRUE);
    m_buttons[kSlotNextCar].Enable(m_scheme->atLastCar ? FALSE : TRUE);
}

// ---------------------------------------------------------------- the start

void CSeriesDlg::OnTimer(UINT_PTR id)
{
    if (id == kStartTimer) {
        RunStart();
        return;
    }
    if (id != kStatusTimer) return;
    // The measure button is enabled only while the monitor reports exactly 1. The controller's
    // port follows the monitor's on every tick.
    m_buttons[kSlotMeasure].Enable(m_linkMonitor->m_connected.load() == 1 ? TRUE : FALSE);
    m_controller->SetPort(m_linkMonitor->m_comPort.load());
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CSeriesDlg::RunStart()
{
    // Whether the timer or a command triggers it first, the series is loaded only once, and the
    // start timer is stopped either way.
    if (m_started) return;
    m_started = true;
    KillTimer(m_hWnd, kStartTimer);
    StartBusyAnimation(m_hInstance, m_hWnd, 0, 50);
    const bool read = StartSeries();
    InvalidateRect(m_hWnd, nullptr, FALSE);
    StopBusyAnimation();
    // An unreadable journal leaves every position unmarked: the operator
    // is told, so that it does not read as nothing stored yet.
    if (!read) ShowMessage(MESSAGE_FAILURE, kTextJournalUnreadable);
    // Without the settings the value list cannot say what is measured:
    // an empty list must not read as nothing to show.
    if (!m_results.SettingsRead()) ShowMessage(MESSAGE_FAILURE, kTextSettingsUnreadable);
}

bool CSeriesDlg::StartSeries()
{
    // Stored and current results are cleared first; the reload below refills only the positions
    // found in the journal.
    m_controller->ClearStoredResults();
    m_controller->ResetResults(0);
    bool read = true;
    if (Disc()) {
        std::vector<JournalHead> journal;
        read = m_scheme->ReadJournalQod(&journal) == 1;
        // The record names are taken from the screen's record before the journal marks positions
        // measured.
        m_scheme->TakeRecordNamesQod(m_qod);
        m_scheme->MarkMeasuredPositionsInQod(journal, m_qod);
        // The reload is called before `&& read`, so it still runs after a failed journal read,
        // while the failure is kept.
        read = ReloadQodResults(journal) && read;
    } else {
        std::vector<JournalHead> journal;
        read = m_scheme->ReadJournal(&journal) == 1;
        m_scheme->TakeRecordNames(m_qav);
        m_scheme->MarkMeasuredPositionsIn(journal, m_params.deviceType, m_qav);
        read = ReloadQavResults(journal) && read;
    }
    CreateValueList();
    CreateScrollBar();
    UpdateStepButtons();
    return read;
}

int CSeriesDlg::CurrentSlot() const
{
    // Type 3 keeps one result slot per axle; the other types keep one per scheme entry.
    return m_params.deviceType == 3 ? m_scheme->GetAxleListIndex() : m_scheme->currentEntry;
}

bool CSeriesDlg::ReloadQavResults(const std::vector<JournalHead>& journal)
{
    bool read = true;
    auto work = std::make_unique<QavJournalRecord>(m_qav);
    // The order count is clamped to SCHEME_MAX_ORDER so order[i] stays in bounds.
    const int n = m_scheme->orderCount < SCHEME_MAX_ORDER ? m_scheme->orderCount : SCHEME_MAX_ORDER;
    for (int i = 0; i < n; ++i) {
        if (m_scheme->order[i].state < STATE_MEASURED) continue;
        // Selecting the entry moves the scheme's current position, which FillRecordNames reads.
        // The work record is a copy, so m_qav keeps the screen's names.
        m_scheme->SelectEntry(i, -1);
        m_scheme->FillRecordNames(work.get());
        // Each measured position's record is read alone; one that cannot be
        // is told (as the journal that cannot be read), never drawn from zeros.
        const int found = m_scheme->FindRecordIn(journal, work.get(), 1, 0);
        // Once one record could not be read, read stays false, but the remaining positions are
        // still reloaded.
        read = read && found != SCHEME_RECORD_UNREAD;
        if (found < 0) continue;
        m_controller->RecomputeFromRecord(*work, m_params.deviceType);
        // The slot is chosen the same way as in CurrentSlot, so a later LoadResult finds this
        // result.
        m_controller->StoreResult(m_params.deviceType == 3 ? m_scheme->GetAxleListIndex() : i);
    }
    // The loop leaves the scheme on the last measured entry, so the first entry is selected again
    // and its slot loaded.
    m_scheme->SelectEntry(0, -1);
    m_controller->LoadResult(CurrentSlot());
    return read;
}

bool CSeriesDlg::ReloadQodResults(const std::vector<JournalHead>& journal)
{
    bool read = true;
    auto work = std::make_unique<QodJournalRecord>(m_qod);
    const int n = m_scheme->orderCount < SCHEME_MAX_ORDER ? m_scheme->orderCount : SCHEME_MAX_ORDER;
    for (int i = 0; i < n; ++i) {
        if (m_scheme->order[i].state < STATE_MEASURED) continue;
        m_scheme->SelectEntry(i, -1);
        m_scheme->FillRecordNamesQod(work.get());
        const int found = m_scheme->FindRecordInQod(journal, work.get(), 1, 0);
        read = read && found != SCHEME_RECORD_UNREAD;
        if (found < 0) continue;
        m_controller->RecomputeDiscRecord(*work);
        // Disc results are stored by order index i.
        m_controller->StoreResultExtra(i);
    }
    m_scheme->SelectEntry(0, -1);
    m_controller->LoadResultExtra(0);
    return read;
}

// ---------------------------------------------------------------- commands

bool CSeriesDlg::OnCommand(int id, int, HWND, INT_PTR& answer)
{
    answer = TRUE;
    // Every command but back loads the series first, so a touch that comes before the start timer
    // still acts on a loaded series.
    if (id != kBackId) RunStart();
    switch (id) {
    case kBackId:
        KillTimer(m_hWnd, kStatusTimer);
        EndDialog(m_hWnd, WM_COMMAND);
        return true;
    case kRecordDataId: OpenRecordData(); return true;
    case kPrevPositionId:
    case kNextPositionId:
    case kPrevCarId:
    case kNextCarId: Step(id); return true;
    case kMeasureId:
    case kMeasureQunId:
    case kMeasureQemId: MeasurePosition(); return true;
    default: answer = 0; return false;
    }
}

// The record-data screen edits m_qav or m_qod in place; the scheme takes the edited names back,
// and the whole screen repaints.
void CSeriesDlg::OpenRecordData()
{
    // The record-data screen is this screen's: it comes back here.
    RunScreen<CRecordInfoDlg>(m_hInstance, m_hWnd, &m_qav, &m_qod);
    if (Disc())
        m_scheme->TakeRecordNamesQod(m_qod);
    else
        m_scheme->TakeRecordNames(m_qav);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

// The order matters: the names and loaded result must follow the new position before the scroll,
// buttons and list are refreshed from them.
void CSeriesDlg::FollowPosition()
{
    if (Disc()) {
        m_scheme->FillRecordNamesQod(&m_qod);
        m_controller->LoadResultExtra(CurrentSlot());
    } else {
        m_scheme->FillRecordNames(&m_qav);
        m_controller->LoadResult(CurrentSlot());
    }
    RefreshList();
    UpdateStepButtons();
    FillValueList();
}

// An id that is not a step button returns without refreshing.
void CSeriesDlg::Step(int id)
{
    switch (id) {
    case kPrevPositionId: m_scheme->PrevPosition(); break;
    case kNextPositionId: m_scheme->NextPosition(); break;
    case kPrevCarId: m_scheme->PrevCar(); break;
    case kNextCarId: m_scheme->NextCar(); break;
    default: return;
    }
    FollowPosition();
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CSeriesDlg::MeasurePosition()
{
    const BYTE type = m_params.deviceType;
    // For types 2 and 3 the monitor is stopped while the gauge is zeroed, and it is restarted even
    // when zeroing fails.
    if (type == 2 || type == 3) {
        // The gauge is zeroed on the axle before the measuring screen opens;
        // it cannot measure against a zero it did not take.
        m_linkMonitor->Stop();
        const int zeroed = m_controller->ZeroGauge();
        m_linkMonitor->Start(m_hWnd);
        if (!zeroed) {
            ShowMessage(MESSAGE_FAILURE, kTextZeroFailed);
            return;
        }
    }
    // ask is 1 only when the position's state is exactly current plus measured. Otherwise the
    // results are reset, so the measuring screen starts empty.
    const BYTE ask = m_scheme->GetCurrentState() == (STATE_CURRENT | STATE_MEASURED) ? 1 : 0;
    if (ask == 0) m_controller->ResetResults(0);
    const BOOL saved = RunScreen<CMeasureDlg>(m_hInstance, m_hWnd, m_controller, &m_qav, &m_qod, m_linkMonitor, ask);
    // After a save, the result is stored in the slot of the position just measured before the
    // scheme advances. FollowPosition then loads the next position's slot.
    if (saved) {
        const int slot = CurrentSlot();
        if (Disc())
            m_controller->StoreResultExtra(slot);
        else
            m_controller->StoreResult(slot);
        m_scheme->MarkCurrentMeasured();
        m_scheme->NextPosition();
        FollowPosition();
    }
    // The measuring screen leaves the monitor stopped, or running for its
    // own window: either way it polls for this screen from now on.
    m_linkMonitor->Start(m_hWnd);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---------------------------------------------------------------- messages

bool CSeriesDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR& answer)
{
    if (msg == WM_HSCROLL) {
        // The bar's own requests, and the pages the screen asks for itself.
        const HWND from = reinterpret_cast<HWND>(lParam);
        // WM_HSCROLL from another bar is left to default handling. A null lParam, sent for the
        // screen's own page steps, is handled like the bar's own requests.
        if (!m_scroll.bar.m_hWnd || (from != nullptr && from != m_scroll.bar.m_hWnd)) return false;
        // The high word is cast to short so the thumb position keeps its sign.
        if (m_scroll.Scroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam))))
            InvalidateRect(m_hWnd, nullptr, FALSE);
        answer = TRUE;
        return true;
    }
    if (msg != WM_NOTIFY || lParam == 0) return false;
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Only custom-draw notifications from this screen's value list are handled here.
    if (header->idFrom != static_cast<UINT_PTR>(kValueListId) || header->code != static_cast<UINT>(NM_CUSTOMDRAW) ||
        header->hwndFrom != m_list.m_hWnd)
        return false;
    // A dialog procedure hands a notification's answer back through DWL_MSGRESULT, so the drawing
    // stage's answer is stored there.
    SetWindowLongW(m_hWnd, DWL_MSGRESULT, OnListCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam)));
    answer = TRUE;
    return true;
}

void CSeriesDlg::OnClose()
{
    // Both timers are stopped, so the start timer cannot fire into a screen that is closing.
    KillTimer(m_hWnd, kStatusTimer);
    KillTimer(m_hWnd, kStartTimer);
    m_statusImages.Free();
}

// ---------------------------------------------------------------- painting

void CSeriesDlg::PaintContent(HDC dc)
{
    if (Disc())
        m_schemeView.DrawRecordPanelQod(m_hWnd, dc, m_qod, 1, 1, kPanelX, kPanelY, kPanelFontWidth, kPanelFontHeight,
                                        kPanelLineStep);
    else
        m_schemeView.DrawRecordPanel(m_hWnd, dc, m_qav, 1, 1, kPanelX, kPanelY, kPanelFontWidth, kPanelFontHeight,
                                     kPanelLineStep);
    // Type 3 draws without an order type (-1); the other types use the scheme's order type.
    const int orderType = m_params.deviceType == 3 ? -1 : m_scheme->orderType;
    m_schemeView.DrawCar(m_hWnd, dc, kDiagramX, kDiagramY, kDiagramWidth, kDiagramHeight, m_scroll.position,
                         m_scheme->cars, m_scheme->currentCar, m_scheme->carCount, orderType, m_params.deviceType);
    const bool linked = m_linkMonitor->m_connected.load() != 0;
    // Status image 0 marks a live link and image 1 a lost one, from the same connected value that
    // gates the measure button.
    DrawLinkCorner(m_paint, m_hWnd, dc, m_statusImages.m_extra[linked ? 0 : 1], *m_linkMonitor, linked);
}
