// Windows Sockets 2 names. On Windows they are the real ones, from the system's headers (see
// platform/windows_headers.h); elsewhere they stand over POSIX sockets: the standard calls
// (socket, bind, listen, accept, connect, send, recv, select, setsockopt, getsockopt, shutdown,
// htons, inet_addr, inet_pton, getaddrinfo, ...) and their types and constants come straight
// from the POSIX headers
// pulled in here, and this header adds the Windows names around them, so link/ code reads the
// same on both.
//
// Error numbers: every failure is read back with WSAGetLastError(). Over POSIX it turns the
// thread's errno into the Windows Sockets number through one table (win_sockets.cpp), so an
// error box shows the same number on every system.
#pragma once

#include "platform/win_types.h"

#ifdef _WIN32

#include "platform/windows_headers.h"

// The POSIX names that link/ code uses beside the Windows ones.
using in_addr_t = unsigned long;  // what an in_addr's s_addr holds
using suseconds_t = long;         // what a timeval's tv_usec holds

// getsockopt and setsockopt take char pointers on Windows; these take the option's own type
// (an int, a linger), as over POSIX.
template <class Value>
int getsockopt(SOCKET socket, int level, int name, Value* value, socklen_t* size) {
    return ::getsockopt(socket, level, name, reinterpret_cast<char*>(value), size);
}
template <class Value>
int setsockopt(SOCKET socket, int level, int name, const Value* value, socklen_t size) {
    return ::setsockopt(socket, level, name, reinterpret_cast<const char*>(value), size);
}

#else

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;
// shutdown's way that ends the sending side only (a FIN after what is queued).
constexpr int SD_SEND = SHUT_WR;

// Low byte the major version, high byte the minor: MAKEWORD(2, 2) is 0x0202.
constexpr WORD MAKEWORD(BYTE low, BYTE high) { return WORD(low | (WORD(high) << 8)); }
constexpr BYTE LOBYTE(WORD value) { return BYTE(value & 0xFF); }
constexpr BYTE HIBYTE(WORD value) { return BYTE(value >> 8); }

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
    WORD wVersion;      // the version the caller is to use
    WORD wHighVersion;  // the highest version on offer: 2.2
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};

// Windows Sockets error numbers, as Windows names them.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
// "A system call that should never fail has failed": what an errno outside the table gives.
constexpr int WSASYSCALLFAILURE = 10107;
constexpr int WSATYPE_NOT_FOUND = 10109;
// The resolver's numbers, as getaddrinfo gives them on Windows.
constexpr int WSAHOST_NOT_FOUND = 11001;  // no such name
constexpr int WSATRY_AGAIN = 11002;       // no answer from the name server, for now
constexpr int WSANO_RECOVERY = 11003;     // the name server failed
constexpr int WSANO_DATA = 11004;         // the name is known, with no address of the kind
constexpr int WSA_NOT_ENOUGH_MEMORY = 8;

// Starts Windows Sockets for the caller, asking for `version` (MAKEWORD(major, minor)).
//   - data null: fails with WSAEFAULT.
//   - major below 2 (1.x, 0.x): fails with WSAVERNOTSUPPORTED; data->wHighVersion is set to 2.2.
//   - 2.0, 2.1, 2.2: succeeds; data->wVersion is the version asked for.
//   - anything above 2.2: succeeds with data->wVersion 2.2, the highest on offer.
// Returns 0 on success, otherwise the error number (which WSAGetLastError then also gives).
// Every success must be matched by one WSACleanup.
// A success also ignores SIGPIPE for the whole process: on Windows a send to a peer that has
// gone fails with an error number, while Linux would kill the process with SIGPIPE.
int WSAStartup(WORD version, WSADATA* data);

// Ends one successful WSAStartup. Sockets stay open (closesocket still closes them).
// Returns 0, or SOCKET_ERROR with WSANOTINITIALISED when there was no start left to end.
int WSACleanup();

// Closes the socket, whether or not Windows Sockets is started.
// Returns 0, or SOCKET_ERROR (for instance WSAENOTSOCK/WSAEBADF for a socket that is not open).
int closesocket(SOCKET socket);

// FIONBIO: *arg non-zero sets the socket non-blocking, 0 blocking.
// FIONREAD: *arg becomes the number of bytes ready to be received.
// Returns 0, or SOCKET_ERROR: WSAEFAULT for a null arg, WSAEINVAL for another command.
int ioctlsocket(SOCKET socket, long command, unsigned long* arg);

// The Windows Sockets number of this thread's last failure: the number set by the last failing
// call of this header (WSAStartup, WSASetLastError) until a system call fails after it, and
// otherwise errno mapped through the table; errno 0 gives 0, an errno outside the table gives
// WSASYSCALLFAILURE.
int WSAGetLastError();
// Sets this thread's last error number (0 clears it).
void WSASetLastError(int error);

// The table behind WSAGetLastError: the Windows Sockets number for one errno value.
int wsaErrorFromErrno(int errnoValue);

#endif  // _WIN32

// True when `socket` can go in an fd_set for select. A POSIX set holds descriptors below
// FD_SETSIZE only; a Windows set holds up to FD_SETSIZE sockets whatever their handle values,
// so there every valid socket fits a set of its own.
bool socketFitsSelectSet(SOCKET socket);

// The Windows Sockets number for what getsockopt(SO_ERROR) gave (0: no error). POSIX gives an
// errno value, mapped through the table; Windows gives the Windows Sockets number itself.
int wsaErrorFromSocketOption(int soErrorValue);

// The Windows Sockets number for what getaddrinfo returned (0: found). POSIX gives an EAI_
// value, mapped through a table of its own (EAI_SYSTEM through errno's); Windows gives the
// number itself. A value outside the table gives WSANO_RECOVERY.
int wsaErrorFromAddressLookup(int getaddrinfoResult);
