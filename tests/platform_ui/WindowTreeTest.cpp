// The window tree: creation and destruction messages, relations, geometry,
// show and enable states, window longs and texts.

#include "tests/platform_ui/WindowTestSupport.h"

using namespace qtest;

namespace {

class WindowTree : public qtest::WindowTest {};

// Log().For keeps only the listed messages sent to h, in the order they arrived, so other traffic
// during creation does not affect the comparison.
TEST_F(WindowTree, CreationSendsNcCreateCreateSizeMoveInOrderAndPassesTheParameter)
{
    int marker = 7;
    void* seen = nullptr;
    // Returning false leaves the message to the recording procedure. Returning true, as the next
    // test does, makes r the answer. Here the handler only copies lpCreateParams out of
    // WM_CREATE's CREATESTRUCTW.
    qtest::TestHandler() = [&](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
        if (m == WM_CREATE) seen = reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams;
        return false;
    };
    // The last argument, &marker, should come back unchanged as lpCreateParams in WM_CREATE.
    HWND h = Keep(CreateWindowExW(0, qtest::RecorderClass(), u"title", WS_POPUP, 10, 20, 100, 50, nullptr, nullptr,
                                  nullptr, &marker));
    ASSERT_TRUE(h);
    EXPECT_EQ(seen, &marker);
    EXPECT_EQ(Log().For(h, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    WCHAR text[16];
    // The count returned leaves out the terminator: "title" gives 5, and the buffer of 16 is large
    // enough.
    EXPECT_EQ(GetWindowTextW(h, text, 16), 5);
    EXPECT_EQ(std::u16string(text), u"title");
}

TEST_F(WindowTree, CreateRefusedByTheProcedureGivesNoWindow)
{
    // Answering WM_CREATE with -1 refuses the creation, so CreateWindowExW must return null.
    qtest::TestHandler() = [](HWND, UINT m, WPARAM, LPARAM, LRESULT& r) {
        if (m != WM_CREATE) return false;
        r = -1;
        return true;
    };
    HWND h =
        CreateWindowExW(0, qtest::RecorderClass(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(h, nullptr);
    // The half-made window was destroyed with its messages.
    bool sawDestroy = false;
    // The handle was never returned, so the whole log is scanned for any WM_NCDESTROY, which shows
    // the partly built window was torn down.
    for (auto& e : Log().All()) sawDestroy |= e.msg == WM_NCDESTROY;
    EXPECT_TRUE(sawDestroy);
}

TEST_F(WindowTree, UnknownClassAndMissingParentFail)
{
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // This handle value was never returned by a creation, so MakeChild has no parent to attach to
    // and must fail.
    HWND bogus = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777770));
    EXPECT_EQ(MakeChild(bogus, 1, 0, 0, 5, 5), nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = qtest::RecordingProc;
    wc.lpszClassName = qtest::RecorderClass();
    // The recorder class is already registered, so a second registration under the same name
    // returns 0.
    EXPECT_EQ(RegisterClassW(&wc), 0) << "a class name is registered once";
    wc.lpszClassName = nullptr;
    EXPECT_EQ(RegisterClassW(&wc), 0);
}

TEST_F(WindowTree, RelationsAndDialogItems)
{
    HWND top = Keep(MakeTop(0, 0, 200, 100));
    HWND a = MakeChild(top, 11, 0, 0, 10, 10);
    HWND b = MakeChild(top, 12, 20, 0, 10, 10);
    HWND grand = MakeChild(a, 13, 1, 1, 5, 5);
    // The pop-up names the child a as its owner. The checks below expect the owner to be taken as
    // a's top-level ancestor, top.
    HWND popup = Keep(MakeTop(10, 10, 20, 20, WS_POPUP | WS_VISIBLE, a));
    EXPECT_EQ(GetParent(a), top);
    EXPECT_EQ(GetParent(grand), a);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_EQ(GetParent(popup), top) << "a pop-up's parent is its owner, the top-level window";
    EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
    // Siblings are ordered by creation, so a comes before b and b has no next sibling.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a) << "the first child made is first in the order";
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
    EXPECT_TRUE(IsChild(top, grand));
    EXPECT_FALSE(IsChild(a, b));
    // An owned pop-up is not a child, even though GetParent reports top for it.
    EXPECT_FALSE(IsChild(top, popup));
    EXPECT_EQ(GetDlgItem(top, 12), b);
    // GetDlgItem looks only one level down: grand's id 13 is not found from top, yet GetDlgCtrlID
    // still reports 13 on grand itself.
    EXPECT_EQ(GetDlgItem(top, 13), nullptr) << "items are direct children only";
    EXPECT_EQ(GetDlgCtrlID(grand), 13);
}

TEST_F(WindowTree, DestroyNotifiesParentFirstAndFinishesChildrenFirst)
{
    HWND top = MakeTop(0, 0, 100, 100);
    HWND child = MakeChild(top, 1, 0, 0, 10, 10);
    HWND grand = MakeChild(child, 2, 0, 0, 5, 5);
    HWND owned = MakeTop(0, 0, 10, 10, WS_POPUP, top);
    // The log is cleared so that it holds only what DestroyWindow sends.
    Log().Clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (auto& e : Log().All())
        if (e.msg == WM_DESTROY || e.msg == WM_NCDESTROY) order.emplace_back(e.hwnd, e.msg);
    // The owned pop-up is destroyed completely first. Then WM_DESTROY goes down the tree from
    // parent to child, and WM_NCDESTROY comes back up from child to parent: grand, child, top.
    std::vector<std::pair<HWND, UINT>> expected{{owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY},
                                                {child, WM_DESTROY}, {grand, WM_DESTROY}, {grand, WM_NCDESTROY},
                                                {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(grand));
    EXPECT_FALSE(IsWindow(owned));
    // A dead handle cannot be destroyed again, and a message sent to it answers 0.
    EXPECT_FALSE(DestroyWindow(top));
    EXPECT_EQ(SendMessageW(top, WM_USER, 0, 0), 0);
}

TEST_F(WindowTree, GeometryOfBorderedAndCaptionedWindows)
{
    // WS_BORDER takes one pixel from each side, so the client area of 200x100 is 198x98.
    HWND top = Keep(MakeTop(30, 40, 200, 100, WS_POPUP | WS_BORDER | WS_VISIBLE));
    RECT r;
    ASSERT_TRUE(GetClientRect(top, &r));
    EXPECT_EQ(r.right, 198);
    EXPECT_EQ(r.bottom, 98);
    HWND child = MakeChild(top, 5, 10, 20, 50, 30);
    ASSERT_TRUE(GetWindowRect(child, &r));
    // The child's screen left is 30 for top's left, plus 1 for the border, plus 10 for the child's
    // x, giving 41. Its top is 40 + 1 + 20 = 61.
    EXPECT_EQ(r.left, 30 + 1 + 10);
    EXPECT_EQ(r.top, 40 + 1 + 20);
    EXPECT_EQ(r.right - r.left, 50);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    EXPECT_EQ((std::vector<LONG>{p.x, p.y}), (std::vector<LONG>{41, 61}));
    // Mapping back into top's client area removes 30 + 1 and 40 + 1, which leaves 10 and 20.
    ScreenToClient(top, &p);
    EXPECT_EQ((std::vector<LONG>{p.x, p.y}), (std::vector<LONG>{10, 20}));
    POINT pts[2] = {{0, 0}, {5, 5}};
    // The child's client origin lies at (10,20) in top's client area, so the point (5,5) maps to
    // (15,25).
    MapWindowPoints(child, top, pts, 2);
    EXPECT_EQ((std::vector<LONG>{pts[1].x, pts[1].y}), (std::vector<LONG>{15, 25}));

    HWND captioned = Keep(MakeTop(0, 0, 100, 100, WS_POPUP | WS_CAPTION));
    GetClientRect(captioned, &r);
    // A captioned window loses 2 pixels of border plus SM_CYCAPTION from its client height.
    EXPECT_EQ(r.bottom, 100 - 2 - GetSystemMetrics(SM_CYCAPTION));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 272);
}

TEST_F(WindowTree, DefaultPositionCoversTheScreen)
{
    // CW_USEDEFAULT in all four places makes the window cover the whole screen, 480x272 as the
    // metrics above report.
    HWND h = Keep(MakeTop(CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, WS_VISIBLE));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(qtest::EdgesOf(r), (qtest::Edges{0, 0, 480, 272}));
}

TEST_F(WindowTree, ShowEnableAndMoveSendTheirMessages)
{
    HWND top = Keep(MakeTop(0, 0, 100, 100, WS_POPUP));
    EXPECT_FALSE(IsWindowVisible(top));
    // ShowWindow answers the visibility before the call. The window was made without WS_VISIBLE,
    // so the answer is FALSE.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW)) << "answers the previous visibility";
    EXPECT_TRUE(IsWindowVisible(top));
    // Made with WS_CHILD alone, the child starts hidden even though its parent is shown.
    HWND child = MakeChild(top, 1, 0, 0, 10, 10, WS_CHILD);
    EXPECT_FALSE(IsWindowVisible(child));
    ShowWindow(child, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(child));
    ShowWindow(top, SW_HIDE);
    // Visibility needs every ancestor to be shown. Top is shown again on the next line so the
    // child's moves below happen while it is visible.
    EXPECT_FALSE(IsWindowVisible(child)) << "hidden with its parent";
    ShowWindow(top, SW_SHOW);

    Log().Clear();
    // EnableWindow answers whether the window was disabled before the call: FALSE the first time,
    // TRUE the second.
    EXPECT_FALSE(EnableWindow(child, FALSE)) << "was enabled";
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, FALSE)) << "was disabled";
    EXPECT_EQ(Log().Count(child, WM_ENABLE), 1) << "no message when nothing changes";
    EnableWindow(child, TRUE);
    EXPECT_TRUE(IsWindowEnabled(child));

    Log().Clear();
    // Both the position and the size change, so WM_SIZE and then WM_MOVE are expected.
    ASSERT_TRUE(MoveWindow(child, 5, 6, 30, 40, TRUE));
    auto msgs = Log().For(child, {WM_SIZE, WM_MOVE});
    EXPECT_EQ(msgs, (std::vector<UINT>{WM_SIZE, WM_MOVE}));
    for (auto& e : Log().All())
        if (e.hwnd == child && e.msg == WM_SIZE) {
            // WM_SIZE packs the new client width into the low word and the height into the high
            // word: 30 and 40.
            EXPECT_EQ(LOWORD(e.lParam), 30);
            EXPECT_EQ(HIWORD(e.lParam), 40);
        }
    Log().Clear();
    // With SWP_NOSIZE only WM_MOVE is sent. The 30-pixel width stays, and with no border the
    // client right is also 30.
    SetWindowPos(child, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Log().For(child, {WM_SIZE, WM_MOVE}), (std::vector<UINT>{WM_MOVE}));
    RECT r;
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 30);
}

TEST_F(WindowTree, ZOrderOfSiblingsFollowsSetWindowPos)
{
    HWND top = Keep(MakeTop(0, 0, 100, 100));
    HWND a = MakeChild(top, 1, 0, 0, 10, 10);
    HWND b = MakeChild(top, 2, 0, 0, 10, 10);
    HWND c = MakeChild(top, 3, 0, 0, 10, 10);
    // The order starts as a b c. HWND_TOP gives c a b, HWND_BOTTOM gives a b c again, and
    // inserting a after b gives b a c.
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), c);
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
    SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
}

TEST_F(WindowTree, WindowLongsHoldPointersAndRejectBadIndexes)
{
    HWND top = Keep(MakeTop(0, 0, 10, 10, WS_POPUP));
    int object = 0;
    LONG_PTR ptr = reinterpret_cast<LONG_PTR>(&object);
    // SetWindowLongW answers the previous value, which is 0 for fresh user data. The full pointer
    // must read back unchanged.
    EXPECT_EQ(SetWindowLongW(top, GWL_USERDATA, ptr), 0);
    EXPECT_EQ(GetWindowLongW(top, GWL_USERDATA), ptr) << "a pointer survives on a 64-bit host";
    EXPECT_EQ(GetWindowLongW(top, GWL_STYLE) & WS_POPUP, WS_POPUP);
    // Index 8 is a byte offset into the window's extra bytes. Index 16 starts right at their end
    // and fails.
    SetWindowLongW(top, 8, ptr);
    EXPECT_EQ(GetWindowLongW(top, 8), ptr);
    // Clearing the last error first means a nonzero value afterwards can only come from the
    // failing read.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongW(top, 16), 0) << "past the 16 extra bytes";
    EXPECT_NE(GetLastError(), 0u);
    // A negative index that names no known field is refused with 0.
    EXPECT_EQ(SetWindowLongW(top, -100, 1), 0);
    HWND child = MakeChild(top, 42, 0, 0, 1, 1);
    EXPECT_EQ(GetWindowLongW(child, GWL_ID), 42);
    // Reading GWL_WNDPROC gives the procedure the class was registered with.
    WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongW(top, GWL_WNDPROC));
    EXPECT_EQ(old, qtest::RecordingProc);
}

// Subclass answers WM_USER + 5 itself with 99 and hands every other message to RecordingProc, so
// the messages are still recorded.
LRESULT CALLBACK Subclass(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER + 5) return 99;
    return qtest::RecordingProc(h, m, w, l);
}

TEST_F(WindowTree, SubclassingThroughTheWindowProcedure)
{
    HWND top = Keep(MakeTop(0, 0, 10, 10, WS_POPUP));
    // From here on, messages to top reach Subclass first.
    SetWindowLongW(top, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass));
    EXPECT_EQ(SendMessageW(top, WM_USER + 5, 0, 0), 99);
}

TEST_F(WindowTree, WindowTextRoundTripsAndIsCutToTheBuffer)
{
    HWND top = Keep(MakeTop(0, 0, 10, 10, WS_POPUP));
    ASSERT_TRUE(SetWindowTextW(top, u"Привет, world"));
    // The text has 6 Cyrillic letters and 7 characters in ", world", 13 UTF-16 units in all.
    EXPECT_EQ(GetWindowTextLengthW(top), 13);
    WCHAR small[6];
    // A buffer of 6 holds 5 characters plus the terminator, and the call answers the 5 it copied.
    EXPECT_EQ(GetWindowTextW(top, small, 6), 5);
    EXPECT_EQ(std::u16string(small), u"Приве");
    EXPECT_EQ(GetWindowTextW(top, small, 0), 0);
    // SetWindowTextW went through exactly one WM_SETTEXT.
    EXPECT_EQ(Log().Count(top, WM_SETTEXT), 1);
}

TEST_F(WindowTree, FocusMovesWithItsMessages)
{
    HWND top = Keep(MakeTop(0, 0, 100, 100));
    HWND a = MakeChild(top, 1, 0, 0, 10, 10);
    HWND b = MakeChild(top, 2, 20, 0, 10, 10);
    SetFocus(a);
    Log().Clear();
    // SetFocus answers the window that held the focus before: a.
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    auto all = Log().All();
    // The old window gets WM_KILLFOCUS before the new one gets WM_SETFOCUS. These are the first
    // two entries after the clear.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].hwnd, a);
    EXPECT_EQ(all[0].msg, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(all[1].hwnd, b);
    EXPECT_EQ(all[1].msg, static_cast<UINT>(WM_SETFOCUS));
    // Disabling the focused window leaves no window with the focus at all; the focus is not passed
    // to a.
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr) << "a disabled window loses the focus";
    EXPECT_EQ(SetFocus(b), nullptr) << "and cannot take it";
    DestroyWindow(a);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTree, FindWindowMatchesClassAndTitleWithoutRegardToCase)
{
    HWND top = Keep(CreateWindowExW(0, qtest::RecorderClass(), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                    nullptr));
    // The class name matches whatever its case, and an empty title matches the untitled window.
    EXPECT_EQ(FindWindowW(u"qavtestrecorder", u""), top) << "an empty title finds the untitled window";
    SetWindowTextW(top, u"Main");
    EXPECT_EQ(FindWindowW(u"QAVTESTRECORDER", u"main"), top);
    EXPECT_EQ(FindWindowW(u"QavTestRecorder", u"other"), nullptr);
    // The low bit is set on top's handle. The call still succeeds, and the foreground window is
    // reported as the plain handle.
    EXPECT_EQ(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(top) | 1)), TRUE)
        << "the lowest bit asks for the owned windows too";
    EXPECT_EQ(GetForegroundWindow(), top);
}

}  // namespace
