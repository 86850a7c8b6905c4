// Windows Sockets names over POSIX: the error numbers error boxes show, start-up, and a send to
// a vanished peer. Loopback only, on ports the system picks.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/win_sockets.h"
#include "support/loopback_sockets.h"

namespace {

// Port and address are stored in network byte order; port 0 asks bind() to choose a free one.
sockaddr_in loopback(unsigned short port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return address;
}

// A TCP socket bound to a loopback port the system chose.
struct BoundSocket {
    SOCKET socket = INVALID_SOCKET;
    unsigned short port = 0;

    BoundSocket() {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        // On failure the port stays 0, which tests look for as the sign that no socket was bound.
        if (socket == INVALID_SOCKET ||
            bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return;
        socklen_t length = sizeof address;
        // Overwrites the address, which still says port 0, with the one the system really bound.
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~BoundSocket() {
        // Where a test declares SocketsStarted first, C++ destroys this object before it, so the
        // socket is closed while sockets are still started.
        if (socket != INVALID_SOCKET) closesocket(socket);
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;
};

using testnet::SocketsStarted;

int connectTo(SOCKET socket, unsigned short port) {
    sockaddr_in address = loopback(port);
    return connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

}  // namespace

TEST(SocketErrors, EveryErrnoMapsToItsWindowsNumber) {
#ifdef _WIN32
    GTEST_SKIP() << "the errno table serves the stand-ins over POSIX; Windows gives its numbers";
#else
    struct Case {
        int errnoValue;
        int expected;
    };
    // Several errno values may share one number. EACCES and EPERM both give 10013, EPIPE and
    // ECONNRESET both give 10054, and EINPROGRESS joins EAGAIN at 10035, so a non-blocking connect
    // under way reads as WSAEWOULDBLOCK, as it does on Windows.
    const Case cases[] = {
        {0, 0},
        {EINTR, 10004},
        {EBADF, 10009},
        {EACCES, 10013},
        {EPERM, 10013},
        {EFAULT, 10014},
        {EINVAL, 10022},
        {EMFILE, 10024},
        {ENFILE, 10024},
        {EAGAIN, 10035},
        {EWOULDBLOCK, 10035},
        {EINPROGRESS, 10035},
        {EALREADY, 10037},
        {ENOTSOCK, 10038},
        {EDESTADDRREQ, 10039},
        {EMSGSIZE, 10040},
        {EPROTOTYPE, 10041},
        {ENOPROTOOPT, 10042},
        {EPROTONOSUPPORT, 10043},
        {ESOCKTNOSUPPORT, 10044},
        {EOPNOTSUPP, 10045},
        {EPFNOSUPPORT, 10046},
        {EAFNOSUPPORT, 10047},
        {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049},
        {ENETDOWN, 10050},
        {ENETUNREACH, 10051},
        {ENETRESET, 10052},
        {ECONNABORTED, 10053},
        {ECONNRESET, 10054},
        {EPIPE, 10054},
        {ENOBUFS, 10055},
        {ENOMEM, 10055},
        {EISCONN, 10056},
        {ENOTCONN, 10057},
        {ESHUTDOWN, 10058},
        {ETIMEDOUT, 10060},
        {ECONNREFUSED, 10061},
        {EHOSTDOWN, 10064},
        {EHOSTUNREACH, 10065},
        // Outside the table.
        {ENOENT, WSASYSCALLFAILURE},
        {E2BIG, WSASYSCALLFAILURE},
        {-5, WSASYSCALLFAILURE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wsaErrorFromErrno(c.errnoValue), c.expected) << "errno " << c.errnoValue;
        // Set directly before the query, because the check above may itself have changed errno.
        // This covers the second route: WSAGetLastError() translating the current errno.
        errno = c.errnoValue;
        EXPECT_EQ(WSAGetLastError(), c.expected) << "errno " << c.errnoValue;
    }
    // The constant keeps its Windows value even though the table above sends EINPROGRESS to 10035
    // instead.
    EXPECT_EQ(WSAEINPROGRESS, 10036);
    EXPECT_EQ(WSAVERNOTSUPPORTED, 10092);
    EXPECT_EQ(WSANOTINITIALISED, 10093);
#endif
}

// The resolver's failures as real getaddrinfo calls give them, with no name server asked (a
// numeric host only, or hints it refuses): Windows' own numbers on every system.
TEST(SocketErrors, TheResolversFailuresGiveTheWindowsNumbers) {
    SocketsStarted started;
    struct Case {
        const char* what;
        const char* host;
        int family;
        int socketType;
        int flags;
        int expected;
    };
    // AI_NUMERICHOST makes the lookup refuse a name at once instead of resolving it; the last case
    // shows that success maps to 0.
    const Case cases[] = {
        {"a name where a number is asked for", "quillo.invalid", AF_UNSPEC, SOCK_STREAM,
         AI_NUMERICHOST, WSAHOST_NOT_FOUND},
        {"no such family", "127.0.0.1", 12345, SOCK_STREAM, AI_NUMERICHOST, WSAEAFNOSUPPORT},
        {"no such socket type", "127.0.0.1", AF_INET, 12345, AI_NUMERICHOST, WSAESOCKTNOSUPPORT},
        {"found", "127.0.0.1", AF_INET, SOCK_STREAM, AI_NUMERICHOST, 0},
    };
    for (const Case& c : cases) {
        addrinfo hints{};
        hints.ai_family = c.family;
        hints.ai_socktype = c.socketType;
        hints.ai_flags = c.flags;
        addrinfo* found = nullptr;
        const int result = getaddrinfo(c.host, "46697", &hints, &found);
        // The list exists only after a successful lookup, and freeaddrinfo need not accept null.
        if (found != nullptr) freeaddrinfo(found);
        EXPECT_EQ(wsaErrorFromAddressLookup(result), c.expected) << c.what;
    }
#ifndef _WIN32
    // The rest of the table, and a system error read through errno's.
    EXPECT_EQ(wsaErrorFromAddressLookup(EAI_AGAIN), WSATRY_AGAIN);
    EXPECT_EQ(wsaErrorFromAddressLookup(EAI_FAIL), WSANO_RECOVERY);
    EXPECT_EQ(wsaErrorFromAddressLookup(EAI_NODATA), WSANO_DATA);
    EXPECT_EQ(wsaErrorFromAddressLookup(EAI_MEMORY), WSA_NOT_ENOUGH_MEMORY);
    // EAI_SYSTEM means that the real reason is in errno, so EMFILE must come through as WSAEMFILE.
    // With errno at 0 there is no reason to pass on, and the general WSANO_RECOVERY is expected,
    // as for the unknown code -999.
    errno = EMFILE;
    EXPECT_EQ(wsaErrorFromAddressLookup(EAI_SYSTEM), WSAEMFILE);
    errno = 0;
    EXPECT_EQ(wsaErrorFromAddressLookup(EAI_SYSTEM), WSANO_RECOVERY);
    EXPECT_EQ(wsaErrorFromAddressLookup(-999), WSANO_RECOVERY);
#endif
}

TEST(SocketErrors, SetNumberStandsUntilASystemCallFails) {
    SocketsStarted started;
    // A number set by hand is returned unchanged until a failing call replaces it: 10093 first,
    // then the number for the invalid socket.
    WSASetLastError(WSANOTINITIALISED);
    EXPECT_EQ(WSAGetLastError(), 10093);
    EXPECT_EQ(closesocket(INVALID_SOCKET), SOCKET_ERROR);
#ifdef _WIN32
    EXPECT_EQ(WSAGetLastError(), 10038);  // not a socket
#else
    EXPECT_EQ(WSAGetLastError(), 10009);  // EBADF
#endif
    WSASetLastError(0);
    EXPECT_EQ(WSAGetLastError(), 0);
}

TEST(SocketStartup, VersionCheck) {
    struct Case {
        WORD asked;
        int result;
        WORD granted;
    };
    // MAKEWORD takes the major version first, so MAKEWORD(1, 9) is version 1.9 and is refused for
    // its major number. From 2.0 on the grant is the lower of the version asked for and 2.2: 2.0
    // stays 2.0, while 2.3 and 3.0 both come down to 2.2.
    const Case cases[] = {
        {MAKEWORD(1, 1), WSAVERNOTSUPPORTED, 0}, {MAKEWORD(1, 9), WSAVERNOTSUPPORTED, 0},
        {MAKEWORD(0, 2), WSAVERNOTSUPPORTED, 0}, {MAKEWORD(2, 0), 0, MAKEWORD(2, 0)},
        {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},     {MAKEWORD(2, 3), 0, MAKEWORD(2, 2)},
        {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},
    };
    EXPECT_EQ(MAKEWORD(2, 2), 0x0202);
    for (const Case& c : cases) {
#ifdef _WIN32
        // Windows' own WSAStartup still grants 1.x; only the stand-in refuses it.
        if (LOBYTE(c.asked) < 2) continue;
#endif
        WSADATA data;
        const int result = WSAStartup(c.asked, &data);
        EXPECT_EQ(result, c.result) << std::hex << c.asked;
        // Checked before looking at the result, since the highest supported version is reported on
        // a refusal too.
        EXPECT_EQ(data.wHighVersion, 0x0202);
        if (result == 0) {
            EXPECT_EQ(data.wVersion, c.granted) << std::hex << c.asked;
            // Only a granted start is paired with a cleanup; a refused one adds nothing to the
            // count.
            EXPECT_EQ(WSACleanup(), 0);
        } else {
            EXPECT_EQ(WSAGetLastError(), result);
        }
    }
    EXPECT_EQ(WSAStartup(MAKEWORD(2, 2), nullptr), WSAEFAULT);
}

TEST(SocketStartup, CleanupMatchesStartsOneForOne) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSACleanup(), 0);
    // Two starts allow two cleanups, so the third must fail. This holds only if no earlier test
    // left a start without its cleanup.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(SocketCalls, BindToAPortInUseGivesAddressInUse) {
    SocketsStarted started;
    BoundSocket holder;
    ASSERT_NE(holder.port, 0);
    // The first socket also listens, so the port is fully in use when the second one asks for it.
    ASSERT_EQ(listen(holder.socket, 2), 0);

    SOCKET second = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(second, INVALID_SOCKET);
    sockaddr_in address = loopback(holder.port);
    EXPECT_EQ(bind(second, reinterpret_cast<sockaddr*>(&address), sizeof address), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    // Asking again shows that reading the number does not clear it, and that the named constant
    // has the value 10048.
    EXPECT_EQ(WSAGetLastError(), 10048);
    closesocket(second);
}

TEST(SocketCalls, ConnectToAClosedPortGivesConnectionRefused) {
    SocketsStarted started;
    // Bound but not listening: the port stays ours and refuses every connection.
    BoundSocket closedPort;
    ASSERT_NE(closedPort.port, 0);

    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(client, INVALID_SOCKET);
    EXPECT_EQ(connectTo(client, closedPort.port), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), 10061);
    closesocket(client);
}

TEST(SocketCalls, NonBlockingModeAndBytesReady) {
    SocketsStarted started;
    BoundSocket server;
    ASSERT_EQ(listen(server.socket, 2), 0);
    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    // The system completes the connection from the listen queue, so this blocking connect returns
    // before accept() is called and one thread can play both ends.
    ASSERT_EQ(connectTo(client, server.port), 0);
    SOCKET linked = accept(server.socket, nullptr, nullptr);
    ASSERT_NE(linked, INVALID_SOCKET);

    unsigned long on = 1;
    ASSERT_EQ(ioctlsocket(linked, FIONBIO, &on), 0);
    char buffer[16];
    // Nothing has been sent yet. In blocking mode this call would wait for ever; now it must
    // return at once with WSAEWOULDBLOCK.
    EXPECT_EQ(recv(linked, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    ASSERT_EQ(send(client, "hello", 5, 0), 5);
    unsigned long ready = 0;
    // Bytes may arrive a little after send() returns, so the count is polled up to 200 times with
    // 5 ms pauses, about one second in all.
    for (int i = 0; i < 200 && ready == 0; ++i) {
        ASSERT_EQ(ioctlsocket(linked, FIONREAD, &ready), 0);
        if (ready == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(ready, 5u);

    unsigned long off = 0;
    ASSERT_EQ(ioctlsocket(linked, FIONBIO, &off), 0);
#ifndef _WIN32
    // Reads the descriptor's flags directly, to show that a zero argument really turned blocking
    // mode back on.
    EXPECT_EQ(fcntl(linked, F_GETFL) & O_NONBLOCK, 0);
#endif

    EXPECT_EQ(ioctlsocket(linked, 0x7777, &on), SOCKET_ERROR);
#ifndef _WIN32
    // The number the stand-in gives, as Windows documents it; Wine gives WSAEOPNOTSUPP, and on
    // Windows the number is the system's own.
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
#endif
    // The command is valid here and only the pointer is missing, which gives WSAEFAULT and not the
    // number for an unknown command.
    EXPECT_EQ(ioctlsocket(linked, FIONBIO, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);

    closesocket(linked);
    closesocket(client);
}

TEST(SocketCalls, SendToAPeerThatClosedFailsWithoutKillingTheProcess) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
#ifndef _WIN32
    // Windows has no SIGPIPE: a send there only ever fails.
    struct sigaction current {};
    // A null new action only reads the current one. SIGPIPE must already be ignored at this point,
    // after WSAStartup, or the send loop below could end the test program.
    sigaction(SIGPIPE, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
#endif

    BoundSocket server;
    ASSERT_EQ(listen(server.socket, 2), 0);
    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connectTo(client, server.port), 0);
    SOCKET linked = accept(server.socket, nullptr, nullptr);
    ASSERT_NE(linked, INVALID_SOCKET);
    closesocket(linked);

    // The first send reaches a closed socket, which answers with a reset; a later send then
    // fails. Under default signal handling Linux would end this process right there.
    int result = 0;
    int attempts = 0;
    // The reset takes a moment to come back, so sending is repeated up to 100 times with 10 ms
    // pauses, about one second in all.
    while (attempts < 100) {
        ++attempts;
        result = send(client, "12345", 5, 0);
        if (result == SOCKET_ERROR) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(result, SOCKET_ERROR);
    // The first send must have succeeded, which proves that the failure came from the peer's reset
    // and not from a socket that was never connected.
    EXPECT_GE(attempts, 2);
    // POSIX may report either ECONNRESET or EPIPE here; the error table gives both the same
    // number.
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);

    closesocket(client);
    EXPECT_EQ(WSACleanup(), 0);
}

TEST(SelectSets, AWindowsSetHoldsAnySocketAPosixSetOnlyLowDescriptors) {
#ifdef _WIN32
    // A Windows set counts its sockets: handle values of FD_SETSIZE (64) and more fit as well.
    EXPECT_TRUE(socketFitsSelectSet(SOCKET(3)));
    EXPECT_TRUE(socketFitsSelectSet(SOCKET(FD_SETSIZE)));
    EXPECT_TRUE(socketFitsSelectSet(SOCKET(5000)));
#else
    EXPECT_TRUE(socketFitsSelectSet(0));
    // A POSIX set is a bit array indexed by descriptor, so FD_SETSIZE - 1 is the last that fits,
    // and FD_SET with a larger one would write outside the set.
    EXPECT_TRUE(socketFitsSelectSet(FD_SETSIZE - 1));
    EXPECT_FALSE(socketFitsSelectSet(FD_SETSIZE));
#endif
    EXPECT_FALSE(socketFitsSelectSet(INVALID_SOCKET));
}

TEST(SocketErrors, AFailedConnectInTheBackgroundReportsTheWindowsNumber) {
    SocketsStarted started;
    BoundSocket closedPort;
    ASSERT_NE(closedPort.port, 0);
    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(client, INVALID_SOCKET);
    unsigned long on = 1;
    ASSERT_EQ(ioctlsocket(client, FIONBIO, &on), 0);
    // An error here must only mean that the connection is still under way; the refusal itself is
    // collected from the socket afterwards.
    if (connectTo(client, closedPort.port) == SOCKET_ERROR) {
        ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        fd_set writable;
        fd_set failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(client, &writable);
        // The socket goes into both sets because the systems announce a failed connect
        // differently: POSIX marks it writable, Windows puts it in the exception set.
        FD_SET(client, &failed);
        timeval timeout{5, 0};
        // The first argument is the highest descriptor plus one on POSIX and is ignored by
        // Windows. A result of 0 means that five seconds passed without an outcome, and fails the
        // test.
        ASSERT_GT(select(int(client) + 1, nullptr, &writable, &failed, &timeout), 0);
    }
    int outcome = 0;
    socklen_t size = sizeof outcome;
    ASSERT_EQ(getsockopt(client, SOL_SOCKET, SO_ERROR, &outcome, &size), 0);
    // SO_ERROR holds a raw errno on POSIX but already a Windows number on Windows, so the outcome
    // goes through the translation before it is compared.
    EXPECT_EQ(wsaErrorFromSocketOption(outcome), WSAECONNREFUSED);
    closesocket(client);
}
