// The pointer position, written by the window thread from every mouse event.
#pragma once

void kitSetPointer(int x, int y);
// The left button went down at (x, y). Window thread only.
void kitSetLeftPress(int x, int y);
