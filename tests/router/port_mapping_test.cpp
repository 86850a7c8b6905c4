// The port mapping's thread against routers played by a script on loopback (each case in a
// network namespace of its own, so 5351 and the others are free): what it asks, what it
// reports, what it leaves on the router, and how long the worst routers can hold it.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "router/port_mapping.h"
#include "support/own_network.h"
#include "support/scripted_router.h"

namespace {

using namespace router;
using namespace std::chrono_literals;
using scripted::HttpReply;
using scripted::Igd;
using scripted::PortControl;

// Plays routers on loopback, lets a PortMapping question them, then compares two accounts: the
// mapping's own report and the list of questions the router took down. A test sets up the router
// first, builds a PortMapping from onLoopback, waits in settled, and closes the mapping or lets it
// go out of scope. Locals are destroyed in reverse order, so the router still answers while the
// removal is asked. Handlers and tests share a control or behaviour object, and the list in it is
// read under its mutex. The ports are fixed, so routers are played one after another.
constexpr std::uint16_t ssdpPort = 19000;
constexpr std::uint16_t httpPort = 15000;
constexpr Ipv4 loopback = 0x7F000001;
// The port here has to agree with httpPort, as this URL is what tells the client where the HTTP
// side is. With 15000 changed in one place only, the description would be asked where no router
// listens.
const std::string descriptionUrl = "http://127.0.0.1:15000/rootDesc.xml";

// Each flag switches one protocol on, so a test can pin the outcome to a single protocol. Search
// and gateway both point at loopback, which keeps a real router out of the test. The 1500 ms
// window is what the time limits further down are measured against.
Settings onLoopback(bool upnp, bool natPmp, bool pcp) {
    Settings settings;
    settings.request.port = 46697;
    settings.request.lease = 600s;
    settings.searchWindow = 1500ms;
    settings.ssdp = {loopback, ssdpPort};
    settings.gateway = loopback;
    settings.upnp = upnp;
    settings.natPmp = natPmp;
    settings.pcp = pcp;
    return settings;
}

// Waits for the asking to come to an end, at most `limit`.
Report settled(const PortMapping& mapping, std::chrono::milliseconds limit = 12s) {
    // The default of 12 s lies above the 10 s that the hostile test allows an attempt, so an
    // overrun shows as a failed time check and not as a wait without end. If the limit runs out,
    // the report returned still says Asking.
    const auto until = Clock::now() + limit;
    while (mapping.report().outcome == Outcome::Asking && Clock::now() < until)
        std::this_thread::sleep_for(5ms);
    return mapping.report();
}

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A well-behaved IGD over a control the test looks into.
struct GoodIgd {
    // Declared before igd because igd's handler uses it: members are destroyed in reverse order,
    // so the control outlives the router. The handler also captures this, so a GoodIgd must stay
    // where it was built; a copy would answer from the first object's control.
    Igd::Control control;
    Igd igd{ssdpPort, httpPort,
            [](const std::string&) {
                return std::vector<std::string>{Igd::ssdpAnswer(descriptionUrl)};
            },
            [this](const std::string& request) {
                // The description is fetched by GET; whatever else arrives is taken as a control
                // action and goes to the control.
                if (request.rfind("GET ", 0) == 0)
                    return scripted::okXml(Igd::description("/ctl/IPConn"));
                return control.answer(request);
            }};
    std::vector<std::string> actions() {
        // The copy is made while the lock is held, since the router may still be adding to the
        // list.
        std::lock_guard<std::mutex> guard(control.mutex);
        return control.actions;
    }
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper, and the test would run on. An empty reason means the
// namespace is there.
#define SKIP_WITHOUT_NAMESPACE()                                                          \
    if (!testsupport::whyNoOwnNetwork().empty())                                          \
    GTEST_SKIP() << "plays routers on loopback ports, in a network namespace of its own " \
                    "only, and there is none: "                                           \
                 << testsupport::whyNoOwnNetwork()

TEST(PortMappingUpnp, MapsTheOutsidePortAndRemovesItAtTheEnd) {
    SKIP_WITHOUT_NAMESPACE();
    GoodIgd router;
    std::vector<std::string> asked;
    {
        PortMapping mapping(onLoopback(true, false, false));
        const Report report = settled(mapping);
        EXPECT_EQ(report.outcome, Outcome::Mapped);
        EXPECT_EQ(report.protocol, Protocol::UpnpIgd);
        EXPECT_EQ(formatIpv4(report.outside), "25.77.0.1");
        EXPECT_EQ(report.lease, 600s);
        EXPECT_TRUE(router.control.mapped);
        // The mapping is closed here and destroyed just after. The list compared below holds one
        // DeletePortMapping, so the two together must send the removal once.
        EXPECT_TRUE(mapping.close(3s));
        EXPECT_TRUE(mapping.report().removed);
    }
    EXPECT_FALSE(router.control.mapped);
    // Order counts as well as content: the outside address is asked and the port looked up before
    // anything is added.
    EXPECT_EQ(router.actions(),
              (std::vector<std::string>{"GetExternalIPAddress", "GetSpecificPortMappingEntry",
                                        "AddPortMapping 600", "DeletePortMapping"}));
}

TEST(PortMappingUpnp, TakesAPermanentMappingWhereNoLeaseIsGranted) {
    SKIP_WITHOUT_NAMESPACE();
    GoodIgd router;
    // The request for 600 s is refused, so it is repeated once with lease 0, which stands for a
    // permanent mapping. No lapse will clear that one away, so the removal at the end has to.
    router.control.onlyPermanent = true;
    PortMapping mapping(onLoopback(true, false, false));
    const Report report = settled(mapping);
    EXPECT_EQ(report.outcome, Outcome::Mapped);
    EXPECT_EQ(report.lease, 0s);
    mapping.close(3s);
    const auto actions = router.actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "AddPortMapping 600"), 1);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "AddPortMapping 0"), 1);
    EXPECT_EQ(actions.back(), "DeletePortMapping");
}

TEST(PortMappingUpnp, LeavesAPortHeldByAnotherMachineAlone) {
    SKIP_WITHOUT_NAMESPACE();
    GoodIgd router;
    // The entry for the port names another LAN address, which must end the attempt at the look-up.
    // Recorded actions may carry the lease after the name, as in "AddPortMapping 600", hence the
    // search for the name and not a comparison. Removal is ruled out too, as closing must not
    // delete an entry this client did not make.
    router.control.heldBy = "192.168.77.9";
    PortMapping mapping(onLoopback(true, false, false));
    EXPECT_EQ(settled(mapping).outcome, Outcome::Taken);
    mapping.close(3s);
    for (const std::string& action : router.actions()) {
        EXPECT_EQ(action.find("AddPortMapping"), std::string::npos) << action;
        EXPECT_EQ(action.find("DeletePortMapping"), std::string::npos) << action;
    }
}

TEST(PortMappingUpnp, MapsNothingBehindAPrivateOutsideAddress) {
    SKIP_WITHOUT_NAMESPACE();
    // One address from the range shared by carriers, one private, one all zero, and two texts that
    // are no address. Behind any of them a mapping would not be reachable from the internet.
    for (const char* outside : {"100.64.0.1", "10.0.0.138", "", "0.0.0.0", "not an address"}) {
        GoodIgd router;
        router.control.outside = outside;
        PortMapping mapping(onLoopback(true, false, false));
        const Report report = settled(mapping);
        EXPECT_EQ(report.outcome, Outcome::PrivateOutside) << outside;
        EXPECT_EQ(formatIpv4(report.outside), parseIpv4(outside) ? outside : "0.0.0.0");
        mapping.close(3s);
        // One question in all: the attempt stops before the look-up, and closing has nothing to
        // remove.
        EXPECT_EQ(router.actions(), std::vector<std::string>{"GetExternalIPAddress"}) << outside;
    }
}

TEST(PortMappingUpnp, RenewsBeforeTheLeaseLapses) {
    SKIP_WITHOUT_NAMESPACE();
    GoodIgd router;
    Settings settings = onLoopback(true, false, false);
    // With a lease of 2 s, renewals fall at about 1 s and 2 s, so the 2.5 s sleep leaves half a
    // second to spare.
    settings.request.lease = 2s;
    PortMapping mapping(settings);
    ASSERT_EQ(settled(mapping).outcome, Outcome::Mapped);
    // Renewed at half the lease: twice in a little over two seconds.
    std::this_thread::sleep_for(2500ms);
    EXPECT_GE(mapping.report().renewals, 2);
    mapping.close(3s);
    const auto actions = router.actions();
    // One request made the mapping and at least two renewed it, each with the same 2 s lease,
    // which makes three.
    EXPECT_GE(std::count(actions.begin(), actions.end(), "AddPortMapping 2"), 3);
    EXPECT_EQ(actions.back(), "DeletePortMapping");
}

TEST(PortMappingNatPmp, MapsAndRemovesByTheGateway) {
    SKIP_WITHOUT_NAMESPACE();
    // Outlives the gateway, whose handler holds a reference to it.
    PortControl::Behaviour behaviour;
    PortControl gateway([&](const std::string& d) { return behaviour.natPmp(d); });
    const auto start = Clock::now();
    {
        // No call to close here: the end of this scope alone must send the removal that the list
        // below expects.
        PortMapping mapping(onLoopback(false, true, false));
        const Report report = settled(mapping);
        EXPECT_EQ(report.outcome, Outcome::Mapped);
        EXPECT_EQ(report.protocol, Protocol::NatPmp);
        EXPECT_EQ(formatIpv4(report.outside), "25.77.0.1");
        EXPECT_LT(msSince(start), 1000);  // no SSDP window waited out
    }
    std::lock_guard<std::mutex> guard(behaviour.mutex);
    // A map question is noted as inside port, outside port and lifetime. Lifetime 0 with outside
    // port 0 is how NAT-PMP asks for a removal.
    EXPECT_EQ(behaviour.asked, (std::vector<std::string>{"pmp-address", "pmp-map 46697 46697 600",
                                                         "pmp-map 46697 0 0"}));
}

TEST(PortMappingPcp, MapsAndRemovesWithTheSameNonce) {
    SKIP_WITHOUT_NAMESPACE();
    PortControl::Behaviour behaviour;
    PortControl gateway([&](const std::string& d) { return behaviour.pcp(d); });
    {
        PortMapping mapping(onLoopback(false, false, true));
        const Report report = settled(mapping);
        EXPECT_EQ(report.outcome, Outcome::Mapped);
        EXPECT_EQ(report.protocol, Protocol::Pcp);
        EXPECT_EQ(formatIpv4(report.outside), "25.77.0.1");
        // The removal's answer names the map's nonce, or it is not taken as removed.
        EXPECT_TRUE(mapping.close(3s));
    }
    std::lock_guard<std::mutex> guard(behaviour.mutex);
    // PCP has no removal message of its own; a MAP with lifetime 0 ends the mapping, and it must
    // carry the nonce that made it.
    EXPECT_EQ(behaviour.asked,
              (std::vector<std::string>{"pcp-announce", "pcp-map 46697 600", "pcp-map 46697 0"}));
}

TEST(PortMappingNatPmp, GivesBackAMappingOnAnotherOutsidePort) {
    SKIP_WITHOUT_NAMESPACE();
    PortControl::Behaviour behaviour;
    // Only the answer to a mapping is altered. Its 16 bytes set it apart from the 12 of an address
    // answer, and a high port byte of zero, as in the answer to a removal, is left alone. Bytes 10
    // and 11 hold the outside port: 46697 is 0xB669, so a low byte of 0x6A makes it 0xB66A, 46698.
    PortControl gateway([&](const std::string& d) {
        auto answers = behaviour.natPmp(d);
        // Port 46697 is another machine's: 46698 offered instead.
        if (!answers.empty() && answers[0].size() == 16 && answers[0][10] != 0)
            answers[0][11] = char(0x6A);
        return answers;
    });
    {
        PortMapping mapping(onLoopback(false, true, false));
        EXPECT_EQ(settled(mapping).outcome, Outcome::Taken);
    }
    std::lock_guard<std::mutex> guard(behaviour.mutex);
    ASSERT_FALSE(behaviour.asked.empty());
    // The router did make a mapping, though on the wrong port, so reporting Taken is not enough:
    // the last question has to be its removal.
    EXPECT_EQ(behaviour.asked.back(), "pmp-map 46697 0 0");
}

TEST(PortMappingNoRouter, SaysSoOnceEveryProtocolHasWaitedItsWindow) {
    SKIP_WITHOUT_NAMESPACE();
    // Nothing listens on loopback: every question is refused at once.
    const auto start = Clock::now();
    PortMapping mapping(onLoopback(true, true, true));
    EXPECT_EQ(settled(mapping).outcome, Outcome::NoRouter);
    // One second over the 1500 ms search window. Three such windows one after another would take
    // 4.5 s and fail here.
    EXPECT_LT(msSince(start), 2500);
}

// Hostile and broken routers: none gets a mapping made, none holds the asking past its
// bound, and none makes the reading grow past its bounds (the sanitizers watch the rest).
struct HostileRouter {
    const char* name;
    std::function<std::vector<std::string>(const std::string&)> ssdp;
    std::function<HttpReply(const std::string&)> http;
    // Serves NAT-PMP and PCP alike, as both ask on port 5351. A handler that means to answer only
    // one of them has to look at the first byte of the question, the version: 0 or 2.
    std::function<std::vector<std::string>(const std::string&)> portControl;
};

std::vector<std::string> answerSearch(const std::string&) {
    return {Igd::ssdpAnswer(descriptionUrl)};
}
// An empty list sends no datagram at all, unlike a list holding an empty string.
std::vector<std::string> silence(const std::string&) { return {}; }

// The generator is taken by reference so that each call moves it on; a copy would give the same
// bytes every time.
std::string randomBytes(std::mt19937& random, std::size_t size) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = char(random());
    return bytes;
}

// Three elements are opened per level and none is closed, so a depth of 20000 leaves 60000 open
// below the root. A reader that recurses per element would run out of stack.
std::string nested(int depth) {
    std::string xml = "<?xml version=\"1.0\"?><root>";
    for (int i = 0; i < depth; ++i) xml += "<device><serviceList><service>";
    return xml;
}

// Well formed, and it starts like a real service type, so neither a parse error nor a look at the
// first characters is enough to turn it down.
const std::string wideService =
    "<root><device><serviceList><service><serviceType>urn:schemas-upnp-org:service:"
    "WANIPConnection:1" +
    std::string(20000, '1') +
    "</serviceType><controlURL>/c</controlURL></service></serviceList></device></root>";

std::vector<HostileRouter> hostileRouters() {
    // Shared because the handlers are kept and run after this function has returned. The fixed
    // seed starts every run from the same sequence, so a failure can be repeated.
    auto random = std::make_shared<std::mt19937>(46697);
    return {
        {"a description of 10 MB", answerSearch,
         [](const std::string&) {
             return HttpReply{
                 {"HTTP/1.1 200 OK\r\nContent-Length: 10485760\r\n\r\n<root>"}, 0, false, 10485760};
         },
         silence},
        {"a description cut short", answerSearch,
         [](const std::string&) {
             // The length announced is that of the whole description, while only half the bytes
             // follow.
             const std::string whole = Igd::description("/ctl/IPConn");
             return HttpReply{
                 {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(whole.size()) +
                  "\r\n\r\n" + whole.substr(0, whole.size() / 2)}};
         },
         silence},
        {"a description dripping a byte at a time", answerSearch,
         [](const std::string&) {
             HttpReply drip;
             for (char c : std::string("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<root>"))
                 drip.pieces.push_back(std::string(1, c));
             // The 49 bytes at 150 ms apiece take over seven seconds, and the connection then
             // stays open with most of the 100000 bytes owing. A timeout per read would start
             // afresh with each byte; only a limit on the whole exchange ends this.
             drip.pauseMs = 150;
             drip.holdOpen = true;
             return drip;
         },
         silence},
        {"a connection held open and silent", answerSearch,
         [](const std::string&) {
             return HttpReply{{}, 0, true};
         },
         silence},
        {"a description nested 20000 deep", answerSearch,
         [](const std::string&) { return scripted::okXml(nested(20000)); }, silence},
        {"a service type 20000 characters long", answerSearch,
         [](const std::string&) { return scripted::okXml(wideService); }, silence},
        {"control on another machine", answerSearch,
         [](const std::string& request) {
             // The description itself arrives in good order; what is wrong is that its control URL
             // leaves the machine that served it.
             if (request.rfind("GET ", 0) == 0)
                 return scripted::okXml(Igd::description("http://25.77.0.2:80/ctl"));
             return scripted::soapError(501);
         },
         silence},
        {"a URLBase on another machine", answerSearch,
         [](const std::string& request) {
             // Here the control path is relative and looks local until it is joined to the base.
             if (request.rfind("GET ", 0) == 0)
                 return scripted::okXml(Igd::description("/ctl", "http://25.77.0.2:80/"));
             return scripted::soapError(501);
         },
         silence},
        {"SOAP answers of garbage", answerSearch,
         [random](const std::string& request) {
             if (request.rfind("GET ", 0) == 0)
                 return scripted::okXml(Igd::description("/ctl/IPConn"));
             // A good status line and no length, so the garbage is a valid HTTP body and gets as
             // far as the reader of SOAP answers.
             return HttpReply{{"HTTP/1.1 200 OK\r\n\r\n" + randomBytes(*random, 5000)}};
         },
         silence},
        {"an SSDP answer pointing at another machine",
         [](const std::string&) {
             // Port and path are those of descriptionUrl; only the address differs from the
             // machine that answers.
             return std::vector<std::string>{
                 Igd::ssdpAnswer("http://25.77.0.2:15000/rootDesc.xml")};
         },
         [](const std::string&) { return scripted::okXml(Igd::description("/ctl/IPConn")); },
         silence},
        {"a flood of SSDP answers",
         [](const std::string&) {
             std::vector<std::string> flood;
             // The URLs all differ, so dropping duplicates does not thin them out, and each leads
             // to a connection that stays silent. Waiting on them one by one would go far past the
             // bound.
             for (int i = 0; i < 2000; ++i)
                 flood.push_back(Igd::ssdpAnswer("http://127.0.0.1:15000/d" + std::to_string(i)));
             return flood;
         },
         [](const std::string&) {
             return HttpReply{{}, 0, true};
         },
         silence},
        {"SSDP answers of garbage",
         [random](const std::string&) {
             std::vector<std::string> junk;
             for (int i = 0; i < 50; ++i) junk.push_back(randomBytes(*random, (*random)() % 1500));
             return junk;
         },
         [](const std::string&) { return scripted::soapError(501); }, silence},
        {"NAT-PMP answers of garbage", silence,
         [](const std::string&) { return scripted::soapError(501); },
         [random](const std::string&) {
             std::vector<std::string> junk;
             // Lengths run from 0 to 39. Every second answer gets the right version and every
             // fourth also the opcode of an address answer, so that some get past the first
             // checks.
             for (int i = 0; i < 20; ++i) {
                 std::string bytes = randomBytes(*random, (*random)() % 40);
                 if (!bytes.empty() && i % 2 == 0) bytes[0] = 0;  // NAT-PMP's version
                 if (bytes.size() > 1 && i % 4 == 0) bytes[1] = char(0x80);
                 junk.push_back(bytes);
             }
             return junk;
         }},
        {"NAT-PMP answers of the wrong lengths", silence,
         [](const std::string&) { return scripted::soapError(501); },
         [](const std::string& d) {
             const std::string address("\0\x80\0\0\0\0\0\1\x19\x4d\0\1", 12);
             std::vector<std::string> answers;
             for (std::size_t size : {0, 1, 2, 4, 7, 11, 13, 16, 100, 1400})
                 answers.push_back((address + std::string(1400, '\0')).substr(0, size));
             // A question of 12 bytes asks for a mapping; its answer should have 16 bytes and gets
             // 4.
             if (d.size() == 12) answers.push_back(std::string("\0\x82\0\0", 4));
             return answers;
         }},
        {"PCP answers of garbage", silence,
         [](const std::string&) { return scripted::soapError(501); },
         [random](const std::string& d) {
             std::vector<std::string> junk;
             if (d.empty() || d[0] != 2) return junk;
             for (int i = 0; i < 20; ++i) {
                 // Lengths are multiples of four, as PCP requires, from 0 to 1196, so the length
                 // alone does not give most of them away. The opcode alternates between ANNOUNCE
                 // and MAP.
                 std::string bytes = randomBytes(*random, 4 * ((*random)() % 300));
                 if (bytes.size() > 1) bytes[0] = 2, bytes[1] = char(0x80 | (i % 2));
                 junk.push_back(bytes);
             }
             return junk;
         }},
    };
}

TEST(PortMappingHostile, MapsNothingAndEndsWithinItsBound) {
    SKIP_WITHOUT_NAMESPACE();
    for (const HostileRouter& hostile : hostileRouters()) {
        SCOPED_TRACE(hostile.name);
        // Built anew for each case on the same ports, so the previous router has to be gone by
        // then. The mapping comes last and is therefore destroyed first.
        Igd igd(ssdpPort, httpPort, hostile.ssdp, hostile.http);
        PortControl gateway(hostile.portControl);
        const auto start = Clock::now();
        PortMapping mapping(onLoopback(true, true, true));
        const Report report = settled(mapping);
        const long long settledMs = msSince(start);
        EXPECT_NE(report.outcome, Outcome::Mapped);
        EXPECT_EQ(report.outside, 0u) << "no address taken from a hostile answer";
        // The whole attempt is bounded at 10 s; these end when their windows do.
        EXPECT_LT(settledMs, 10000);
        // Nothing was mapped, and closing still has to report success. Its time is counted from
        // the settled mark, so a slow attempt is not held against it.
        EXPECT_TRUE(mapping.close(3s));
        EXPECT_LT(msSince(start) - settledMs, 3000);
    }
}

TEST(PortMappingEnds, RemovalIsBoundedWhenTheRouterHasGoneSilent) {
    SKIP_WITHOUT_NAMESPACE();
    // Atomic because the gateway's handler may read it while the test sets it.
    std::atomic<bool> silent{false};
    PortControl::Behaviour behaviour;
    PortControl gateway([&](const std::string& d) {
        return silent ? std::vector<std::string>{} : behaviour.natPmp(d);
    });
    PortMapping mapping(onLoopback(false, true, false));
    ASSERT_EQ(settled(mapping).outcome, Outcome::Mapped);
    silent = true;
    const auto start = Clock::now();
    mapping.close(5s);
    // removeLimit (2 s) and no more.
    EXPECT_LT(msSince(start), 2600);
    // The address and the mapping account for two questions, so a third can only come after them.
    EXPECT_GE(gateway.received(), 3) << "the removal was asked";
}

TEST(PortMappingEnds, ClosingWhileAskingEndsAtOnceAndLeavesNothing) {
    SKIP_WITHOUT_NAMESPACE();
    // An IGD that answers the search but holds its description back: the asking waits on it.
    Igd::Control control;
    Igd igd(ssdpPort, httpPort, answerSearch, [](const std::string&) {
        return HttpReply{{}, 0, true};
    });
    PortMapping mapping(onLoopback(true, false, false));
    std::this_thread::sleep_for(300ms);
    // The 300 ms pause falls inside the 1500 ms window. Had the asking ended already, the close
    // below would prove nothing.
    ASSERT_EQ(mapping.report().outcome, Outcome::Asking);
    const auto start = Clock::now();
    EXPECT_TRUE(mapping.close(3s));
    EXPECT_LT(msSince(start), 500);
}

}  // namespace
