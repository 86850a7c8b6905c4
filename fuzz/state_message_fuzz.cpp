// Feeds arbitrary peer bytes to the state-message scan: it must never read past the bytes it
// is given, overflow, or otherwise misbehave, whatever a peer sends.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/peer_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > PeerInbox::capacity) size = PeerInbox::capacity;
    // An exact-size copy, so any read past the end is caught by AddressSanitizer.
    std::vector<char> text(data, data + size);
    StateMessage message = parseStateMessage(text.data(), int(text.size()));
    (void)message.color();
    return 0;
}
