// The stroke band of the rasteriser: a round dot swept in a straight line from one centre to
// another, so that a stroke drawn from frame to frame is one continuous line. It holds the
// dots at both ends and the region between their two common tangent lines: exactly the pixels
// whose centre lies closer than the dot's radius to the segment between the two centres.
//
// Whole-pixel geometry, so that a band moved by whole pixels moves its pixels exactly:
//   - Centres are cut toward zero to whole pixels and held within +-2^24; the radius r is used
//     by its magnitude (a negative radius draws as the positive one), held within 2^24.
//   - Each end's dot has the box from (x - ceil(r), y - ceil(r)) to (x + floor(r), y + floor(r))
//     (right and bottom edges out), so its side is ceil(r) + floor(r) at both ends and wherever
//     the centre is. Where x - r and y - r are not negative this is the box that the ellipse
//     gets from the corners (x - r, y - r), (x + r, y + r) cut toward zero, and the end dot is
//     that ellipse's dot exactly. Across the left or top edge of the image the box is rounded
//     down rather than cut toward zero: the dot is the same dot with its outer part off the
//     image, not a dot one pixel narrower (which the cut toward zero would give).
//   - A radius of 0 draws nothing; any radius between 0 and 1 is a 1-pixel dot. A NaN centre or
//     radius draws nothing.
// Work is one unit (see workDone) per image row that the band's two end boxes span, whatever
// the radius or the distance between the ends: never more than a fill of the image.
#pragma once

#include <cstdint>

#include "kit/raster/image.h"
#include "platform/win_types.h"

namespace raster {

// A band reduced to whole pixels, as both the fast and the reference rasteriser use it.
struct BandGeometry {
    std::int64_t centreX = 0, centreY = 0;  // the first end's centre
    std::int64_t dx = 0, dy = 0;            // from the first end's centre to the second's
    std::int64_t below = 0, above = 0;      // ceil(|r|) and floor(|r|): the box's extent
    std::int64_t side() const { return below + above; }
};

// The whole-pixel geometry of the band, as the rules above give it. False when nothing is
// drawn: a NaN value, or a radius of 0.
bool bandGeometry(double x0, double y0, double x1, double y1, double radius,
                  BandGeometry& geometry);

// Draws the band from centre (x0, y0) to centre (x1, y1) in `color` (nothing for
// CLR_INVALID). A band from a centre to itself is the end dot alone.
void band(TxImage& image, double x0, double y0, double x1, double y1, double radius,
          COLORREF color);

// The same pixels by the plain rule, one image pixel at a time (its distance to the segment
// in exact integers). Slow; the fast band is checked against it.
void bandReference(TxImage& image, double x0, double y0, double x1, double y1, double radius,
                   COLORREF color);

}  // namespace raster
