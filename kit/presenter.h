// Presentation: a frame is the canvas copied at one moment plus the console drawn over it. The
// canvas itself never carries the console.
#pragma once

#include <functional>
#include <vector>

#include "platform/win_types.h"

// Copies the canvas into the frame, draws the console over it and hands the frame to the
// window thread. The caller holds the kit's lock, so the copy is of a canvas between two
// operations. Counts one presentation.
void kitPresentLocked();

// Window thread: when a frame was handed over since the last call, calls `show` with its
// pixels (0x00BBGGRR, width x height, no row padding) and returns true.
bool kitShowPendingFrame(const std::function<void(const COLORREF* pixels, int width,
                                                  int height)>& show);

// The last frame handed over (empty before the first), and the presentations so far.
std::vector<COLORREF> kitPresentedFrame();
// CLR_INVALID outside the frame.
COLORREF kitPresentedPixel(int x, int y);
long kitPresentationCount();
