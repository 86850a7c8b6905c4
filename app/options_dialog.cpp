#include "app/options_dialog.h"

#include <cstdint>
#include <string>

#include "app/app_state.h"
#include "app/screen_colours.h"
#include "app/screen_frame.h"
#include "app/settings_file.h"
#include "kit/boxes/win_messagebox.h"
#include "kit/tx.h"
#include "widgets/font_description.h"
#include "widgets/push_button.h"
#include "widgets/radio_button.h"
#include "widgets/radio_group.h"

namespace {

constexpr COLORREF captionColor = white;

// The user pressed "OK" believing the mode is kept, so a failure must not pass in silence.
void storeMode(std::uint32_t modeIndex) {
    std::string reason;
    if (SettingsFile::save(std::int32_t(modeIndex), &reason)) return;
    const std::string text = std::string("The display mode could not be saved to ") +
                             SettingsFile::fileName + ": " + reason + ".";
    MessageBoxA(txWindow(), text.c_str(), "Error", MB_ICONERROR | MB_OK);
}

}  // namespace

namespace OptionsDialog {

void run() {
    clearCanvasToBlack();
    const FontSpec font("Arial", 0, false, false, false);
    PushButton ok("OK", txGetExtent().x / 2 - 85, txGetExtent().y - 100, 40, 20, font);
    PushButton cancel("Cancel", txGetExtent().x / 2 + 5, txGetExtent().y - 100, 40, 20, font);
    RadioGroup mode(txGetExtent().x / 4, txGetExtent().y / 2, txGetExtent().x / 2, font);
    mode.add(RadioButton("Windowed", mode.caption.font));    // index 0, stored as 0
    mode.add(RadioButton("Fullscreen", mode.caption.font));  // index 1, stored as 1
    mode.setItemCaptionsWhite();
    mode.caption.color = captionColor;
    mode.select(appState.fullScreen ? 1 : 0);

    for (;;) {
        ScreenFrame frame;
        mode.draw();  // takes a press on an item as the new selection
        ok.draw();
        cancel.draw();
        drawOwnPointer();

        if (ok.isPressed()) {
            frame.release();
            storeMode(mode.selectedIndex);
            return;
        }
        if (cancel.isPressed()) return;
    }
}

}  // namespace OptionsDialog
