/*
 * Passes the program's console calls on to kitconsole, keeping no state and taking no lock here;
 * the two window calls return fixed values and touch nothing.
 */
#include "kit/console/win_console.h"

#include "kit/console/console.h"

HWND GetConsoleWindow() { return nullptr; }

BOOL ShowWindow(HWND, int) { return 0; }

// The result is a constant, so a repeated call reports 1 as well.
BOOL FreeConsole() {
    kitconsole::release();
    return 1;
}

void consoleWrite(const char* text) { kitconsole::write(text); }

bool consoleReadLine(char* buffer, int size) { return kitconsole::readLine(buffer, size); }

bool consoleReadLine(char* buffer, int size, const std::function<std::string()>& onTab) {
    return kitconsole::readLine(buffer, size, onTab);
}

void consoleShowBelow(const std::vector<std::string>& lines) { kitconsole::showBelow(lines); }

void consoleClear() { kitconsole::clear(); }

int _getch() { return kitconsole::readChar(); }

void consoleDiscardInput() { kitconsole::discardInput(); }
