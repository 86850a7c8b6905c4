// Shared main of the headless test programs: one headless canvas window per process, opened
// before the tests run (not when ctest only lists them). Death tests re-run this program, so
// each child gets a window of its own. Built with QUILLO_TESTS_OWN_NETWORK, for the programs
// that use the drawing port, each process first moves into a network namespace of its own.
#include <gtest/gtest.h>

#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#ifdef QUILLO_TESTS_OWN_NETWORK
#include "support/own_network.h"
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!GTEST_FLAG_GET(list_tests)) {
#ifdef QUILLO_TESTS_OWN_NETWORK
        testsupport::enterOwnNetwork();  // before the window's thread starts
#endif
        txtest::useHeadless();
        txCreateWindow(false, 800, 600);
    }
    return RUN_ALL_TESTS();
}
