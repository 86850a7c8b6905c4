/*
 * Announces the service through Windows' own DNS-SD calls. runAnnouncement() registers an instance
 * and then only waits on its thread for the owner's stop, while the system reports the outcome
 * through registered(), which passes it to the shared state. The same request serves for
 * registering and for taking the service off again, so it and its instance live until the end.
 */
#include <memory>
#include <string>

#include "discovery/discovery_thread.h"
#include "discovery/dns_service_windows.h"
#include "discovery/found_hosts.h"
#include "platform/windows_text.h"

namespace discovery {
namespace {

std::string machineName() {
    wchar_t name[256] = {};
    DWORD size = DWORD(sizeof name / sizeof name[0]);
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return "this machine";
    return utf8Of(name);
}

// What the system's answers reach: the owner's state while it lasts. Never freed: the system
// may answer after the owner and its thread have gone.
struct Answers {
    std::weak_ptr<Announcement::Shared> shared;
    std::string name;
};

void WINAPI registered(DWORD status, PVOID context, PDNS_SERVICE_INSTANCE instance) {
    const auto* answers = static_cast<Answers*>(context);
    // Once the shared state has gone the lock gives null and the answer is dropped. An answer that
    // comes after withdrawal is ignored by set().
    if (const auto shared = answers->shared.lock()) {
        if (status == ERROR_SUCCESS)
            shared->set(Announced::Yes, answers->name);
        else
            shared->set(Announced::Unavailable);
    }
    if (instance != nullptr) dnsServiceCalls().freeInstance(instance);
}

}  // namespace

void runAnnouncement(const std::shared_ptr<Announcement::Shared>& shared) {
    const DnsServiceCalls& dns = dnsServiceCalls();
    if (!dns.canAnnounce()) return shared->set(Announced::Unavailable);
    const std::string machine = machineName();
    auto* answers = new Answers{shared, serviceName(shared->prefix, machine)};
    const std::wstring instanceName = wideOf(answers->name + "." + shared->type + ".local");
    const std::wstring hostName = wideOf(machine + ".local");
    PDNS_SERVICE_INSTANCE instance =
        dns.constructInstance(instanceName.c_str(), hostName.c_str(), nullptr, nullptr,
                              shared->port, 0, 0, 0, nullptr, nullptr);
    if (instance == nullptr) return shared->set(Announced::Unavailable);
    DNS_SERVICE_REGISTER_REQUEST request{};
    request.Version = DNS_QUERY_REQUEST_VERSION1;
    request.InterfaceIndex = 0;
    request.pServiceInstance = instance;
    request.pRegisterCompletionCallback = registered;
    request.pQueryContext = answers;
    request.unicastEnabled = FALSE;
    // Pending is the good result here: the outcome itself comes later, through the callback.
    // Anything else ends the announcement at once.
    if (dns.registerService(&request, nullptr) != dnsRequestPending) {
        dns.freeInstance(instance);
        return shared->set(Announced::Unavailable);
    }
    // A stop ends this wait at once, as stopWithin() notifies; the 500 ms only bound one sleep, so
    // the body has nothing to do.
    while (!shared->waitForStop(std::chrono::milliseconds(500))) {
    }
    // Taken off the network; the system answers this one through the same callback.
    dns.deregisterService(&request, nullptr);
    dns.freeInstance(instance);
}

}  // namespace discovery
