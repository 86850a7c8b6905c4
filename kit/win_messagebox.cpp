/*
 * Forwards the call to kitMessageBox, arguments in the same order.
 */
#include "kit/win_messagebox.h"

#include "kit/message_box.h"

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    return kitMessageBox(owner, text, caption, type);
}
