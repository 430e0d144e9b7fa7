// The chart's drawing into its back buffer: background, bands, grid, zero
// lines, series, ticks and labels; and the axis number format.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/WinText.h"
#include "ui/OwnerChart.h"

namespace {

// Grid lines and labels of an axis: divisions x zoom, bounded so that an
// absurd division count cannot stall the drawing.
int LineCount(int divisions, unsigned zoom)
{
    // The product is taken in long long so it cannot overflow int. For example, 10 divisions at
    // zoom 16 give 160 lines, and a huge count is cut to 4096. A negative product is held at -1,
    // which makes the callers' k <= n loops run zero times.
    long long n = static_cast<long long>(divisions) * zoom;
    return static_cast<int>(std::clamp<long long>(n, -1, 4096));
}

// The value of the k-th x grid line, counted from the x minimum.
double GridValue(double minimum, double step, int k)
{
    // A zero step would divide by zero below, so every line then takes the minimum itself.
    if (step == 0.0) return minimum;
    // This is minimum + k * step, written through the quotient. For example, minimum 5, step 2.5
    // and k 3 give (2 + 3) * 2.5 = 12.5.
    return (minimum / step + k) * step;
}

// Leaves the current position at (x1, y1), which Draw3DRect continues from with a bare LineTo.
void Line(HDC hdc, int x0, int y0, int x1, int y1)
{
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
}

BYTE Shade(BYTE channel, int delta)
{
    // The sum is taken in int, so 230 + 63 clamps to 255 and 20 - 63 clamps to 0 instead of
    // wrapping in a BYTE.
    return static_cast<BYTE>(std::clamp(channel + delta, 0, 255));
}

COLORREF Shade(COLORREF c, int delta)
{
    return RGB(Shade(GetRValue(c), delta), Shade(GetGValue(c), delta), Shade(GetBValue(c), delta));
}

}  // namespace

// Nothing is written when there is no room even for the terminator.
int FormatAxisNumber(LPWSTR buffer, int size, double value, BYTE decimals)
{
    if (!buffer || size <= 0) return 0;
    // Negative zero compares equal to 0.0, so this assignment turns -0.0 into +0.0 before it is
    // formatted.
    if (value == 0.0) value = 0.0;  // no "-0" label
    char narrow[512];
    // Zero and values whose integral part is at least 1 in magnitude take the fixed-decimal
    // branch; only nonzero values strictly between -1 and 1 take the other branch.
    if (std::fabs(std::trunc(value)) >= 1.0 || value == 0.0) {
        int count = decimals;
        // Values of ten and more lose one decimal: with decimals 2, 12.5 is printed with "%.1f"
        // and 3.25 with "%.2f". Only positive values are tested, so -12.5 keeps the full count.
        if (value >= 10.0) count -= 1;
        if (count < 0) count = 0;
        qplat_snprintf(narrow, sizeof narrow, "%.*f", count, value);
        // Zeros are stripped only after a decimal point, so "100" keeps its zeros while "2.50"
        // becomes "2.5".
        if (std::strchr(narrow, '.')) {
            size_t n = std::strlen(narrow);
            while (n > 0 && narrow[n - 1] == '0') narrow[--n] = 0;
            // A point left bare once the zeros are gone is removed as well, so "3.00" becomes "3".
            if (n > 0 && narrow[n - 1] == '.') narrow[--n] = 0;
        }
    } else {
        // Any decimals value other than 2 gives three decimals here, and no zeros are stripped, so
        // 0.5 shows as "0.500".
        qplat_snprintf(narrow, sizeof narrow, decimals == 2 ? "%.2f" : "%.3f", value);
    }
    int i = 0;
    // The formatted text is ASCII, so each byte widens to one WCHAR. The copy stops after size - 1
    // characters, cutting longer text short.
    for (; i < size - 1 && narrow[i]; ++i) buffer[i] = static_cast<WCHAR>(static_cast<unsigned char>(narrow[i]));
    buffer[i] = 0;
    return i;
}

void COwnerChart::DrawPlot()
{
    HDC dc = m_hMemDC;
    if (!dc) return;

    HBRUSH back = CreateSolidBrush(m_backColor);
    // The whole content, strips included, is cleared, and the layers follow in order: bands, grid,
    // zero lines, series.
    FillRect(dc, &m_content, back);
    DeleteObject(back);

    // The array is tested on each pass, so a band count without an array draws nothing.
    for (int i = 0; i < m_bandCount && m_bands; ++i) {
        int left = ToPixel(m_xZeroPixel + m_xScale * m_bands[i].from);
        int right = ToPixel(m_xZeroPixel + m_xScale * m_bands[i].to);
        // An edge past the plot is pulled one pixel inside the frame. A band lying wholly outside
        // ends with left >= right and is skipped.
        if (left < m_plot.left) left = m_plot.left + 1;
        if (right > m_plot.right) right = m_plot.right - 1;
        if (left < right) {
            RECT band{left, m_plot.top + 1, right, m_plot.bottom - 1};
            HBRUSH brush = CreateSolidBrush(m_bands[i].color);
            FillRect(dc, &band, brush);
            DeleteObject(brush);
        }
    }

    HPEN pen = CreatePen(PS_SOLID, 1, m_vertGridColor);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // n + 1 vertical lines are drawn from plot.left plus the phase; AppendPointFollow moves the
    // phase as the x range follows new points.
    const int n = LineCount(m_xDivisions, m_xZoom);
    for (int k = 0; k <= n; ++k) {
        int x = ToPixel(m_plot.left + m_xGridPhase + k * m_xGridStep * m_xScale);
        Line(dc, x, m_plot.top, x, m_plot.bottom);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);

    pen = CreatePen(PS_SOLID, 1, m_horzGridColor);
    oldPen = SelectObject(dc, pen);
    const int m = LineCount(m_yDivisions, m_yZoom);
    for (int k = 0; k <= m; ++k) {
        // Horizontal lines run down from plot.top plus the y phase, one per grid step times the y
        // scale.
        int y = ToPixel(m_plot.top + m_yGridPhase + k * m_yGridStep * m_yScale);
        Line(dc, m_plot.left, y, m_plot.right, y);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);

    if (m_zeroLines) DrawZeroAxes();

    // Attached arrays are drawn by DrawSeries as plain polylines. Styles and the point window
    // apply only to the own arrays below.
    if (m_simpleMode) {
        for (int s = 0; s < CHART_SERIES; ++s)
            if (m_visible[s]) DrawSeries(s);
        return;
    }

    for (int s = 0; s < CHART_SERIES; ++s) {
        if (!m_visible[s] || m_count[s] <= 0 || !m_ownX[s] || !m_ownY[s]) continue;
        const double* xs = m_ownX[s];
        const double* ys = m_ownY[s];
        const int count = m_count[s];
        // Only the last (m_longestCount - m_windowStart) points of each series are drawn. For
        // example, longest 100 and start 30 give 70, so a 50-point series starts at 0 and a
        // 100-point series starts at 30.
        int first = std::max(0, count - (m_longestCount - m_windowStart));
        if (first >= count) continue;

        // The stored pen draws the outlines, and a temporary brush of the series colour fills
        // circles and bars.
        HGDIOBJ savedPen = SelectObject(dc, m_hPen[s]);
        HBRUSH brush = CreateSolidBrush(m_seriesColor[s]);
        HGDIOBJ savedBrush = SelectObject(dc, brush);
        // Clipping to the plot keeps lines, circles and bars out of the axis strips. The region is
        // removed and deleted after each series.
        HRGN region = CreateRectRgnIndirect(&m_plot);
        SelectClipRgn(dc, region);

        const BYTE style = m_style[s];
        auto circle = [&](int i) {
            // In the downward mode, a point whose x or y is exactly zero gets no circle.
            if (m_yDownward && (ys[i] == 0.0 || xs[i] == 0.0)) return;
            int x = MapX(xs[i]), y = MapY(ys[i]);
            Ellipse(dc, x - 3, y - 3, x + 3, y + 3);
        };
        // Starting at the first point makes the first LineTo draw nothing, so the lines join point
        // to point from there on.
        MoveToEx(dc, MapX(xs[first]), MapY(ys[first]), nullptr);
        if (style == CHART_STYLE_CIRCLES) circle(first);
        const int base = BarBase();
        for (int i = first; i < count; ++i) {
            if (style == CHART_STYLE_LINES) {
                LineTo(dc, MapX(xs[i]), MapY(ys[i]));
            } else if (style == CHART_STYLE_CIRCLES) {
                circle(i);
            } else if (style == CHART_STYLE_BARS) {
                // Each bar spans from its point to the next point's x and from its y to BarBase.
                // The last bar has next == i and so has zero width.
                int next = i + 1 < count ? i + 1 : i;
                Rectangle(dc, MapX(xs[i]), MapY(ys[i]), MapX(xs[next]), base);
            }
        }

        SelectClipRgn(dc, nullptr);
        if (savedPen) SelectObject(dc, savedPen);
        if (savedBrush) SelectObject(dc, savedBrush);
        DeleteObject(brush);
        DeleteObject(region);
    }
}

void COwnerChart::DrawZeroAxes()
{
    HDC dc = m_hMemDC;
    if (!dc) return;
    // The y = 0 line is drawn only when zero lies strictly inside the y range, whichever of min
    // and max is larger. It sits one pixel above the zero pixel.
    if ((m_yMin < 0.0 && 0.0 < m_yMax) || (m_yMax < 0.0 && 0.0 < m_yMin)) {
        HPEN pen = CreatePen(PS_SOLID, 1, m_xAxisColor);
        HGDIOBJ old = SelectObject(dc, pen);
        Line(dc, m_plot.left + 1, m_yZeroPixel - 1, m_plot.right - 1, m_yZeroPixel - 1);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    // The x = 0 line follows the same test on the x range and stays one pixel inside the plot's
    // top and bottom.
    if ((m_xMin < 0.0 && 0.0 < m_xMax) || (m_xMax < 0.0 && 0.0 < m_xMin)) {
        HPEN pen = CreatePen(PS_SOLID, 1, m_yAxisColor);
        HGDIOBJ old = SelectObject(dc, pen);
        Line(dc, m_xZeroPixel, m_plot.top + 1, m_xZeroPixel, m_plot.bottom - 1);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

void COwnerChart::DrawSeries(int series)
{
    HDC dc = m_hMemDC;
    if (!dc || !ValidSeries(series)) return;
    // Only the attached arrays are read here, with the count that AttachSeries stored.
    const double* xs = m_extX[series];
    const double* ys = m_extY[series];
    const int count = m_count[series];
    if (!xs || !ys || count <= 0) return;

    // The pen is temporary and takes m_lineWidth, unlike the stored per-series pens that DrawPlot
    // uses.
    HPEN pen = CreatePen(PS_SOLID, m_lineWidth, m_seriesColor[series]);
    HGDIOBJ old = SelectObject(dc, pen);
    HRGN region = CreateRectRgnIndirect(&m_plot);
    SelectClipRgn(dc, region);
    MoveToEx(dc, MapX(xs[0]), MapY(ys[0]), nullptr);
    // This draws one polyline from point 0; with a single point it only moves the position.
    for (int i = 1; i < count; ++i) LineTo(dc, MapX(xs[i]), MapY(ys[i]));
    SelectClipRgn(dc, nullptr);
    DeleteObject(region);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void COwnerChart::RedrawAxes()
{
    if (!m_hMemDC) return;
    // Only the four strips are cleared and the plot area is kept, so a scroll can call this
    // instead of DrawPlot.
    HBRUSH back = CreateSolidBrush(m_backColor);
    for (const RECT* strip : {&m_topStrip, &m_bottomStrip, &m_leftStrip, &m_rightStrip})
        FillRect(m_hMemDC, strip, back);
    DeleteObject(back);
    DrawTopAxis();
    DrawBottomAxis();
    DrawLeftAxis();
    DrawUnitLabel();
}

bool COwnerChart::Shown(const RECT& ink) const
{
    // The window shows a client's size of the content from the scroll offsets on; scrolled or zoomed, a label
    // there may lie across its edge, where the scroll strips begin.
    const LONG left = -m_paintOffsetX, top = -m_paintOffsetY;
    // Offsets are zero or negative. With offset -300 and a client 400 wide, content x from 300 to
    // 700 counts as shown.
    return ink.left >= left && ink.top >= top && ink.right <= left + (m_client.right - m_client.left) &&
           ink.bottom <= top + (m_client.bottom - m_client.top);
}

void COwnerChart::DrawHorzTick(HDC hdc, int x0, int x1, int y)
{
    // A black line over a white one gives an engraved tick. The caller's pen is put back
    // afterwards.
    HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Line(hdc, x0, y, x1, y);
    SelectObject(hdc, GetStockObject(WHITE_PEN));
    Line(hdc, x0, y + 1, x1, y + 1);
    SelectObject(hdc, old);
}

void COwnerChart::DrawVertTick(HDC hdc, int x, int y0, int y1)
{
    HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Line(hdc, x, y0, x, y1);
    SelectObject(hdc, GetStockObject(WHITE_PEN));
    Line(hdc, x + 1, y0, x + 1, y1);
    SelectObject(hdc, old);
}

void COwnerChart::DrawBottomAxis()
{
    HDC dc = m_hMemDC;
    if (!dc) return;
    SetBkColor(dc, m_backColor);
    const int labelHeight = m_textMetric.tmHeight;
    const RECT& strip = m_bottomStrip;
    // In the shifted mode, the bottom strip holds only the y unit and no ticks or numbers.
    if (m_yDownwardShifted) {
        RECT r{strip.left, strip.top + 5, strip.left + m_yUnitWidth, strip.top + 5 + labelHeight};
        if (Shown(r)) DrawTextW(dc, m_yUnit, -1, &r, DT_VCENTER | DT_SINGLELINE);
        return;
    }
    const int n = LineCount(m_xDivisions, m_xZoom);
    const double p = m_xGridStep * m_xScale;
    // The loop starts at k = 1, so the grid's first line gets no tick here.
    for (int k = 1; k <= n; ++k) {
        int x = ToPixel(m_plot.left + m_xGridPhase + k * p);
        DrawVertTick(dc, x, strip.top, strip.top + 8);
    }
    // A label is not drawn below the range; rounding in the step must not
    // lose the first one.
    const double slack = std::fabs(m_xGridStep) * 1e-9;
    for (int k = 0; k <= n; ++k) {
        double value = GridValue(m_xMin, m_xGridStep, k);
        if (value < m_xMin - slack) continue;
        // A label starts 2 pixels right of its grid line. One that would start at or left of the
        // strip's left edge is dropped.
        int left = ToPixel(strip.left + m_xGridPhase + 2.0 + k * p);
        if (left <= strip.left) continue;
        // The box is one grid spacing wide less 5 pixels, so neighbouring boxes do not touch.
        RECT r{left, strip.top + 6, ToPixel(left + p - 5.0), strip.top + 6 + labelHeight};
        WCHAR text[64];
        const int length = FormatAxisNumber(text, 64, value, m_labelDecimals);
        SIZE size{};
        GetTextExtentPoint32W(dc, text, length, &size);
        // The text is left aligned, so its measured width, not the box, decides whether it is
        // visible.
        if (Shown(RECT{left, r.top, left + size.cx, r.bottom})) DrawTextW(dc, text, -1, &r, DT_VCENTER | DT_SINGLELINE);
    }
}

void COwnerChart::DrawTopAxis()
{
    HDC dc = m_hMemDC;
    if (!dc) return;
    SetBkColor(dc, m_backColor);
    const int labelHeight = m_textMetric.tmHeight;
    const RECT& strip = m_topStrip;
    // In the normal mode, the top strip holds only the y unit, 5 pixels in from its left edge.
    if (!m_yDownwardShifted) {
        RECT r{strip.left + 5, strip.top + 3, strip.left + 5 + m_yUnitWidth, strip.top + 3 + labelHeight};
        if (Shown(r)) DrawTextW(dc, m_yUnit, -1, &r, DT_VCENTER | DT_SINGLELINE);
        return;
    }
    const int n = LineCount(m_xDivisions, m_xZoom);
    const double p = m_xGridStep * m_xScale;
    // Ticks run for every grid line, k = 0 included, from 12 pixels below the strip top down to
    // its bottom.
    for (int k = 0; k <= n; ++k) {
        int x = ToPixel(m_plot.left + m_xGridPhase + k * p);
        DrawVertTick(dc, x, strip.top + 12, strip.bottom);
    }
    const double slack = std::fabs(m_xGridStep) * 1e-9;
    // The strip ends where the scroll strip begins: a label centred past it
    // (the last one, at the top of the range) is moved left to end inside,
    // and one that would then run into its neighbour is left out, so none is
    // ever shown cut.
    LONG previousEnd = strip.left;
    for (int k = 1; k <= n; ++k) {
        double value = GridValue(m_xMin, m_xGridStep, k);
        if (value < m_xMin - slack) continue;
        int left = ToPixel(strip.left + m_xGridPhase + k * p);
        if (left <= strip.left) continue;
        RECT r{left, strip.top, ToPixel(left + p + 20.0), strip.top + labelHeight};
        WCHAR text[64];
        const int length = FormatAxisNumber(text, 64, value, m_labelDecimals);
        SIZE size{};
        GetTextExtentPoint32W(dc, text, length, &size);
        // This is where DT_CENTER will put the text: a box 70 wide holding text 30 wide starts it
        // 20 pixels in.
        const LONG textLeft = r.left + (r.right - r.left - size.cx) / 2;
        // For example, with the strip ending at 500 and text from 480 to 510, the overflow is 10
        // and the box moves 10 pixels left.
        const LONG overflow = textLeft + size.cx - strip.right;
        if (overflow > 0) OffsetRect(&r, -overflow, 0);
        const LONG inkLeft = textLeft - std::max<LONG>(overflow, 0);
        if (inkLeft < previousEnd || !Shown(RECT{inkLeft, r.top, inkLeft + size.cx, r.bottom})) continue;
        // The next label must start at least 2 pixels after this one ends.
        previousEnd = inkLeft + size.cx + 2;
        DrawTextW(dc, text, -1, &r, DT_CENTER | DT_SINGLELINE);
    }
}

void COwnerChart::DrawLeftAxis()
{
    HDC dc = m_hMemDC;
    if (!dc) return;
    SetBkColor(dc, m_backColor);
    const int labelHeight = m_textMetric.tmHeight;
    const RECT& strip = m_leftStrip;
    const int m = LineCount(m_yDivisions, m_yZoom);
    const double q = m_yGridStep * m_yScale;
    // Ticks are 6 pixels long in the downward layout and 8 otherwise, ending at the strip's right
    // edge.
    const int tick = DownwardLayout() ? 6 : 8;
    for (int k = 0; k <= m; ++k) {
        int y = ToPixel(m_plot.top + k * q);
        DrawHorzTick(dc, strip.right - tick, strip.right, y);
    }
    // The downward mode forces black text; otherwise the DC's current text colour stays.
    if (m_yDownward) SetTextColor(dc, RGB(0, 0, 0));
    for (int k = 0; k <= m; ++k) {
        double value;
        int top;
        if (m_yDownward) {
            // Labels count up from the top: k = 0 shows yMax - m * step and the bottom label shows
            // yMax.
            value = m_yMax - (m - k) * m_yGridStep;
            // Each label is raised above its tick: the first by 19 pixels and the rest by 15,
            // against 13 in the normal mode.
            top = ToPixel(m_plot.top + 1 + k * q - (k == 0 ? 19.0 : 15.0));
        } else {
            value = m_yMax - k * m_yGridStep;
            top = ToPixel(m_plot.top + 1 + k * q - 13.0);
        }
        RECT r{strip.left + 4, top, strip.right - 2, top + labelHeight};
        WCHAR text[64];
        const int length = FormatAxisNumber(text, 64, value, m_labelDecimals);
        SIZE size{};
        GetTextExtentPoint32W(dc, text, length, &size);
        // The text is right aligned, so its ink is checked leftward from r.right.
        if (Shown(RECT{r.right - size.cx, top, r.right, r.bottom}))
            DrawTextW(dc, text, -1, &r, DT_RIGHT | DT_SINGLELINE);
    }
}

void COwnerChart::DrawUnitLabel()
{
    HDC dc = m_hMemDC;
    if (!dc) return;
    SetBkColor(dc, m_backColor);
    const int labelHeight = m_textMetric.tmHeight;
    const RECT& strip = m_rightStrip;
    RECT r;
    // In the shifted mode, the x unit sits near the top of the right strip; otherwise it sits 3
    // pixels above the strip's bottom.
    if (m_yDownwardShifted)
        r = RECT{strip.left + 4, strip.top + 15, strip.right - 2, strip.top + 15 + labelHeight};
    else
        r = RECT{strip.left + 1, strip.bottom - 3 - labelHeight, strip.right - 3, strip.bottom - 3};
    if (Shown(RECT{r.left, r.top, r.left + m_xUnitWidth, r.bottom}))
        DrawTextW(dc, m_xUnit, -1, &r, DT_VCENTER | DT_SINGLELINE);
}

void COwnerChart::Draw3DRect(HDC hdc, const RECT* rect, COLORREF color, BOOL raised)
{
    if (!hdc || !rect) return;
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, rect, brush);
    DeleteObject(brush);
    HPEN light = CreatePen(PS_SOLID, 1, Shade(color, 63));
    HPEN dark = CreatePen(PS_SOLID, 1, Shade(color, -63));
    const RECT& r = *rect;
    // A raised rectangle gets light top and left edges and dark bottom and right edges; a sunken
    // one swaps the two pens.
    HGDIOBJ old = SelectObject(hdc, raised ? light : dark);
    Line(hdc, r.left, r.bottom - 1, r.left, r.top);
    LineTo(hdc, r.right - 1, r.top);
    SelectObject(hdc, raised ? dark : light);
    Line(hdc, r.right - 1, r.top, r.right - 1, r.bottom - 1);
    // LineTo leaves out its end pixel, so ending at r.left - 1 still paints the corner pixel at
    // r.left.
    LineTo(hdc, r.left - 1, r.bottom - 1);
    SelectObject(hdc, old);
    DeleteObject(light);
    DeleteObject(dark);
}

HBITMAP COwnerChart::GetSnapshot()
{
    if (!m_hMemDC || !m_hWindowDC) return nullptr;
    // Only the part the window shows is copied, at the client's size.
    const int width = m_client.right - m_client.left;
    const int height = m_client.bottom - m_client.top;
    HBITMAP bitmap = CreateCompatibleBitmap(m_hWindowDC, width, height);
    HDC dc = CreateCompatibleDC(m_hWindowDC);
    if (!bitmap || !dc) {
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The source origin is minus the paint offset, the same part that Shown treats as visible.
    BitBlt(dc, 0, 0, width, height, m_hMemDC, -m_paintOffsetX, -m_paintOffsetY, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

HBITMAP COwnerChart::CopyBitmap(HBITMAP source)
{
    BITMAP bm{};
    // GetObjectW returns the bytes it filled; anything short of a whole BITMAP gives a null
    // result.
    if (!source || GetObjectW(source, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return nullptr;
    HDC from = CreateCompatibleDC(m_hWindowDC);
    HDC to = CreateCompatibleDC(m_hWindowDC);
    HBITMAP copy = (from && to) ? CreateCompatibleBitmap(from, bm.bmWidth, bm.bmHeight) : nullptr;
    if (copy) {
        HGDIOBJ oldFrom = SelectObject(from, source);
        HGDIOBJ oldTo = SelectObject(to, copy);
        BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    // Both DCs are deleted on every path, and the new bitmap, or null, goes to the caller.
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    return copy;
}
