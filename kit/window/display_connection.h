// The descriptor of the display connection under a window, so that the window thread can sleep
// in poll() until the display sends something.
#pragma once

struct SDL_Window;

// The X connection's descriptor, or -1 when the window has none (the headless driver).
int displayConnectionOf(SDL_Window* window);
