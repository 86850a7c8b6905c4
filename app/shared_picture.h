// Keeping the shared drawing: the two panes side by side as the screen shows them, saved as a
// PNG file in the user's pictures folder.
#pragma once

#include <ctime>
#include <string>

#include "kit/tx.h"

// The separators between the panes and above the bar, and the headings "You" and
// "Your  friend", on the canvas; leaves the heading font and the text colour selected.
void drawSeparatorsAndHeadings();

// What a save came to: where the picture went, or why it did not.
struct SavedPicture {
    bool saved = false;
    std::string path;  // the file written (when saved)
    std::string why;   // what went wrong, in plain words (when not saved)
};

// The picture's file name for the local time `when`: "Quillo 2026-12-21 14-05-09.png".
std::string pictureFileName(const std::tm& when);

// Composes the picture, W x (H - 100): the own pane shown at (0, 0) as 399 x 499, the friend
// pane at (W / 2 + 1, 0) as 400 x 500, the separator between them and the headings; no
// pointer, brush ring or bottom bar. Saves it in <pictures folder>/Quillo/ (made as needed)
// under pictureFileName for now, or when that is taken "... (2).png" and so on, never over
// another file, and whole or not at all (txSaveImage). The canvas, its colours and the
// redraw lock count are as they were afterwards (the font is the heading font); the window
// never shows the composed picture.
SavedPicture saveSharedPicture(HDC ownPane, HDC friendPane);

// The start of that line when the picture was saved; the path follows it.
constexpr const char* savedLineStart = "Your picture was saved as ";

// The line under "Client disconnected": where the picture was saved (the home folder written
// as "~"), or why it could not be.
std::string endingLineOf(const SavedPicture& saved);
