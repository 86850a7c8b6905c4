#include "link/peer_messages.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

#include "link/pace_word.h"
#include "link/socket_wait.h"

namespace {

// The longest state text a sender can print: six ints of "-2147483648" and the largest float
// with %f ("-" + 39 digits + "." + 6 decimals), with single spaces between: 66 + 6 + 47.
constexpr int longestStateText = 119;
constexpr int longestIntDigits = 10;
constexpr int longestRadiusDigits = 39;
constexpr int radiusDecimals = 6;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// --- Scanning one state text ----------------------------------------------------------------

// One "%d": white space, optional sign, at least one digit. Out of range saturates at INT_MIN
// and INT_MAX; every digit is consumed either way. False (position untouched) when unreadable.
bool scanInt(const char* text, int length, int& at, int& value) {
    int i = at;
    while (i < length && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= length || !isDigit(text[i])) return false;
    constexpr long long cap = 1LL + INT_MAX;  // the magnitude of INT_MIN
    long long magnitude = 0;
    while (i < length && isDigit(text[i])) {
        if (magnitude < cap) magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > cap) magnitude = cap;
        ++i;
    }
    if (negative) {
        value = magnitude >= cap ? INT_MIN : int(-magnitude);
    } else {
        value = magnitude > INT_MAX ? INT_MAX : int(magnitude);
    }
    at = i;
    return true;
}

// One "%f": white space, then what strtof reads (decimal with exponent, inf, infinity, nan,
// nan(...), and the hexadecimal form the formatted scan also takes). Overflow gives +-inf and
// underflow 0, as strtof reports them. False when no number can be read.
bool scanFloat(const char* text, int length, int at, float& value) {
    int i = at;
    while (i < length && isSpace(text[i])) ++i;
    // A NUL-terminated copy for strtof; no number the inbox can hold is longer than this.
    char token[1024];
    const int count = length - i < int(sizeof token) - 1 ? length - i : int(sizeof token) - 1;
    std::memcpy(token, text + i, std::size_t(count));
    token[count] = '\0';
    char* end = nullptr;
    const float read = std::strtof(token, &end);
    if (end == token) return false;
    value = read;
    return true;
}

// --- Framing: where the next message in the inbox ends ----------------------------------------

using FrameKind = PeerFrameKind;
using Frame = PeerFrame;

// A byte that can begin the next message (or white space before it).
bool canBeginMessage(char c) {
    return isDigit(c) || isSpace(c) || c == '+' || c == '-' || c == closeNoticeText[0];
}

// A pace word at `at`, and the byte after it (if any) one that can begin a message: the word
// is taken with what comes before it. Only its stem's letters and a capital: nothing a sender
// that adds no word prints after a radius.
WordMatch wordAt(const char* b, int n, int at, char& version) {
    const WordMatch match = matchPaceWord(b + at, n - at, version);
    if (match != WordMatch::Whole) return match;
    const int after = at + paceWordLength;
    return after == n || canBeginMessage(b[after]) ? WordMatch::Whole : WordMatch::None;
}

// A state message as a sender that follows the protocol prints it: six integers and the radius
// with exactly six decimals (or inf/nan), separated by white space. The radius ends after its
// sixth decimal, which is what separates two messages that arrive in one receive.
Frame frameStateText(const char* b, int n) {
    static constexpr Frame unframed{FrameKind::Unframed, 0, false, 0};
    static constexpr Frame partial{FrameKind::Partial, 0, false, 0};
    // Checked before every b[i]: a message longer than any sender prints is no message, and
    // bytes that end here may still be completed.
    auto stop = [n](int at) -> std::optional<Frame> {
        if (at >= longestStateText) return unframed;
        if (at >= n) return partial;
        return std::nullopt;
    };

    // The radius is over; a pace word may end the message, or what follows must be able to
    // begin the next message, else the bytes were no sender's (as "infinity" or "1.000000e5")
    // and are read as they stand. Bytes that stop inside a word wait for the rest of it.
    auto endsAt = [&](int at) -> Frame {
        char version = 0;
        const WordMatch word = wordAt(b, n, at, version);
        if (word == WordMatch::Whole)
            return {FrameKind::Whole, at + paceWordLength, false, version};
        if (word == WordMatch::Partial) return partial;
        if (at < n && !canBeginMessage(b[at])) return unframed;
        return {FrameKind::Whole, at, false, 0};
    };

    int i = 0;
    for (int field = 0; field < 7; ++field) {
        const int start = i;
        for (;;) {
            if (auto s = stop(i)) return *s;
            if (!isSpace(b[i])) break;
            ++i;
        }
        // Fields after the first are separated by white space.
        if (field > 0 && i == start) return unframed;
        if (b[i] == '+' || b[i] == '-') {
            ++i;
            if (auto s = stop(i)) return *s;
        }
        if (field == 6 && (lower(b[i]) == 'i' || lower(b[i]) == 'n')) {
            const char* word = lower(b[i]) == 'i' ? "inf" : "nan";
            for (int k = 0; k < 3; ++k, ++i) {
                if (auto s = stop(i)) return *s;
                if (lower(b[i]) != word[k]) return unframed;
            }
            return endsAt(i);
        }
        const int digitsStart = i;
        const int longest = field == 6 ? longestRadiusDigits : longestIntDigits;
        for (;;) {
            if (auto s = stop(i)) return *s;
            if (!isDigit(b[i])) break;
            if (i - digitsStart == longest) return unframed;
            ++i;
        }
        if (i == digitsStart) return unframed;
        if (field < 6) continue;
        if (b[i] != '.') return unframed;
        ++i;
        for (int k = 0; k < radiusDecimals; ++k, ++i) {
            if (auto s = stop(i)) return *s;
            if (!isDigit(b[i])) return unframed;
        }
        return endsAt(i);
    }
    return unframed;  // not reached: the seventh field always returns
}

}  // namespace

PeerFrame framePeerBytes(const char* bytes, int length, bool wordMayLead) {
    if (wordMayLead) {
        char version = 0;
        const WordMatch word = wordAt(bytes, length, 0, version);
        if (word == WordMatch::Whole) return {FrameKind::LateWord, paceWordLength, false, version};
        if (word == WordMatch::Partial) return {FrameKind::Partial, 0, false, 0};
    }
    const int compared = length < closeNoticeLength ? length : closeNoticeLength;
    if (length > 0 && std::memcmp(bytes, closeNoticeText, std::size_t(compared)) == 0) {
        if (length >= closeNoticeLength) return {FrameKind::Whole, closeNoticeLength, true, 0};
        return {FrameKind::Partial, 0, false, 0};
    }
    return frameStateText(bytes, length);
}

namespace {

// --- Waiting for bytes ----------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

void dropFront(PeerInbox& inbox, int count) {
    if (count >= inbox.length) {
        inbox.length = 0;
    } else {
        std::memmove(inbox.bytes, inbox.bytes + count, std::size_t(inbox.length - count));
        inbox.length -= count;
    }
    inbox.bytes[inbox.length] = '\0';
}

// The bytes held, read as one state text. The message they began is not complete: its bound
// keeps running for the bytes that come after them.
PeerEvent takeAsItStands(PeerInbox& inbox, StateMessage& message) {
    message = parseStateMessage(inbox.bytes, inbox.length);
    inbox.wordMayLead = false;
    dropFront(inbox, inbox.length);
    return PeerEvent::State;
}

PeerEvent lostLink(PeerInbox& inbox) {
    dropFront(inbox, inbox.length);
    inbox.wordMayLead = false;
    inbox.messageBegan.reset();
    return PeerEvent::LinkLost;
}

}  // namespace

COLORREF StateMessage::color() const {
    return (COLORREF(blue) & 0xFF) << 16 | (COLORREF(green) & 0xFF) << 8 | (COLORREF(red) & 0xFF);
}

int formatStateText(char (&text)[stateTextCapacity], int pointerX, int pointerY, bool leftDown,
                    COLORREF brushColor, float brushRadius, bool withPaceWord) {
    static_assert(stateTextCapacity > longestStateText + paceWordLength);
    int length =
        std::snprintf(text, sizeof text, "%d %d %d %d %d %d %f", pointerX, pointerY,
                      leftDown ? 1 : 0, int(GetRValue(brushColor)), int(GetGValue(brushColor)),
                      int(GetBValue(brushColor)), double(brushRadius));
    if (length <= 0) return 0;
    if (withPaceWord) {
        writePaceWord(text + length);
        length += paceWordLength;
    }
    return length;
}

void sendStateMessage(SOCKET socket, int pointerX, int pointerY, bool leftDown, COLORREF brushColor,
                      float brushRadius, bool withPaceWord) {
    char text[stateTextCapacity];
    const int length =
        formatStateText(text, pointerX, pointerY, leftDown, brushColor, brushRadius, withPaceWord);
    if (length <= 0) return;
    // The result is not examined: a lost send shows as the peer's silence.
    (void)send(socket, text, std::size_t(length), 0);
}

void sendCloseNotice(SOCKET socket) {
    (void)send(socket, closeNoticeText, std::size_t(closeNoticeLength), 0);
}

PeerEvent receivePeerMessage(SOCKET socket, PeerInbox& inbox, StateMessage& message) {
    return receivePeerMessage(socket, inbox, message, PeerWaits{});
}

PeerEvent receivePeerMessage(SOCKET socket, PeerInbox& inbox, StateMessage& message,
                             const PeerWaits& waits) {
    // An inbox that came in damaged is read as it stands rather than trusted.
    if (inbox.length < 0 || inbox.length > PeerInbox::capacity) inbox.length = 0;
    const auto silence = std::chrono::milliseconds(waits.silenceMs);
    bool partialWaitStarted = false;
    Clock::time_point partialDeadline{};
    for (;;) {
        const Frame frame = framePeerBytes(inbox.bytes, inbox.length, inbox.wordMayLead);
        if (frame.kind == FrameKind::LateWord) {
            // The end of the message taken before: nothing to use, and no message begun.
            dropFront(inbox, frame.length);
            inbox.wordMayLead = false;
            inbox.lateWord = frame.paceVersion;
            inbox.messageBegan.reset();
            if (inbox.length > 0) inbox.messageBegan = inbox.lastReceive;
            continue;
        }
        if (frame.kind == FrameKind::Whole) {
            if (!frame.closeNotice) {
                message = parseStateMessage(inbox.bytes, frame.length);
                message.paceVersion = frame.paceVersion;
            }
            dropFront(inbox, frame.length);
            inbox.wordMayLead = !frame.closeNotice && frame.paceVersion == 0 && inbox.length == 0;
            // No receive is made while a whole message is held, so bytes left over came with
            // the last one: the next message began then.
            inbox.messageBegan.reset();
            if (inbox.length > 0) inbox.messageBegan = inbox.lastReceive;
            return frame.closeNotice ? PeerEvent::CloseNotice : PeerEvent::State;
        }
        // A message that has run too long is no message, however its bytes come.
        const bool overdue = inbox.messageBegan && Clock::now() >= *inbox.messageBegan + silence;
        if (overdue) return lostLink(inbox);
        if (frame.kind == FrameKind::Unframed) return takeAsItStands(inbox, message);

        Clock::time_point deadline;
        if (inbox.length == 0) {
            deadline = Clock::now() + silence;
        } else {
            if (!partialWaitStarted) {
                partialDeadline = Clock::now() + std::chrono::milliseconds(waits.partialMs);
                partialWaitStarted = true;
            }
            deadline = partialDeadline;
        }
        // The message's own bound may come first: then the wait ends there, as lost.
        bool boundFirst = false;
        if (inbox.messageBegan && *inbox.messageBegan + silence < deadline) {
            deadline = *inbox.messageBegan + silence;
            boundFirst = true;
        }
        const Readiness readiness =
            waitForSocket(socket, WaitFor::Readable, deadline, waits.giveUp);
        if (readiness == Readiness::GivenUp) return PeerEvent::GivenUp;
        if (readiness == Readiness::Failed) return lostLink(inbox);
        if (readiness == Readiness::TimedOut) {
            // Silent for too long, or the message begun is too long in coming.
            if (inbox.length == 0 || boundFirst) return lostLink(inbox);
            return takeAsItStands(inbox, message);  // the rest is not coming
        }
        // Only a partial message (shorter than the longest state text) is ever kept while
        // receiving, so there is always room.
        const int room = PeerInbox::capacity - inbox.length;
        const auto received = recv(socket, inbox.bytes + inbox.length, std::size_t(room), 0);
        if (received <= 0) return lostLink(inbox);
        inbox.lastReceive = Clock::now();
        if (!inbox.messageBegan) inbox.messageBegan = inbox.lastReceive;
        inbox.length += int(received);
        inbox.bytes[inbox.length] = '\0';
    }
}

StateMessage parseStateMessage(const char* text, int length) {
    StateMessage message;
    if (text == nullptr || length <= 0) return message;
    int* const fields[6] = {&message.pointerX, &message.pointerY, &message.leftDown,
                            &message.red,      &message.green,    &message.blue};
    int at = 0;
    for (int* field : fields) {
        if (!scanInt(text, length, at, *field)) return message;
    }
    scanFloat(text, length, at, message.radius);
    return message;
}
