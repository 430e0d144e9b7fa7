// The chart window: its object, window procedure, back buffer, layout and
// configuration. Drawing is in OwnerChartDraw.cpp; points, zoom, scrolling,
// bands and the stylus in OwnerChartView.cpp.
#include "ui/OwnerChart.h"

#include <algorithm>
#include <cmath>

#include "platform/WinCtrl.h"
#include "platform/WinText.h"

namespace {

// One colour per series, copied into m_seriesColor by SetDefaults. COLORREF holds 0x00BBGGRR, so
// the first entry is pure red and 0xFF0000 is pure blue.
constexpr COLORREF kDefaultSeriesColors[CHART_SERIES] = {0x0000FF, 0x0080FF, 0x0B4176, 0x00FFFF, 0x00FF80,
                                                         0x00C800, 0xFFFF00, 0xFF0000, 0xFF0080, 0x8000FF};

// Create registers this class name and creates every chart window with it, so all charts share one
// window procedure.
const WCHAR kClassName[] = u"COwnerChart";

// "Единица": the unit text until the screen names the axis.
const WCHAR kDefaultUnit[] = u"\u0415\u0434\u0438\u043d\u0438\u0446\u0430";

// Copies at most CHART_UNIT_CHARS - 1 characters and then writes a terminator. The destination
// must hold CHART_UNIT_CHARS characters. A null source gives an empty string.
void CopyUnit(WCHAR* dst, LPCWSTR src)
{
    int i = 0;
    if (src)
        for (; i < CHART_UNIT_CHARS - 1 && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
}

// Stops at CHART_UNIT_CHARS even without a terminator, so a full buffer gives CHART_UNIT_CHARS.
int TextLength(const WCHAR* text)
{
    int n = 0;
    while (n < CHART_UNIT_CHARS && text[n]) ++n;
    return n;
}

// A division count of zero (or a collapsed range) would divide by zero; such
// an axis gets no steps and draws its lines on top of each other instead.
double SafeRatio(double numerator, double denominator)
{
    // An infinite denominator also gives 0.0, so a range that overflowed to infinity collapses the
    // same way a zero count does.
    if (denominator == 0.0 || !std::isfinite(denominator)) return 0.0;
    // A finite quotient can still overflow, for example 1e308 / 1e-10. The check below turns that
    // into 0.0 as well.
    double r = numerator / denominator;
    return std::isfinite(r) ? r : 0.0;
}

}  // namespace

// Routes every message to the COwnerChart stored in the window's user data.
LRESULT CALLBACK OwnerChartWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    COwnerChart* chart = nullptr;
    if (msg == WM_CREATE) {
        // lpCreateParams carries the `this` that Create passed to CreateWindowExW. It is stored
        // here so later messages can find the object.
        const CREATESTRUCTW* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        chart = cs ? static_cast<COwnerChart*>(cs->lpCreateParams) : nullptr;
        SetWindowLongW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(chart));
    } else {
        // After OnDestroy clears the user data to 0, this reads null and remaining messages fall
        // through to DefWindowProcW.
        chart = reinterpret_cast<COwnerChart*>(GetWindowLongW(hwnd, GWL_USERDATA));
    }
    // Before WM_CREATE (WM_NCCREATE and its kin) there is no object yet; the
    // default handling lets the creation go on.
    if (!chart) return DefWindowProcW(hwnd, msg, wParam, lParam);
    return chart->OnMessage(hwnd, msg, wParam, lParam);
}

COwnerChart::COwnerChart()
{
    // Handles and arrays start empty so that SetDefaults frees nothing.
    m_hWnd = nullptr;
    m_hInstance = nullptr;
    m_hWindowDC = nullptr;
    m_hMemDC = nullptr;
    m_hPrevBitmap = nullptr;
    m_hBitmap = nullptr;
    m_hFont = nullptr;
    m_hPrevFont = nullptr;
    m_hClipRgn = nullptr;
    m_bands = nullptr;
    for (int s = 0; s < CHART_SERIES; ++s) {
        m_hPen[s] = nullptr;
        m_ownX[s] = nullptr;
        m_ownY[s] = nullptr;
    }
    // Every other field, including the zoom, range, colours and fonts, is set by SetDefaults.
    SetDefaults();
}

COwnerChart::~COwnerChart()
{
    // The screen normally destroys the window first; if not, the window must
    // not outlive the object its messages are routed to.
    if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    // If DestroyWindow ran above, WM_DESTROY already deleted and nulled the pens through
    // OnDestroy. This loop then deletes only pens a setter made after that.
    for (int s = 0; s < CHART_SERIES; ++s) {
        FreeSeries(s);
        if (m_hPen[s]) DeleteObject(m_hPen[s]);
        m_hPen[s] = nullptr;
    }
    delete[] m_bands;
    m_bands = nullptr;
    // Setters used without a window still make the plot's clip region.
    if (m_hClipRgn) DeleteObject(m_hClipRgn);
    m_hClipRgn = nullptr;
}

// Deletes only the chart's own copies of a series. SetDefaults merely resets the m_extX and m_extY
// pointers to null.
void COwnerChart::FreeSeries(int series)
{
    delete[] m_ownX[series];
    delete[] m_ownY[series];
    m_ownX[series] = nullptr;
    m_ownY[series] = nullptr;
}

void COwnerChart::SetDefaults()
{
    // A screen calls this again on a chart it reuses: storage it held goes,
    // the window and its graphic objects stay with the window.
    for (int s = 0; s < CHART_SERIES; ++s) FreeSeries(s);
    delete[] m_bands;
    m_bands = nullptr;

    m_client = RECT{0, 0, 0, 0};
    m_content = RECT{0, 0, 0, 0};
    m_plot = RECT{0, 0, 0, 0};
    m_topStrip = m_bottomStrip = m_leftStrip = m_rightStrip = RECT{0, 0, 0, 0};
    m_backColor = 0;
    for (int s = 0; s < CHART_SERIES; ++s) m_seriesColor[s] = kDefaultSeriesColors[s];
    m_vertGridColor = 0x808080;
    m_horzGridColor = 0x808080;
    m_xAxisColor = 0xC0C0C0;
    m_yAxisColor = 0xC0C0C0;
    m_bandCapacity = 0;
    m_bandCount = 0;
    for (int s = 0; s < CHART_SERIES; ++s) {
        m_capacity[s] = 0;
        m_count[s] = 0;
        m_visible[s] = 0;
        m_style[s] = CHART_STYLE_LINES;
        m_extX[s] = nullptr;
        m_extY[s] = nullptr;
    }
    m_windowStart = 0;
    m_longestCount = 0;
    m_xDivisions = 5;
    m_yDivisions = 5;
    m_plotW = 0;
    m_plotH = 0;
    // -1 makes OnSize follow the client size. Any other value lets the content only grow with the
    // client, never shrink.
    m_fixedWidth = -1;
    m_fixedHeight = -1;
    m_paintOffsetX = m_paintOffsetY = 0;
    m_scrollOffsetX = m_scrollOffsetY = 0;
    m_minScrollX = m_minScrollY = 0;
    m_xZoom = 1;
    m_yZoom = 1;
    // With the default range of -1 to 1 and 5 divisions, each grid step covers 0.4.
    m_xMin = -1.0;
    m_xMax = 1.0;
    m_yMin = -1.0;
    m_yMax = 1.0;
    m_xScale = m_yScale = 0.0;
    m_xZeroPixel = m_yZeroPixel = 0;
    m_xGridStep = m_yGridStep = 0.0;
    m_xGridPhase = 1.0;
    m_yGridPhase = 0.0;
    m_lineWidth = 1;
    m_simpleMode = 0;
    m_zeroLines = 1;

    m_hScroll = SCROLLINFO{};
    m_hScroll.cbSize = sizeof(SCROLLINFO);
    // SIF_DISABLENOSCROLL keeps a bar visible but disabled when the content fits, instead of
    // hiding it.
    m_hScroll.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    m_vScroll = m_hScroll;

    // Only a description. OnCreate turns it into m_hFont, so changing it after the window exists
    // does not change the font in use.
    m_logFont = LOGFONTW{};
    m_logFont.lfHeight = 12;
    m_logFont.lfWidth = 5;
    m_logFont.lfWeight = FW_NORMAL;
    m_logFont.lfCharSet = GB2312_CHARSET;
    m_logFont.lfQuality = ANTIALIASED_QUALITY;
    CopyUnit(m_logFont.lfFaceName, u"Calibri");
    m_textMetric = TEXTMETRICW{};
    // These widths are filled in by MeasureLabels once the memory DC exists.
    m_yLabelWidth = m_titleHeight = m_xLabelWidth = m_xLabelHeight = m_xUnitWidth = m_yUnitWidth = 0;
    CopyUnit(m_xUnit, kDefaultUnit);
    CopyUnit(m_yUnit, kDefaultUnit);
    m_yDownward = 0;
    m_yDownwardShifted = 0;
    m_mouseDown = 0;
    m_labelDecimals = 2;
}

// ---------------------------------------------------------------- window

int COwnerChart::Create(HWND parent, int id, int x, int y, int width, int height)
{
    // The instance comes from the parent window. Without a parent it is null.
    m_hInstance = parent ? reinterpret_cast<HINSTANCE>(GetWindowLongW(parent, GWL_HINSTANCE)) : nullptr;
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = OwnerChartWndProc;
    wc.hInstance = m_hInstance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);  // a second chart finds the class already there

    // Passing `this` as the creation parameter is what lets WM_CREATE bind the window to this
    // object in OwnerChartWndProc.
    HWND hwnd = CreateWindowExW(WS_EX_WINDOWEDGE, kClassName, u"",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL, x, y, width, height,
                                parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_hInstance, this);
    return hwnd ? 1 : 0;
}

LRESULT COwnerChart::OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        OnCreate(hwnd);
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_SIZE:
        OnSize();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    // Returning 0 skips erasing with the class brush. OnPaint covers the client area with the
    // buffer, so erasing would only flash.
    case WM_ERASEBKGND:
        return 0;
    case WM_INITDIALOG:
        return 0;
    case WM_HSCROLL:
        OnHScroll(wParam);
        return 0;
    case WM_VSCROLL:
        OnVScroll(wParam);
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(lParam);
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(lParam);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The window DC is held until OnDestroy releases it. The memory DC is not made here;
// RebuildBackBuffer creates it on the first rebuild.
void COwnerChart::OnCreate(HWND hwnd)
{
    m_hWnd = hwnd;
    m_hWindowDC = GetDC(hwnd);
    m_hFont = CreateFontIndirectW(&m_logFont);
    // A pen a setter made before the window existed is kept.
    for (int s = 0; s < CHART_SERIES; ++s)
        if (!m_hPen[s]) m_hPen[s] = CreatePen(PS_SOLID, 1, m_seriesColor[s]);
}

void COwnerChart::OnDestroy()
{
    // The original bitmap and font are selected back before DeleteDC, so the chart's own bitmap
    // and font are no longer selected when they are deleted below.
    if (m_hMemDC) {
        if (m_hPrevBitmap) SelectObject(m_hMemDC, m_hPrevBitmap);
        if (m_hPrevFont) SelectObject(m_hMemDC, m_hPrevFont);
        DeleteDC(m_hMemDC);
    }
    if (m_hBitmap) DeleteObject(m_hBitmap);
    if (m_hFont) DeleteObject(m_hFont);
    if (m_hWindowDC) ReleaseDC(m_hWnd, m_hWindowDC);
    for (int s = 0; s < CHART_SERIES; ++s) {
        if (m_hPen[s]) DeleteObject(m_hPen[s]);
        m_hPen[s] = nullptr;
    }
    if (m_hClipRgn) DeleteObject(m_hClipRgn);
    m_hClipRgn = nullptr;
    m_hMemDC = nullptr;
    m_hWindowDC = nullptr;
    m_hPrevBitmap = nullptr;
    m_hBitmap = nullptr;
    m_hFont = nullptr;
    m_hPrevFont = nullptr;
    // The window is on its way out already; later calls on the object only
    // store their values.
    if (m_hWnd) SetWindowLongW(m_hWnd, GWL_USERDATA, 0);
    m_hWnd = nullptr;
    m_mouseDown = 0;
}

void COwnerChart::SetScrollBars(BOOL redrawHorz, BOOL redrawVert)
{
    if (!m_hWnd) return;
    SetScrollInfo(m_hWnd, SB_HORZ, &m_hScroll, redrawHorz);
    SetScrollInfo(m_hWnd, SB_VERT, &m_vScroll, redrawVert);
}

// Scroll offsets live in the range [min, 0]. For example, a client 400 wide with content 600 wide
// gives min -200. An offset of -250 becomes -200, and the bar position becomes 200.
void COwnerChart::ClampOffsets()
{
    if (m_scrollOffsetX < m_minScrollX) m_scrollOffsetX = m_minScrollX;
    if (m_scrollOffsetY < m_minScrollY) m_scrollOffsetY = m_minScrollY;
    if (m_scrollOffsetX > 0) m_scrollOffsetX = 0;
    if (m_scrollOffsetY > 0) m_scrollOffsetY = 0;
    m_paintOffsetX = m_scrollOffsetX;
    m_paintOffsetY = m_scrollOffsetY;
    m_hScroll.nPos = -m_scrollOffsetX;
    m_vScroll.nPos = -m_scrollOffsetY;
}

void COwnerChart::OnSize()
{
    if (!m_hWnd) return;
    GetClientRect(m_hWnd, &m_client);
    // The page is the visible client size, so the thumb shows what share of the content is on
    // screen.
    m_hScroll.nPage = static_cast<UINT>(std::max<LONG>(0, m_client.right - m_client.left));
    m_vScroll.nPage = static_cast<UINT>(std::max<LONG>(0, m_client.bottom - m_client.top));

    bool rebuild = false;
    // Example with a fixed content width of 800: growing the client to 900 widens the content and
    // rebuilds the buffer. Shrinking it to 600 keeps the buffer and only sets the scroll minimum
    // to -200.
    if (m_fixedWidth == -1) {
        m_content.left = m_client.left;
        m_content.right = m_client.right;
        rebuild = true;
    } else if (m_client.right > m_content.right) {
        m_content.right = m_client.right;
        rebuild = true;
    }
    if (m_fixedHeight == -1) {
        m_content.top = m_client.top;
        m_content.bottom = m_client.bottom;
        rebuild = true;
    } else if (m_client.bottom > m_content.bottom) {
        m_content.bottom = m_client.bottom;
        rebuild = true;
    }

    if (rebuild) {
        RebuildBackBuffer();
        ClampOffsets();
        SetScrollBars(FALSE, TRUE);
        Redraw();
    } else {
        // Without a rebuild the buffer keeps its size and contents. Only the scroll limits change,
        // and only the axes are redrawn.
        m_minScrollX = std::min<LONG>(0, m_client.right - m_content.right);
        m_minScrollY = std::min<LONG>(0, m_client.bottom - m_content.bottom);
        ClampOffsets();
        SetScrollBars(TRUE, TRUE);
        RedrawAxes();
    }
}

void COwnerChart::RebuildBackBuffer()
{
    if (!m_hWindowDC) return;
    // On the first call the memory DC is created, gets the font, and has its text metrics and
    // label sizes measured. Later calls only replace the bitmap.
    if (!m_hMemDC) {
        m_hMemDC = CreateCompatibleDC(m_hWindowDC);
        if (!m_hMemDC) return;
        m_hPrevFont = static_cast<HFONT>(SelectObject(m_hMemDC, m_hFont));
        GetTextMetricsW(m_hMemDC, &m_textMetric);
        MeasureLabels();
    } else {
        // The original bitmap is selected back first, so the old bitmap is not selected when it is
        // deleted.
        if (m_hPrevBitmap) SelectObject(m_hMemDC, m_hPrevBitmap);
        if (m_hBitmap) DeleteObject(m_hBitmap);
        m_hBitmap = nullptr;
    }
    // The bitmap is made compatible with the window DC, not the fresh memory DC, which would give
    // a monochrome bitmap. Its size equals the content rectangle.
    m_hBitmap = CreateCompatibleBitmap(m_hWindowDC, m_content.right - m_content.left,
                                       m_content.bottom - m_content.top);
    if (m_hBitmap) {
        HBITMAP previous = static_cast<HBITMAP>(SelectObject(m_hMemDC, m_hBitmap));
        // After the restore above, selecting returns that same original bitmap, so m_hPrevBitmap
        // keeps the DC's initial bitmap across rebuilds.
        if (previous) m_hPrevBitmap = previous;
    }
    LayoutAreas();
    SetPlotRect();

    // The bar range runs from 0 to content - 1. For content 600 wide with a page of 400, positions
    // 0 to 200 are reachable, which matches offsets 0 to -200.
    m_minScrollX = std::min<LONG>(0, m_client.right - m_content.right);
    m_hScroll.nMin = 0;
    m_hScroll.nMax = m_content.right - 1;
    m_minScrollY = std::min<LONG>(0, m_client.bottom - m_content.bottom);
    m_vScroll.nMin = 0;
    m_vScroll.nMax = m_content.bottom - 1;
    SetScrollBars(TRUE, TRUE);
}

void COwnerChart::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    // One copy of the buffer at the scroll offsets: nothing is drawn on the
    // window itself, so nothing flickers.
    if (hdc && m_hMemDC)
        BitBlt(hdc, m_paintOffsetX, m_paintOffsetY, m_content.right, m_content.bottom, m_hMemDC, 0, 0, SRCCOPY);
    EndPaint(m_hWnd, &ps);
}

void COwnerChart::Show(int command, BOOL redraw)
{
    if (m_hWnd) ShowWindow(m_hWnd, command);
    if (redraw) Redraw();
}

// Draws only into the back buffer. Refresh is what makes the window show it.
void COwnerChart::Redraw()
{
    if (!m_hMemDC) return;
    DrawPlot();
    RedrawAxes();
}

void COwnerChart::Refresh()
{
    if (!m_hWnd) return;
    // TRUE asks for an erase, but WM_ERASEBKGND skips it. UpdateWindow then paints at once rather
    // than waiting for the message queue.
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
}

void COwnerChart::Repaint()
{
    Redraw();
    Refresh();
}

// ---------------------------------------------------------------- layout and mapping

void COwnerChart::MeasureLabels()
{
    if (m_hMemDC) {
        WCHAR text[64];
        SIZE size{};
        // One division's value is used as the sample label. For a range of -1 to 1, 5 divisions
        // and zoom 1, that is 0.4 printed with m_labelDecimals digits.
        double xSample = SafeRatio(m_xMax - m_xMin, m_xDivisions) * m_xZoom;
        int n = FormatAxisNumber(text, 64, xSample, m_labelDecimals);
        GetTextExtentPoint32W(m_hMemDC, text, n, &size);
        m_xLabelWidth = size.cx;
        m_xLabelHeight = size.cy;

        double ySample = SafeRatio(m_yMax - m_yMin, m_yDivisions) * m_yZoom;
        n = FormatAxisNumber(text, 64, ySample, m_labelDecimals);
        GetTextExtentPoint32W(m_hMemDC, text, n, &size);
        m_yLabelWidth = size.cx;

        GetTextExtentPoint32W(m_hMemDC, m_xUnit, TextLength(m_xUnit), &size);
        m_xUnitWidth = size.cx;
        GetTextExtentPoint32W(m_hMemDC, m_yUnit, TextLength(m_yUnit), &size);
        m_yUnitWidth = size.cx;
        // The title height is taken from the Y unit's text height.
        m_titleHeight = size.cy;

        if (m_xLabelWidth < m_xUnitWidth) m_xLabelWidth = m_xUnitWidth;
        // Any width under 10, for example an empty unit with tiny labels, is raised to 20.
        if (m_xLabelWidth < 10) m_xLabelWidth = 20;
        if (m_titleHeight < 10) m_titleHeight = 20;
    }
    // Layout and scales are redone even without a memory DC, using the widths already stored.
    LayoutAreas();
    SetPlotRect();
}

void COwnerChart::LayoutAreas()
{
    const LONG yw = m_yLabelWidth, th = m_titleHeight, xw = m_xLabelWidth, xh = m_xLabelHeight;
    const LONG cl = m_content.left, ct = m_content.top, cr = m_content.right, cb = m_content.bottom;
    // The bottom strip's top is set first because the right strip stops just above it. Example
    // with content 0,0,400,300, xh 14, th 14 and yw 30: bottom top 280, right {384,0,399,279}, top
    // {0,0,383,19}, left {0,20,45,299}, bottom {46,280,399,299}.
    if (!DownwardLayout()) {
        m_bottomStrip.top = cb - 1 - xh - 5;
        m_rightStrip = RECT{cr - 16, ct, cr - 1, m_bottomStrip.top - 1};
        m_topStrip = RECT{cl, ct, m_rightStrip.left - 1, ct + th + 5};
        m_leftStrip = RECT{cl, m_topStrip.bottom + 1, yw + 15, cb - 1};
        m_bottomStrip = RECT{m_leftStrip.right + 1, cb - 1 - xh - 5, cr - 1, cb - 1};
    } else {
        m_topStrip = RECT{yw + 25, ct, cr - 1, ct + th + 5};
        m_leftStrip = RECT{cl, ct, yw + 24, cb - xh};
        m_bottomStrip = RECT{cl, cb - xh + 1, cr - xw, cb - 1};
        m_rightStrip = RECT{cr - xw + 1, m_topStrip.bottom + 1, cr - 1, cb - 1};
    }
}

void COwnerChart::SetPlotRect()
{
    // The plot fills the space between the four strips. With the example above it is
    // {46,20,384,280}.
    m_plot.left = m_leftStrip.right + 1;
    m_plot.top = m_topStrip.bottom + 1;
    m_plot.right = m_rightStrip.left;
    m_plot.bottom = m_bottomStrip.top;
    ComputeScales();
}

void COwnerChart::ComputeScales()
{
    if (m_hClipRgn) DeleteObject(m_hClipRgn);
    m_hClipRgn = CreateRectRgnIndirect(&m_plot);

    // Two pixels are subtracted so a one-pixel border remains on each side. MapX and MapY add that
    // 1 back. Example: width 338 gives m_plotW 336, and a range of -1 to 1 gives m_xScale 168.
    m_plotW = (m_plot.right - m_plot.left) - 2;
    m_plotH = (m_plot.bottom - m_plot.top) - 2;
    m_xGridStep = SafeRatio(m_xMax - m_xMin, static_cast<double>(m_xDivisions) * m_xZoom);
    m_yGridStep = SafeRatio(m_yMax - m_yMin, static_cast<double>(m_yDivisions) * m_yZoom);
    m_xGridPhase = 1.0;
    m_yGridPhase = 0.0;
    m_xScale = SafeRatio(m_plotW, m_xMax - m_xMin);
    // Continuing the example: 46 + 168 + 1 = 215, the same as MapX(0).
    m_xZeroPixel = m_plot.left + ToPixel((0.0 - m_xMin) * m_xScale) + 1;
    m_yScale = SafeRatio(m_plotH, m_yMax - m_yMin);
    // Example: m_plotH 258 over a range of 2 gives m_yScale 129, and 20 + 129 + 1 = 150, the same
    // as MapY(0) in the upward mapping.
    m_yZeroPixel = ToPixel(m_plot.top + m_yMax * m_yScale + 1.0);
}

int COwnerChart::ToPixel(double v)
{
    // Far-off or undefined values are pinned well outside any surface, where
    // the rasteriser clips them; the conversion itself stays defined.
    constexpr double kFar = 100000000.0;
    if (std::isnan(v)) return 0;
    if (v > kFar) return static_cast<int>(kFar);
    if (v < -kFar) return -static_cast<int>(kFar);
    // The cast truncates toward zero: 2.7 becomes 2 and -2.7 becomes -2.
    return static_cast<int>(v);  // truncation toward zero
}

int COwnerChart::MapX(double x) const
{
    return m_plot.left + 1 + ToPixel((x - m_xMin) * m_xScale);
}

int COwnerChart::MapY(double y) const
{
    // m_yDownward wins over the shifted flag. It measures y down from the plot top, while the
    // default flips y. In the example, MapY(1) is 21 and MapY(-1) is 279.
    if (m_yDownward) return m_plot.top + 1 + ToPixel(y * m_yScale);
    if (m_yDownwardShifted) return m_plot.top + 1 + ToPixel((y + m_yMax) * m_yScale);
    return m_plot.top + 1 + ToPixel((m_yMax - y) * m_yScale);
}

int COwnerChart::BarBase() const
{
    // The pixel row of y = 0 in the upward mapping, 150 in the example, which bars grow from.
    return m_plot.top + 1 + ToPixel(m_yMax * m_yScale);
}

// ---------------------------------------------------------------- configuration

void COwnerChart::SetXRange(double xMin, double xMax, BOOL redraw)
{
    // Passing exactly -1.0 keeps the stored minimum. Either way the visible window goes back to
    // the first point.
    if (xMin != -1.0) m_xMin = xMin;
    m_xMax = xMax;
    m_windowStart = 0;
    // Label widths depend on the range, so the strips, plot and scales are all recomputed before
    // any repaint.
    MeasureLabels();
    if (redraw) Repaint();
}

void COwnerChart::SetYRange(double yMin, double yMax, BOOL redraw)
{
    m_yMin = yMin;
    m_yMax = yMax;
    MeasureLabels();
    if (redraw) Repaint();
}

void COwnerChart::SetXDivisions(int count, BOOL redraw)
{
    m_xDivisions = count;
    MeasureLabels();
    if (redraw) Repaint();
}

void COwnerChart::SetYDivisions(int count, BOOL redraw)
{
    m_yDivisions = count;
    MeasureLabels();
    if (redraw) Repaint();
}

// Colour setters only store the value. Nothing is remeasured, and the change shows at the next
// redraw.
void COwnerChart::SetBackColor(COLORREF color, BOOL redraw)
{
    m_backColor = color;
    if (redraw) Repaint();
}

void COwnerChart::SetVertGridColor(COLORREF color, BOOL redraw)
{
    m_vertGridColor = color;
    if (redraw) Repaint();
}

void COwnerChart::SetHorzGridColor(COLORREF color, BOOL redraw)
{
    m_horzGridColor = color;
    if (redraw) Repaint();
}

void COwnerChart::SetXAxisColor(COLORREF color, BOOL redraw)
{
    m_xAxisColor = color;
    if (redraw) Repaint();
}

void COwnerChart::SetYAxisColor(COLORREF color, BOOL redraw)
{
    m_yAxisColor = color;
    if (redraw) Repaint();
}

void COwnerChart::SetSeriesPen(int series, COLORREF color, int width, BOOL redraw)
{
    if (!ValidSeries(series)) return;
    m_seriesColor[series] = color;
    // The new pen is made before the old one is deleted. This works before the window exists, and
    // OnCreate keeps such a pen.
    HPEN pen = CreatePen(PS_SOLID, width, color);
    if (m_hPen[series]) DeleteObject(m_hPen[series]);
    m_hPen[series] = pen;
    if (redraw) Repaint();
}

void COwnerChart::SetLineWidth(int width, BOOL repaint)
{
    m_lineWidth = width;
    if (repaint) Repaint();
}

void COwnerChart::ShowSeries(int series, BOOL show, BOOL repaint)
{
    if (!ValidSeries(series)) return;
    m_visible[series] = show ? 1 : 0;
    if (repaint) Repaint();
}

void COwnerChart::SetSeriesMarkers(int series, BYTE style, BOOL repaint)
{
    if (!ValidSeries(series)) return;
    m_style[series] = style;
    if (repaint) Repaint();
}

void COwnerChart::SetAxisUnits(LPCWSTR xUnit, LPCWSTR yUnit, BOOL repaint)
{
    // A null unit becomes an empty string, and MeasureLabels then gives the label strip its
    // minimum width.
    CopyUnit(m_xUnit, xUnit);
    CopyUnit(m_yUnit, yUnit);
    MeasureLabels();
    if (repaint) Repaint();
}

void COwnerChart::SetLabelDecimals(BYTE decimals)
{
    // The change is not remeasured here. It takes effect at the next MeasureLabels or redraw.
    m_labelDecimals = decimals;
}

void COwnerChart::SetYDownward(BOOL flag)
{
    // The flag is only read by MapY, so points move at the next redraw. The strips keep their
    // layout.
    m_yDownward = flag ? 1 : 0;
}

void COwnerChart::SetYDownwardShifted(BOOL flag)
{
    m_yDownwardShifted = flag ? 1 : 0;
}
