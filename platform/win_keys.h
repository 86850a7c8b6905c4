// Key and mouse-button state, as GetAsyncKeyState gives it, fed by the kit's window thread
// from the window's button and key events.
//
// A key's value has bit 0x8000 while it is down, and bit 1 when it went down since the
// previous query of that key; the query clears bit 1. So a click that starts and ends between
// two frames still counts, once:
//
//   frame | events since the last query | value read  | latch after the read
//   ------+-----------------------------+-------------+---------------------
//     1   | down                        | 0x8001      | clear
//     2   | (held)                      | 0x8000      | clear
//     3   | up                          | 0x0000      | clear
//     4   | down, up                    | 0x0001      | clear
//     5   | (none)                      | 0x0000      | clear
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

// The window thread: `virtualKey` went down or up. Values outside 0..255 are ignored.
void keysSetDown(int virtualKey, bool down);
