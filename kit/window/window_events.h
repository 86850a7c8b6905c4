// Input events of the canvas window: the pointer, keys and mouse buttons, typed characters.
#pragma once

union SDL_Event;

// Window thread: records what `event` says about the pointer, the keys and the buttons, and
// forwards typed characters to the console's input. Other events are ignored.
void windowHandleInput(const SDL_Event& event);
