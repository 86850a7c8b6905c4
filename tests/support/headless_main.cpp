// Shared main of the headless test programs: one headless canvas window per process, opened
// before the tests run (not when ctest only lists them). Death tests re-run this program, so
// each child gets a window of its own. Built with QUILLO_TESTS_OWN_NETWORK, for the programs
// that use the drawing port, each process first moves into a network namespace of its own.
#include <gtest/gtest.h>

#include <cstdio>

#include "kit/testing/tx_test.h"
#include "kit/tx.h"
#ifdef QUILLO_TESTS_OWN_NETWORK
#include "support/own_network.h"
#endif

namespace {

// A death test's child runs its test up to the statement with GoogleTest's output turned off:
// a failure before the statement (in SetUp, say) only ends the child with status 1, and the
// parent shows an empty message. The child writes such failures to standard error instead,
// which the parent shows.
void tellFailuresBeforeTheStatement() {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            const testing::TestResult& result = *info.result();
            for (int p = 0; p < result.total_part_count(); ++p) {
                const testing::TestPartResult& part = result.GetTestPartResult(p);
                if (!part.failed()) continue;
                std::fprintf(stderr, "[death test child] %s.%s failed at %s:%d:\n%s\n",
                             suite.name(), info.name(),
                             part.file_name() != nullptr ? part.file_name() : "?",
                             part.line_number(), part.message());
            }
        }
    }
    std::fflush(stderr);
}

}  // namespace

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
    const int failed = RUN_ALL_TESTS();
    if (failed != 0 && !GTEST_FLAG_GET(internal_run_death_test).empty())
        tellFailuresBeforeTheStatement();
    return failed;
}
