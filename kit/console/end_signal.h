// Ending by signal: SIGTERM and SIGINT caught into a flag, so that a screen can end as its own
// "Exit" ends instead of the process being killed mid-frame. Nothing is caught until the
// first call, so the program keeps the default (the process ends at once) until a screen asks.
#pragma once

// True once SIGTERM or SIGINT has arrived since the first call. The first call starts
// catching both; from then on a signal also ends every wait for console input (as when the
// console is freed: _getch returns -1), so a screen waiting for a key ends as well.
// Safe to call from any thread, and cheap enough to call every frame. On Windows the console's
// control events stand for the two signals: Ctrl+C, Ctrl+Break and closing its window.
bool endSignalArrived();
