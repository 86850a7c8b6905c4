/*
 * Turns the two drawing panes into one PNG file and words the outcome for the user. A save first
 * checks that there is something to draw and somewhere to put it, then picks a file name, and only
 * then borrows the canvas to compose the picture. Failures travel back as text in the result,
 * which the ending line later quotes.
 */
#include "app/shared_picture.h"

#include <cstdio>
#include <filesystem>

#include "platform/pictures_folder.h"

namespace {

constexpr COLORREF textColor = 0x96C864;
constexpr int maxAttempts = 100;

int width() { return txGetExtent().x; }
int height() { return txGetExtent().y; }

// The picture on the canvas, over whatever was there.
void composePicture(HDC ownPane, HDC friendPane) {
    // For an 800 x 600 canvas the own pane fills columns 0 to 398 and the friend pane starts at
    // 401. Clearing first keeps column 399 and row 499 black instead of showing old canvas
    // content. The headings come last, so they lie over the strokes.
    txSetFillColor(0x000000);
    txClear();
    txBitBlt(txDC(), 0, 0, width() / 2 - 1, height() - 101, ownPane, 0, 0);
    txBitBlt(txDC(), width() / 2 + 1, 0, width() / 2, height() - 100, friendPane, 0, 0);
    drawSeparatorsAndHeadings();
}

// The composed picture, copied off the canvas; the canvas is left as it was found.
HDC takePicture(HDC ownPane, HDC friendPane) {
    const COLORREF outline = txGetColor();
    const COLORREF fill = txGetFillColor();
    // Held until the canvas is restored, so no redraw can show the composition.
    txRaiseRedrawLock();
    const HDC before = txCreateCompatibleDC(width(), height());
    const HDC picture = txCreateCompatibleDC(width(), height() - 100);
    if (before != nullptr && picture != nullptr) {
        txBitBlt(before, 0, 0, width(), height(), txDC(), 0, 0);
        composePicture(ownPane, friendPane);
        // Stops at row 499 of 600, just above the horizontal separator at row 500.
        txBitBlt(picture, 0, 0, width(), height() - 100, txDC(), 0, 0);
        txBitBlt(txDC(), 0, 0, width(), height(), before, 0, 0);
    }
    txDeleteDC(before);
    txSetColor(outline);
    txSetFillColor(fill);
    txReleaseRedrawLock();
    // Without the backup nothing was composed, so a picture that was created is blank and is freed
    // here.
    if (before == nullptr) {
        txDeleteDC(picture);
        return nullptr;
    }
    return picture;
}

}  // namespace

void drawSeparatorsAndHeadings() {
    txSelectFont("Papyrus", 22, 0, 0, false, false, false);
    txSetColor(textColor);
    txLine(width() / 2, 0, width() / 2, height() - 100);
    txLine(0, height() - 100, width(), height() - 100);
    const int ownTextWidth = txGetTextExtent("You").cx;
    txTextOut(width() / 4 - ownTextWidth / 2, 10, "You");
    const int friendTextWidth = txGetTextExtent("Your  friend").cx;
    txTextOut(width() / 4 - friendTextWidth / 2 + width() / 2, 10, "Your  friend");
}

std::string pictureFileName(const std::tm& when, int attempt) {
    char name[96];
    // tm counts years from 1900 and months from 0: 126 and 11 give 2026-12.
    std::snprintf(name, sizeof name, "Quillo %04d-%02d-%02d %02d-%02d-%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    std::string result = name;
    if (attempt >= 2) result += " (" + std::to_string(attempt) + ")";
    return result + ".png";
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
    // Stays zeroed if the conversion fails; the name then begins "Quillo 1900-01-00".
    std::tm local{};
    if (const std::tm* converted = std::localtime(&now)) local = *converted;
    // The first free name; the save itself never writes over a file that came meanwhile.
    std::string path;
    std::error_code error;
    // If all 100 names are taken, path keeps the last one and the save has to refuse it. A failed
    // check also ends the search, since exists then returns false.
    for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
        path = folder + "/" + pictureFileName(local, attempt);
        if (!std::filesystem::exists(path, error)) break;
    }

    const HDC picture = takePicture(ownPane, friendPane);
    if (picture == nullptr) {
        result.why = "Out of memory";
        return result;
    }
    result.saved = txSaveImage(picture, path.c_str(), &result.why);
    // The picture belongs to this function, so it is freed whether or not the save worked.
    txDeleteDC(picture);
    if (result.saved) result.path = path;
    return result;
}

std::string endingLineOf(const SavedPicture& saved) {
    if (saved.saved) return savedLineStart + pathForPeople(saved.path);
    return "Your picture could not be saved: " + saved.why;
}
