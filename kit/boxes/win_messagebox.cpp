/*
 * Passes the Windows-style call straight to the kit's message box, arguments unchanged.
 */
#include "kit/boxes/win_messagebox.h"

#include "kit/boxes/message_box.h"

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    return kitMessageBox(owner, text, caption, type);
}
