// The display's connection lost (the X server ended or went away). Xlib reports it to a handler
// on the thread that found the loss and ends the process once that handler returns, so a
// drawing could not be kept; a handler that never returns keeps the process going.
#pragma once

struct SDL_Window;

// From now on, when the connection under `window` is lost, calls `onLost` on the thread that
// found it (the window thread: it alone talks to the display). When `onLost` returns true that
// thread never goes back into Xlib: it sleeps until the process ends, while the program's
// thread ends the program. When it returns false, Xlib's own handling follows: a line on
// standard error and exit status 1. Does nothing for a window on no X display.
void watchForDisplayLoss(SDL_Window* window, bool (*onLost)());
