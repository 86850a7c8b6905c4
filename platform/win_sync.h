// Critical sections and thread handles over the C++ standard library.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/win_types.h"

// A recursive lock. Deleting it only retires it: a thread that may still hold or wait for it
// (the kit's window thread, at the program's end) must not meet a destroyed mutex, so the
// storage lives on until the process ends.
struct CRITICAL_SECTION {
    std::recursive_mutex mutex;
    std::atomic<bool> deleted{false};
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
// Enters the section when no other thread holds it; returns whether it did.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
// Marks the section deleted; later Enter/Leave calls still work (see above).
void DeleteCriticalSection(CRITICAL_SECTION* section);

// A thread handle. While it is held the kit's end-of-process handler waits for the thread;
// closing it lets the process end without waiting. The thread keeps running.
struct TxThreadHandle {
    std::thread thread;
};

// Detaches the thread and frees the handle. Returns false for a null handle.
BOOL CloseHandle(HANDLE handle);
