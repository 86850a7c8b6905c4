// The kit's test seam: run without a display, drive input through the window thread's real
// event path, and look at what the window was given. Only tests include this header; the
// screens never know whether they run headless.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace txtest {

// Runs the kit on SDL's dummy video driver (no display, no real message boxes). Call before
// txCreateWindow.
void useHeadless();

// Input. Each call posts the event to the window thread and returns once that thread has
// handled it, so the next kit call sees its effect.
void movePointer(int x, int y);
void setLeftButton(bool down);
// virtualKey: VK_ESCAPE, VK_LBUTTON, ... as in platform/win_keys.h.
void setKey(int virtualKey, bool down);
// Characters typed into the window, as the console's input receives them:
// '\n' is Return, '\b' Backspace, '\t' Tab.
void typeText(const std::string& text);
// As if the user pressed the window's close button.
void requestClose();
// Takes the window down, as if it had gone; later tx operations fail the canvas-ready check.
void destroyWindow();

// What the window shows: the last presented frame (canvas copy plus the console overlay).
COLORREF presentedPixel(int x, int y);
std::vector<COLORREF> presentedFrame();
// Presentations so far (at any lock transition, pause or 10 ms tick that presented), whether
// or not anything had changed.
long presentationCount();
// Presentations that found the canvas or the console changed and handed the window new pixels,
// and how many pixels they handed over in all.
long framesHandedOver();
long long pixelsHandedOver();
// When the last of those presentations was made, in microseconds on the kit's clock (the
// virtual one when it is on).
long long lastHandOverUs();
// What a presentation now must show: the whole canvas with the console drawn over it, made
// the plain way (the reference for the presented frame).
std::vector<COLORREF> referenceFrame();
// The window's own pixels once the window thread has shown every frame handed to it (empty
// when the window has no surface).
std::vector<COLORREF> windowPixels();
int redrawLockCount();
// The console's 25 rows, each with trailing spaces removed, joined by '\n'.
std::string consoleText();

// Every message box shown so far, in order.
struct MessageBoxRecord {
    std::string caption;
    std::string text;
    UINT type;
};
std::vector<MessageBoxRecord> messageBoxes();
void clearMessageBoxes();
// How a headless Yes/No question is answered (default: yes).
void answerQuestions(bool yes);

// Clock: on the virtual clock every pause and pacing wait returns at once.
void useVirtualClock(bool on);
// The delay of every txPauseWithRedraw so far, in call order.
std::vector<int> pauses();
void clearPauses();
// Called on the program's thread at every txPauseWithRedraw, after the pause, with the index
// of the pause (from 0) and its delay. Empty function: no hook.
void onPause(std::function<void(int index, int delayMs)> hook);

}  // namespace txtest
