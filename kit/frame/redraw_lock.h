// The redraw lock's count, for the window thread's 10 ms presentations and the test seam.
#pragma once

#include <functional>
#include <vector>

// The count; the caller holds the kit's lock.
int kitRedrawLockCountLocked();

// The delays of every txPauseWithRedraw so far, and the hook called after each.
std::vector<int> kitPauses();
void kitClearPauses();
void kitSetPauseHook(std::function<void(int index, int delayMs)> hook);
