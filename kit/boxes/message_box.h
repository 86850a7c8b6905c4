// The kit's message boxes: routed to the window thread, recorded for the test seam.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

// See MessageBoxA (kit/boxes/win_messagebox.h). Null text or caption count as empty.
int kitMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// The kit's own error box (caption, text), then the end of the process with status 1.
[[noreturn]] void kitFailAndExit(const char* caption, const char* text);

struct KitMessageBoxRecord {
    std::string caption;
    std::string text;
    UINT type;
};
std::vector<KitMessageBoxRecord> kitMessageBoxRecords();
void kitClearMessageBoxRecords();
// The answer to a question that cannot be shown (no display).
void kitSetQuestionAnswer(bool yes);
// From now on no box is shown on a screen: each goes to standard error and is answered at once
// (the kit runs on SDL's dummy driver, which has no screen to show one on).
void kitBoxesWithoutScreen();
