// The splash screen: the picture "config.sys" (from the working folder, else where the program's
// data files are installed), then three credit lines typed over it in white, one letter at a
// time. Escape hurries the typing for the rest of the run.
#pragma once

#include <cstdint>

namespace SplashScreen {

// Runs once at start-up, right after the canvas window opened. Copies the picture's top-left
// W x (H - 50) pixels to (0, 50) (a missing or unreadable picture draws nothing; the top strip
// keeps what the canvas held), pauses 1000 ms, types the three lines with the pause per letter
// read from appState.letterDelayMs as each line starts (line 3 at twice that), pauses 1000 ms
// more. Does not use the redraw lock: every pause presents the canvas. Leaves
// appState.letterDelayMs at 100, or at 3 after Escape.
void run();

// Types `text` in the font the caller selected, in white, letter i with its top-left corner at
// (i * letterSpacing, y) whatever the letters' widths. After each letter: a pause with redraw of
// delayMs (none for 0), then Escape is queried; once it reads down or tapped, the rest of this
// line pauses 3 ms per letter and appState.letterDelayMs becomes 3. An empty or null text returns
// at once, with no pause.
void typeLine(const char* text, std::int32_t y, std::int32_t delayMs, std::int32_t letterSpacing);

}  // namespace SplashScreen
