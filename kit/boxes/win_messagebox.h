// Modal message boxes, as the Windows call. The box is shown by the kit's window thread (the
// caller waits for the answer): SDL's own box, or where SDL has none for the display (an X
// server without core fonts) the kit's own (kit/boxes/fallback_box.h). Only with no display at all
// is it written to standard error and answered as if OK, or for a question the test seam's
// answer (yes unless told otherwise), was pressed.
#pragma once

#include "platform/win_types.h"

constexpr UINT MB_OK = 0x00;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;

constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows `text` in a box captioned `caption`, in front of `owner` (may be null). `type` is
// MB_OK or MB_YESNO, optionally with one icon flag. Returns IDOK for an OK box; IDYES or IDNO
// for a question (IDNO when the box was closed without an answer).
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
