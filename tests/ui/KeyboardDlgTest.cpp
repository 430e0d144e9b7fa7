// The on-screen keyboard: its key tables and hit tests, and the dialog typed
// on by the stylus inside its modal loop (letters, shift, symbols, digits,
// backspace, the function keys) and PromptForText's fallbacks.

#include <algorithm>

#include "tests/support/Fields.h"
#include "tests/ui/ScreenTestSupport.h"
#include "ui/KeyboardDlg.h"

using qtest::Step;
using qtest::Steps;
using qtest::TapClient;
using qtest::TapWindow;

namespace {

// Types on the on-screen keyboard by tapping it with the stylus while its modal loop runs, and
// checks both the text handed back and how the keys look. Steps queues one action per step for the
// open dialog to run in order, and DoModal or PromptForText is called afterwards to start the
// loop. Letter, symbol and digit keys are tapped at the centre of their KeyboardKey rectangles
// from the global tables that BuildKeyboardTables fills. Function keys are child windows pressed
// by control id. Geometry tests read the tables and the hit tests directly. Drawing tests compare
// composed screen pixels before, during and after a press.
void TapKey(HWND dialog, const KeyboardKey& k) { TapClient(dialog, k.x + k.width / 2, k.y + k.height / 2); }
// Function keys such as OK, shift or backspace are separate child windows, so they are pressed
// through their control rather than at a point of the keyboard picture.
void Press(HWND dialog, int id) { TapWindow(GetDlgItem(dialog, id)); }

// Reads the edit line while the dialog is still open, so a step can see the text before OK copies
// it into m_result.
std::u16string EditText(HWND dialog) { return qtest::WindowText(GetDlgItem(dialog, qtest::kKeyboardEditId)); }

// Finds the Latin key whose small label starts with the given letter.
const KeyboardKey& Latin(char16_t small)
{
    for (const KeyboardKey& k : g_keysLatin)
        if (k.label2[0] == small) return k;
    // If no key matches, key 0 is returned, so a mistyped letter taps that key instead of failing
    // here.
    return g_keysLatin[0];
}

class Keyboard : public qtest::DialogFixture {};

TEST(KeyboardTables, KeysSitWhereTheGeometryPutsThem)
{
    // Fills the global key tables that every later assertion reads, so it has to come first.
    BuildKeyboardTables();
    EXPECT_EQ(std::u16string(g_keysCyrillic[0].label1), u"Й");
    EXPECT_EQ(std::u16string(g_keysCyrillic[31].label2), u"ю");
    EXPECT_EQ(g_keysCyrillic[12].x, 30);   // Ф starts row 1
    EXPECT_EQ(g_keysCyrillic[12].y, 151);
    EXPECT_EQ(g_keysCyrillic[23].x, 56);   // Я starts row 2
    // Row 0 starts at x 20 with a pitch of 36, so key 11 sits at 20 + 396 = 416.
    EXPECT_EQ(g_keysCyrillic[11].x, 20 + 36 * 11);
    EXPECT_EQ(g_keysLatin[25].id, 895);
    EXPECT_EQ(g_keysLatin[19].x, 64);      // Z
    // The Latin pitch of 44 puts key 9 at 416 as well. The digits use a pitch of 76, so the "0" at
    // index 9, fifth in its row, starts at 324.
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(g_keysLatin[19].y, 182), FIELD_IS(g_keysLatin[9].x, 20 + 44 * 9),
                                 FIELD_IS(g_keysDigits[9].label1[0], u'0'), FIELD_IS(g_keysDigits[9].x, 20 + 76 * 4),
                                 FIELD_IS(g_keysDigits[9].y, 166), FIELD_IS(g_keysDigits[10].width, 36),
                                 FIELD_IS(g_keysSymbols[2].label1[0], u'`')));
}

TEST(KeyboardTables, HitTestsIncludeTheFarEdgeAndNotTheGaps)
{
    CKeyboardDlg k;
    EXPECT_EQ(k.HitTestLetters(20, 120), 0);
    // Both edges belong to the key: key 0 covers x 20 to 59 and y 120 to 146. x 61 falls before
    // the next key, which starts at 64.
    EXPECT_EQ(k.HitTestLetters(20 + 39, 120 + 26), 0) << "x + width, y + height still belong to the key";
    EXPECT_EQ(k.HitTestLetters(20 + 41, 130), -1) << "the gap between Q and W";
    EXPECT_EQ(k.HitTestLetters(30, 148), -1) << "the gap between two rows";
    EXPECT_EQ(k.HitTestLetters(64, 120), 1);
    // With m_cyrillic set, HitTestLetters reads the Cyrillic table, whose 36-pixel pitch puts x 61
    // inside key 1, the same x that is a gap among the Latin keys.
    k.m_cyrillic = 1;
    EXPECT_TRUE(qtest::FieldsAre(FIELD_IS(k.HitTestLetters(20 + 36 + 5, 125), 1),
                                 FIELD_IS(k.HitTestSymbols(426, 151), 0), FIELD_IS(k.HitTestSymbols(10, 10), -1),
                                 FIELD_IS(k.HitTestDigits(436, 207), 10), FIELD_IS(k.HitTestDigits(95, 130), -1)));
}

TEST_F(Keyboard, LettersShiftAndSymbolsTypeTheirLabels)
{
    CKeyboardDlg k;
    // Shift stays on across W, the two symbols and the switch to Cyrillic, so Й comes out capital;
    // pressing 804 again turns it off for ц. 803 types the space and 802 confirms.
    Steps({
        [](HWND d) { TapKey(d, Latin(u'q')); },
        [](HWND d) { TapKey(d, g_keysSymbols[1]); },  // "." with shift off
        [](HWND d) { Press(d, 804); },
        [](HWND d) { TapKey(d, Latin(u'w')); },
        [](HWND d) { TapKey(d, g_keysSymbols[0]); },  // "|"
        [](HWND d) { TapKey(d, g_keysSymbols[2]); },  // grave accent
        [](HWND d) { Press(d, 806); },                // Cyrillic
        [](HWND d) { TapKey(d, g_keysCyrillic[0]); },
        [](HWND d) { Press(d, 804); },
        [](HWND d) { TapKey(d, g_keysCyrillic[1]); },
        [](HWND d) { TapKey(d, g_keysSymbols[3]); },  // "-"
        [](HWND d) { Press(d, 803); },
        [](HWND d) { Press(d, 802); },
    });
    // The third argument picks the keyboard: 1 opens the letters and 0 the digits-only keyboard of
    // the next test. The return is 1 when OK ends the loop.
    EXPECT_EQ(k.DoModal(nullptr, owner, 1, u"Name", u"x"), 1);
    EXPECT_EQ(std::u16string(k.m_result), u"xq.W|`Йц- ");
}

TEST_F(Keyboard, DigitsModeTypesOneDecimalPointAndStartsEmptyForZero)
{
    CKeyboardDlg k;
    std::u16string start;
    bool lettersKeyEnabled = true;
    Steps({
        [&](HWND d) {
            // Read in the first step, before any key is tapped, so it holds the text the dialog
            // starts with.
            start = EditText(d);
            // 805 switches to letters; on a keyboard opened in digits mode it must be disabled.
            lettersKeyEnabled = IsWindowEnabled(GetDlgItem(d, 805)) != FALSE;
            TapKey(d, g_keysDigits[0]);
        },
        [](HWND d) { TapKey(d, g_keysDigits[10]); },
        [](HWND d) { TapKey(d, g_keysDigits[4]); },
        [](HWND d) { TapKey(d, g_keysDigits[10]); },  // a second "." is not typed
        [](HWND d) { TapClient(d, 95, 130); },        // between "1" and "2"
        [](HWND d) { Press(d, 802); },
    });
    // Typed in order: 1, the point and 5. The second point is dropped because the text already
    // holds one, and the tap between two keys adds nothing, leaving 1.5.
    EXPECT_EQ(k.DoModal(nullptr, owner, 0, u"Value", u"0"), 1);
    EXPECT_EQ(start, u"");
    EXPECT_FALSE(lettersKeyEnabled) << "a digits-only keyboard cannot switch to letters";
    EXPECT_EQ(std::u16string(k.m_result), u"1.5");

    // Only an initial value of exactly 0 is cleared; 0.5 is shown as given.
    Steps({[&](HWND d) { start = EditText(d); Press(d, 802); }});
    EXPECT_EQ(k.DoModal(nullptr, owner, 0, u"Value", u"0.5"), 1);
    EXPECT_EQ(start, u"0.5");
}

TEST_F(Keyboard, LettersKeyboardSwitchesToDigitsWhereThePointIsAlwaysTyped)
{
    CKeyboardDlg k;
    Steps({
        [](HWND d) { TapKey(d, g_keysSymbols[1]); },  // "." of the symbols
        [](HWND d) { TapKey(d, g_keysSymbols[1]); },  // again: always typed
        [](HWND d) { Press(d, 805); },                // digits
        [](HWND d) { TapKey(d, g_keysDigits[2]); },
        [](HWND d) { TapKey(d, g_keysDigits[10]); },  // the text holds "." already
        [](HWND d) { Press(d, 802); },
    });
    // On the letters keyboard the symbol point is typed every time. After switching to digits, the
    // digits' point is refused because the text holds two already, so only the 3 is added.
    EXPECT_EQ(k.DoModal(nullptr, owner, 1, u"", u""), 1);
    EXPECT_EQ(std::u16string(k.m_result), u"..3");
}

TEST_F(Keyboard, BackspaceWorksOnLongTextsAndStopsAtTheStart)
{
    CKeyboardDlg k;
    std::u16string longText(60, u'a');
    longText[59] = u'z';
    // The two ends differ from the middle, so the result shows which character each backspace
    // took.
    longText[0] = u'b';
    std::u16string afterOne, atStart;
    Steps({
        [](HWND d) { Press(d, 801); },
        [&](HWND d) {
            afterOne = EditText(d);
            // g_keyboardDlg is the dialog now open. With the caret at 0 there is nothing before
            // it, and backspace leaves the text alone.
            g_keyboardDlg->SetCaret(0);
            Press(d, 801);
        },
        [&](HWND d) {
            atStart = EditText(d);
            // With the caret after the leading b, backspace removes that b: 59 characters less the
            // b leaves 58 a's.
            g_keyboardDlg->SetCaret(1);
            Press(d, 801);
        },
        [](HWND d) { Press(d, 802); },
    });
    EXPECT_EQ(k.DoModal(nullptr, owner, 1, u"", longText.c_str()), 1);
    EXPECT_EQ(afterOne, longText.substr(0, 59));
    EXPECT_EQ(atStart, afterOne) << "nothing before the caret to remove";
    EXPECT_EQ(std::u16string(k.m_result), std::u16string(58, u'a'));
}

TEST_F(Keyboard, TouchingAGapTypesNothingAndCloseIsACancel)
{
    CKeyboardDlg k;
    std::u16string after;
    Steps({
        [](HWND d) { TapClient(d, 20 + 41, 130); },
        [&](HWND d) {
            after = EditText(d);
            // Closing the window without a key counts as a cancel, so DoModal returns 0.
            SendMessageW(d, WM_CLOSE, 0, 0);
        },
    });
    EXPECT_EQ(k.DoModal(nullptr, owner, 1, u"", u"abc"), 0);
    EXPECT_EQ(after, u"abc");
    // The owner is enabled again once the modal loop has ended.
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Keyboard, PromptForTextFallsBackToTheDefault)
{
    // 800 cancels, and PromptForText then returns its default text.
    Steps({[](HWND d) { Press(d, 800); }});
    EXPECT_EQ(std::u16string(PromptForText(nullptr, owner, u"Name", u"default", 1)), u"default") << "cancel";
    Steps({
        [](HWND d) {
            // Two backspaces empty the two-character start text, so the OK that follows meets an
            // empty line and the default comes back.
            Press(d, 801);
            Press(d, 801);
        },
        [](HWND d) { Press(d, 802); },
    });
    EXPECT_EQ(std::u16string(PromptForText(nullptr, owner, u"Name", u"ab", 1)), u"ab") << "OK with an empty text";
    Steps({
        [](HWND d) { TapKey(d, Latin(u'z')); },
        [](HWND d) { Press(d, 802); },
    });
    // The default is also the starting text, so the typed z is appended to it.
    EXPECT_EQ(std::u16string(PromptForText(nullptr, owner, u"Name", u"ab", 1)), u"abz");
}

TEST_F(Keyboard, TheEditLineKeepsWhatOkCanHandBack)
{
    CKeyboardDlg k;
    std::u16string full(149, u'x');
    Steps({
        [](HWND d) { TapKey(d, Latin(u'q')); },
        [](HWND d) { Press(d, 802); },
    });
    EXPECT_EQ(k.DoModal(nullptr, owner, 1, u"", full.c_str()), 1);
    // Only 99 of the 149 starting characters reach the edit line, so OK hands back those 99
    // followed by q.
    EXPECT_EQ(std::u16string(k.m_result), full.substr(0, 99) + u"q") << "the initial text holds 99 characters";
}

TEST_F(Keyboard, ThePictureFollowsTheModeAndTheKeysTakeTheirBitmapSizes)
{
    CKeyboardDlg k;
    COLORREF letters = 0, digits = 0;
    RECT ok{};
    // Flushes pending painting first so the composed screen shows the current picture, then reads
    // one client point that lies on a key in the letters picture and in a gap in the digits
    // picture.
    auto probe = [](HWND d) {
        qplat::ProcessPendingMessages();
        POINT p{93, 124};  // on W's cap in the Latin picture, between "1" and "2" in the digits picture
        ClientToScreen(d, &p);
        return qplat::ScreenPixel(p.x, p.y);
    };
    Steps({
        [&](HWND d) {
            letters = probe(d);
            GetWindowRect(GetDlgItem(d, 802), &ok);
            // Switches to digits here so the next step probes the other picture.
            Press(d, 805);
        },
        [&](HWND d) {
            digits = probe(d);
            Press(d, 800);
        },
    });
    k.DoModal(nullptr, owner, 1, u"", u"");
    // The OK control takes the size of its bitmap, 56 by 52.
    EXPECT_EQ(ok.right - ok.left, 56);
    EXPECT_EQ(ok.bottom - ok.top, 52);
    EXPECT_NE(letters, RGB(255, 255, 255)) << "a key cap";
    EXPECT_EQ(digits, RGB(255, 255, 255)) << "the gap between two digit keys";
}

// The box of a key's dark label pixels on the screen, in client coordinates.
struct InkBox {
    // Starts inverted, so a key with no dark pixel keeps right at -1; callers check this to tell
    // that no label was found.
    int left = 1000, top = 1000, right = -1, bottom = -1;
};

InkBox LabelInk(const qplat::Surface& screen, POINT origin, const KeyboardKey& k)
{
    InkBox box;
    // Two pixels in from each edge keeps the key's border out of the box.
    for (int y = k.y + 2; y < k.y + k.height - 2; ++y)
        for (int x = k.x + 2; x < k.x + k.width - 2; ++x) {
            uint32_t c = screen.At(origin.x + x, origin.y + y);
            // A pixel is ink only when its three channels add up to less than 250. For example, a
            // grey of 80 per channel sums to 240 and counts, while light faces are skipped.
            if (((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) >= 250) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

// Presses a key and releases it, checking that the pressed key carries its
// label where the keyboard picture has it and that the released key is the
// picture's again, pixel for pixel.
Step PressAndReleaseLooksLikeThePicture(const char* name, const KeyboardKey& key, int rows = 1)
{
    // The key is held by reference, so it must outlive the step. Table entries and Latin's results
    // do, since they point into the global tables.
    return [name, &key, rows](HWND d) {
        SCOPED_TRACE(name);
        qplat::ProcessPendingMessages();
        POINT origin{0, 0};
        ClientToScreen(d, &origin);
        qplat::Surface before = qplat::ComposeScreen();
        InkBox picture = LabelInk(before, origin, key);
        ASSERT_GE(picture.right, 0) << "the picture has a label on this key";
        // Presses five pixels inside the key and checks the pixel at offset 4, which shows the
        // pressed face.
        qplat::StylusDown(origin.x + key.x + 5, origin.y + key.y + 5);
        qplat::ProcessPendingMessages();
        qplat::Surface pressed = qplat::ComposeScreen();
        EXPECT_NE(pressed.At(origin.x + key.x + 4, origin.y + key.y + 4),
                  before.At(origin.x + key.x + 4, origin.y + key.y + 4))
            << "the pressed face is shown";
        InkBox label = LabelInk(pressed, origin, key);
        // rows is the vertical tolerance in pixels; the digits pass 2 because their pressed
        // figures stand lower.
        EXPECT_NEAR(label.top, picture.top, rows);
        EXPECT_NEAR(label.bottom, picture.bottom, rows);
        // Comparing left + right compares twice the centre, so a tolerance of 2 allows the label
        // to move one pixel sideways.
        EXPECT_NEAR(label.left + label.right, picture.left + picture.right, 2) << "centred as in the picture";
        EXPECT_GE(3 * (label.right - label.left), 2 * (picture.right - picture.left)) << "not a tiny glyph";
        qplat::StylusUp(origin.x + key.x + 5, origin.y + key.y + 5);
        qplat::ProcessPendingMessages();
        qplat::Surface after = qplat::ComposeScreen();
        int differing = 0;
        // The area checked reaches one pixel past the key on each side and three on the right, so
        // any leftover pressed drawing around the key is counted.
        for (int y = key.y - 1; y <= key.y + key.height + 1; ++y)
            for (int x = key.x - 1; x <= key.x + key.width + 3; ++x)
                if (after.At(origin.x + x, origin.y + y) != before.At(origin.x + x, origin.y + y)) ++differing;
        EXPECT_EQ(differing, 0) << "the released key looks as in the picture";
    };
}

TEST_F(Keyboard, APressedKeyKeepsThePicturesLabelAndTheReleasedKeyIsThePicturesAgain)
{
    CKeyboardDlg k;
    Steps({
        [](HWND d) { Press(d, 806); },  // Cyrillic
        PressAndReleaseLooksLikeThePicture("small a", g_keysCyrillic[15]),
        PressAndReleaseLooksLikeThePicture("small ef", g_keysCyrillic[12]),
        [](HWND d) { Press(d, 804); },  // shift
        PressAndReleaseLooksLikeThePicture("capital zhe", g_keysCyrillic[21]),
        PressAndReleaseLooksLikeThePicture("bar", g_keysSymbols[0]),
        [](HWND d) { Press(d, 806); },  // Latin
        PressAndReleaseLooksLikeThePicture("capital Q", Latin(u'q')),
        [](HWND d) { Press(d, 805); },  // digits
        // The pressed key's figures are Calibri's, which stand a row lower
        // in the cap than the picture's.
        PressAndReleaseLooksLikeThePicture("five", g_keysDigits[4], 2),
        PressAndReleaseLooksLikeThePicture("point", g_keysDigits[10], 2),
        [](HWND d) { Press(d, 802); },
    });
    // Pins the labels the step names rely on, so a reordered table fails here rather than in the
    // pixel checks.
    ASSERT_EQ(std::u16string(g_keysCyrillic[15].label2), u"а");
    ASSERT_EQ(std::u16string(g_keysCyrillic[21].label1), u"Ж");
    ASSERT_EQ(k.DoModal(nullptr, owner, 1, u"Name", u""), 1);
    // Each press and release also types its key. Shift, pressed while Cyrillic, still holds for |
    // and, after the switch to Latin, for Q; the digits then add 5 and the point.
    EXPECT_EQ(std::u16string(k.m_result), u"афЖ|Q5.");
}

}  // namespace
