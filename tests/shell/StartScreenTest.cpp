// The start screen in-process: the program-wide objects, the start-up on a
// fresh card, the status area by device type and link state, the power key
// and the exit button, the orderly close the window system asks for, and the
// link monitor handed back to the start screen after every screen.

#include <string>
#include <vector>

#include "tests/shell/ShellTestSupport.h"
#include "ui/OwnerButton.h"
#include "ui/StatusImages.h"

using namespace qtest;

namespace {

// Fixture over ShellTest: every test starts from a freshly laid-out card, and TearDown closes the
// main window and destroys the program objects, so each test can call Start and Close more than
// once.
class StartScreen : public qtest::ShellTest {
protected:
    // The status area as the link monitor would leave it, without its thread.
    void ShowLink(BYTE connected, BYTE battery, BYTE rssi = static_cast<BYTE>(-20))
    {
        // The monitor is stopped before its fields are stored, so its thread cannot overwrite them
        // between the stores and the repaint; mains is always cleared, so only the battery, link
        // and signal fields vary.
        g_linkMonitor.Stop();
        g_linkMonitor.m_connected.store(connected);
        g_linkMonitor.m_battery.store(battery);
        g_linkMonitor.m_mainsSeen.store(0);
        g_linkMonitor.m_rssi.store(rssi);
        Repaint();
    }
};

// A function-local static, so the capture-less callback handed to BuildProgramObjects can still
// append to it; it holds entries across tests and must be cleared before use.
std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

TEST_F(StartScreen, ProgramObjectsAreBuiltInOrderAndDestroyedInReverse)
{
    Trace().clear();
    // The callback gets each object's name and whether it was just built or destroyed; each entry
    // becomes "+name" or "-name".
    BuildProgramObjects(
        [](const char* name, bool built) { Trace().push_back((built ? "+" : "-") + std::string(name)); });
    DestroyProgramObjects();
    // The 19 objects in build order; the expected trace is the 19 built entries and then the same
    // names reversed as destroyed, 38 entries, beginning "+g_journalFilter" and ending
    // "-g_journalFilter".
    const std::vector<std::string> order = {
        "g_journalFilter", "g_messageBox", "g_mainButtons", "g_paramMenuButtons", "g_dataMenuButtons",
        "g_settingsMenuButtons", "g_language", "g_settings", "g_linkMonitor", "g_cardWatch", "g_programFolder",
        "g_measureController",
        "g_scheme", "g_schemeFile", "g_language2", "g_language3", "g_language4", "g_schemeView", "g_logFolder"};
    std::vector<std::string> expected;
    for (const std::string& n : order) expected.push_back("+" + n);
    for (auto it = order.rbegin(); it != order.rend(); ++it) expected.push_back("-" + *it);
    EXPECT_EQ(Trace(), expected);
    EXPECT_FALSE(ProgramObjectsBuilt());
}

TEST_F(StartScreen, AFreshCardGetsTheFactorySettingsAndTheSixButtons)
{
    // LayOutCard writes no settings file, so the file checked below must come from Start writing
    // the factory block.
    ASSERT_FALSE(root.Exists(kParamPath));
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(root.ReadFile(kParamPath).size(), PARAM_BLOCK_SIZE);
    EXPECT_EQ(g_paramBlock.deviceType, 1);
    EXPECT_EQ(g_mainScreenActive, 1);
    RECT r;
    GetWindowRect(main, &r);
    EXPECT_EQ(r.right - r.left, 480);
    EXPECT_EQ(r.bottom - r.top, 272);

    struct Expect {
        int id, x, y, w, h;
    };
    // Control id and placement of each of the six used slots in the 480x272 window: slot 0 is the
    // 31x31 button at the top right, and the other five are 141x51, in columns at x 18, 169 and
    // 320 and rows at y 60, 126 and 192.
    const Expect expect[] = {{129, 435, 11, 31, 31},  {130, 18, 60, 141, 51},  {131, 169, 60, 141, 51},
                             {132, 320, 60, 141, 51}, {133, 18, 126, 141, 51}, {134, 18, 192, 141, 51}};
    for (int slot = 0; slot < 6; ++slot) {
        SCOPED_TRACE(slot);
        HWND b = g_mainButtons[slot].m_hWnd;
        EXPECT_EQ(GetDlgCtrlID(b), expect[slot].id);
        ExpectPlaced(main, b, expect[slot].x, expect[slot].y, expect[slot].w, expect[slot].h);
    }
    EXPECT_EQ(g_mainButtons[6].m_hWnd, nullptr) << "the seventh slot stays unused";
    EXPECT_STREQ(qplat::ToUtf8(g_mainButtons[1].m_caption).c_str(), "Settings");
    EXPECT_TRUE(g_linkMonitor.ThreadRunning());
    EXPECT_FALSE(g_cardWatch.ThreadRunning()) << "the factory USB mode is serial: no card watch";
    Close();
    // The file is rewritten while the program is closed, so the next Start reads usbMode 0 and
    // starts the card watch.
    WriteParams(root, [](ParamBlock& b) { b.usbMode = 0; });
    ASSERT_NE(Start(), nullptr);
    EXPECT_TRUE(g_cardWatch.ThreadRunning()) << "mass storage";
}

TEST_F(StartScreen, StatusAreaFollowsDeviceTypeAndLink)
{
    // Four device types by two link states make eight starts; each pass ends with Close, so the
    // next Start builds the objects again from the rewritten file.
    for (int type = 1; type <= 4; ++type) {
        for (BYTE linked : {BYTE(0), BYTE(1)}) {
            SCOPED_TRACE("device type " + std::to_string(type) + (linked ? ", link up" : ", link down"));
            WriteParams(root, [&](ParamBlock& b) {
                b.deviceType = static_cast<BYTE>(type);
                const char16_t serial[] = u"LX412 54321";
                // sizeof includes the terminating zero, so the name field is copied with its end
                // marker.
                std::memcpy(SensorRecordOf(&b, type)->name, serial, sizeof serial);
            });
            ASSERT_NE(Start(), nullptr);
            // A battery of 75 is what the percent probe below expects to see drawn.
            ShowLink(linked, 75);
            Snapshot("shell_start-type" + std::to_string(type) + (linked ? "-up.png" : "-down.png"));

            // The handheld's battery with its percent text, at 390,125.
            EXPECT_TRUE(AnyPixel(RECT{392, 130, 436, 170}, Dark));
            EXPECT_TRUE(AnyPixel(RECT{400, 187, 430, 198}, Dark)) << "75 %";
            // The sensor's item only for the laser heads; with no reading the
            // picture without a level and no percent.
            const bool sensorItem = type == 1 || type == 4;
            EXPECT_EQ(AnyPixel(RECT{300, 125, 348, 173}, Dark), sensorItem);
            EXPECT_FALSE(AnyPixel(RECT{300, 187, 348, 198}, Dark)) << "no percent without a reading";
            // Link text and serial beside the link picture at 310,210.
            EXPECT_TRUE(AnyPixel(RECT{370, 215, 470, 227}, Dark));
            EXPECT_TRUE(AnyPixel(RECT{370, 227, 440, 240}, Dark)) << "the serial";
            // Signal bars only while linked, right of the picture.
            SIZE link = GetBitmapSize(g_statusImages.m_link[0]);
            // The bars' x follows the width of the link picture; with a 40-pixel-wide picture they
            // start at 354, and the pixel probed is at 355, two rows above the picture's bottom
            // edge.
            const int barsX = 310 + link.cx + 4;
            EXPECT_EQ(Pixel(barsX + 1, 210 + link.cy - 2), linked ? COLORREF(0xB8501B) : COLORREF(0xFFFFFF));
            // The sixth slot's button is enabled only while the link is up.
            EXPECT_EQ(IsWindowEnabled(g_mainButtons[5].m_hWnd) != FALSE, linked == 1);
            Close();
        }
    }
}

TEST_F(StartScreen, ADeviceTypeWithoutASerialFieldDrawsNone)
{
    // Device type 9 lies outside the 1 to 4 covered by the loop above.
    WriteParams(root, [](ParamBlock& b) { b.deviceType = 9; });
    ASSERT_NE(Start(), nullptr);
    ShowLink(0, 50);
    EXPECT_TRUE(AnyPixel(RECT{370, 215, 470, 227}, Dark)) << "the link text";
    EXPECT_FALSE(AnyPixel(RECT{370, 227, 470, 240}, Dark)) << "no serial";
    EXPECT_FALSE(AnyPixel(RECT{300, 125, 348, 173}, Dark)) << "no sensor item";
}

TEST_F(StartScreen, RussianTextsRender)
{
    // Language.ini is overwritten with RUS.LNG after SetUp had already laid out the card in
    // English.
    LayOutCard(root, "RUS.LNG");
    ASSERT_NE(Start(), nullptr);
    ShowLink(1, 40);
    Snapshot("shell_start-russian.png");
    EXPECT_TRUE(AnyPixel(RECT{65, 7, 425, 30}, Blue)) << "the title";
    EXPECT_NE(qplat::ToUtf8(g_mainButtons[1].m_caption), "Settings");
    // A caption equal to a bare text id would mean the text was not found in the Russian file.
    EXPECT_NE(qplat::ToUtf8(g_mainButtons[1].m_caption), "40000");
    // The footer line too is in the card's language.
    const RECT footer{5, 253, 475, 270};
    // The Russian screen is composed before Close destroys the window; the English one is composed
    // after a second Start.
    const qplat::Surface russian = qplat::ComposeScreen();
    Close();
    LayOutCard(root, "ENG.LNG");
    ASSERT_NE(Start(), nullptr);
    EXPECT_FALSE(SameIn(russian, qplat::ComposeScreen(), footer));
}

TEST_F(StartScreen, PowerKeyAsksOnceAndYesClosesAndSwitchesOff)
{
    ASSERT_NE(Start(), nullptr);
    qplat::ClearPowerStateRequests();
    // The queued action runs while the question is open, inside the SendMessageW below, which
    // returns only once the question is answered.
    Then([] {
        HWND box = FrontDialog();
        // A second power key while the question is open goes to the
        // question, which does not ask again.
        qplat::PowerKey(WM_POWERKEY);
        qplat::ProcessPendingMessages();
        EXPECT_EQ(FrontDialog(), box);
        // Button 344 answers no: no power request is made and the main window stays open; button
        // 343 answers yes.
        TapWindow(GetDlgItem(box, 344));
    });
    SendMessageW(main, WM_POWERKEY_SHELL, 0, 0);
    EXPECT_TRUE(qplat::PowerStateRequests().empty());
    EXPECT_TRUE(IsWindow(main));

    Then([] { TapWindow(GetDlgItem(FrontDialog(), 343)); });
    SendMessageW(main, WM_POWERKEY, 0, 0);
    // Exactly one power request, made after the main window was destroyed.
    ASSERT_EQ(qplat::PowerStateRequests().size(), 1u);
    EXPECT_FALSE(IsWindow(main)) << "the window closed before the device went off";
    EXPECT_FALSE(g_linkMonitor.ThreadRunning());
}

TEST_F(StartScreen, ExitButtonAsksTheSameQuestion)
{
    ASSERT_NE(Start(), nullptr);
    qplat::ClearPowerStateRequests();
    bool asked = false;
    // The tap is queued first, so the action runs inside the question.
    TapWindow(g_mainButtons[0].m_hWnd);
    Then([&] {
        // Item 345 being present identifies the question the power key asks; the flag is captured
        // by reference and read only after the pump.
        asked = GetDlgItem(FrontDialog(), 345) != nullptr;
        TapWindow(GetDlgItem(FrontDialog(), 343));
    });
    // The tap posted first reaches the button only while this loop pumps, with a limit of 2000.
    PumpUntil([&] { return !IsWindow(main); }, 2000);
    EXPECT_TRUE(asked);
    EXPECT_EQ(qplat::PowerStateRequests().size(), 1u);
    EXPECT_FALSE(IsWindow(main));
}

TEST_F(StartScreen, AWindowSystemCloseTakesTheOrderlyPath)
{
    ASSERT_NE(Start(), nullptr);
    qplat::ClearPowerStateRequests();
    // Posted rather than sent, so the close is handled from the message loop run by PumpUntil.
    PostMessageW(main, WM_CLOSE, 0, 0);
    PumpUntil([&] { return !IsWindow(main); }, 2000);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_TRUE(qplat::PowerStateRequests().empty()) << "no power action";
    EXPECT_FALSE(g_linkMonitor.ThreadRunning());
    EXPECT_FALSE(g_cardWatch.ThreadRunning());
    MSG quit;
    // The orderly path leaves WM_QUIT queued; it is peeked without being removed.
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(StartScreen, ACloseWhileAMenuIsOpenEndsTheMenuAndRestartsNothing)
{
    ASSERT_NE(Start(), nullptr);
    // The close is posted from inside the open settings menu, so it arrives while the menu's own
    // loop is running.
    Then([&] { PostMessageW(main, WM_CLOSE, 0, 0); });
    SendMessageW(main, WM_COMMAND, CMD_SETTINGS_MENU, 0);
    PumpUntil([&] { return !IsWindow(main); }, 2000);
    EXPECT_FALSE(IsWindow(main));
    EXPECT_FALSE(g_linkMonitor.ThreadRunning()) << "the monitor is not started again for a closed program";
}

TEST_F(StartScreen, MenusStopTheMonitorAndTheStartScreenTakesItBack)
{
    ASSERT_NE(Start(), nullptr);
    for (int command : {CMD_SETTINGS_MENU, CMD_PARAM_MENU, CMD_DATA_MENU}) {
        SCOPED_TRACE(command);
        bool stopped = false;
        int active = -1;
        Then([&] {
            HWND menu = FrontDialog();
            stopped = !g_linkMonitor.ThreadRunning();
            active = g_mainScreenActive;
            // A screen on the way makes itself the monitor's owner, as the
            // series screen does.
            g_linkMonitor.Start(menu);
            // The item tapped in each menu (417, 163 or 167) ends it, so the SendMessageW below
            // returns to the start screen.
            TapWindow(GetDlgItem(menu, command == CMD_SETTINGS_MENU ? 417 : command == CMD_PARAM_MENU ? 163 : 167));
        });
        SendMessageW(main, WM_COMMAND, command, 0);
        EXPECT_TRUE(stopped);
        EXPECT_EQ(active, 0);
        EXPECT_EQ(g_mainScreenActive, 1);
        EXPECT_TRUE(g_linkMonitor.ThreadRunning());
        EXPECT_EQ(g_linkMonitor.m_owner.load(), main);
    }
}

TEST_F(StartScreen, MeasuringRoadThatEndsAtOnceLeavesTheStartScreenAsItWas)
{
    ASSERT_NE(Start(), nullptr);
    // No head on the link: the road ends with its message.
    Then([] { Press(FrontDialog(), kBoxFirstButton); });
    SendMessageW(main, WM_COMMAND, CMD_MEASURE, 0);
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(g_mainScreenActive, 1);
    EXPECT_TRUE(g_linkMonitor.ThreadRunning());
    EXPECT_EQ(g_linkMonitor.m_owner.load(), main);
}

}  // namespace
