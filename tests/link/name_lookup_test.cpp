// Looking a machine's name up through the system's resolver within a bound. Each case runs in
// a network namespace of its own with only loopback, so no question leaves the machine.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/address_lookup.h"
#include "support/loopback_sockets.h"
#include "support/own_network.h"
#include "support/silent_name_server.h"

namespace {

// SetUp skips a case where no network of its own can be had, and a skip there keeps the test body
// from running. The member is constructed before SetUp and destroyed after the body, so sockets
// stay started for the whole lookup.
class NameLookupTest : public testing::Test {
protected:
    void SetUp() override { SKIP_WITHOUT_OWN_NETWORK(); }
    testnet::SocketsStarted started;
};

TEST_F(NameLookupTest, TheHostsFilesNameGivesItsAddressesWithThePort) {
    const NameLookup found = lookUpName("localhost", 46697, std::chrono::seconds(5));
    ASSERT_EQ(found.outcome, NameLookup::Outcome::Found) << found.error;
    bool ipv4 = false;
    // The wanted address may stand anywhere in the list, since the same name can also give an IPv6
    // address.
    for (const SocketAddress& address : found.addresses)
        ipv4 = ipv4 || describe(address) == "127.0.0.1:46697";
    EXPECT_TRUE(ipv4) << describe(found.addresses.front());
    EXPECT_LE(found.addresses.size(), NameLookup::maxAddresses);
}

TEST_F(NameLookupTest, ANameNobodyHasIsNotFoundAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    const NameLookup lookup =
        lookUpName("no-such-machine.invalid", 46697, std::chrono::seconds(10));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(lookup.outcome, NameLookup::Outcome::NotFound);
    EXPECT_TRUE(lookup.addresses.empty());
    // Windows' resolver numbers, whichever it was: no such name, or no name server to ask.
    EXPECT_GE(lookup.error, WSAHOST_NOT_FOUND);
    EXPECT_LE(lookup.error, WSANO_DATA);
    EXPECT_LT(took, std::chrono::seconds(5));
}

#ifndef _WIN32
// The result becomes the child's exit status: 0 for a pass, 20, 24 or 25 for the step that failed.
int lookUpWithASilentNameServer() {
    if (*testsupport::askASilentNameServer() != '\0') return 20;
    const auto start = std::chrono::steady_clock::now();
    const NameLookup lookup = lookUpName("quillo-friend.example", 46697, std::chrono::seconds(1));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    // EXPECT_EXIT matches its pattern against what the child writes to stderr.
    std::fprintf(stderr, "gave up after %lld ms\n", static_cast<long long>(ms));
    if (lookup.outcome != NameLookup::Outcome::NoAnswer) return 24;
    // With a bound of 1 s, 999 ms means it gave up early and 2500 ms that it held the caller too
    // long.
    return ms >= 1000 && ms < 2500 ? 0 : 25;
}
#endif

TEST_F(NameLookupTest, ANameServerThatNeverAnswersHoldsTheCallerOnlyForTheBound) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a mount namespace of the test's own for its resolv.conf";
#else
    if (geteuid() != 0) GTEST_SKIP() << "binding a resolv.conf of its own needs root";
    EXPECT_EXIT(std::exit(lookUpWithASilentNameServer()), testing::ExitedWithCode(0),
                "gave up after");
#endif
}

}  // namespace
