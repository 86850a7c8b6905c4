// The found hosts as the address prompt lists them: which answers are listed, in what order,
// what Tab gives, and what hostile announcements (floods, names of any bytes, addresses no
// friend could be at, flapping) can and cannot do to the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/found_hosts.h"

namespace {

using discovery::Address;
using discovery::FoundHosts;
using discovery::Resolution;
using discovery::Service;

// The test tables pair this port with otherwise good addresses, so an answer is refused for its
// address alone. The one answer on port 80 is refused for its port.
constexpr std::uint16_t port = 46697;

// Builds an address from its 16-bit groups in the order they are written. Groups left out at the
// end stay zero, so v6({}) is "::". At most eight groups may be given, because the index is not
// checked against the 16 bytes.
Address v6(std::initializer_list<unsigned> groups, std::string zone = {}) {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t i = 0;
    for (const unsigned group : groups) {
        // High byte first, as addresses are stored on the wire: 0xFF02 becomes 0xFF, then 0x02,
        // the second cast keeping only the low eight bits.
        bytes[i++] = std::uint8_t(group >> 8);
        bytes[i++] = std::uint8_t(group);
    }
    return Address::ipv6(bytes, std::move(zone));
}

// One address and what is expected of it. The flag local says whether the service is this
// machine's own, which decides the loopback cases; text is expected for refused addresses too,
// since formatting does not depend on being joinable.
struct AddressCase {
    const char* name;
    Address address;
    bool local;
    bool joinable;
    const char* text;
};

class AddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, JoinableOnlyWhereAFriendCouldBeAndWrittenInDigits) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(discovery::joinable(c.address, c.local), c.joinable);
    EXPECT_EQ(discovery::formatAddress(c.address), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    testing::Values(
        AddressCase{"lan", Address::ipv4(10, 77, 0, 1), false, true, "10.77.0.1"},
        AddressCase{"link_local_v4", Address::ipv4(169, 254, 3, 4), false, true, "169.254.3.4"},
        AddressCase{"unspecified", Address::ipv4(0, 0, 0, 0), false, false, "0.0.0.0"},
        AddressCase{"this_network", Address::ipv4(0, 1, 2, 3), false, false, "0.1.2.3"},
        AddressCase{"mdns_group", Address::ipv4(224, 0, 0, 251), false, false, "224.0.0.251"},
        AddressCase{"ssdp_group", Address::ipv4(239, 255, 255, 250), false, false,
                    "239.255.255.250"},
        AddressCase{"reserved", Address::ipv4(240, 0, 0, 1), false, false, "240.0.0.1"},
        AddressCase{"broadcast", Address::ipv4(255, 255, 255, 255), false, false,
                    "255.255.255.255"},
        AddressCase{"others_loopback", Address::ipv4(127, 0, 0, 1), false, false, "127.0.0.1"},
        AddressCase{"own_loopback", Address::ipv4(127, 0, 0, 1), true, true, "127.0.0.1"},
        AddressCase{"mapped", v6({0, 0, 0, 0, 0, 0xFFFF, 0xC0A8, 0x0114}), false, true,
                    "192.168.1.20"},
        AddressCase{"mapped_multicast", v6({0, 0, 0, 0, 0, 0xFFFF, 0xE000, 0x0001}), false, false,
                    "224.0.0.1"},
        AddressCase{"v6_unspecified", v6({}), false, false, "::"},
        AddressCase{"v6_others_loopback", v6({0, 0, 0, 0, 0, 0, 0, 1}), false, false, "::1"},
        AddressCase{"v6_own_loopback", v6({0, 0, 0, 0, 0, 0, 0, 1}), true, true, "::1"},
        AddressCase{"v4_compatible", v6({0, 0, 0, 0, 0, 0, 0x0A4D, 0x0001}), false, false,
                    "::a4d:1"},
        AddressCase{"v6_multicast", v6({0xFF02, 0, 0, 0, 0, 0, 0, 0xFB}), false, false, "ff02::fb"},
        AddressCase{"link_local_without_zone", v6({0xFE80, 0, 0, 0, 0, 0, 0, 1}), false, false,
                    "fe80::1"},
        AddressCase{"link_local_with_zone", v6({0xFE80, 0, 0, 0, 0, 0, 0, 1}, "eth0"), false, true,
                    "fe80::1%eth0"},
        AddressCase{"global", v6({0x2001, 0xDB8, 0x77, 0, 0, 0, 0, 2}), false, true,
                    "2001:db8:77::2"},
        // RFC 5952: the longest run of zeros goes, the first of two equal ones, never a lone one.
        AddressCase{"first_longest_run", v6({0x2001, 0xDB8, 0, 0, 1, 0, 0, 1}), false, true,
                    "2001:db8::1:0:0:1"},
        AddressCase{"longer_run_later", v6({0x2001, 0, 0, 1, 0, 0, 0, 1}), false, true,
                    "2001:0:0:1::1"},
        AddressCase{"lone_zero", v6({0x2001, 0xDB8, 0, 1, 1, 1, 1, 1}), false, true,
                    "2001:db8:0:1:1:1:1:1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrintableName, ShowsPrintableAsciiAndOneMarkForEveryOtherCharacter) {
    struct Case {
        std::string raw;
        std::string shown;
    };
    // The length is passed for "a\0b" because a plain literal would end at the zero byte. The two
    // long names fix the width at 40: forty letters stay whole, a hundred become 37 and three
    // dots.
    const std::vector<Case> cases = {
        {"Quillo on alice-laptop", "Quillo on alice-laptop"},
        {"caf\xC3\xA9 \xE2\x9C\x8F", "caf? ?"},
        {std::string("a\0b", 3), "a?b"},
        {"\x1b[2J\x1b[31mred\r\n", "?[2J?[31mred??"},
        {"\xFF\xFE\x80x", "???x"},
        {std::string(100, 'n'), std::string(37, 'n') + "..."},
        {std::string(40, 'n'), std::string(40, 'n')},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(discovery::printableName(c.raw, FoundHosts::nameColumns), c.shown) << c.raw;
    }
    // With less room than the three dots take, the dots themselves are cut, so the result never
    // exceeds the width asked for.
    EXPECT_EQ(discovery::printableName("abcdef", 2), "..");
}

// A DNS label holds at most 63 bytes. The prefix takes 10, which leaves 53 for the machine; 10 +
// 52 + 2 would be 64, so the accented letter goes.
TEST(ServiceName, IsThePrefixAndTheMachineWithinOneLabel) {
    EXPECT_EQ(discovery::serviceName("Quillo on ", "alice-laptop"), "Quillo on alice-laptop");
    EXPECT_EQ(discovery::serviceName("Quillo on ", std::string(100, 'a')),
              "Quillo on " + std::string(53, 'a'));
    // A two-byte character that would straddle the 63rd byte is left out whole.
    EXPECT_EQ(discovery::serviceName("Quillo on ", std::string(52, 'a') + "\xC3\xA9"),
              "Quillo on " + std::string(52, 'a'));
    // Control characters are dropped here, not replaced by a mark as in printableName.
    EXPECT_EQ(discovery::serviceName("Quillo on ", "bad\nname\x01"), "Quillo on badname");
}

// Resolves every service the model asks for with `answer(service)`.
template <typename Answer>
void resolveAll(FoundHosts& hosts, Answer answer) {
    // An answer counts only after work() has handed the service out, so the loop must take its
    // services from there. One call hands out no more than the limit allows at once, and its
    // cancel list is not looked at.
    for (const Service& service : hosts.work().start) hosts.resolved(service, answer(service));
}

// The two alice services share a name and differ only in their number, so the model keeps three
// services but lists two lines.
TEST(FoundHosts, ListsHostsInTheOrderResolvedWithTheirIpv4AddressAndTabGoesRound) {
    FoundHosts hosts(port);
    const Service aliceV6{"Quillo on alice", 1};
    const Service aliceV4{"Quillo on alice", 2};
    const Service bob{"Quillo on bob", 2};
    hosts.seen(aliceV6);
    hosts.seen(aliceV4);
    hosts.seen(bob);
    hosts.seen(bob);  // again: still one
    // Kept in a variable instead of using resolveAll, so that the answers can be given in a chosen
    // order below.
    const FoundHosts::Work work = hosts.work();
    ASSERT_EQ(work.start.size(), 3u);
    EXPECT_TRUE(hosts.listed().empty()) << "nothing listed before it is resolved";
    EXPECT_EQ(hosts.after(0), std::nullopt);

    const Address aliceGlobal = v6({0x2001, 0xDB8, 0x77, 0, 0, 0, 0, 1});
    hosts.resolved(aliceV6, Resolution{aliceGlobal, port});
    hosts.resolved(bob, Resolution{Address::ipv4(10, 77, 0, 3), port});
    // The third answer adds no line and only changes the address alice is shown with; the version
    // must change for that too.
    const auto before = hosts.version();
    hosts.resolved(aliceV4, Resolution{Address::ipv4(10, 77, 0, 1), port});
    EXPECT_NE(hosts.version(), before);

    auto listed = hosts.listed();
    ASSERT_EQ(listed.size(), 2u);
    // Alice stays first although her IPv4 answer came after bob's: her place dates from her first
    // answer, the IPv6 one.
    EXPECT_EQ(listed[0].name, "Quillo on alice");
    EXPECT_EQ(listed[0].address, "10.77.0.1") << "IPv4 before IPv6";
    EXPECT_EQ(listed[1].name, "Quillo on bob");
    EXPECT_EQ(listed[1].address, "10.77.0.3");
    // An id of 0 starts at the top, alice's id leads to bob, and bob's wraps round to alice.
    EXPECT_EQ(hosts.after(0)->address, "10.77.0.1");
    EXPECT_EQ(hosts.after(listed[0].id)->address, "10.77.0.3");
    EXPECT_EQ(hosts.after(listed[1].id)->address, "10.77.0.1");

    // Withdrawn piece by piece: alice falls back to IPv6, then goes; Tab starts again at bob.
    hosts.gone(aliceV4);
    listed = hosts.listed();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].address, "2001:db8:77::1");
    hosts.gone(aliceV6);
    listed = hosts.listed();
    ASSERT_EQ(listed.size(), 1u);
    // An id that is not in the list starts at the first line, as 0 does.
    EXPECT_EQ(hosts.after(12345)->name, "Quillo on bob");
    hosts.clear();
    EXPECT_TRUE(hosts.listed().empty());
    EXPECT_EQ(hosts.kept(), 0u);
}

TEST(FoundHosts, ListsNoServiceOnAnotherPortOrAtAnAddressNoFriendCouldBeAt) {
    FoundHosts hosts(port);
    // The first answer has a good address on a wrong port; the other four have the right port and
    // an address that is refused.
    const std::vector<Resolution> answers = {
        {Address::ipv4(10, 77, 0, 9), 80},         {Address::ipv4(0, 0, 0, 0), port},
        {Address::ipv4(224, 0, 0, 251), port},     {Address::ipv4(127, 0, 0, 1), port},
        {v6({0xFE80, 0, 0, 0, 0, 0, 0, 1}), port},
    };
    // Built piece by piece: mingw's GCC 12 sees a false overlap in "s" + to_string().
    for (std::size_t i = 0; i < answers.size(); ++i) {
        std::string name = "s";
        name += std::to_string(i);
        hosts.seen({name, 0});
    }
    // The number in the name picks the answer, "s3" giving answers[3], so the order in which
    // work() hands the services out does not matter.
    resolveAll(hosts, [&](const Service& s) { return answers[std::stoul(s.name.substr(1))]; });
    EXPECT_TRUE(hosts.listed().empty());
    EXPECT_EQ(hosts.kept(), 0u) << "refused answers are forgotten, not kept";

    // A loopback address is this machine's own only for a service it runs itself.
    hosts.seen({"here", 0}, true);
    resolveAll(hosts, [](const Service&) { return Resolution{Address::ipv4(127, 0, 0, 1), port}; });
    ASSERT_EQ(hosts.listed().size(), 1u);
    EXPECT_EQ(hosts.listed()[0].address, "127.0.0.1");
    hosts.clear();

    // An answer nobody asked for, or one for a service gone meanwhile, changes nothing.
    hosts.resolved({"never seen", 0}, {Address::ipv4(10, 77, 0, 1), port});
    hosts.seen({"late", 0});
    hosts.resolved({"late", 0}, {Address::ipv4(10, 77, 0, 1), port});  // not asked yet
    // This call is also what marks "late" as asked for, so the answer after gone() tests a
    // withdrawn request and not one never made.
    ASSERT_EQ(hosts.work().start.size(), 1u);
    hosts.gone({"late", 0});
    hosts.resolved({"late", 0}, {Address::ipv4(10, 77, 0, 1), port});
    EXPECT_TRUE(hosts.listed().empty());
}

TEST(FoundHosts, AFloodOfServicesStaysWithinItsBoundsAndNothingFoundIsPushedOut) {
    FoundHosts::Limits limits;
    FoundHosts hosts(port, limits);
    const auto start = discovery::Clock::now();
    hosts.seen({"Quillo on the real one", 0}, false, start);
    resolveAll(hosts, [](const Service&) { return Resolution{Address::ipv4(10, 77, 0, 1), port}; });
    for (int i = 0; i < 5000; ++i) {
        // The leading number keeps the names distinct. The filler bytes run from 0x80 to 0xBF,
        // which are UTF-8 continuation bytes and form no character by themselves.
        const std::string name = std::to_string(i) + std::string(1000, char(0x80 + i % 64));
        hosts.seen({name, i % 3}, false, start);
    }
    EXPECT_EQ(hosts.kept(), limits.kept);
    FoundHosts::Work work = hosts.work(start);
    EXPECT_EQ(work.start.size(), limits.resolving);
    for (const Service& service : work.start) EXPECT_LE(service.name.size(), FoundHosts::nameBytes);
    // No more are started while those are under way; once they take too long they are given up
    // and the next ones start.
    EXPECT_TRUE(hosts.work(start).start.empty());
    // The time is passed in, so the test need not wait. A request exactly resolveLimit old already
    // counts as too slow.
    work = hosts.work(start + limits.resolveLimit);
    EXPECT_EQ(work.cancel.size(), limits.resolving);
    EXPECT_EQ(work.start.size(), limits.resolving);
    // Requests given up are forgotten altogether, and the flood is not offered again, so the count
    // falls by one full batch.
    EXPECT_EQ(hosts.kept(), limits.kept - limits.resolving);
    for (const Service& service : work.start)
        hosts.resolved(service, Resolution{Address::ipv4(10, 77, 1, 1), port});

    const auto listed = hosts.listed();
    ASSERT_EQ(listed.size(), limits.listed);
    EXPECT_EQ(listed[0].name, "Quillo on the real one");
    // The second batch and the real host have resolved, which makes resolving + 1 hosts; those
    // beyond the listed limit are only counted.
    EXPECT_EQ(hosts.unlisted(), limits.resolving + 1 - limits.listed);
    for (const auto& line : listed) {
        EXPECT_LE(line.name.size(), FoundHosts::nameColumns);
        // Both bounds are needed: a byte from 0x80 up is negative where char is signed and fails
        // the first, and fails the second where it is unsigned.
        for (const char c : line.name) EXPECT_TRUE(c >= ' ' && c < 0x7F) << line.name;
    }
}

TEST(FoundHosts, FlappingAnnouncementsLeaveNothingBehind) {
    FoundHosts hosts(port);
    const auto now = discovery::Clock::now();
    for (int round = 0; round < 20000; ++round) {
        // Since 50 is even, each name always comes with the same number, so 50 services come and
        // go 400 times each.
        const Service service{"flap " + std::to_string(round % 50), round % 2};
        hosts.seen(service, false, now);
        // Two rounds in three withdraw the service before it was ever asked for, the others after
        // it was listed; both ways must leave nothing.
        if (round % 3 == 0) {
            resolveAll(hosts, [](const Service&) {
                return Resolution{Address::ipv4(10, 77, 0, 2), port};
            });
        }
        hosts.gone(service);
    }
    EXPECT_EQ(hosts.kept(), 0u);
    EXPECT_TRUE(hosts.listed().empty());
    EXPECT_TRUE(hosts.work(now).start.empty());
}

}  // namespace
