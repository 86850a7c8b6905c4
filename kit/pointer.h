// The pointer position, written by the window thread from every mouse event.
#pragma once

void kitSetPointer(int x, int y);
