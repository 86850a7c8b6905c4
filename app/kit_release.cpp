/*
 * Gives up the kit's window-thread handle, the console and last the kit's lock, which cannot be
 * entered afterwards.
 */
#include "app/kit_release.h"

#include "kit/console/win_console.h"
#include "kit/tx.h"
#include "platform/win_sync.h"

void releaseKitResources() {
    HANDLE& windowThread = txWindowThreadHandle();
    if (windowThread != nullptr) {
        CloseHandle(windowThread);
        windowThread = nullptr;
    }
    FreeConsole();
    DeleteCriticalSection(&txKitLock());
}
