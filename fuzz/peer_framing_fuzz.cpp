// Drives the receive path a peer's bytes go through first (the framing and the scan) over a
// real connected socket pair. The fuzzer's bytes are a script: state messages as a sender
// prints them, close notices, and bursts of noise. A writer thread sends the messages run
// together and cut at places the script chooses, so messages straddle receives; each well-formed
// message must come back exactly once, in order, with its values, and the end of the
// connection as LinkLost.
//
// Noise is sent only once everything before it has been taken, and begins with a byte no
// message can begin with, so it is one unframed receive: it must come back as one state read
// as it stands, and the messages after it must be untouched by it.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "link/peer_messages.h"

namespace {

struct ByteReader {
    const std::uint8_t* data;
    std::size_t size;

    bool empty() const { return size == 0; }
    std::uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::uint32_t word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return value;
    }
};

enum class ItemKind { State, Close, Noise };

struct Item {
    ItemKind kind;
    std::string text;       // the bytes sent
    StateMessage expected;  // State: the values the receiver must read
    std::vector<int> cuts;  // piece sizes the writer sends this item's bytes in
};

// The radius as the receiver must read it back from its printed text.
float printedRadius(const std::string& text) {
    const std::size_t space = text.rfind(' ');
    return std::strtof(text.c_str() + space + 1, nullptr);
}

Item stateItem(ByteReader& in) {
    Item item{ItemKind::State, {}, {}, {}};
    StateMessage& m = item.expected;
    m.pointerX = std::int32_t(in.word());
    m.pointerY = std::int32_t(in.word());
    m.leftDown = in.byte() & 1;
    m.red = in.byte();
    m.green = in.byte();
    m.blue = in.byte();
    const std::uint32_t bits = in.word();
    float radius;
    std::memcpy(&radius, &bits, sizeof radius);
    char text[256];
    const int length =
        std::snprintf(text, sizeof text, "%d %d %d %d %d %d %f", m.pointerX, m.pointerY, m.leftDown,
                      m.red, m.green, m.blue, double(radius));
    item.text.assign(text, std::size_t(length));
    m.radius = printedRadius(item.text);
    return item;
}

Item noiseItem(ByteReader& in) {
    Item item{ItemKind::Noise, {}, {}, {}};
    const int length = 1 + in.byte() % 128 + (in.byte() % 6) * 128;  // 1 .. 768 bytes
    // The first byte can begin no message (not a digit, white space, sign or 'C').
    static constexpr char starters[] = "xyz#!?.,;*ab";
    item.text.push_back(starters[in.byte() % (sizeof starters - 1)]);
    for (int i = 1; i < length; ++i) item.text.push_back(char(in.byte()));
    return item;
}

std::vector<Item> readScript(ByteReader& in) {
    std::vector<Item> items;
    while (!in.empty() && items.size() < 64) {
        const std::uint8_t op = in.byte();
        Item item = (op & 7) == 6   ? Item{ItemKind::Close, "Connection closed\n", {}, {}}
                    : (op & 7) == 7 ? noiseItem(in)
                                    : stateItem(in);
        // The high bits pick how the item is cut: whole, or in pieces of 1 to 16 bytes.
        const int piece = (op >> 3) == 0 ? int(item.text.size()) : 1 + (op >> 3) % 16;
        for (int left = int(item.text.size()); left > 0; left -= piece) {
            item.cuts.push_back(left < piece ? left : piece);
        }
        items.push_back(std::move(item));
    }
    return items;
}

bool sameValues(const StateMessage& a, const StateMessage& b) {
    const bool radiusSame = (std::isnan(a.radius) && std::isnan(b.radius)) || a.radius == b.radius;
    return a.pointerX == b.pointerX && a.pointerY == b.pointerY && a.leftDown == b.leftDown &&
           a.red == b.red && a.green == b.green && a.blue == b.blue && radiusSame;
}

void sendAll(int socket, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t sent = ::send(socket, bytes, length, MSG_NOSIGNAL);
        if (sent <= 0) std::abort();
        bytes += sent;
        length -= std::size_t(sent);
    }
}

int pendingBytes(int socket) {
    int count = 0;
    if (ioctl(socket, FIONREAD, &count) != 0) std::abort();
    return count;
}

void fail(const char* what, std::size_t index) {
    std::fprintf(stderr, "peer_framing_fuzz: %s at item %zu\n", what, index);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in{data, size};
    const std::vector<Item> items = readScript(in);

    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
    const int reader = ends[0];
    const int writer = ends[1];

    // Handshakes around noise: the writer sends it only once the reader has taken every item
    // before it, and goes on only once the reader has taken the noise.
    std::atomic<std::size_t> taken{0};
    std::atomic<bool> noiseSent{false};

    std::thread writing([&] {
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            if (item.kind == ItemKind::Noise) {
                while (taken.load() < i) std::this_thread::yield();
                sendAll(writer, item.text.data(), item.text.size());
                noiseSent.store(true);
                while (taken.load() <= i) std::this_thread::yield();
                noiseSent.store(false);
                continue;
            }
            std::size_t at = 0;
            for (int cut : item.cuts) {
                sendAll(writer, item.text.data() + at, std::size_t(cut));
                at += std::size_t(cut);
                if (cut < 4) std::this_thread::yield();  // let small pieces land in receives
            }
        }
        ::shutdown(writer, SHUT_WR);
    });

    // Waits far longer than a running writer ever pauses, so only the end is LinkLost.
    const PeerWaits waits{20000, 5000};
    PeerInbox inbox;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        StateMessage got;
        if (item.kind == ItemKind::Noise) {
            while (!noiseSent.load()) std::this_thread::yield();
            if (inbox.length != 0) fail("bytes held before the noise", i);
            if (receivePeerMessage(reader, inbox, got, waits) != PeerEvent::State) {
                fail("noise not read as a state", i);
            }
            if (inbox.length != 0 || pendingBytes(reader) != 0) fail("noise left over", i);
            taken.store(i + 1);
            continue;
        }
        const PeerEvent event = receivePeerMessage(reader, inbox, got, waits);
        if (item.kind == ItemKind::Close) {
            if (event != PeerEvent::CloseNotice) fail("close notice lost", i);
        } else {
            if (event != PeerEvent::State) fail("state message lost", i);
            if (!sameValues(got, item.expected)) fail("state message changed", i);
        }
        taken.store(i + 1);
    }
    StateMessage after;
    if (receivePeerMessage(reader, inbox, after, waits) != PeerEvent::LinkLost) {
        fail("a message too many", items.size());
    }
    writing.join();
    ::close(reader);
    ::close(writer);
    return 0;
}
