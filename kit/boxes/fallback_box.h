// The kit's own message box in a window of its own, for when SDL cannot show its box on this
// display (no core fonts on an X server, no dialog helper in the session). Modal: it returns
// once the user has answered. Its face is kit/boxes/fallback_box_face.h.
#pragma once

#include <functional>

#include "platform/win_types.h"

struct SDL_Window;
union SDL_Event;

// Shows the box captioned `caption` with `text` and the buttons of `type`, centred over `owner`
// (null, or not yet shown: centred on the screen), and sets `answer` to IDOK, IDYES or IDNO.
// `besideBox` is given every event that is not the box's own (the owner's, and every key
// release), and null about every 10 ms, so the caller can keep its own window going.
// Starts SDL's video for the time of the box when it is not running. Returns false, showing
// nothing, when no window can be made where a user sees it (no display at all: SDL's video
// does not start, or runs on a driver that draws nowhere).
bool showFallbackBox(SDL_Window* owner, const char* caption, const char* text, UINT type,
                     const std::function<void(const SDL_Event* event)>& besideBox, int& answer);
