// Where things are on the shared canvas, named once. Every place follows from the canvas's
// extent W x H as it is when the layout is made (half = W / 2); boxes are whole pixels with
// the right and bottom edges out:
//
//        0                     half-1  half  half+1                   W
//      0 +-----------------------+-----+-----+------------------------+
//        | own pane shown  "You" |     |     | "Your  friend"         |
//        |                       |  b  |  s  |      friend pane shown |
//  H-101 | own pane's last row   |     |     |                        |
//  H-100 +--------------------- separator row ------------------------+
//   H-99 | palette 0..399 | notice from 410              | "+"  | Exit |
//        |                |                              | "-"  |      |
//      H +------------------------------------------------------------+
//
// b: the column beside the separator, which no pane shows; s: the separator column.
#pragma once

#include "kit/tx.h"

// The canvas's extent, asked afresh.
inline int width() { return txGetExtent().x; }
inline int height() { return txGetExtent().y; }

// The headings "You" and "Your  friend" are in this font; the ending screen's line too.
constexpr const char* headingFace = "Papyrus";
constexpr int headingHeight = 22;

struct CanvasLayout {
    // The places on the canvas as its extent is now.
    static CanvasLayout ofCanvas() { return CanvasLayout(width(), height()); }

    constexpr CanvasLayout(int w, int h)
        : canvas{0, 0, double(w), double(h)}, half(w / 2), separatorY(h - 100),
          barTop(separatorY + 1), paneWidth(half + 1),
          paneHeight(separatorY + 1), ownShown{0, 0, double(half - 1), double(separatorY - 1)},
          ownStored{0, 0, double(half - 1), double(separatorY)}, ownLastRow{0,
                                                                            double(separatorY - 1),
                                                                            double(half - 1),
                                                                            double(separatorY)},
          besideSeparator{double(half - 1), 0, double(half), double(separatorY)},
          friendShown{double(half + 1), 0, double(w), double(separatorY)},
          separatorColumn{double(half), 0, double(half + 1), double(barTop)},
          separatorRow{0, double(separatorY), double(w), double(barTop)},
          aboveBar{0, 0, double(w), double(separatorY)}, bar{0, double(barTop), double(w),
                                                             double(h)},
          buttonsLeft(w - 150), plusButton{double(buttonsLeft), double(barTop),
                                           double(buttonsLeft + 50), double(barTop + 50)},
          minusButton{double(buttonsLeft), double(barTop + 50), double(buttonsLeft + 50),
                      double(barTop + 100)},
          exitButton{double(w - 100), double(barTop), double(w), double(barTop + 100)},
          noticeLineY{barTop + 11, barTop + 33},
          noticeRoom(buttonsLeft - 8 - noticeLeft), noticeArea{double(paletteRight), double(barTop),
                                                               double(buttonsLeft), double(h)},
          ownHeadingCentre(w / 4),
          friendHeadingCentre(w / 4 + half), headings{0, 0, double(w), headingRows} {}

    TxBox canvas;
    // The separator's column; the friend's states are placed this far to the right.
    int half;
    // The separator's row, and the first row of the bottom bar below it.
    int separatorY;
    int barTop;

    // Both panes are made paneWidth x paneHeight.
    int paneWidth;
    int paneHeight;
    // The own pane lies at (0, 0). It is shown down to its last row, which it stores but never
    // shows: that row of the canvas holds only this frame's strokes, of both sides, and the
    // pointer images.
    TxBox ownShown;
    TxBox ownStored;
    TxBox ownLastRow;
    // The column between the own pane and the separator, which no pane shows.
    TxBox besideSeparator;
    // The friend pane's column 0 is canvas column half + 1.
    TxBox friendShown;
    // The separator lines, the column's down to the row.
    TxBox separatorColumn;
    TxBox separatorRow;
    // Everything above the bar: the panes, the column beside, the separator column, and the
    // picture saved of them.
    TxBox aboveBar;
    TxBox bar;

    // The palette's swatches from x = 0 on, then the bar's black: a fixed width, not W / 2.
    static constexpr int swatchCount = 8;
    static constexpr int swatchWidth = 50;
    static constexpr int paletteRight = swatchCount * swatchWidth;
    TxBox swatch(int i) const {
        return TxBox{double(swatchWidth * i), bar.y0, double(swatchWidth * (i + 1)), bar.y1};
    }

    // The buttons of the bar: "+" over "-", then "Exit" reaching a row below the canvas.
    int buttonsLeft;
    TxBox plusButton;
    TxBox minusButton;
    TxBox exitButton;

    // The notice's two lines start right of the palette and its black column, fitted to
    // noticeRoom so they stay clear of the buttons; a change of notice redraws noticeArea.
    static constexpr int noticeLeft = paletteRight + 10;
    int noticeLineY[2];
    int noticeRoom;
    TxBox noticeArea;

    // The headings' text is centred on these columns from headingTop down; the rows of
    // `headings` hold it with room to spare.
    static constexpr int headingTop = 10;
    static constexpr double headingRows = 80;
    int ownHeadingCentre;
    int friendHeadingCentre;
    TxBox headings;
};
