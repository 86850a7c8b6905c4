// Windows' DNS-SD calls (Windows 10 and later), looked up in dnsapi.dll at run time: where one is
// missing (older Windows, Wine) the program still starts, and nothing is announced or found.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// windows.h first: windns.h takes its types from it.
#include <windows.h>

#include <windns.h>

namespace discovery {

// What the calls answer when they go on in the background (DNS_REQUEST_PENDING, which
// mingw-w64's headers leave out).
constexpr DWORD dnsRequestPending = 9506;

struct DnsServiceCalls {
    decltype(&DnsServiceConstructInstance) constructInstance = nullptr;
    decltype(&DnsServiceFreeInstance) freeInstance = nullptr;
    decltype(&DnsServiceRegister) registerService = nullptr;
    decltype(&DnsServiceDeRegister) deregisterService = nullptr;
    decltype(&DnsServiceBrowse) browse = nullptr;
    decltype(&DnsServiceBrowseCancel) browseCancel = nullptr;
    decltype(&DnsServiceResolve) resolve = nullptr;
    decltype(&DnsServiceResolveCancel) resolveCancel = nullptr;
    decltype(&DnsFree) free = nullptr;

    bool canAnnounce() const {
        return constructInstance && freeInstance && registerService && deregisterService;
    }
    bool canBrowse() const {
        return browse && browseCancel && resolve && resolveCancel && freeInstance && free;
    }
};

// Looked up once, on first use.
const DnsServiceCalls& dnsServiceCalls();

}  // namespace discovery
