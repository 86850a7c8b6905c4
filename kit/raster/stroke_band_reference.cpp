// The stroke band by its plain definition, pixel by pixel: the distance from each pixel's
// centre to the segment between the two end centres, compared with the dot's radius in exact
// integers. Kept beside the fast band so that tests can hold one against the other.
#include "kit/raster/raster_coord.h"
#include "kit/raster/stroke_band.h"

namespace raster {

void bandReference(TxImage& image, double x0, double y0, double x1, double y1, double radius,
                   COLORREF color) {
    using detail::Int128;
    BandGeometry g;
    if (color == CLR_INVALID || !bandGeometry(x0, y0, x1, y1, radius, g)) return;
    // Doubled coordinates: pixel centres at 2 p + 1, the segment from A to A + D, radius `side`.
    const Int128 side = g.side();
    const Int128 ax = 2 * g.centreX + g.above - g.below;
    const Int128 ay = 2 * g.centreY + g.above - g.below;
    const Int128 dx = 2 * g.dx;
    const Int128 dy = 2 * g.dy;
    const Int128 lengthSquared = dx * dx + dy * dy;
    const TxPixelBox clip = image.clipBox();
    for (int y = clip.top; y < clip.bottom; ++y) {
        for (int x = clip.left; x < clip.right; ++x) {
            const Int128 px = Int128(2 * x + 1) - ax;
            const Int128 py = Int128(2 * y + 1) - ay;
            const Int128 along = px * dx + py * dy;
            bool inside = false;
            if (lengthSquared == 0 || along <= 0) {
                inside = px * px + py * py < side * side;  // nearest to the first end
            } else if (along >= lengthSquared) {
                const Int128 qx = px - dx;
                const Int128 qy = py - dy;
                inside = qx * qx + qy * qy < side * side;  // nearest to the second end
            } else {
                const Int128 cross = px * dy - py * dx;  // distance times |D|
                inside = cross * cross < side * side * lengthSquared;
            }
            if (inside) image.row(y)[x] = detail::pixelValue(color);
        }
    }
}

}  // namespace raster
