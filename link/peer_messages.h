// The wire protocol between two linked peers: one StateMessage each way per frame of the
// shared canvas, and at most one CloseNotice, as plain ASCII text with no terminator:
//   state: "%d %d %d %d %d %d %f"  pointerX pointerY leftDown red green blue radius
//   close: "Connection closed\n"   (18 bytes)
// A copy of Quillo adds the pace word (link/pace_word.h) after the radius of one message:
//   state: "%d %d %d %d %d %d %f QuilloPaceA"  the joiner's first; the host's next, in answer
// The framer below takes the word as part of the message it follows; everything else is framed
// as it would be without it. When the word is sent, and what follows: link/peer_exchange.h.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "platform/win_sockets.h"
#include "platform/win_types.h"

// The close notice's bytes (without the terminating zero).
constexpr char closeNoticeText[] = "Connection closed\n";
constexpr int closeNoticeLength = int(sizeof closeNoticeText - 1);  // 18

// One peer's state in a frame, as received. Fields the text did not supply stay 0.
struct StateMessage {
    int pointerX = 0;
    int pointerY = 0;
    int leftDown = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    float radius = 0.0f;
    // The version letter of a pace word that followed the radius; 0 when none did. Set by the
    // framer (receivePeerMessage, framePeerBytes), never by parseStateMessage.
    char paceVersion = 0;

    // The colour to draw with: only the low byte of each received component counts.
    COLORREF color() const;
};

// What one receive yields.
enum class PeerEvent {
    State,        // a StateMessage
    CloseNotice,  // the peer pressed "Exit"
    LinkLost,     // the peer is gone: the connection closed or failed, or too long silent or
                  // over a message
    GivenUp,      // this side stopped waiting (PeerWaits::giveUp); the peer is not to blame
};

// The bytes received from the peer that have not yet been taken as messages. Bounded whatever
// the peer sends. Empty, with no message begun, when the shared canvas starts.
struct PeerInbox {
    static constexpr int capacity = 900;
    char bytes[capacity + 1] = {};
    int length = 0;
    // When the first byte of the message not yet taken whole came, if one has begun. Bytes
    // read as they stand leave it running: what follows them is still that message.
    std::optional<std::chrono::steady_clock::time_point> messageBegan;
    // When the last receive returned.
    std::chrono::steady_clock::time_point lastReceive{};
    // A state message was taken whole with no byte after it: a pace word sent with it may
    // still come, at the start of the next bytes, and is then taken as its end.
    bool wordMayLead = false;
    // The version letter of a pace word that came so, late, as the end of the message before
    // the one just taken; 0 when none did. Set by receivePeerMessage; the caller clears it.
    char lateWord = 0;
};

// Room for the longest state text with the pace word after it.
constexpr int stateTextCapacity = 160;
// The state text into `text`, with the pace word after it when asked; returns its length.
int formatStateText(char (&text)[stateTextCapacity], int pointerX, int pointerY, bool leftDown,
                    COLORREF brushColor, float brushRadius, bool withPaceWord);
// One send of the state text (with the pace word when asked), flags 0; the result is ignored.
void sendStateMessage(SOCKET socket, int pointerX, int pointerY, bool leftDown, COLORREF brushColor,
                      float brushRadius, bool withPaceWord = false);
// One send of the 18 bytes of the close notice; the result is ignored.
void sendCloseNotice(SOCKET socket);
// How long a receive waits for the peer's bytes. The defaults are the link's; tests shorten them.
struct PeerWaits {
    int silenceMs = 10000;  // no byte at all, or no message complete, for this long: lost
    int partialMs = 200;    // for the rest of a message begun; then it is read as it stands
    // Asked before a wait and then at least every 100 ms while it lasts (on the receiving
    // thread): true gives the wait up. Empty: never. Keep it cheap; it is asked every frame.
    std::function<bool()> giveUp = {};
};

// Takes the next whole message from the inbox, receiving only when none is buffered, so two
// messages that came in one receive are used one per call and a message split over two
// receives is used once, whole. A state message ends after the sixth decimal of its radius
// (or after inf/nan); the close notice is its 18 bytes, also when it follows a state message.
//   - bytes that can only be the start of a message: waits up to waits.partialMs for the rest,
//     then reads them as they stand (a text such as "7 8" gives the defaults for what it lacks);
//   - bytes that cannot begin a message, or run longer than any message can be, or a message
//     followed by a byte that cannot begin the next one ("infinity", "1.000000e2"): all the
//     bytes held are read as they stand at once, as one state text;
//   - a receive that returns no bytes or an error, a failed wait, or no byte for
//     waits.silenceMs: LinkLost (the inbox is emptied);
//   - a message not taken whole within waits.silenceMs of its first byte: LinkLost (the inbox
//     is emptied). Bytes read as they stand (either way above) do not complete it: the bytes
//     after them go on with the same message, so a peer that dribbles a message a byte at a
//     time, or sends only what no sender prints, is lost that long after it began, however
//     often its bytes come. A sender's messages, whole, split or run together, complete
//     within a frame each; a message left over in the inbox began with the last receive;
//   - waits.giveUp true before or during a wait: GivenUp at once; the inbox keeps what it
//     holds, and a later call goes on from there. Asked only when a wait is needed (a whole
//     message held is taken first), and not while a receive blocks on a socket that select
//     cannot wait on.
//   - a pace word after a radius ends that message (message.paceVersion); one that comes at
//     the start of the next bytes, when its message was taken with nothing after it, is taken
//     as that message's late end (inbox.lateWord), and no message of its own.
// `message` is written only when the result is State. The inbox never holds more than its
// capacity, and a receive is made only while it holds less than one whole message.
PeerEvent receivePeerMessage(SOCKET socket, PeerInbox& inbox, StateMessage& message);
PeerEvent receivePeerMessage(SOCKET socket, PeerInbox& inbox, StateMessage& message,
                             const PeerWaits& waits);

// Where the next message in a run of received bytes ends.
enum class PeerFrameKind {
    Whole,     // a whole message of `length` bytes starts the bytes
    LateWord,  // a pace word of `length` bytes that belongs to the message taken before them
    Partial,   // the bytes so far can only be the start of a message: wait for the rest
    Unframed,  // the bytes cannot begin a message, or run too long: no sender's message
};
struct PeerFrame {
    PeerFrameKind kind;
    int length;
    bool closeNotice;
    char paceVersion;  // a Whole state message's pace word, or a LateWord's; 0 when none
};
// A state message ends after the sixth decimal of its radius (or inf/nan), or after a pace word
// there when one follows and the byte after the word can begin a message. `wordMayLead`: the
// message before ended the bytes then held (PeerInbox::wordMayLead), so a word may start these.
PeerFrame framePeerBytes(const char* bytes, int length, bool wordMayLead);

// Reads a state text as the formatted scan of "%d %d %d %d %d %d %f" does; no undefined
// behaviour for any bytes (numbers out of range do not overflow).
//   - each integer: white space, optional sign, digits; out of range saturates at INT_MIN or
//     INT_MAX (all its digits are still consumed);
//   - the radius: white space, then a decimal float with optional exponent, inf, infinity or
//     nan (as strtof in the C locale reads it); too large gives +-inf, too small 0;
//   - scanning stops at the first field that cannot be read; it and later fields stay 0;
//     whatever follows the radius is ignored. Only `length` bytes are read (no NUL needed);
//     a null text or a length of 0 or less gives all zeros.
StateMessage parseStateMessage(const char* text, int length);
