// The one program-wide record, and the main menu's result.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

struct AppState {
    // 1 full-screen, 0 windowed; written only by SettingsFile::load, which always sets it.
    BYTE fullScreen = 0;
    // The splash screen's pause per letter; Escape on the splash makes it 3.
    std::int32_t letterDelayMs = 100;
    // The brush: never reset while the program runs; the radius is held within 0.5 .. 200
    // (see app/palette_brush.h).
    COLORREF brushColor = 0xFFFFFF;
    float brushRadius = 1.0f;
    // white, red, green, blue, yellow, cyan, magenta, black
    COLORREF palette[8] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000,
                           0x00FFFF, 0xFFFF00, 0xFF00FF, 0x000000};
};

extern AppState appState;

// The main menu's result. Program entry takes every value but host as join.
enum ScreenChoice : int {
    SCREEN_HOST = 1,  // "Server"
    SCREEN_JOIN = 2,  // "Client"
};
