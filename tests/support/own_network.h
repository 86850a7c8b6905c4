// A network namespace of the process's own, with only loopback up, for the test programs that
// use the drawing port: there each case hosts and joins beside no real Quillo and no other
// test, and the namespace goes away with the process.
#pragma once

#include <string>

namespace testsupport {

// Moves this process into a network namespace of its own and brings loopback up. Called at the
// start of main, while the process has one thread, so that every thread and child started later
// is in there too: as root directly, as another user in a user namespace of its own too, where
// the user keeps its ids. A process whose environment holds QUILLO_OWN_NETWORK=1 is in one
// already and makes none: the test programs set it for their children (a death test's child
// must stay beside its parent), and scripts/test-windows.sh for the runs it starts in its own.
// The system bus is pointed nowhere (DBUS_SYSTEM_BUS_ADDRESS), so that no DNS-SD daemon of the
// machine announces what the tests host.
void enterOwnNetwork();

// Why this process has no network namespace of its own; empty when it has one.
const std::string& whyNoOwnNetwork();

}  // namespace testsupport

// For a test that binds or reaches the drawing port: never in the machine's own network.
#define SKIP_WITHOUT_OWN_NETWORK()                                                     \
    if (const std::string& whyNot = testsupport::whyNoOwnNetwork(); !whyNot.empty())   \
    GTEST_SKIP() << "uses the drawing port, which these tests take only in a network " \
                    "namespace of their own, and there is none: "                      \
                 << whyNot
