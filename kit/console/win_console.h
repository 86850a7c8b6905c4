// The console calls of the system, over the kit's console (kit/console/console.h): its text shows
// in the canvas window and its input is what is typed there.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"

constexpr int SW_HIDE = 0;

// The console has no window of its own here: null.
HWND GetConsoleWindow();
// Hiding or showing a window other than the canvas is a no-op (the console has none); the
// call is kept so the program's order of steps stays as written. Returns 0.
BOOL ShowWindow(HWND window, int command);
// Detaches from the console: its text leaves the window, waiting reads return, later input
// ends at once. Returns 1.
BOOL FreeConsole();

// Writes `text` at the console's cursor (the prompt).
void consoleWrite(const char* text);
// Reads one line typed into the window, with echo and Backspace: stores at most size - 1
// characters and the terminating zero; the rest of the line and its end are read and dropped.
// Returns false with an empty buffer when input has ended (the console was freed).
bool consoleReadLine(char* buffer, int size);
// The same, Tab putting `onTab`'s answer in place of what was typed (kitconsole::readLine).
bool consoleReadLine(char* buffer, int size, const std::function<std::string()>& onTab);
// Lines shown below the line being typed, apart from the console's text (kitconsole::showBelow);
// an empty list takes them away.
void consoleShowBelow(const std::vector<std::string>& lines);
// Blanks the console and puts the cursor top-left (what "cls" does; no command is run).
void consoleClear();
// One typed character without echo; waits. -1 when input has ended.
int _getch();
// Drops the characters typed so far, so that earlier keys do not answer a later wait.
void consoleDiscardInput();
