/*
 * Copies the pointer image onto the kit's canvas, if one was loaded.
 */
#include "app/pointer_cursor.h"

HDC pointerCursorImage = nullptr;

void drawPointerCursor(int x, int y) {
    if (pointerCursorImage == nullptr) return;
    txTransparentBlt(txDC(), x, y, 11, 11, pointerCursorImage, 0, 0);
}
