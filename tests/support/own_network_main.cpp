// Main of the end-to-end programs that use the drawing port: each process in a network
// namespace of its own (not when ctest only lists the tests).
#include <gtest/gtest.h>

#include "support/own_network.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(list_tests)) testsupport::enterOwnNetwork();
    return RUN_ALL_TESTS();
}
