// Key and mouse-button state, as GetAsyncKeyState gives it, fed by the kit's window thread
// from the window's button and key events.
//
// A key's value has bit 0x8000 while it is down, and bit 1 when it was pressed (see below).
// Bit 1 follows the screens' frames, so that a click whose press and release both fall between
// two frames (a touchpad tap, a remote desktop, xdotool click) counts for every control that
// asks in the next frame, and in no later one. The kit says where frames are: one runs from
// raising the redraw lock from zero to releasing it to zero, and the end of a pause with redraw
// also ends one (the splash screen's frames).
//
//   - Inside a frame, a press is reported to every read of its key until the frame ends.
//   - A press that comes during a frame after that frame has read its key is held back: it is
//     reported to every read of the next frame instead, and to one read just before that frame
//     begins (a control asked before the lock is raised). Until this frame ends the key reads
//     as up, so no control counts the press twice.
//   - Between frames (a wait with no frames, such as the host's wait for a peer) a read reports
//     a press once and clears it, and a held-back press is forgotten at its second read there.
//
//   frame | events, and when they come               | every read in the frame gives
//   ------+------------------------------------------+------------------------------
//     1   | down, before the frame's reads           | 0x8001
//     2   | (held)                                   | 0x8000
//     3   | up                                       | 0x0000
//     4   | down, up, before the frame's reads       | 0x0001
//     5   | (none)                                   | 0x0000
//     6   | down, up, after the frame's reads        | 0x0000 (held back)
//     7   | (none)                                   | 0x0001
//     8   | (none)                                   | 0x0000
//
//   between frames: read | events since the previous read | value
//                   -----+--------------------------------+-------
//                     1  | down, up                       | 0x0001
//                     2  | (none)                         | 0x0000
#pragma once

#include "platform/win_types.h"

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_CONTROL = 0x11;  // either Ctrl key
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
// '0'..'9' and 'A'..'Z' are their own codes.

// The state of `virtualKey` (0..255; any other value gives 0), as above.
SHORT GetAsyncKeyState(int virtualKey);

// How many times `virtualKey` went down while Ctrl (VK_CONTROL) was down since the last call
// for that key, and counts afresh from 0. Every press of such a chord counts once, however
// short and however many come between two frames, which a read of the two keys' states once a
// frame cannot tell apart (the Ctrl may be up again before the frame reads it). 0 for a value
// outside 0..255.
int takeKeyPressesWithControl(int virtualKey);

// The state of `virtualKey` as it stands, asked without reporting anything (no read above is
// moved on): 0x8000 while it is down, also where a read in this frame shows it up; bit 1 while
// a press waits that no read has reported yet, also one held back for the next frame. For a
// wait in the middle of a frame: it sees a click that the frame's controls count only in the
// next frame, and leaves it to them.
SHORT keysPeekState(int virtualKey);

// The window thread: `virtualKey` went down or up. Values outside 0..255 are ignored.
void keysSetDown(int virtualKey, bool down);

// The kit: a frame begins (the redraw lock was raised from zero) or ends (released to zero, or
// a pause with redraw is over with the lock at zero).
void keysFrameBegan();
void keysFrameEnded();
