/*
 * Browses and resolves through Windows' asynchronous DNS-SD calls, whose callbacks may run on the
 * system's threads. The browse callback only records services seen or gone; the loop in
 * runBrowsing() wakes about every 100 ms, takes the work FoundHosts has ready and starts or
 * cancels resolves. Each resolve callback records one address or a failure and marks its Resolve
 * done, which lets the loop drop it. Callbacks hold only weak references to the shared state, so
 * one that comes after the owner has gone changes nothing and just frees what it was given.
 */
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "discovery/discovery_thread.h"
#include "discovery/dns_service_windows.h"
#include "discovery/found_hosts.h"
#include "platform/windows_text.h"

namespace discovery {
namespace {

// The browse and every resolve reach the owner's state through one of these, kept alive by
// the system's call that may still come after the owner has gone.
struct Resolve {
    // Weak, so that a resolve still pending does not keep the owner's state alive.
    std::weak_ptr<HostBrowser::Shared> shared;
    Service service;
    DNS_SERVICE_CANCEL cancel{};
    // Set by the callback and read by the loop, possibly on different threads, hence atomic.
    std::atomic<bool> done{false};
    std::wstring queryName;
};

std::string suffixOf(const HostBrowser::Shared& shared) { return "." + shared.type + ".local"; }

// "Quillo on alice._quillo._tcp.local" names the service "Quillo on alice".
std::string instanceOf(const std::string& full, const std::string& suffix) {
    // Equal length is refused too: the bare suffix would name a service with an empty name.
    // Callers take the empty result as no match.
    if (full.size() <= suffix.size()) return {};
    const std::string end = full.substr(full.size() - suffix.size());
    // DNS names compare without regard to ASCII case, so a suffix announced as
    // "._Quillo._TCP.local" matches as well. The instance name itself keeps its case.
    if (!std::equal(end.begin(), end.end(), suffix.begin(), suffix.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        }))
        return {};
    return full.substr(0, full.size() - suffix.size());
}

template <typename Change>
void change(HostBrowser::Shared& shared, Change change) {
    std::lock_guard<std::mutex> guard(shared.mutex);
    change(shared.hosts);
    shared.changed.notify_all();
}

void WINAPI resolved(DWORD status, PVOID context, PDNS_SERVICE_INSTANCE instance) {
    // The context is the thread's own reference, handed over with the call.
    std::unique_ptr<std::shared_ptr<Resolve>> held(static_cast<std::shared_ptr<Resolve>*>(context));
    Resolve& resolve = **held;
    if (const auto shared = resolve.shared.lock()) {
        if (status == ERROR_SUCCESS && instance != nullptr &&
            (instance->ip4Address != nullptr || instance->ip6Address != nullptr)) {
            Resolution answer;
            answer.port = instance->wPort;
            // One answer carries one address, and IPv4 wins when both are given, in line with the
            // list's own preference.
            if (instance->ip4Address != nullptr) {
                const auto* b = reinterpret_cast<const std::uint8_t*>(instance->ip4Address);
                answer.address = Address::ipv4(b[0], b[1], b[2], b[3]);
            } else {
                std::array<std::uint8_t, 16> bytes{};
                std::copy(std::begin(instance->ip6Address->IP6Byte),
                          std::end(instance->ip6Address->IP6Byte), bytes.begin());
                // The zone is the interface's index in digits, which Windows accepts as a scope:
                // index 12 gives "12".
                answer.address = Address::ipv6(bytes, std::to_string(instance->dwInterfaceIndex));
            }
            change(*shared, [&](FoundHosts& hosts) { hosts.resolved(resolve.service, answer); });
        } else {
            change(*shared, [&](FoundHosts& hosts) { hosts.failed(resolve.service); });
        }
    }
    // The instance belongs to the callback, so it is freed even when the owner has gone or the
    // status was a failure.
    if (instance != nullptr) dnsServiceCalls().freeInstance(instance);
    // Comes last, as the loop may drop its reference from here on; held keeps the Resolve alive
    // until the return.
    resolve.done = true;
}

void WINAPI browsed(DWORD status, PVOID context, PDNS_RECORD records) {
    // Only borrowed: the browse calls back many times with the same context, unlike a resolve,
    // whose callback takes its context over.
    const auto* owner = static_cast<std::weak_ptr<HostBrowser::Shared>*>(context);
    const auto shared = owner->lock();
    if (shared && status == ERROR_SUCCESS) {
        const std::string suffix = suffixOf(*shared);
        for (auto* r = reinterpret_cast<PDNS_RECORDW>(records); r != nullptr; r = r->pNext) {
            // The record's data is a union, so pNameHost may be read only from a PTR record.
            if (r->wType != DNS_TYPE_PTR) continue;
            const std::string name = instanceOf(utf8Of(r->Data.PTR.pNameHost), suffix);
            if (name.empty()) continue;
            // A time to live of 0 is the service's goodbye.
            change(*shared, [&](FoundHosts& hosts) {
                // The place is 0 for seen and gone alike, since the browse covers all interfaces
                // at once. A name announced on two interfaces is therefore one service.
                if (r->dwTtl == 0)
                    hosts.gone(Service{name, 0});
                else
                    hosts.seen(Service{name, 0});
            });
        }
    }
    if (records != nullptr) dnsServiceCalls().free(records, DnsFreeRecordList);
}

}  // namespace

void runBrowsing(const std::shared_ptr<HostBrowser::Shared>& shared) {
    const DnsServiceCalls& dns = dnsServiceCalls();
    if (!dns.canBrowse()) return;
    auto* owner = new std::weak_ptr<HostBrowser::Shared>(shared);  // see Resolve
    const std::wstring query = wideOf(shared->type + ".local");
    DNS_SERVICE_BROWSE_REQUEST request{};
    request.Version = DNS_QUERY_REQUEST_VERSION1;
    request.InterfaceIndex = 0;
    request.QueryName = query.c_str();
    request.pBrowseCallback = browsed;
    request.pQueryContext = owner;
    DNS_SERVICE_CANCEL browsing{};
    if (dns.browse(&request, &browsing) != dnsRequestPending) return;

    std::vector<std::shared_ptr<Resolve>> resolving;
    const std::string suffix = suffixOf(*shared);
    // The wait also paces the work: a newly seen service may wait about 100 ms before its resolve
    // starts.
    while (!shared->waitForStop(std::chrono::milliseconds(100))) {
        FoundHosts::Work work;
        {
            // The lock is held only for the copy, as change() below takes it again.
            std::lock_guard<std::mutex> guard(shared->mutex);
            work = shared->hosts.work();
        }
        std::erase_if(resolving, [](const auto& r) { return r->done.load(); });
        for (const Service& service : work.cancel) {
            for (const auto& r : resolving)
                if (r->service == service && !r->done) dns.resolveCancel(&r->cancel);
        }
        for (const Service& service : work.start) {
            auto r = std::make_shared<Resolve>();
            // Everything the callback reads is filled in before dns.resolve(), which may call back
            // before it returns.
            r->shared = shared;
            r->service = service;
            // Kept in the Resolve rather than in a local, so the text lasts as long as the request
            // does.
            r->queryName = wideOf(service.name + suffix);
            DNS_SERVICE_RESOLVE_REQUEST ask{};
            ask.Version = DNS_QUERY_REQUEST_VERSION1;
            ask.InterfaceIndex = 0;
            ask.QueryName = r->queryName.data();
            ask.pResolveCompletionCallback = resolved;
            // A second reference, on the heap, owned by the callback. The Resolve thus outlives
            // the loop's list if the answer comes late.
            auto* handedOver = new std::shared_ptr<Resolve>(r);
            ask.pQueryContext = handedOver;
            if (dns.resolve(&ask, &r->cancel) != dnsRequestPending) {
                // Any other result means no callback will come to take the reference over, so it
                // is deleted here and the service reported as failed.
                delete handedOver;
                change(*shared, [&](FoundHosts& hosts) { hosts.failed(service); });
                continue;
            }
            resolving.push_back(std::move(r));
        }
    }
    // Cancelled but not waited for: a callback that still comes has its own reference to the
    // Resolve.
    for (const auto& r : resolving)
        if (!r->done) dns.resolveCancel(&r->cancel);
    dns.browseCancel(&browsing);
}

}  // namespace discovery
