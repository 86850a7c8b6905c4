// The pointer-cursor image: the 11 x 11 picture that stands in for the system's cursor in
// full-screen mode (where the kit hides it) and marks the friend's pointer.
#pragma once

#include "kit/tx.h"

// The image's width and height.
constexpr int pointerImageSide = 11;

// Loaded once by program entry from "cursor.bmp" (in the working folder, else where the
// program's data files are installed); null when no copy can be read, and then nothing is
// drawn. Never released.
extern HDC pointerCursorImage;

// Draws the image with its top-left corner at (x, y), its black pixels left out. Draws nothing
// when there is no image.
void drawPointerCursor(int x, int y);
