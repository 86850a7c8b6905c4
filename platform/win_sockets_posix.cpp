// The stand-ins over POSIX sockets; on Windows the real calls serve (win_sockets_windows.cpp).
#include "platform/win_sockets.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

struct ErrnoMapping {
    int errnoValue;
    int wsaError;
};

// The one place where errno numbers become Windows Sockets numbers. First match wins.
constexpr ErrnoMapping errnoTable[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EWOULDBLOCK, WSAEWOULDBLOCK},
    // A non-blocking connect under way: Windows reports it as "would block".
    {EINPROGRESS, WSAEWOULDBLOCK},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {ENOTSUP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    // Writing to a connection the peer has reset: Windows says "reset by peer".
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

// getaddrinfo's failures, as Windows' getaddrinfo numbers them.
constexpr ErrnoMapping lookupTable[] = {
    {EAI_NONAME, WSAHOST_NOT_FOUND},
#ifdef EAI_NODATA
    {EAI_NODATA, WSANO_DATA},
#endif
#ifdef EAI_ADDRFAMILY
    {EAI_ADDRFAMILY, WSANO_DATA},
#endif
    {EAI_AGAIN, WSATRY_AGAIN},
    {EAI_FAIL, WSANO_RECOVERY},
    {EAI_BADFLAGS, WSAEINVAL},
    {EAI_FAMILY, WSAEAFNOSUPPORT},
    {EAI_SOCKTYPE, WSAESOCKTNOSUPPORT},
    {EAI_SERVICE, WSATYPE_NOT_FOUND},
    {EAI_MEMORY, WSA_NOT_ENOUGH_MEMORY},
    {EAI_OVERFLOW, WSAEFAULT},
};

// The number set by WSASetLastError. It stands while errno stays 0; the next failing system
// call sets errno and so takes over.
thread_local int setError = 0;

// Successful starts not yet ended by WSACleanup.
std::atomic<int> startCount{0};

void fail(int error) { WSASetLastError(error); }

}  // namespace

int wsaErrorFromErrno(int errnoValue) {
    if (errnoValue == 0) return 0;
    for (const ErrnoMapping& mapping : errnoTable) {
        if (mapping.errnoValue == errnoValue) return mapping.wsaError;
    }
    return WSASYSCALLFAILURE;
}

void WSASetLastError(int error) {
    setError = error;
    errno = 0;
}

int WSAGetLastError() {
    const int current = errno;
    if (current == 0) return setError;
    return wsaErrorFromErrno(current);
}

int WSAStartup(WORD version, WSADATA* data) {
    if (data == nullptr) {
        fail(WSAEFAULT);
        return WSAEFAULT;
    }
    constexpr WORD highest = MAKEWORD(2, 2);
    std::memset(data, 0, sizeof *data);
    data->wHighVersion = highest;
    std::strcpy(data->szDescription, "WinSock 2.0");
    std::strcpy(data->szSystemStatus, "Running");
    if (LOBYTE(version) < 2) {
        fail(WSAVERNOTSUPPORTED);
        return WSAVERNOTSUPPORTED;
    }
    const bool aboveHighest = LOBYTE(version) > 2 || (LOBYTE(version) == 2 && HIBYTE(version) > 2);
    data->wVersion = aboveHighest ? highest : version;
    // A send to a closed connection must fail with EPIPE, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    startCount.fetch_add(1);
    return 0;
}

int WSACleanup() {
    int count = startCount.load();
    while (count > 0) {
        if (startCount.compare_exchange_weak(count, count - 1)) return 0;
    }
    fail(WSANOTINITIALISED);
    return SOCKET_ERROR;
}

int closesocket(SOCKET socket) {
    if (::close(socket) == 0) return 0;
    return SOCKET_ERROR;
}

int ioctlsocket(SOCKET socket, long command, unsigned long* arg) {
    if (arg == nullptr) {
        fail(WSAEFAULT);
        return SOCKET_ERROR;
    }
    if (command == long(FIONBIO)) {
        const int flags = ::fcntl(socket, F_GETFL);
        if (flags < 0) return SOCKET_ERROR;
        const int wanted = *arg != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        if (::fcntl(socket, F_SETFL, wanted) < 0) return SOCKET_ERROR;
        return 0;
    }
    if (command == long(FIONREAD)) {
        int ready = 0;
        if (::ioctl(socket, FIONREAD, &ready) < 0) return SOCKET_ERROR;
        *arg = static_cast<unsigned long>(ready);
        return 0;
    }
    fail(WSAEINVAL);
    return SOCKET_ERROR;
}

bool socketFitsSelectSet(SOCKET socket) { return socket >= 0 && socket < FD_SETSIZE; }

int wsaErrorFromSocketOption(int soErrorValue) { return wsaErrorFromErrno(soErrorValue); }

int wsaErrorFromAddressLookup(int getaddrinfoResult) {
    if (getaddrinfoResult == 0) return 0;
    if (getaddrinfoResult == EAI_SYSTEM) {
        const int error = wsaErrorFromErrno(errno);
        return error != 0 ? error : WSANO_RECOVERY;
    }
    for (const ErrnoMapping& mapping : lookupTable) {
        if (mapping.errnoValue == getaddrinfoResult) return mapping.wsaError;
    }
    return WSANO_RECOVERY;
}
