// The one place that includes the Windows system headers (Windows builds only; through
// platform/win_sockets.h).
//
// The kit keeps its own type names, key state, message boxes, console and lock under the
// Windows names (platform/win_types.h, win_keys.h, win_sync.h, kit/win_*.h): they have to work
// with the kit's window, not the system's. Windows' headers declare the same names, so while
// they are read each clashing name is renamed to a Win-prefixed one, and the macros that would
// eat ordinary names afterwards are taken back. Only the sockets and a few kernel calls (the
// executable's path, the console's control events, wide file names) are used from here. The
// files that use none of the kit's names and need the shell, the adapters' list or the file
// calls' handles (platform/pictures_folder_windows.cpp, interface_addresses_windows.cpp,
// kit/files/picture_file_windows.cpp) include the system's headers whole instead: the shell's
// headers need the window calls left out here, and HANDLE is the kit's own name here.
#pragma once

#ifndef _WIN32
#error "platform/windows_headers.h is for Windows builds only"
#endif

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
// Neither the window calls (with their MB_, ID, SW_ and VK_ macros) nor the GDI (RGB,
// CLR_INVALID) are wanted: the kit has its own.
#ifndef NOUSER
#define NOUSER
#endif
#ifndef NOGDI
#define NOGDI
#endif

// Type names whose Windows types differ from the kit's (DWORD and LONG are long there) or
// that name the kit's own objects.
#define DWORD WinDWORD
#define LONG WinLONG
#define COLORREF WinCOLORREF
#define POINT WinPOINT
#define SIZE WinSIZE
#define HWND WinHWND
#define HDC WinHDC
#define HANDLE WinHANDLE
#define CRITICAL_SECTION WinCRITICAL_SECTION
// Calls the kit implements itself.
#define InitializeCriticalSection WinInitializeCriticalSection
#define EnterCriticalSection WinEnterCriticalSection
#define TryEnterCriticalSection WinTryEnterCriticalSection
#define LeaveCriticalSection WinLeaveCriticalSection
#define DeleteCriticalSection WinDeleteCriticalSection
#define CloseHandle WinCloseHandle
#define GetConsoleWindow WinGetConsoleWindow
#define FreeConsole WinFreeConsole

#include <winsock2.h>
#include <ws2tcpip.h>
// The process's memory, which the long-run tests watch.
#include <psapi.h>

#undef DWORD
#undef LONG
#undef COLORREF
#undef POINT
#undef SIZE
#undef HWND
#undef HDC
#undef HANDLE
#undef CRITICAL_SECTION
#undef InitializeCriticalSection
#undef EnterCriticalSection
#undef TryEnterCriticalSection
#undef LeaveCriticalSection
#undef DeleteCriticalSection
#undef CloseHandle
#undef GetConsoleWindow
#undef FreeConsole

// Empty macros left from 16-bit Windows, which would eat variables of these names.
#undef near
#undef far
