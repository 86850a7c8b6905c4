// Shared main of the headless test programs: one headless canvas window per process, opened
// before the tests run (not when ctest only lists them). Death tests re-run this program, so
// each child gets a window of its own.
#include <gtest/gtest.h>

#include "kit/tx.h"
#include "kit/testing/tx_test.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!GTEST_FLAG_GET(list_tests)) {
        txtest::useHeadless();
        txCreateWindow(false, 800, 600);
    }
    return RUN_ALL_TESTS();
}
