/*
 * Shows the main menu and loops, one ScreenFrame per pass, until a button ends it. Each pass draws
 * the buttons, title and pointer, then tests the buttons in turn: "Server" and "Client" return the
 * caller's next screen, "Options" runs its dialog inside the loop, and "Exit" ends the process
 * from here.
 */
#include "app/main_menu.h"

#include <cstdlib>

#include "app/kit_release.h"
#include "app/options_dialog.h"
#include "app/screen_colours.h"
#include "app/screen_frame.h"
#include "kit/tx.h"
#include "widgets/font_description.h"
#include "widgets/push_button.h"

namespace {

constexpr int buttonWidth = 200;
constexpr int buttonHeight = 50;

PushButton menuButton(const char* text, int y, const FontSpec& font) {
    // Centred across the canvas: at a width of 800, x is 400 - 100 = 300.
    return PushButton(text, txGetExtent().x / 2 - buttonWidth / 2, y, buttonWidth, buttonHeight,
                      font);
}

// Centred by its measured width, top edge at y 10.
void drawTitle() {
    txSetColor(textColor);
    txSelectFont("Papyrus", 70, 0, 0, false, false, false);
    // Measured only after the font is selected, since the width depends on it.
    const LONG titleWidth = txGetTextExtent("Quillo").cx;
    txTextOut(txGetExtent().x / 2 - titleWidth / 2, 10, "Quillo");
}

}  // namespace

namespace MainMenu {

ScreenChoice run() {
    clearCanvasToBlack();
    const FontSpec font("Arial", 0, false, false, false);
    PushButton server = menuButton("Server", 100, font);
    PushButton client = menuButton("Client", 160, font);
    PushButton options = menuButton("Options", 220, font);
    PushButton exitButton = menuButton("Exit", 280, font);

    for (;;) {
        ScreenFrame frame;
        server.draw();
        client.draw();
        options.draw();
        exitButton.draw();
        drawTitle();
        drawOwnPointer();

        if (server.isPressed()) return SCREEN_HOST;
        if (client.isPressed()) return SCREEN_JOIN;
        if (options.isPressed()) {
            // The frame is released around the dialog, which runs as a screen of its own, and
            // resumed before this pass goes on.
            frame.release();
            OptionsDialog::run();
            frame.resumeAfterInnerScreen();
            // Only the "Exit" test is still made in this frame.
        }
        if (exitButton.isPressed()) {
            // The lock stays raised: the process ends here.
            releaseKitResources();
            // std::exit does not destroy locals, so the frame's destructor never runs after the
            // kit's lock is deleted.
            std::exit(0);
        }
    }
}

}  // namespace MainMenu
