/*
 * Holds the program's one router mapping and words its state for the screen. askRouter() creates
 * the mapping, and from then on the other functions reach it through the shared pointer, which is
 * null until that call. linkEnded() starts the closing without waiting, while
 * removeRouterMapping() waits for it up to a limit. routerLines() touches none of this: it builds
 * its text from the report it is given.
 */
#include "link/connection_setup.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/connection_steps.h"
#include "link/drawing_port.h"
#include "router/port_mapping.h"

namespace {

// The drawing port's mapping on the router, from "Server" to the program's end. Never deleted:
// an end on another thread (the window closed, std::exit there) may meet the wait still
// reading it; close() is what ends it.
router::PortMapping* mapping = nullptr;

void removeAtExit() { ConnectionSetup::removeRouterMapping(); }

}  // namespace

namespace connectionsteps {

void askRouter() {
    // A repeated call does nothing, so there is one mapping and one exit handler.
    if (mapping != nullptr) return;
    router::Settings settings;
    settings.request.port = DrawingPort;
    settings.request.lease = std::chrono::minutes(10);
    settings.removeLimit = std::chrono::milliseconds(ConnectionSetup::removeLimitMs);
    mapping = new router::PortMapping(settings);
    std::atexit(removeAtExit);
}

router::PortMapping* routerMapping() { return mapping; }

}  // namespace connectionsteps

void ConnectionSetup::linkEnded() {
    if (mapping != nullptr) mapping->closeSoon();
}

// May run more than once: failStepWith() calls it, then std::exit runs removeAtExit(), which calls
// it again. The pointer stays set after the close, so a later askRouter() does not ask anew.
void ConnectionSetup::removeRouterMapping() {
    if (mapping != nullptr) mapping->close(std::chrono::milliseconds(removeLimitMs));
}

std::vector<std::string> ConnectionSetup::routerLines(const router::Report& report,
                                                      const std::string& ownAddress) {
    const std::string port = std::to_string(DrawingPort);
    const std::string byHand = "Forward TCP port " + port + " to " +
                               (ownAddress.empty() ? "this machine" : ownAddress) +
                               " on the router by hand.";
    switch (report.outcome) {
        case router::Outcome::Asking: return {"Asking the router to open port " + port + "..."};
        case router::Outcome::Mapped:
            return {"Internet address: " + router::formatIpv4(report.outside) +
                    " (the router opened port " + port + ")"};
        case router::Outcome::PrivateOutside:
            // An outside address of 0 stands for none to show, so the first line then leaves the
            // digits out.
            return {report.outside != 0
                        ? "The router's own internet address " +
                              router::formatIpv4(report.outside) + " is private (double NAT):"
                        : "The router has no public internet address (double or carrier NAT):",
                    "friends outside this network cannot join."};
        case router::Outcome::NoRouter:
            return {"No router opened port " + port + ": friends outside cannot join.", byHand};
        case router::Outcome::Taken:
            return {"The router keeps port " + port + " for another machine.",
                    "Free it there, or forward it to this machine by hand."};
        case router::Outcome::Refused:
            return {"The router refused to open port " + port + ".",
                    "Allow UPnP or NAT-PMP there, or forward it by hand."};
    }
    // Reached only by an outcome that none of the cases above names; it shows no lines.
    return {};
}
