// The colours the screens share.
#pragma once

#include "platform/win_types.h"

constexpr COLORREF black = 0x000000;
constexpr COLORREF white = 0xFFFFFF;
// The title, the headings, the separators, the notice and the ending screen's text.
constexpr COLORREF textColor = 0x96C864;
