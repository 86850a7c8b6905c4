/*
 * Blits the shared image that runProgram loads after opening the window.
 */
#include "app/pointer_cursor.h"

HDC pointerCursorImage = nullptr;

void drawPointerCursor(int x, int y) {
    if (pointerCursorImage == nullptr) return;
    txTransparentBlt(txDC(), x, y, pointerImageSide, pointerImageSide, pointerCursorImage, 0, 0);
}
