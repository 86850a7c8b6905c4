// The join path's address prompt, on the headless window's console: what shows while the user
// types, what the join step gets, and what the console holds afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "app/program_entry.h"
#include "kit/console/win_console.h"
#include "kit/testing/tx_test.h"

namespace {

// rfind with position 0 tests for a prefix, so whatever follows `start` on the console does not
// matter. Gives up after five seconds.
bool waitForConsole(const std::string& start) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (txtest::consoleText().rfind(start, 0) != 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool consoleBlank() { return txtest::consoleText().find_first_not_of("\n ") == std::string::npos; }

TEST(ProgramEntryPrompt, ShowsThePromptAndTheEchoThenHandsOverTheLineOnAWipedConsole) {
    char address[108];
    // The fill leaves no null in the buffer, so the comparison below depends on the prompt ending
    // the string itself.
    std::memset(address, 'x', sizeof address);
    std::atomic<bool> done{false};
    std::thread prompt([&] {
        promptForAddress(address);
        done = true;
    });
    ASSERT_TRUE(waitForConsole("Enter IP:"));
    txtest::typeText("10.0");
    EXPECT_TRUE(waitForConsole("Enter IP: 10.0"));
    EXPECT_FALSE(done.load());
    txtest::typeText(".0.7\n");
    prompt.join();
    EXPECT_STREQ(address, "10.0.0.7");
    EXPECT_TRUE(consoleBlank()) << txtest::consoleText();
}

// The buffer of 108 takes 107 characters and the closing null: all 100 '1's and the first 7 '2's.
// The other 93 must be dropped, or the next read would return them instead of "next".
TEST(ProgramEntryPrompt, ALongLineGivesItsFirst107CharactersAndNothingOfItIsReadLater) {
    const std::string line = std::string(100, '1') + std::string(100, '2');
    txtest::typeText(line + "\nnext\n");
    char address[108];
    promptForAddress(address);
    EXPECT_EQ(std::string(address), line.substr(0, 107));
    char following[108];
    ASSERT_TRUE(consoleReadLine(following, int(sizeof following)));
    EXPECT_STREQ(following, "next");
}

TEST(ProgramEntryPrompt, EndOfInputGivesAnEmptyAddress) {
    // Without a console the read meets end of input, and the 'x' fill shows whether the address
    // was really emptied.
    FreeConsole();
    char address[108];
    std::memset(address, 'x', sizeof address);
    promptForAddress(address);
    EXPECT_STREQ(address, "");
}

}  // namespace
