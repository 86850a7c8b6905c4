// The drawing kit: one window whose client area is the canvas, drawing on the canvas and on
// off-screen images, fonts, bitmaps, the redraw lock, the pointer and the mirrored console.
//
// Every tx operation first runs the canvas-ready check: when the window, the canvas or the
// kit's window thread does not exist (before txCreateWindow, or after the window has gone),
// the kit shows its error box captioned with the operation's name and ends the process with
// status 1. Every operation that draws, or reads pixels, fonts or images, takes the kit's lock
// for its own duration, so the window thread never presents a canvas that is half-way through
// one operation. The colour settings and txGetExtent touch none of these and take no lock.
//
// Pixel rules (the GDI ones):
//   - Coordinates are canvas pixels, origin top-left. Floating-point coordinates are cut toward
//     zero. Any value is safe: huge, negative, infinite; a shape with a NaN coordinate draws
//     nothing. Work is bounded by the part of the shape that falls on the image.
//   - Boxes (x0, y0, x1, y1) may be given with their corners in either order; they cover
//     x from min(x0, x1) to max(x0, x1) - 1 and y likewise: the right and bottom edges are out.
//     A box with no width or no height draws nothing.
//   - The pen is 1 pixel wide. Colour CLR_INVALID (-1) as outline or fill means "none".
#pragma once

#include <string>

#include "platform/win_types.h"

// An image: the canvas or an off-screen picture. Owned by the kit.
struct TxImage;
using HDC = TxImage*;

// Opens the canvas window, width x height client pixels, titled "Quillo", on the kit's own
// window thread, and a fresh 80 x 25 console mirrored into it. Full-screen switches the
// display to width x height at 32 bits per pixel and hides the system cursor; if the display
// cannot switch, the kit asks whether to run in a window instead. Waits about one second for
// the window; if it is not up, shows an error box and ends the process with status 1.
// Call once. Returns the window.
HWND txCreateWindow(bool fullScreen, int width, int height);

// The canvas, for txBitBlt and txTransparentBlt.
HDC txDC();
// The canvas window, as owner of message boxes.
HWND txWindow();
// Client width (x) and height (y).
POINT txGetExtent();

// --- Colours and shapes --------------------------------------------------------------------
// Outline colour of lines and shape borders, and the text colour. CLR_INVALID: no outline.
void txSetColor(COLORREF color);
COLORREF txGetColor();
// Fill colour of shapes and of txClear. CLR_INVALID: no fill.
void txSetFillColor(COLORREF color);
COLORREF txGetFillColor();

// Fills the whole canvas with the fill colour (nothing when the fill is CLR_INVALID).
void txClear();
// From (x0, y0) to (x1, y1) in the outline colour; the last point is left out.
void txLine(double x0, double y0, double x1, double y1);
// Box outlined in the outline colour and filled with the fill colour.
void txRectangle(double x0, double y0, double x1, double y1);
// The ellipse inscribed in the box, outlined and filled. A pixel belongs to it when its centre
// lies inside the ellipse; its outline is the pixels with a neighbour (left, right, up, down)
// outside. So txEllipse(119, 199, 121, 201) covers the 2 x 2 pixels from (119, 199) to (120, 200).
void txEllipse(double x0, double y0, double x1, double y1);
// A round brush swept in a straight line: the dots centred on (x0, y0) and (x1, y1), of the
// given radius, and everything between their common tangent lines, in the fill colour (no
// outline; nothing when the fill is CLR_INVALID). From a centre to itself it is one dot.
// Centres are whole pixels (cut toward zero). Each dot covers the pixels whose centre lies
// inside the circle inscribed in the box (x - ceil(r), y - ceil(r)) .. (x + floor(r),
// y + floor(r)), right and bottom edges out: where x - r and y - r are not negative that is
// the dot of txEllipse(x - r, y - r, x + r, y + r) filled in the same colour, and the box is
// the same whatever the centre, so a band moved by whole pixels moves its pixels exactly, also
// over the left and top edges. Costs at most a txClear, for any radius or distance.
void txStrokeBand(double x0, double y0, double x1, double y1, double radius);
// The band txStrokeBand draws for the same values, in the whole pixels the kit holds it in:
// the first end's centre, the offset from it to the second end's, and the extents of each end
// dot's box below and above its centre (ceil and floor of the radius's magnitude). Centres are
// held within +-2^24 and the radius within 2^24, so a band placed beyond that is drawn where
// the held values put it. False when the band draws nothing (a NaN value, or a radius of 0).
struct TxStrokeBandShape {
    std::int64_t centreX, centreY, dx, dy, below, above;
};
bool txStrokeBandShape(double x0, double y0, double x1, double y1, double radius,
                       TxStrokeBandShape& shape);
// The canvas pixel at (x, y); CLR_INVALID outside the canvas.
COLORREF txGetPixel(double x, double y);

// --- Images ---------------------------------------------------------------------------------
// A new black off-screen image of width x height. Sizes are cut toward zero; a size below 1
// (or NaN) counts as 1 and one above 16384 as 16384. nullptr only when memory runs out.
HDC txCreateCompatibleDC(double width, double height);
// A BMP file as an off-screen image, or nullptr when the file is missing or unreadable. The
// header is checked before anything is allocated (kit/files/bmp_header.h): a picture of more than
// 4096 pixels a side or 2048 x 2048 in all, or a file shorter than its header says, is refused.
HDC txLoadImage(const char* fileName);
// Saves the image (the canvas or an off-screen one) as a PNG file of its size, in RGB, never
// over a file: the file is written beside its name under a hidden temporary name, put on the
// disk, and only then moved to the name, so nothing is ever under the name but a whole picture.
// When the name is taken at that moment, the next free of "name (2).ext" up to "name (100).ext"
// is taken in its place (kit/files/picture_file.h), and `savedAs` (when given) gets the name
// used. Temporaries that saves killed half-way left in that folder are removed first; one that
// another running save still writes is kept. False on failure (no image, every name taken, the
// folder cannot be written, the writing failed), when nothing is left behind, with `why` (when
// given) saying what went wrong in plain words ("Permission denied", "File exists").
bool txSaveImage(HDC image, const char* fileName, std::string* why = nullptr,
                 std::string* savedAs = nullptr);
// Frees an off-screen image (never the canvas). Null is ignored.
void txDeleteDC(HDC image);
// Copies the width x height block of src at (xSource, ySource) to dest at (x, y). Either may be
// the canvas. The block is cut at the edges of both images. False when an image is null.
bool txBitBlt(HDC dest, double x, double y, double width, double height, HDC src,
              double xSource = 0, double ySource = 0);
// The same, leaving out source pixels whose low 24 bits equal those of the transparent colour.
bool txTransparentBlt(HDC dest, double x, double y, double width, double height, HDC src,
                      double xSource = 0, double ySource = 0, COLORREF transparent = 0x000000);

// --- Clip ---------------------------------------------------------------------------------
// A box on the canvas: corners in either order, cut toward zero, right and bottom edges out, as
// the shapes' boxes. Any values are safe (NaN gives an empty box).
struct TxBox {
    double x0, y0, x1, y1;
};
// From now on every operation that draws on the canvas changes only canvas pixels inside the
// union of the boxes (each cut to the canvas; boxes may overlap), and a block copy reads from
// the canvas only pixels inside it: a pixel is copied only when its source, if on the canvas,
// and its destination, if on the canvas, both lie inside. Inside the region every pixel comes out
// exactly as without a clip, however the boxes overlap (a pixel is blended once, not once per
// box). count 0 (or boxes that are all empty): nothing on the canvas changes. An operation whose
// shape misses the region costs a few comparisons. Off-screen images are never clipped.
// txGetPixel and txGetTextExtent are unaffected.
void txClipCanvas(const TxBox* boxes, int count);
// The whole canvas again (also the state before the first txClipCanvas).
void txUnclipCanvas();

// --- Text -----------------------------------------------------------------------------------
// Selects a font: height is the cell height in pixels; width 0 means an average character
// width of height / 3. Weight 0 is the face's normal weight; 700 and above is bold. A face that
// is not installed gives the fixed font (DejaVu Sans Mono) at the same size.
void txSelectFont(const char* face, int height, int width, int weight, bool italic, bool underline,
                  bool strikeOut);
// The text with its top-left corner at (x, y), in the outline colour, transparent background.
void txTextOut(double x, double y, const char* text);
// Width and height of the text in the selected font.
SIZE txGetTextExtent(const char* text);

// --- Redraw lock and presentation ----------------------------------------------------------
//   count 0 -> 1 (raise)    the canvas is presented at once; the window then keeps that image
//   count > 0                nothing new is presented by the window thread
//   count 1 -> 0 (release)   presents the canvas at once, then waits for its deadline before
//                            it returns; the deadlines are 10 ms apart (each 10 ms after the
//                            one before, whatever the frame cost; a release a whole 10 ms late
//                            starts them afresh), so a paced loop runs at 100 frames a second
//                            and each frame is on show as soon as it is finished
//   count 0                  the window thread presents the canvas every 10 ms
//   a presentation with nothing drawn and the console unchanged since the last one: the
//                            window already shows it; nothing is copied or uploaded
// Both return the count afterwards. Releasing at 0 leaves it at 0.
int txRaiseRedrawLock();
int txReleaseRedrawLock();
// Presents the canvas at once, sleeps, presents it again. The lock count is unchanged.
void txPauseWithRedraw(int delayMs);

// --- Pointer --------------------------------------------------------------------------------
// Position of the last mouse event in client coordinates. Each is read on its own without the
// kit's lock, so x and y may come from two successive events.
int txMouseX();
int txMouseY();
// Where the left button last went down, in client coordinates ((0, 0) before any press). A
// click already let go by the time a screen asks about it counts there, not wherever the
// pointer has moved since.
POINT txMouseLeftPress();

// --- Releasing the kit ----------------------------------------------------------------------
// The handle of the kit's window thread, while held (close it with CloseHandle and set it to
// null to let the process end without waiting for the thread).
HANDLE& txWindowThreadHandle();
// The kit's lock (DeleteCriticalSection retires it at the program's end).
CRITICAL_SECTION& txKitLock();
