// Message boxes without a display: recorded, written to standard error, answered.
#include <gtest/gtest.h>

#include "kit/boxes/win_messagebox.h"
#include "kit/testing/tx_test.h"
#include "kit/tx.h"

namespace {

// Calls MessageBoxA as a program would and checks the button it returns, then reads the recorded
// boxes back through txtest. The record outlives a single call, so a test that counts entries
// clears it first.
TEST(MessageBox, EveryBoxIsRecordedInOrderAndWrittenToStandardError) {
    txtest::clearMessageBoxes();
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(txWindow(), "bind failed: 10048", "Error", MB_ICONERROR | MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "second", "Note", MB_OK), IDOK);
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(written.find("Error: bind failed: 10048"), std::string::npos) << written;

    const auto boxes = txtest::messageBoxes();
    // Stops the test here on a wrong count, since the lines below index boxes[0] and boxes[1].
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "bind failed: 10048");
    EXPECT_EQ(boxes[0].type, MB_ICONERROR | MB_OK);
    EXPECT_EQ(boxes[1].caption, "Note");
    txtest::clearMessageBoxes();
    EXPECT_TRUE(txtest::messageBoxes().empty());
}

TEST(MessageBox, QuestionsTakeTheSetAnswer) {
    // Both answers are tried, so a box that returned one fixed button would fail one half of the
    // test.
    txtest::answerQuestions(false);
    EXPECT_EQ(MessageBoxA(txWindow(), "Go on?", "Quillo", MB_YESNO | MB_ICONQUESTION), IDNO);
    txtest::answerQuestions(true);
    EXPECT_EQ(MessageBoxA(txWindow(), "Go on?", "Quillo", MB_YESNO | MB_ICONQUESTION), IDYES);
}

TEST(MessageBox, NullTextsCountAsEmpty) {
    txtest::clearMessageBoxes();
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OK), IDOK);
    ASSERT_EQ(txtest::messageBoxes().size(), 1u);
    EXPECT_EQ(txtest::messageBoxes()[0].caption, "");
}

}  // namespace
