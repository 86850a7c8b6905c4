// The handful of Windows type names the screens and the kit are written in.
// Header only: no system header is pulled in, so app/, widgets/ and link/ can use it freely.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using SHORT = std::int16_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using BOOL = int;

// A colour as 0x00BBGGRR: red in the low byte, blue in bits 16 to 23.
using COLORREF = DWORD;

// What txGetPixel gives for a pixel that does not exist; as a pen or fill colour it means "none".
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue) {
    return COLORREF(red) | (COLORREF(green) << 8) | (COLORREF(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF color) { return BYTE(color & 0xFF); }
constexpr BYTE GetGValue(COLORREF color) { return BYTE((color >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF color) { return BYTE((color >> 16) & 0xFF); }

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

// Opaque handles. A window handle names the kit's canvas window; a HANDLE names a thread.
struct TxWindow;
using HWND = TxWindow*;
struct TxThreadHandle;
using HANDLE = TxThreadHandle*;

// A lock that the same thread may enter again; see platform/win_sync.h.
struct CRITICAL_SECTION;
