// The router's answers read as outside input: addresses, URLs, HTTP, SSDP and PCP, each
// parser given what a router might send, well formed or not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "router/http.h"
#include "router/ipv4.h"
#include "router/pcp_message.h"
#include "router/ssdp.h"

namespace {

using namespace router;

TEST(RouterIpv4, ReadsOnlyFourDecimalParts) {
    struct Case {
        const char* text;
        std::optional<Ipv4> address;
    } cases[] = {
        {"25.77.0.1", 0x194D0001},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"256.1.1.1", {}},
        {"1.2.3", {}},
        {"1.2.3.4.5", {}},
        {"010.1.1.1", {}},
        {"3232255489", {}},
        {" 1.2.3.4", {}},
        {"1.2.3.4 ", {}},
        {"1.2.3.4\n", {}},
        {"1..3.4", {}},
        {"", {}},
        {"1.2.3.-4", {}},
        {"1.2.3.0x4", {}},
        {"1234.1.1.1", {}},
        {"router.local", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseIpv4(c.text), c.address) << c.text;
    EXPECT_EQ(formatIpv4(0xC0A84D02), "192.168.77.2");
}

TEST(RouterIpv4, TellsWhichAddressesTheInternetReaches) {
    for (const char* unreachable :
         {"10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.77.1", "100.64.0.1",
          "100.127.255.254", "127.0.0.1", "169.254.1.1", "0.0.0.0", "192.0.2.1", "198.51.100.7",
          "203.0.113.1", "198.18.0.1", "224.0.0.1", "255.255.255.255"})
        EXPECT_FALSE(isPublicIpv4(*parseIpv4(unreachable))) << unreachable;
    for (const char* reachable :
         {"25.77.0.1", "8.8.8.8", "172.15.255.255", "172.32.0.0", "100.63.255.255", "100.128.0.0",
          "192.167.1.1", "223.255.255.255"})
        EXPECT_TRUE(isPublicIpv4(*parseIpv4(reachable))) << reachable;
}

TEST(RouterHttp, TakesOnlyHttpUrlsOnAnIpv4InDigits) {
    const auto url = parseHttpUrl("http://192.168.77.1:5000/rootDesc.xml");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->at.address, 0xC0A84D01u);
    EXPECT_EQ(url->at.port, 5000);
    EXPECT_EQ(url->path, "/rootDesc.xml");
    // The scheme is read in either case, a missing path becomes "/" and a missing port becomes 80.
    EXPECT_EQ(parseHttpUrl("HTTP://10.0.0.1")->path, "/");
    EXPECT_EQ(parseHttpUrl("http://10.0.0.1")->at.port, 80);
    // Port 65536 is one past the largest and would wrap to 0 in 16 bits. In an HTTP request line a
    // space or a line break ends the path, so a URL containing one is refused rather than cut.
    for (const char* bad : {"https://10.0.0.1/", "http://router/desc.xml", "http://10.0.0.1:0/",
                            "http://10.0.0.1:65536/", "http://10.0.0.1:80x/", "http://10.0.0.1/a b",
                            "http://10.0.0.1/a\r\nHost: x", "ftp://10.0.0.1/", "http://[::1]/",
                            "http://10.0.0.1:/", ""})
        EXPECT_FALSE(parseHttpUrl(bad)) << bad;
    // Refused for its length alone: a path of 601 characters with nothing else wrong.
    EXPECT_FALSE(parseHttpUrl("http://10.0.0.1/" + std::string(600, 'a')));
}

TEST(RouterHttp, ReadsABodyAsItsHeadersSay) {
    struct Case {
        std::string raw;
        // Empty where the whole response must be refused, so a body cut short is never passed on
        // as if complete. Header names match in any case, spaces around a value are dropped, and
        // bytes past Content-Length are ignored: length 3 turns "abcdef" into "abc". In the
        // chunked case "6;x=y" counts six bytes and its extension is skipped.
        std::optional<std::string> body;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello"},
        {"HTTP/1.1 200 OK\r\ncontent-length:  3 \r\n\r\nabcdef", "abc"},
        {"HTTP/1.0 200 OK\r\n\r\nuntil the end", "until the end"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=y\r\n "
         "world\r\n0\r\n\r\n",
         "hello world"},
        // Cut short of what it announced, malformed, or no HTTP at all.
        {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort", {}},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", {}},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffff\r\n", {}},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", {}},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", {}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", {}},
        {"HTTP/1.1 200 OK\r\nno colon here\r\n\r\n", {}},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", {}},
        {"SSH-2.0-OpenSSH\r\n\r\n", {}},
        {"HTTP/1.1 2x0 OK\r\n\r\n", {}},
    };
    for (const Case& c : cases) {
        const auto response = parseHttpResponse(c.raw);
        EXPECT_EQ(response ? std::optional<std::string>(response->body) : std::nullopt, c.body)
            << c.raw;
    }
    // An error status still parses, which matters because SOAP faults arrive with status 500.
    EXPECT_EQ(parseHttpResponse("HTTP/1.1 500 Internal\r\n\r\n")->status, 500);
    // The body alone fills maxHttpBytes, so the 19 bytes of status line and blank line put the
    // whole over it: the limit covers headers too.
    const std::string huge = "HTTP/1.1 200 OK\r\n\r\n" + std::string(maxHttpBytes, 'x');
    EXPECT_FALSE(parseHttpResponse(huge));
}

TEST(RouterSsdp, TakesALocationOnlyOnTheMachineThatAnswered) {
    // Stands for the sender of the datagram; a location is accepted only if its host is this same
    // address.
    const Ipv4 router = 0xC0A84D01;
    auto answer = [](const std::string& st, const std::string& location) {
        return "HTTP/1.1 200 OK\r\nST: " + st + "\r\nLOCATION: " + location + "\r\n\r\n";
    };
    const std::string igd = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
    const auto found = gatewayDescriptionIn(answer(igd, "http://192.168.77.1:5000/d.xml"), router);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, "/d.xml");
    // A connection service is accepted as well as the gateway device, here in version 2 and with
    // no port in the URL.
    EXPECT_TRUE(gatewayDescriptionIn(
        answer("urn:schemas-upnp-org:service:WANIPConnection:2", "http://192.168.77.1/x"), router));

    // Pointing elsewhere (another LAN machine, the internet), no gateway, no HTTP answer.
    EXPECT_FALSE(gatewayDescriptionIn(answer(igd, "http://192.168.77.9:5000/d.xml"), router));
    EXPECT_FALSE(gatewayDescriptionIn(answer(igd, "http://25.77.0.2/d.xml"), router));
    EXPECT_FALSE(gatewayDescriptionIn(answer("upnp:rootdevice", "http://192.168.77.1/"), router));
    // One character after the version is enough to refuse the type, so a match on its beginning
    // will not do.
    EXPECT_FALSE(gatewayDescriptionIn(answer(igd + "x", "http://192.168.77.1/"), router));
    EXPECT_FALSE(gatewayDescriptionIn(answer(igd, "http://router.lan/"), router));
    EXPECT_FALSE(gatewayDescriptionIn(
        "NOTIFY * HTTP/1.1\r\nST: " + igd + "\r\nLOCATION: http://192.168.77.1/\r\n\r\n", router));
    // The first location is good and the second leads elsewhere. The answer is refused as a whole,
    // so it does not matter which of the two a reader would pick.
    EXPECT_FALSE(gatewayDescriptionIn("HTTP/1.1 200 OK\r\nST: " + igd +
                                          "\r\nLOCATION: http://192.168.77.1/a\r\n"
                                          "LOCATION: http://25.77.0.2/b\r\n\r\n",
                                      router));
    EXPECT_FALSE(gatewayDescriptionIn(std::string(1500, '\0'), router));
}

TEST(RouterPcp, EncodesAMapOfOneTcpPort) {
    pcp::MapRequest request;
    request.client = 0xC0A84D02;
    request.nonce = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    request.internalPort = 46697;
    request.suggestedPort = 46697;
    request.lifetimeSeconds = 600;
    const std::vector<std::uint8_t> map = pcp::encodeMap(request);
    // A header of 24 bytes and 36 for the MAP: nonce 12, protocol 1, reserved 3, two ports of 2
    // each, and an address of 16.
    ASSERT_EQ(map.size(), 60u);
    EXPECT_EQ(map[0], 2);  // version
    EXPECT_EQ(map[1], 1);  // MAP, a request
    // Numbers go out high byte first: 600 is 0x0258, so byte 6 is 2 and byte 7 is 0x58.
    EXPECT_EQ((map[4] << 24 | map[5] << 16 | map[6] << 8 | map[7]), 600);
    // The client as IPv4-mapped IPv6.
    EXPECT_EQ(map[18], 0xFF);
    EXPECT_EQ(map[19], 0xFF);
    EXPECT_EQ(map[20], 192);
    EXPECT_EQ(map[23], 2);
    EXPECT_EQ(map[24], 1);  // the nonce
    EXPECT_EQ(map[36], 6);  // TCP
    EXPECT_EQ((map[40] << 8 | map[41]), 46697);
    EXPECT_EQ((map[42] << 8 | map[43]), 46697);
    // An ANNOUNCE is the header alone.
    EXPECT_EQ(pcp::encodeAnnounce(request.client).size(), 24u);
}

TEST(RouterPcp, TakesOnlyTheAnswerToTheRequestSent) {
    pcp::MapRequest request;
    request.nonce = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    request.internalPort = 46697;
    // A MAP answer repeats the nonce, protocol and inside port at the offsets of the request, so
    // the encoded request serves as its base and only the fields a router fills in are changed.
    std::vector<std::uint8_t> good = pcp::encodeMap(request);
    // The top bit marks an answer and the rest is the opcode, 1 for MAP.
    good[1] = 0x81;
    good[3] = pcp::success;
    good[43] = 0x69;  // assigned port 46697 is 0xB669
    good[42] = 0xB6;
    // The last four of the 16 address bytes, 44 to 59. They count as IPv4 only behind the mapped
    // prefix, which the change to byte 46 further down breaks.
    good[56] = 25, good[57] = 77, good[58] = 0, good[59] = 1;
    const auto response = pcp::decodeResponse(good.data(), good.size(), pcp::Opcode::Map, &request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->externalPort, 46697);
    EXPECT_EQ(response->externalAddress, 0x194D0001u);

    // Works on a copy, so each change stands alone against an answer known to be accepted.
    auto spoilt = [&](auto change) {
        std::vector<std::uint8_t> bytes = good;
        change(bytes);
        return pcp::decodeResponse(bytes.data(), bytes.size(), pcp::Opcode::Map, &request);
    };
    EXPECT_FALSE(spoilt([](auto& b) { b[0] = 3; }));           // another version
    EXPECT_FALSE(spoilt([](auto& b) { b[1] = 0x01; }));        // a request, not an answer
    EXPECT_FALSE(spoilt([](auto& b) { b[1] = 0x80; }));        // another opcode
    // Byte 30 lies within the nonce, bytes 24 to 35; a single bit is enough to refuse the answer.
    EXPECT_FALSE(spoilt([](auto& b) { b[30] ^= 1; }));         // another nonce
    EXPECT_FALSE(spoilt([](auto& b) { b[36] = 17; }));         // UDP
    EXPECT_FALSE(spoilt([](auto& b) { b[41] ^= 1; }));         // another internal port
    EXPECT_FALSE(spoilt([](auto& b) { b.resize(58); }));       // no multiple of 4
    // 56 is a multiple of four, so this one has to fail on the minimum of 60.
    EXPECT_FALSE(spoilt([](auto& b) { b.resize(56); }));       // too short for a MAP
    EXPECT_FALSE(spoilt([](auto& b) { b.resize(1104, 0); }));  // longer than PCP allows
    // Too short even to hold the result code in byte 3, so the length must be checked before any
    // field is read.
    EXPECT_FALSE(spoilt([](auto& b) { b.resize(3); }));
    EXPECT_TRUE(spoilt([](auto& b) { b.resize(64, 0); }));  // an option after it
    // IPv6 outside: mapped, but no IPv4 address to show.
    EXPECT_FALSE(spoilt([](auto& b) { b[46] = 0x20; })->externalAddress);
    // NAT-PMP's own answer to a version it does not know.
    const std::uint8_t natPmp[] = {0, 0x81, 0, 1, 0, 0, 0, 0};
    // Version 0 and 8 bytes would otherwise be refused, as version 3 is above. This one is let
    // through so that the caller can tell a gateway that knows only NAT-PMP from one that sends
    // nonsense.
    EXPECT_EQ(pcp::decodeResponse(natPmp, sizeof natPmp, pcp::Opcode::Map, &request)->result,
              pcp::unsupportedVersion);
}

}  // namespace
