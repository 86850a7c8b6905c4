// Text between the kit's UTF-8 and Windows' wide calls, and the system's messages in the words
// the screens show, for Windows builds (windows_text_windows.cpp); nothing includes this on
// other systems.
#pragma once

#include <string>

// The wide form of a UTF-8 text; empty for an empty text or one that is no UTF-8.
std::wstring wideOf(const std::string& utf8);
// The UTF-8 form of a wide, zero-terminated text; empty for none.
std::string utf8Of(const wchar_t* wide);
// A system message without the full stop and line break it ends with: the screen adds its own.
std::string withoutTrailingStop(std::string message);
