// A chart of the S1002 wheel profile as the measuring screen sets it up
// (head coordinates in millimetres, depth drawn downward, white background),
// checked on the composed screen with pixel probes. The snapshot is also
// written next to the build for a person to look at.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/ui/ChartTestSupport.h"
#include "tools/profilegen/ProfileGen.h"

using namespace qtest;

namespace {

constexpr COLORREF kMeasured = RGB(0, 0, 255);
constexpr COLORREF kKeyPoints = RGB(255, 0, 0);

bool IsDark(COLORREF c)
{
    return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 160;
}

}  // namespace

class ChartSnapshotTest : public ChartTest {};

TEST_F(ChartSnapshotTest, S1002ProfileInHeadCoordinates)
{
    const std::vector<profilegen::Point> profile = profilegen::S1002Profile(100.0);
    ASSERT_GT(profile.size(), 1000u);
    std::vector<double> xs, zs;
    for (const auto& p : profile) {
        xs.push_back(p.x / 1000.0);
        zs.push_back(p.z / 1000.0);
    }

    COwnerChart chart;
    chart.SetDefaults();
    chart.SetLineWidth(1, FALSE);
    chart.SetXRange(0.0, 140.0, FALSE);
    chart.SetYRange(0.0, 50.0, FALSE);
    chart.SetYDownward(TRUE);
    chart.SetYDownwardShifted(TRUE);
    chart.SetLabelDecimals(2);
    chart.SetAxisUnits(u"X", u"Y", FALSE);
    chart.SetBackColor(0xFFFFFF, FALSE);
    HWND h = MakeChart(chart);
    ASSERT_NE(h, nullptr);
    chart.SetXAxisColor(0, FALSE);
    chart.SetYAxisColor(0, FALSE);
    chart.SetSeriesPen(1, kMeasured, 1, FALSE);
    chart.SetSeriesPen(3, kKeyPoints, 1, FALSE);
    chart.SetSeriesMarkers(3, CHART_STYLE_CIRCLES, FALSE);
    ASSERT_EQ(chart.SetSeriesData(1, static_cast<int>(xs.size()), xs.data(), zs.data()), 1);
    // Two key points: the flange thickness point and one on the tread.
    const double keyX[2] = {32.5, 100.0};
    const double keyZ[2] = {28.0 - profilegen::S1002Height(-37.5), 28.0 - profilegen::S1002Height(30.0)};
    ASSERT_EQ(chart.SetSeriesData(3, 2, keyX, keyZ), 1);
    chart.ShowSeries(1, TRUE, FALSE);
    chart.ShowSeries(3, TRUE, FALSE);
    chart.Show(SW_SHOW, TRUE);
    chart.Refresh();

    const std::filesystem::path dir = std::filesystem::path(QAV5_BINARY_DIR) / "snapshots";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(qplat::SaveScreenPng((dir / "chart_s1002.png").string()));

    // One composition of the screen serves every probe.
    qplat::ProcessPendingMessages();
    const qplat::Surface screen = qplat::ComposeScreen();
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    auto at = [&](int x, int y) -> COLORREF {
        x += origin.x;
        y += origin.y;
        return screen.Contains(x, y) ? qplat::PixelToColor(screen.At(x, y)) : CLR_INVALID;
    };
    auto onProfile = [&](double xMm, double zMm) {
        const int px = chart.MapX(xMm), py = chart.MapY(zMm);
        for (int dy = -1; dy <= 1; ++dy)
            if (at(px, py + dy) == kMeasured) return true;
        return false;
    };
    // The profile runs where its formula puts it: tread, flange flank, the
    // flat beyond the tread (z = 28 - f(s) with x = s + 70).
    for (double s : {-62.0, -50.0, -45.0, -30.0, -20.0, 0.0, 20.0, 45.0}) {
        const double z = 28.0 - profilegen::S1002Height(s);
        EXPECT_TRUE(onProfile(s + 70.0, z)) << "s = " << s;
    }
    // Depth grows downward: above the tread is background, below it too.
    const int treadX = chart.MapX(120.0);
    const int treadY = chart.MapY(28.0 - profilegen::S1002Height(50.0));
    EXPECT_EQ(at(treadX, treadY - 15), 0xFFFFFFu);
    EXPECT_EQ(at(treadX, treadY + 15), 0xFFFFFFu);
    // The flange tip is at the top edge of the plot (depth 0).
    EXPECT_LE(chart.MapY(0.0) - chart.m_plot.top, 1);
    // The key points carry red circles.
    for (int k = 0; k < 2; ++k) {
        const int cx = chart.MapX(keyX[k]), cy = chart.MapY(keyZ[k]);
        bool ring = false;
        for (int dy = -1; dy <= 1 && !ring; ++dy)
            ring = at(cx - 3, cy + dy) == kKeyPoints || at(cx + 2, cy + dy) == kKeyPoints;
        EXPECT_TRUE(ring) << k;
    }
    // A grid line in grey; the labels follow.
    const int gridX =
        COwnerChart::ToPixel(chart.m_plot.left + chart.m_xGridPhase + 2 * chart.m_xGridStep * chart.m_xScale);
    EXPECT_EQ(at(gridX, chart.m_plot.top + 40), 0x808080u);
    // The labels, x values along the top strip and y values down the left one (axis 1 and 0): at every zoom, at
    // the content's start, scrolled a line right, then down, and to the far right, none is cut where the window
    // ends and its scroll strips begin. No ink of a label lies on the window's edges or outside it (a label cut
    // between two glyphs too); labels show wherever their strip is in the window; at the far right the top
    // axis's last label ("140") is there and whole, its rightmost run of ink as wide as its text and ending by the
    // scroll strip, not under it.
    SIZE last{};
    ASSERT_TRUE(GetTextExtentPoint32W(chart.m_hMemDC, u"140", 3, &last));
    for (int zoom = 1; zoom <= 8; zoom *= 2, chart.ZoomIn(1, FALSE), chart.ZoomOut(1, TRUE))
        for (const int line : {0, 1, 2, 3}) {
            if (line < 2) chart.OnHScroll(line ? SB_LINEDOWN : SB_PAGEUP);
            if (line != 1) chart.OnVScroll(line == 2 ? SB_LINEDOWN : SB_PAGEUP);
            for (int page = 0; line == 3 && page < zoom; ++page) chart.OnHScroll(SB_PAGEDOWN);
            const RECT v{-chart.m_paintOffsetX, -chart.m_paintOffsetY, chart.m_client.right - chart.m_paintOffsetX,
                         chart.m_client.bottom - chart.m_paintOffsetY};
            // The left axis's labels clear of its ticks, the top axis's above them, both to the content's end.
            const RECT& l = chart.m_leftStrip;
            const RECT& t = chart.m_topStrip;
            const RECT axes[2] = {{l.left, l.top, l.right - 9, chart.m_content.bottom},
                                  {t.left, t.top, chart.m_content.right, t.top + 10}};
            for (int a = 0; a < 2; ++a) {
                int ink[3] = {0, 0, 0};  // inside the window, on its edges, outside it
                for (int y = axes[a].top; y < axes[a].bottom; ++y)
                    for (int x = axes[a].left; x < axes[a].right; ++x)
                        if (IsDark(Buffer(chart, x, y)))
                            ++ink[x < v.left || x >= v.right || y < v.top || y >= v.bottom ? 2
                                  : x == v.left || x + 1 == v.right || y == v.top || y + 1 == v.bottom];
                EXPECT_EQ(ink[1] + ink[2], 0) << "zoom " << zoom << ", view " << line << ": a label cut, axis " << a;
                EXPECT_GT(ink[0], (a ? v.top <= t.top : v.left <= l.left) ? 10 : -1)  // where the strip is in view
                    << "zoom " << zoom << ", view " << line << ": no label, axis " << a;
            }
            int inkRight = -1, inkLeft = -1;
            for (int x = axes[1].right - 1; line == 3 && x >= t.left && (inkLeft < 0 || x > inkLeft - 4); --x)
                for (int y = axes[1].top; y < axes[1].bottom; ++y)
                    if (IsDark(Buffer(chart, x, y))) inkLeft = x, inkRight = inkRight < 0 ? x : inkRight;
            const bool whole = inkRight <= t.right && inkRight > t.right - last.cx && inkRight + 3 >= inkLeft + last.cx;
            EXPECT_TRUE(line != 3 || whole) << "zoom " << zoom << ": last label missing, cut, under the scroll strip: "
                                            << inkLeft << "-" << inkRight;
        }
    // Nothing of the profile leaks out of the plot into the label strips.
    for (int y = chart.m_bottomStrip.top + 2; y < chart.m_bottomStrip.bottom; ++y)
        for (int x = chart.m_bottomStrip.left; x < chart.m_bottomStrip.right; x += 3)
            ASSERT_NE(at(x, y), kMeasured) << x << "," << y;
}
