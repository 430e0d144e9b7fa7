// The message box driven by the stylus inside its modal loop: the answers of
// each button, closing without a button, a refused second show, a box of
// another object opened over the first, the layout and the language.

#include <gtest/gtest-spi.h>

#include "tests/ui/ScreenTestSupport.h"
#include "ui/MessageDlg.h"

using namespace qtest;

namespace {

// Answers the message box with the stylus while Show's modal loop runs, then checks what Show
// returns and what state the object is left in. Then queues an action that runs with the box open
// and usually taps a control of FrontDialog. Control 343 is the first button and answers 1, 344
// the second and answers 0, and 345 holds the message text. Type 2 shows two buttons and type 3
// one. m_busy marks an object whose box is open, and the nesting tests check it is cleared
// afterwards.
class MessageBox : public qtest::DialogFixture {};

TEST_F(MessageBox, AQuestionIsAnsweredByEachButton)
{
    CMessageDlg box;
    Then([] { TapWindow(GetDlgItem(FrontDialog(), 343)); });
    EXPECT_EQ(box.Show(nullptr, owner, 2, u"Switch the device off?"), 1);
    EXPECT_EQ(box.m_busy, 0);
    Then([] { TapWindow(GetDlgItem(FrontDialog(), 344)); });
    EXPECT_EQ(box.Show(nullptr, owner, 2, u"Switch the device off?"), 0);
    Then([] { TapWindow(GetDlgItem(FrontDialog(), 343)); });
    EXPECT_EQ(box.Show(nullptr, owner, 3, u"Saved."), 1) << "a one-button box";
    EXPECT_TRUE(IsWindowEnabled(owner));
}

// A box that no step answers fails its test and ends, instead of hanging until ctest's time-out.
TEST_F(MessageBox, ABoxNoStepAnswersFailsItsTestInsteadOfHanging)
{
    // The guard ends an unanswered box after 200 ms; it is set back to 30000 afterwards so later
    // tests keep the long guard.
    g_hangGuardMs = 200;  // the guard's time cut short
    Then([] {});
    // The guard must report a failure naming the message text, and the box still returns 0.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(CMessageDlg().Show(nullptr, nullptr, 3, u"Nobody answers"), 0), "Nobody answers");
    g_hangGuardMs = 30000;
}

TEST_F(MessageBox, ClosingWithoutAButtonAnswersNoEvenAfterAYes)
{
    CMessageDlg box;
    Then([] { TapWindow(GetDlgItem(FrontDialog(), 343)); });
    ASSERT_EQ(box.Show(nullptr, owner, 2, u"First"), 1);
    // The yes given to the first show does not carry over: a box closed without a button answers
    // 0.
    Then([] { SendMessageW(FrontDialog(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(box.Show(nullptr, owner, 2, u"Second"), 0);
}

TEST_F(MessageBox, ASecondShowOfTheSameObjectIsRefused)
{
    CMessageDlg box;
    int inner = -1;
    Then([&] {
        // Runs inside the first box's loop, where the object is busy, so this Show returns 0
        // without blocking. The tap then answers the first box.
        inner = box.Show(nullptr, owner, 3, u"again");
        TapWindow(GetDlgItem(FrontDialog(), 343));
    });
    EXPECT_EQ(box.Show(nullptr, owner, 3, u"first"), 1);
    EXPECT_EQ(inner, 0);
}

TEST_F(MessageBox, ABoxOfAnotherObjectOverTheFirstLeavesBothWorking)
{
    CMessageDlg first, second;
    HWND firstDialog = nullptr, secondDialog = nullptr;
    int inner = -1;
    Then([&] {
        firstDialog = FrontDialog();
        // Queued for the second box, which opens inside the first box's step.
        Then([&] {
            secondDialog = FrontDialog();
            EXPECT_NE(secondDialog, firstDialog);
            EXPECT_EQ(WindowText(GetDlgItem(secondDialog, 345)), u"inner");
            TapWindow(GetDlgItem(secondDialog, 344));
        });
        // The first box's window is the owner here, so the second box stacks over it.
        inner = second.Show(nullptr, firstDialog, 2, u"inner");
        // The first box still answers for its own object.
        EXPECT_EQ(WindowText(GetDlgItem(firstDialog, 345)), u"outer");
        TapWindow(GetDlgItem(firstDialog, 343));
    });
    EXPECT_EQ(first.Show(nullptr, owner, 2, u"outer"), 1);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(first.m_busy, 0);
    EXPECT_EQ(second.m_busy, 0);
}

TEST_F(MessageBox, ABoxOpenWhenItsScreenIsDestroyedEndsAsNoAndCanShowAgain)
{
    // The program's orderly close destroys the main window under any box.
    CMessageDlg box;
    HWND dialog = nullptr;
    Then([&] {
        dialog = FrontDialog();
        DestroyWindow(owner);
    });
    // Destroying the owner ends the box with 0.
    EXPECT_EQ(box.Show(nullptr, owner, 2, u"Switch the device off?"), 0);
    EXPECT_FALSE(IsWindow(owner));
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(box.m_busy, 0);
    // Both the busy flag and the button count are cleared, so the same object can show again.
    EXPECT_EQ(box.m_buttonCount, 0);
    // A fresh owner, because the old one is gone.
    HWND next = CreateWindowExW(0, u"QavTestActions", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr,
                                nullptr, nullptr);
    Then([] { TapWindow(GetDlgItem(FrontDialog(), 343)); });
    EXPECT_EQ(box.Show(nullptr, next, 2, u"Again?"), 1);
    DestroyWindow(next);
}

TEST_F(MessageBox, ButtonsSitAboveTheBottomEdgeAndTextsAreCut)
{
    CMessageDlg box;
    RECT client{}, one{}, two{}, second{};
    std::u16string shown;
    Then([&] {
        HWND d = FrontDialog();
        GetClientRect(d, &client);
        HWND b = GetDlgItem(d, 343);
        GetWindowRect(b, &one);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&one), 2);
        shown = WindowText(GetDlgItem(d, 345));
        TapWindow(b);
    });
    std::u16string longText(200, u'x');
    // Type 7 is not a known type and is stored as 0. Of the 200 characters the text control keeps
    // 150.
    box.Show(nullptr, owner, 7, longText.c_str());  // an unknown type shows as a failure
    EXPECT_EQ(box.m_type, 0);
    EXPECT_EQ(shown.size(), 150u);
    // A one-button box puts its button 20 pixels above the bottom edge, centred.
    EXPECT_EQ(client.bottom - one.bottom, 20);
    EXPECT_EQ((one.left + one.right) / 2, client.right / 2);
    Then([&] {
        HWND d = FrontDialog();
        GetWindowRect(GetDlgItem(d, 343), &two);
        GetWindowRect(GetDlgItem(d, 344), &second);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&two), 2);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&second), 2);
        TapWindow(GetDlgItem(d, 343));
    });
    box.Show(nullptr, owner, 2, std::u16string(150, u'y').c_str());
    // With two buttons the distance is 15 pixels, and the buttons share a top with the first to
    // the left of the second.
    EXPECT_EQ(client.bottom - two.bottom, 15);
    EXPECT_EQ(two.top, second.top);
    EXPECT_LT(two.right, second.left);
}

TEST_F(MessageBox, CaptionsFollowTheLanguageChosenSinceTheObjectWasMade)
{
    CMessageDlg box;
    std::u16string title, yes;
    Then([&] {
        HWND d = FrontDialog();
        title = WindowText(d);
        TapWindow(GetDlgItem(d, 343));
    });
    box.Show(nullptr, owner, 2, u"?");
    EXPECT_EQ(title, u"Profile gauge");
    EXPECT_EQ(std::u16string(box.m_buttons[0].m_caption), u"Yes");
    // The language is switched after the object exists, and the next Show uses the new title and
    // captions.
    UseLanguage("RUS.LNG");
    Then([&] {
        title = WindowText(FrontDialog());
        TapWindow(GetDlgItem(FrontDialog(), 343));
    });
    box.Show(nullptr, owner, 2, u"?");
    EXPECT_EQ(title, u"Gauge RU");
    EXPECT_EQ(std::u16string(box.m_buttons[0].m_caption), u"Da");
}

TEST_F(MessageBox, IsDlgButtonOnReadsTheCheck)
{
    HWND check = CreateWindowExW(0, u"BUTTON", u"c", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, 0, 0, 40, 20, owner,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(77)), nullptr, nullptr);
    ASSERT_TRUE(check);
    EXPECT_EQ(IsDlgButtonOn(owner, 77), 0);
    // IsDlgButtonOn returns 1 only once the check box is checked.
    SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(IsDlgButtonOn(owner, 77), 1);
}

}  // namespace
