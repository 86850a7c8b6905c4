// Ending on request: SIGTERM, SIGINT and SIGHUP caught into a flag, and the other requests that
// come from outside the program's thread (the window's close button answered yes, the display
// lost), so that a screen can end as its own "Exit" ends, keeping the drawing, instead of the
// process being killed mid-frame. Nothing is caught until the first call of endSignalArrived,
// so the program keeps the default (the process ends at once) until a screen asks.
#pragma once

// Why the program was asked to end, the first request winning.
enum class EndRequest {
    None,
    Signal,        // SIGTERM, SIGINT or SIGHUP; on Windows the console's control events
    WindowClosed,  // the window's close button, the question answered yes
    DisplayLost,   // the connection to the display is gone
};

// True once an end has been requested since the first call. The first call starts catching
// the signals; from then on a request also ends every wait for console input (as when the
// console is freed: _getch returns -1), so a screen waiting for a key ends as well.
// Safe to call from any thread, and cheap enough to call every frame. On Windows the console's
// control events stand for the signals: Ctrl+C, Ctrl+Break and closing its window.
bool endSignalArrived();
// The request that came first (None before any).
EndRequest endRequested();
// Whether a screen has asked (endSignalArrived was called), so that a request is taken up.
bool endRequestsCaught();
// Requests the end for `why` (not None): the kit's window thread, when the close question is
// answered yes or the display is lost while requests are caught. Also ends console waits.
void requestEnd(EndRequest why);
