// The kit's own message box, without a window: how it lays out its text and buttons, how keys
// and the mouse answer it, and what it draws.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "kit/boxes/fallback_box.h"
#include "kit/boxes/fallback_box_face.h"
#include "kit/boxes/win_messagebox.h"
#include "kit/core/kit_lock.h"
#include "kit/text/font_cache.h"

namespace {

class FallbackBoxFace : public testing::Test {
protected:
    void SetUp() override {
        EnterCriticalSection(&kitLock());  // fonts are shared with the window thread
        font = kitFont("DejaVu Sans", 17, kKitNaturalWidth, 0, false, false, false);
        iconFont = kitFont("DejaVu Sans", 26, kKitNaturalWidth, 700, false, false, false);
    }
    void TearDown() override { LeaveCriticalSection(&kitLock()); }

    std::shared_ptr<KitFont> font;
    std::shared_ptr<KitFont> iconFont;
};

TEST_F(FallbackBoxFace, ButtonsAreTheOnesAskedForRightAlignedInTheBand) {
    struct Case {
        UINT type;
        std::vector<std::string> captions;
        std::vector<int> answers;
        int escape;
    };
    const Case cases[] = {
        {MB_OK | MB_ICONERROR, {"OK"}, {IDOK}, IDOK},
        {MB_OK, {"OK"}, {IDOK}, IDOK},
        {MB_YESNO | MB_ICONQUESTION, {"Yes", "No"}, {IDYES, IDNO}, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const FallbackBoxLayout layout = layOutFallbackBox(*font, "Bind error #10048!", c.type);
        ASSERT_EQ(layout.buttons.size(), c.captions.size());
        EXPECT_EQ(layout.escapeAnswer, c.escape);
        int left = 0;
        for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
            const FallbackBoxButton& b = layout.buttons[i];
            EXPECT_EQ(b.caption, c.captions[i]);
            EXPECT_EQ(b.answer, c.answers[i]);
            EXPECT_GE(b.y, layout.bandTop);
            EXPECT_LE(b.y + b.height, layout.height);
            EXPECT_GT(b.x, left) << "buttons overlap or leave the box";
            left = b.x + b.width;
        }
        EXPECT_LE(left, layout.width - 5);
        EXPECT_GE(left, layout.width - 20) << "not right-aligned";
    }
}

TEST_F(FallbackBoxFace, TextIsWrappedToTheTextWidthWithNothingLost) {
    struct Case {
        const char* text;
        std::size_t lines;
    };
    const std::string longWord(120, 'W');
    const Case cases[] = {
        {"Connect error #10061!", 1},
        {"", 1},
        {"first line\nsecond line", 2},
        {"The drawing window could not be opened. Full-screen is not available, and running "
         "in a window was declined.",
         0},  // 0: more than one
        {longWord.c_str(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FallbackBoxLayout layout = layOutFallbackBox(*font, c.text, MB_OK | MB_ICONERROR);
        if (c.lines != 0) {
            EXPECT_EQ(layout.lines.size(), c.lines);
        } else {
            EXPECT_GT(layout.lines.size(), 1u);
        }
        for (const std::string& line : layout.lines) {
            EXPECT_LE(font->textWidth(line.c_str()), kFallbackBoxTextWidth) << line;
            EXPECT_LE(layout.textX + font->textWidth(line.c_str()), layout.width) << line;
        }
        // Wrapping drops only the spaces it breaks at; a word cut in pieces loses nothing.
        std::string expected = c.text;
        for (char& ch : expected)
            if (ch == '\n') ch = ' ';
        const bool oneWord = expected.find(' ') == std::string::npos;
        std::string got;
        for (const std::string& line : layout.lines)
            got += (got.empty() || oneWord ? "" : " ") + line;
        EXPECT_EQ(got, expected);
        EXPECT_GE(layout.bandTop, layout.textY + layout.lineHeight * int(layout.lines.size()));
    }
}

TEST_F(FallbackBoxFace, KeysAndTheMouseGiveTheAnswers) {
    const FallbackBoxLayout question = layOutFallbackBox(*font, "Go on?", MB_YESNO);
    const FallbackBoxLayout error = layOutFallbackBox(*font, "Failed", MB_OK);
    using Key = FallbackBoxState::Key;
    const FallbackBoxButton& yes = question.buttons[0];
    const FallbackBoxButton& no = question.buttons[1];
    const FallbackBoxButton& ok = error.buttons[0];

    // Keys, in order; the answer the last one gives.
    struct KeyCase {
        const FallbackBoxLayout* layout;
        std::vector<Key> keys;
        int answer;
    };
    const KeyCase keyCases[] = {
        {&question, {Key::Return}, IDYES},
        {&question, {Key::Escape}, IDNO},
        {&question, {Key::Next, Key::Return}, IDNO},
        {&question, {Key::Next, Key::Next, Key::Return}, IDYES},
        {&question, {Key::Previous, Key::Return}, IDNO},
        {&error, {Key::Return}, IDOK},
        {&error, {Key::Escape}, IDOK},
        {&error, {Key::Next, Key::Return}, IDOK},
    };
    for (const KeyCase& c : keyCases) {
        FallbackBoxState state(*c.layout);
        std::optional<int> answer;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            answer = state.key(c.keys[i]);
            if (i + 1 < c.keys.size()) {
                EXPECT_FALSE(answer.has_value()) << "answered early";
            }
        }
        EXPECT_EQ(answer, c.answer) << "case " << (&c - keyCases);
    }
    EXPECT_EQ(FallbackBoxState(question).closed(), IDNO);
    EXPECT_EQ(FallbackBoxState(error).closed(), IDOK);

    // The mouse: a press counts when let go over the button it went down on.
    struct MouseCase {
        const FallbackBoxLayout* layout;
        int downX, downY, upX, upY;
        std::optional<int> answer;
    };
    const MouseCase mouseCases[] = {
        {&question, no.x + 5, no.y + 5, no.x + 6, no.y + 6, IDNO},
        {&question, yes.x, yes.y, yes.x + yes.width - 1, yes.y + yes.height - 1, IDYES},
        {&question, yes.x + 5, yes.y + 5, no.x + 5, no.y + 5, std::nullopt},
        {&question, 2, 2, no.x + 5, no.y + 5, std::nullopt},
        {&question, no.x + no.width, no.y, no.x + no.width, no.y, std::nullopt},  // edge out
        {&error, ok.x + 1, ok.y + 1, ok.x + 1, ok.y + 1, IDOK},
        {&error, ok.x + 1, ok.y + 1, ok.x + 1, ok.y + ok.height, std::nullopt},
    };
    for (const MouseCase& c : mouseCases) {
        FallbackBoxState state(*c.layout);
        state.buttonDown(c.downX, c.downY);
        EXPECT_EQ(state.buttonUp(c.upX, c.upY), c.answer) << "case " << (&c - mouseCases);
        EXPECT_EQ(state.pressed(), -1);
    }
    // A press on "No" moves the focus there, so Return then means No.
    FallbackBoxState state(question);
    state.buttonDown(no.x + 5, no.y + 5);
    state.buttonUp(0, 0);
    EXPECT_EQ(state.key(Key::Return), IDNO);
}

TEST_F(FallbackBoxFace, DrawsTheTextTheIconAndTheFocusedButton) {
    const char* text = "Bind error #10048!";
    const FallbackBoxLayout layout = layOutFallbackBox(*font, text, MB_OK | MB_ICONERROR);
    FallbackBoxState state(layout);
    TxImage image(layout.width, layout.height);
    drawFallbackBox(image, *font, *iconFont, layout, state);

    auto count = [&](int x0, int y0, int x1, int y1, auto&& test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (test(image.row(y)[x])) ++n;
        return n;
    };
    auto dark = [](COLORREF c) {
        return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
    };
    const int textWidth = font->textWidth(text);
    const int textBottom = layout.textY + layout.lineHeight;
    // The text's ink lies within its line's box, and nowhere else in the white area.
    EXPECT_GT(count(layout.textX, layout.textY, layout.textX + textWidth, textBottom, dark), 80);
    EXPECT_EQ(count(layout.textX, 0, layout.width, layout.textY, dark), 0);
    EXPECT_EQ(count(layout.textX + textWidth, 0, layout.width, layout.bandTop, dark), 0);
    EXPECT_EQ(count(layout.textX, textBottom, layout.width, layout.bandTop, dark), 0);
    // The red disc of the error icon.
    EXPECT_GT(count(layout.iconX, layout.iconY, layout.iconX + 32, layout.iconY + 32,
                    [](COLORREF c) { return c == RGB(232, 17, 35); }),
              400);
    // The OK button: focused (blue border all round), its caption dark inside it.
    const FallbackBoxButton& ok = layout.buttons[0];
    const int border = count(ok.x, ok.y, ok.x + ok.width, ok.y + ok.height,
                             [](COLORREF c) { return c == RGB(0, 120, 215); });
    EXPECT_GE(border, 2 * (ok.width + ok.height) * 2 - 16);
    EXPECT_GT(count(ok.x + 2, ok.y + 2, ok.x + ok.width - 2, ok.y + ok.height - 2, dark), 20);
    // The band.
    EXPECT_EQ(image.row(layout.height - 1)[1], RGB(240, 240, 240));
    EXPECT_EQ(image.row(layout.bandTop - 1)[1], RGB(255, 255, 255));
}

// The tests' kit runs SDL on its dummy driver, which shows no window to anyone: the box must
// say so at once instead of waiting for an answer that cannot come.
TEST(FallbackBox, ShowsNothingWhereNoScreenIsReached) {
    int answer = -1;
    EXPECT_FALSE(showFallbackBox(nullptr, "Error", "Connect error #10061!", MB_OK, {}, answer));
    EXPECT_EQ(answer, -1);
}

}  // namespace
