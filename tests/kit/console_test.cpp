// The kit's console: what is typed into the window, what the line read and _getch give, and
// how the text shows over the presented frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "kit/canvas/canvas_state.h"
#include "kit/console/win_console.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"

namespace {

// Drives the console from both ends: typeText and setKey supply input for consoleReadLine and
// _getch, while consoleText, presentedFrame and presentedPixel give back what is shown. The
// console's state outlives a single test, so the fixture empties input and text before each of its
// cases. Cases about waiting put the read or the typing on a second thread. The case that frees
// the console runs in a child process, so its ended input cannot reach the other tests.
std::string firstRow() {
    const std::string all = txtest::consoleText();
    return all.substr(0, all.find('\n'));
}

// Rows [first, last] of the console text.
std::string rows(int first, int last) {
    const std::string all = txtest::consoleText();
    std::string picked;
    int row = 0;
    std::size_t start = 0;
    // The <= lets an empty last row count: when the text ends in a newline, start equals
    // all.size() for that row.
    while (row <= last && start <= all.size()) {
        // The last row has no newline, so npos is cut down to the text's size; start then passes
        // the end and the loop stops.
        const std::size_t end = std::min(all.find('\n', start), all.size());
        if (row >= first) picked += all.substr(start, end - start) + (row < last ? "\n" : "");
        start = end + 1;
        ++row;
    }
    return picked;
}

class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        consoleDiscardInput();
        consoleClear();
    }
};

TEST_F(ConsoleTest, ALongLineGivesItsFirstCharactersAndNothingOfItIsReadLater) {
    std::string typed;
    for (int i = 0; i < 200; ++i) typed.push_back(char('a' + i % 26));
    txtest::typeText(typed + "\n");
    char address[108];
    ASSERT_TRUE(consoleReadLine(address, int(sizeof address)));
    // 108 bytes hold 107 characters and the terminator; the other 93 typed characters must not
    // turn up in the next read.
    EXPECT_EQ(std::string(address), typed.substr(0, 107));

    txtest::typeText("10.0.0.7\n");
    ASSERT_TRUE(consoleReadLine(address, int(sizeof address)));
    EXPECT_EQ(std::string(address), "10.0.0.7");
}

TEST_F(ConsoleTest, PromptAndEchoShowAndBackspaceTakesBackACharacter) {
    consoleWrite("Enter IP: ");
    txtest::typeText("\b10.0.0.77\b\n");
    char address[108];
    ASSERT_TRUE(consoleReadLine(address, int(sizeof address)));
    EXPECT_EQ(std::string(address), "10.0.0.7");
    // The prompt is not taken back by a Backspace typed before anything else.
    EXPECT_EQ(rows(0, 1), "Enter IP: 10.0.0.7\n");
}

TEST_F(ConsoleTest, SmallBuffersAndAnEmptyLine) {
    char one[1] = {'x'};
    txtest::typeText("abc\n");
    ASSERT_TRUE(consoleReadLine(one, 1));
    EXPECT_EQ(one[0], '\0');
    char some[4];
    txtest::typeText("\n");
    ASSERT_TRUE(consoleReadLine(some, int(sizeof some)));
    EXPECT_EQ(std::string(some), "");
    // Escape is no part of a line.
    txtest::typeText(
        "a\x1b"
        "b\n");
    ASSERT_TRUE(consoleReadLine(some, int(sizeof some)));
    EXPECT_EQ(std::string(some), "ab");
}

// Tab asks the reader's source for a whole line, which replaces what was typed, the echo too;
// typing and Backspace go on from there.
TEST_F(ConsoleTest, TabPutsTheAnswerInPlaceOfTheLineAndEditingGoesOn) {
    consoleWrite("Enter IP: ");
    std::vector<std::string> answers = {"10.77.0.1", "fe80::1%eth0", "10.77.0.2"};
    std::size_t asked = 0;
    const auto onTab = [&]() -> std::string { return answers[asked++ % answers.size()]; };
    // A line long enough to wrap first: the replacement takes back the second row too.
    txtest::typeText(std::string(85, 'x') + "\t");
    char address[108] = {};
    bool read = false;
    std::thread reader([&] { read = consoleReadLine(address, int(sizeof address), onTab); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (rows(0, 0) != "Enter IP: 10.77.0.1" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(rows(0, 1), "Enter IP: 10.77.0.1\n");
    txtest::typeText("\t\t\b7\n");
    reader.join();
    ASSERT_TRUE(read);
    EXPECT_STREQ(address, "10.77.0.7");
    EXPECT_EQ(asked, 3u);
    EXPECT_EQ(rows(0, 1), "Enter IP: 10.77.0.7\n");
}

TEST_F(ConsoleTest, TabIsNoPartOfALineWhenNobodyAnswersIt) {
    char line[16];
    txtest::typeText("a\tb\n");
    ASSERT_TRUE(consoleReadLine(line, int(sizeof line)));
    EXPECT_STREQ(line, "ab");
    // An empty answer, or one of control characters only, leaves the line as typed.
    for (const std::string& answer : {std::string(), std::string("\n\x1b")}) {
        txtest::typeText("c\td\n");
        ASSERT_TRUE(consoleReadLine(line, int(sizeof line), [&] { return answer; }));
        EXPECT_STREQ(line, "cd");
    }
}

TEST_F(ConsoleTest, LinesShownBelowFollowTheCursorAndStayApartFromTheText) {
    consoleShowBelow({});
    consoleWrite("Enter IP: ");
    consoleShowBelow({"first", std::string("b\x01\xff\x7f") + "d", std::string(90, 'w')});
    EXPECT_EQ(rows(0, 4), "Enter IP:\n\nfirst\nb???d\n" + std::string(80, 'w'));
    // Writing moves them down with the cursor; clearing the text leaves them.
    consoleWrite("\nsecond row");
    EXPECT_EQ(rows(1, 3), "second row\n\nfirst");
    consoleClear();
    EXPECT_EQ(rows(0, 2), "\n\nfirst");
    // Near the bottom they are cut at the last row; the grid's own text is where it was.
    consoleWrite(std::string(21, '\n').c_str());
    EXPECT_EQ(rows(21, 24), "\n\nfirst\nb???d");
    consoleShowBelow({});
    EXPECT_EQ(txtest::consoleText(), std::string(24, '\n'));
    // Drawn over the frame as the text is: the third row has ink only while a line is shown.
    auto inkInThirdRow = [] {
        txRaiseRedrawLock();
        txReleaseRedrawLock();
        const std::vector<COLORREF> frame = txtest::presentedFrame();
        int ink = 0;
        for (std::size_t y = 48; y < 72; ++y)
            for (std::size_t x = 0; x < 60; ++x) ink += frame[y * 800 + x] != 0 ? 1 : 0;
        return ink;
    };
    consoleClear();
    txSetFillColor(0x000000);
    txClear();
    EXPECT_EQ(inkInThirdRow(), 0);
    consoleShowBelow({"found"});
    EXPECT_GT(inkInThirdRow(), 10);
    consoleShowBelow({});
    EXPECT_EQ(inkInThirdRow(), 0);
}

TEST_F(ConsoleTest, ClearBlanksTheTextAndStartsAtTheTopLeft) {
    consoleWrite("Enter IP: \nsecond row");
    consoleClear();
    EXPECT_EQ(txtest::consoleText(), std::string(24, '\n'));
    consoleWrite("x");
    EXPECT_EQ(firstRow(), "x");
}

TEST_F(ConsoleTest, WritingWrapsAtEightyColumnsAndScrollsAtTwentyFiveRows) {
    consoleWrite(std::string(85, 'w').c_str());
    EXPECT_EQ(rows(0, 1), std::string(80, 'w') + "\n" + std::string(5, 'w'));
    consoleClear();
    for (int line = 0; line < 30; ++line) {
        consoleWrite(("line " + std::to_string(line) + "\n").c_str());
    }
    // 30 lines and the empty row after them: the first six scrolled away.
    EXPECT_EQ(rows(0, 0), "line 6");
    EXPECT_EQ(rows(23, 24), "line 29\n");
}

TEST_F(ConsoleTest, GetchGivesOneCharacterWithoutEcho) {
    txtest::typeText("q\n");
    EXPECT_EQ(_getch(), 'q');
    EXPECT_EQ(_getch(), '\n');
    // The key is down and up again before _getch is called, so the press has to be remembered, not
    // sampled.
    txtest::setKey(0x1B, true);
    txtest::setKey(0x1B, false);
    EXPECT_EQ(_getch(), 27);
    EXPECT_EQ(txtest::consoleText(), std::string(24, '\n'));
}

TEST_F(ConsoleTest, GetchWaitsForAKeyTypedLater) {
    std::thread typist([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        txtest::typeText("k");
    });
    EXPECT_EQ(_getch(), 'k');
    typist.join();
}

TEST_F(ConsoleTest, DiscardedInputDoesNotAnswerALaterWait) {
    txtest::typeText("old keys\n");
    consoleDiscardInput();
    txtest::typeText("n");
    // Without the discard this would give 'o', the first of the old keys.
    EXPECT_EQ(_getch(), 'n');
}

TEST_F(ConsoleTest, TextIsDrawnOverThePresentedFrameAndNotIntoTheCanvas) {
    txSetFillColor(0x000000);
    txClear();
    consoleWrite("W");
    txRaiseRedrawLock();
    txReleaseRedrawLock();
    // Cells are 800/80 x 600/25 = 10 x 24 pixels; the W is in the first.
    int inkInCell = 0;
    int inkElsewhere = 0;
    const std::vector<COLORREF> frame = txtest::presentedFrame();
    ASSERT_EQ(frame.size(), 800u * 600u);
    // The scan covers three columns and two rows of cells, so ink spilling right of or below the
    // first cell is counted.
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 30; ++x) {
            if (frame[std::size_t(y) * 800 + std::size_t(x)] == 0) continue;
            (x < 10 && y < 24 ? inkInCell : inkElsewhere) += 1;
        }
    }
    EXPECT_GT(inkInCell, 5);
    EXPECT_EQ(inkElsewhere, 0);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 10; ++x) EXPECT_EQ(txGetPixel(x, y), 0x000000u);
    }
}

TEST_F(ConsoleTest, ACaretShowsWhileALineReadWaits) {
    txSetFillColor(0x000000);
    txClear();
    consoleWrite("ab");
    // The caret's cell: column 2, row 0, its bottom pixel row.
    auto caretLit = [] { return txtest::presentedPixel(2 * 10 + 4, 23) != 0x000000; };
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(caretLit());

    char line[16];
    std::thread reader([&] { consoleReadLine(line, int(sizeof line)); });
    bool seen = false;
    // Polls for at least a second in all (200 tries of 5 ms), stopping once the caret is lit.
    for (int tries = 0; tries < 200 && !seen; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        seen = caretLit();
    }
    // EXPECT rather than ASSERT: an early return would destroy a reader that is still joinable,
    // which terminates the program.
    EXPECT_TRUE(seen);
    txtest::typeText("\n");
    reader.join();
}

TEST(ConsoleRelease, FreedConsoleEndsInputAndWakesAWaitingRead) {
    // Both result and line start with values the ended read must overwrite, and they are looked at
    // after the join. Text typed after FreeConsole must not revive input; the child exits with 3
    // if either check fails.
    EXPECT_EXIT(
        {
            char line[16] = "unchanged";
            bool result = true;
            std::thread reader([&] { result = consoleReadLine(line, int(sizeof line)); });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            FreeConsole();
            reader.join();
            const bool ended = !result && line[0] == '\0' && _getch() == -1;
            txtest::typeText("late\n");
            char after[16] = "unchanged";
            const bool stillEnded = !consoleReadLine(after, int(sizeof after)) && after[0] == '\0';
            std::exit(ended && stillEnded ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
