/*
 * Draws the shared picture on the canvas itself, copies it into a bitmap, writes that out as a PNG
 * and words the outcome for the user. saveSharedPicture settles the folder and file name first, so
 * the canvas is disturbed only once there is somewhere to save. takePicture then backs up the
 * canvas, composes over it, copies the result and puts the backup back, all under the redraw lock.
 */
#include "app/shared_picture.h"

#include <cstdio>

#include "app/canvas_frame_steps.h"
#include "platform/pictures_folder.h"

namespace {

// The picture on the canvas, over whatever was there.
void composePicture(HDC ownPane, HDC friendPane, const CanvasLayout& layout) {
    txSetFillColor(black);
    txClear();
    canvasframe::showOwnPane(ownPane, layout);
    canvasframe::showPane(friendPane, layout.friendShown);
    drawSeparatorsAndHeadings();
}

// The composed picture, copied off the canvas; the canvas is left as it was found.
HDC takePicture(HDC ownPane, HDC friendPane) {
    // Read before composing, which changes both colours.
    const COLORREF outline = txGetColor();
    const COLORREF fill = txGetFillColor();
    txRaiseRedrawLock();
    const CanvasLayout layout = CanvasLayout::ofCanvas();
    const TxBox& canvas = layout.canvas;
    const TxBox& kept = layout.aboveBar;
    const HDC before = txCreateCompatibleDC(canvas.x1, canvas.y1);
    const HDC picture = txCreateCompatibleDC(kept.x1, kept.y1);
    // Nothing is drawn unless both bitmaps exist: without the backup the canvas could not be
    // restored.
    if (before != nullptr && picture != nullptr) {
        txBitBlt(before, 0, 0, canvas.x1, canvas.y1, txDC(), 0, 0);
        composePicture(ownPane, friendPane, layout);
        // Only the part above the bar is kept, so an 800 x 600 canvas gives an 800 x 500 picture.
        txBitBlt(picture, 0, 0, kept.x1, kept.y1, txDC(), 0, 0);
        txBitBlt(txDC(), 0, 0, canvas.x1, canvas.y1, before, 0, 0);
    }
    txDeleteDC(before);
    txSetColor(outline);
    txSetFillColor(fill);
    txReleaseRedrawLock();
    // If only the picture failed, the return below already gives null; here a picture may exist
    // and must be freed.
    if (before == nullptr) {
        txDeleteDC(picture);
        return nullptr;
    }
    return picture;
}

}  // namespace

void drawSeparatorsAndHeadings() {
    const CanvasLayout layout = CanvasLayout::ofCanvas();
    txSelectFont(headingFace, headingHeight, 0, 0, false, false, false);
    txSetColor(textColor);
    txLine(layout.half, 0, layout.half, layout.separatorY);
    txLine(0, layout.separatorY, layout.canvas.x1, layout.separatorY);
    // The width depends on the selected font, so this has to follow txSelectFont. A text 41 wide
    // starts 20 left of its centre.
    const int ownTextWidth = txGetTextExtent("You").cx;
    txTextOut(layout.ownHeadingCentre - ownTextWidth / 2, layout.headingTop, "You");
    const int friendTextWidth = txGetTextExtent("Your  friend").cx;
    txTextOut(layout.friendHeadingCentre - friendTextWidth / 2, layout.headingTop, "Your  friend");
}

std::string pictureFileName(const std::tm& when) {
    char name[96];
    // tm_year counts from 1900 and tm_mon from 0: 126 and 11 print as 2026-12.
    std::snprintf(name, sizeof name, "Quillo %04d-%02d-%02d %02d-%02d-%02d.png",
                  when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min,
                  when.tm_sec);
    return name;
}

SavedPicture saveSharedPicture(HDC ownPane, HDC friendPane) {
    SavedPicture result;
    if (ownPane == nullptr || friendPane == nullptr) {
        result.why = "There is no drawing yet";
        return result;
    }
    const std::string pictures = picturesFolder();
    if (pictures.empty()) {
        result.why = "No home folder to save in";
        return result;
    }
    const std::string folder = pictures + "/Quillo";
    if (!makeFolders(folder, result.why)) return result;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the conversion fails, local stays zeroed and the name reads "Quillo 1900-01-00
    // 00-00-00.png".
    if (const std::tm* converted = std::localtime(&now)) local = *converted;
    // A name taken by then, even by a file that comes while this one is written, gets " (2)"
    // and so on from the save itself.
    const std::string path = folder + "/" + pictureFileName(local);

    const HDC picture = takePicture(ownPane, friendPane);
    if (picture == nullptr) {
        result.why = "Out of memory";
        return result;
    }
    result.saved = txSaveImage(picture, path.c_str(), &result.why, &result.path);
    txDeleteDC(picture);
    return result;
}

std::string endingLineOf(const SavedPicture& saved) {
    if (saved.saved) return savedLineStart + pathForPeople(saved.path);
    return "Your picture could not be saved: " + saved.why;
}
