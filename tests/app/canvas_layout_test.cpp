// The shared canvas's places fit together on canvases of even and odd sizes, the smallest the
// long runs use among them: the frame drawn within its damage draws each area by itself and
// would leave a pixel that two areas share, or none holds, as the frame before left it.
#include <gtest/gtest.h>

#include <string>

#include "app/canvas_layout.h"

namespace {

bool holds(const TxBox& box, int x, int y) {
    return x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
}

bool within(const TxBox& inner, const TxBox& outer) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

TEST(CanvasLayout, AreasTileTheCanvasAndThePanesHoldWhatIsStoredInThem) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{800, 600}, Size{801, 601}, Size{240, 200}}) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        const CanvasLayout layout(size.w, size.h);
        // Each pixel in exactly one area that a pane, the black column or the bar fills, or
        // else on a separator line.
        const TxBox areas[] = {layout.ownShown, layout.ownLastRow, layout.besideSeparator,
                               layout.friendShown, layout.bar};
        int misplaced = 0;
        for (int y = 0; y < size.h; ++y) {
            for (int x = 0; x < size.w; ++x) {
                int in = 0;
                for (const TxBox& area : areas) in += holds(area, x, y) ? 1 : 0;
                const bool onSeparator =
                    holds(layout.separatorColumn, x, y) || holds(layout.separatorRow, x, y);
                misplaced += in == (onSeparator ? 0 : 1) ? 0 : 1;
            }
        }
        EXPECT_EQ(misplaced, 0);

        // The own pane keeps what it shows and its last row; both panes hold what is stored
        // in them; the buttons stay off the panes.
        EXPECT_TRUE(within(layout.ownShown, layout.ownStored));
        EXPECT_TRUE(within(layout.ownLastRow, layout.ownStored));
        for (const TxBox& stored : {layout.ownStored, layout.friendShown}) {
            EXPECT_LE(stored.x1 - stored.x0, layout.paneWidth);
            EXPECT_LE(stored.y1 - stored.y0, layout.paneHeight);
        }
        for (const TxBox& button : {layout.plusButton, layout.minusButton, layout.exitButton})
            EXPECT_GE(button.y0, layout.bar.y0);
    }
}

}  // namespace
