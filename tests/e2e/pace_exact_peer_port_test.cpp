// A real copy of Quillo against a peer that follows the original wire exactly (exact_peer.h),
// through a forwarder that delays each direction, as host and as joiner: the copy keeps to
// lock-step with it (never more than one message ahead of the peer's), and every byte it sends
// is a state text as that wire prints it, the joiner's one word after its first aside, then the
// close notice. The host adds no word for a joiner that sent none.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "delay_forwarder.h"
#include "exact_peer.h"
#include "link/drawing_port.h"
#include "linked_pair.h"

namespace {

using namespace e2e;
using exactpeer::Clock;
using exactpeer::ExactPeer;

// The port the peer takes beside the drawing port, inside the test's namespace.
constexpr int peerPort = DrawingPort + 1;
// How long the two draw together.
constexpr auto exchangeFor = 4s;

struct ExactPeerCase {
    bool quilloHosts;
    int roundTripMs;
};

std::string caseName(const ::testing::TestParamInfo<ExactPeerCase>& info) {
    return std::string(info.param.quilloHosts ? "QuilloHosts" : "QuilloJoins") + "At" +
           std::to_string(info.param.roundTripMs) + "ms";
}

class ExactPeerPace : public ::testing::TestWithParam<ExactPeerCase> {
protected:
    void SetUp() override { SKIP_WITHOUT_OWN_NETWORK(); }
};

TEST_P(ExactPeerPace, GetsLockStepAndStateTextsOnly) {
    const ExactPeerCase param = GetParam();
    Running quillo(linuxCopy("quillo"));
    ASSERT_NO_FATAL_FAILURE(quillo.toMenu());
    DelayForwarder forwarder(std::int64_t(param.roundTripMs) * 500);
    ExactPeer peer;
    if (param.quilloHosts) {
        ASSERT_NO_FATAL_FAILURE(quillo.hosts());
        ASSERT_TRUE(forwarder.listenIn(getpid(), peerPort));
        ASSERT_TRUE(peer.connect(peerPort));
        ASSERT_TRUE(forwarder.linkTo(quillo.program().pid(), DrawingPort, 20000));
    } else {
        ASSERT_TRUE(peer.listen(peerPort));
        ASSERT_TRUE(forwarder.listenIn(getpid(), DrawingPort));
        ASSERT_NO_FATAL_FAILURE(quillo.joins());
        ASSERT_TRUE(forwarder.linkTo(getpid(), peerPort, 20000)) << quillo.program().report();
        ASSERT_TRUE(peer.take(5s));
    }
    peer.play();
    ASSERT_NO_FATAL_FAILURE(quillo.toCanvas());

    // Quillo draws too, so that its messages carry the button and a moving pointer.
    const auto until = Clock::now() + exchangeFor;
    while (Clock::now() < until) stroke(quillo, 100, 200, 300, 260);
    pressExit(quillo);
    EXPECT_EQ(quillo.program().waitForExit(20s), exitedWith(0)) << quillo.program().report();
    ASSERT_TRUE(peer.finished(10s));

    const std::string bytes = peer.received();
    const exactpeer::WireReading reading = exactpeer::readStateTexts(bytes, true);
    std::printf(
        "exact peer, Quillo %s at %d ms: %d state texts for the peer's %d, at most %d "
        "ahead, word \"%s\"\n",
        param.quilloHosts ? "hosting" : "joining", param.roundTripMs, reading.states, peer.sent(),
        peer.mostAhead(), reading.word.c_str());
    EXPECT_EQ(reading.fault, "");
    EXPECT_TRUE(reading.closeNoticeLast) << "the close notice after the last state text";
    EXPECT_LE(peer.mostAhead(), 1) << "Quillo did not wait for the peer's messages";
    // One of Quillo's for each of the peer's: the peer waits for each before its next.
    EXPECT_GE(reading.states, peer.sent() - 1);
    EXPECT_GE(peer.sent(), 10) << "too few frames to tell";
    if (param.quilloHosts) {
        EXPECT_EQ(reading.word, "") << "a host answers a word only";
    }
}

INSTANTIATE_TEST_SUITE_P(RoundTrips, ExactPeerPace,
                         ::testing::Values(ExactPeerCase{true, 0}, ExactPeerCase{true, 100},
                                           ExactPeerCase{false, 0}, ExactPeerCase{false, 100}),
                         caseName);

}  // namespace
