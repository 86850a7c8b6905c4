// Presentation: a frame is the canvas copied at one moment plus the console drawn over it. The
// canvas itself never carries the console.
//
// The frame slot keeps the last frame handed to the window thread. A presentation brings it up
// to date only where the canvas was touched since the last one (kit/canvas/canvas_damage.h) or the
// console draws, writes only the pixels that differ, and hands the window thread the rows and
// columns that changed; when nothing differs the window is not woken at all. The window thread
// uploads just those pixels. kitPresentFrameInFull is the plain reference: the whole canvas
// copied and the console drawn over it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kit/raster/image.h"
#include "kit/raster/row_spans.h"
#include "platform/win_types.h"

// Brings the frame up to date with the canvas and the console and, when anything changed, hands
// it to the window thread. The caller holds the kit's lock, so the frame is of a canvas between
// two operations. Counts one presentation whether or not anything changed.
void kitPresentLocked();

// Window thread: when the frame changed since the last call, calls `show` with its pixels
// (0x00BBGGRR, width x height, no row padding) and the region that changed, and returns true.
// `show` runs under the slot's mutex: it copies what it needs and returns.
bool kitShowPendingFrame(
    const std::function<void(const TxImage& frame, const RowSpans& changed)>& show);
// Window thread: calls `show` with the whole frame (empty before the first presentation), as
// when the window must be drawn afresh.
void kitShowWholeFrame(const std::function<void(const TxImage& frame)>& show);

// The last frame handed over (empty before the first), and the presentations so far.
std::vector<COLORREF> kitPresentedFrame();
// CLR_INVALID outside the frame.
COLORREF kitPresentedPixel(int x, int y);
long kitPresentationCount();
// Presentations that found something changed and handed it to the window thread, and the pixels
// they marked as changed in all.
long kitFramesHandedOver();
long long kitPixelsHandedOver();
// When the window was last handed new pixels, on the kit's clock (kit/core/clock.h).
std::int64_t kitLastHandOverUs();

// The reference frame for the canvas and console as they are now; the caller holds the kit's
// lock.
TxImage kitPresentFrameInFull();
