// The rasteriser: pure functions that draw on one TxImage. They hold no lock and touch nothing
// but the images they are given; the tx operations call them with the kit's lock held.
//
// Every function clips to the image's clip box (TxImage::clipBox: the whole image unless a
// clip is set) before it touches a pixel, so callers never need to, and accepts any coordinate
// value. Wherever a pixel lies inside the clip box it comes out exactly as without the clip:
// the clip only leaves pixels out, it never changes a shape.
//   - Coordinates are cut toward zero. A NaN coordinate or size draws (or copies) nothing.
//   - Infinite and huge values are held within +-2^60 (boxes, lines, blocks) or +-2^30
//     (ellipses, about 1.07e9), far beyond any image; a shape reaching past that is drawn as
//     if it stopped there. Within those ranges the integer arithmetic is exact.
//   - The work done is bounded by the part of the shape that falls inside the clip box: rows
//     and pixels outside it are never stepped through (see workDone), and a shape that misses
//     it costs a few comparisons.
//   - Colours are written as their low 24 bits (pixels are 0x00BBGGRR with the top byte 0).
//     CLR_INVALID as an outline or fill colour means that part is not drawn.
//
// Boxes (x0, y0, x1, y1) may have their corners in either order. They cover the pixels from
// min(x0, x1) to max(x0, x1) - 1 across and likewise down: the right and bottom edges are left
// out, as in GDI. A box 0 wide or 0 high draws nothing.
#pragma once

#include <cstdint>

#include "kit/raster/image.h"
#include "platform/win_types.h"

namespace raster {

// Fills the whole image (its clip box) with `color` (nothing for CLR_INVALID).
void fill(TxImage& image, COLORREF color);

// The pixel at (x, y); CLR_INVALID outside the image or for NaN.
COLORREF pixelAt(const TxImage& image, double x, double y);

// A 1-pixel line from (x0, y0) toward (x1, y1): the first point is drawn, the last is left out,
// so a line from a point to itself draws nothing. It has max(|dx|, |dy|) pixels, one per step
// along the longer axis (x when |dx| == |dy|), each 8-connected to the one before. Along the
// shorter axis pixel i sits at round(i * d_minor / d_major) from the start; where the ideal
// line passes exactly half-way between two pixels, the one farther from the start is taken.
// Hence a line A->B followed by B->C meets without a gap at B, and the result does not depend
// on what part of the line is on the image.
void line(TxImage& image, double x0, double y0, double x1, double y1, COLORREF color);

// The box with its border (its outermost pixels: first and last column, first and last row)
// in `outline` and the rest in `fill`. With no outline the fill covers the whole box; a box 1 or
// 2 pixels wide or high is all border.
void rectangle(TxImage& image, double x0, double y0, double x1, double y1, COLORREF outline,
               COLORREF fill);

// The ellipse inscribed in the box: a pixel belongs to it when its centre lies strictly inside
// the ellipse that touches the box's four sides (the box's continuous extent runs from
// min(x0, x1) to max(x0, x1)). Its outline is the pixels with a 4-neighbour (left, right, up,
// down) that does not belong to it, drawn in `outline`; the rest is drawn in `fill`; with no
// outline the fill covers the whole shape. Boxes 1 or 2 pixels each way (1x1, 1x2, 2x2) come
// out full; a box 1 wide is always a full column. The shape is symmetric about both of the
// box's centre lines and never leaves the box.
void ellipse(TxImage& image, double x0, double y0, double x1, double y1, COLORREF outline,
             COLORREF fill);

// Copies the width x height block of `src` at (xSource, ySource) to `dest` at (x, y). The block
// is cut at the clip boxes of both images: a part that would read outside `src`'s clip box or
// write outside `dest`'s is left out (an image that is both has one clip box for both roles),
// and cutting on one side shifts the other side with it, so every copied pixel lands at the
// same offset from (x, y) as it had from (xSource, ySource). A width or
// height of 0 or less copies nothing. `dest` and `src` may be the same image, with the blocks
// overlapping: the result is as if the source block were read in full before any write.
void copyBlock(TxImage& dest, double x, double y, double width, double height, const TxImage& src,
               double xSource, double ySource);

// The same, leaving out source pixels whose low 24 bits equal those of `transparent`.
void copyBlockTransparent(TxImage& dest, double x, double y, double width, double height,
                          const TxImage& src, double xSource, double ySource, COLORREF transparent);

// Units of work done by the functions above since the process started: one per image row
// stepped through by a box, ellipse, band, fill or block copy, one per pixel stepped through by a
// line. Lets tests check that off-image parts cost nothing. Safe to read from any thread.
std::uint64_t workDone();

}  // namespace raster
