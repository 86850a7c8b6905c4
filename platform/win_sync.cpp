#include "platform/win_sync.h"

void InitializeCriticalSection(CRITICAL_SECTION* section) { section->deleted = false; }

void EnterCriticalSection(CRITICAL_SECTION* section) { section->mutex.lock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return section->mutex.try_lock(); }

void LeaveCriticalSection(CRITICAL_SECTION* section) { section->mutex.unlock(); }

void DeleteCriticalSection(CRITICAL_SECTION* section) { section->deleted = true; }

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr) return 0;
    // Destroying a joinable std::thread terminates the process, so detach first.
    if (handle->thread.joinable()) handle->thread.detach();
    delete handle;
    return 1;
}
