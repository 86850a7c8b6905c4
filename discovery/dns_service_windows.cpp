/*
 * Fills the table of DNS-SD calls from dnsapi.dll at run time. A missing library or function
 * leaves its pointer null, which canAnnounce() and canBrowse() test for before the calls are used.
 */
#include "discovery/dns_service_windows.h"

namespace discovery {
namespace {

template <typename Call>
void lookUp(HMODULE library, const char* name, Call& call) {
    const FARPROC found = GetProcAddress(library, name);
    // Through a pointer to a function of no arguments, which any other may be cast from.
    call = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

const DnsServiceCalls& dnsServiceCalls() {
    // The initialiser of a local static runs once even if several threads arrive together. The
    // library is not unloaded here, so the pointers stay good after the lambda returns.
    static const DnsServiceCalls calls = [] {
        DnsServiceCalls found;
        const HMODULE library = LoadLibraryW(L"dnsapi.dll");
        if (library == nullptr) return found;
        lookUp(library, "DnsServiceConstructInstance", found.constructInstance);
        lookUp(library, "DnsServiceFreeInstance", found.freeInstance);
        lookUp(library, "DnsServiceRegister", found.registerService);
        lookUp(library, "DnsServiceDeRegister", found.deregisterService);
        lookUp(library, "DnsServiceBrowse", found.browse);
        lookUp(library, "DnsServiceBrowseCancel", found.browseCancel);
        lookUp(library, "DnsServiceResolve", found.resolve);
        lookUp(library, "DnsServiceResolveCancel", found.resolveCancel);
        lookUp(library, "DnsFree", found.free);
        return found;
    }();
    return calls;
}

}  // namespace discovery
