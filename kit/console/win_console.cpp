#include "kit/console/win_console.h"

#include "kit/console/console.h"

HWND GetConsoleWindow() { return nullptr; }

BOOL ShowWindow(HWND, int) { return 0; }

BOOL FreeConsole() {
    kitconsole::release();
    return 1;
}

void consoleWrite(const char* text) { kitconsole::write(text); }

bool consoleReadLine(char* buffer, int size) { return kitconsole::readLine(buffer, size); }

void consoleClear() { kitconsole::clear(); }

int _getch() { return kitconsole::readChar(); }

void consoleDiscardInput() { kitconsole::discardInput(); }
