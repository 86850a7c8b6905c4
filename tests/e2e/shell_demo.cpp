// The shell's input screens on their own, in a real window: the main menu, which runs the
// options dialog in place. Reads the settings file of its working directory for the mode, as
// the program does, and skips the splash so screenshots come at once. Writes "menu" when the
// menu starts and "choice N" when it returns, then ends as the program does.
#include <cstdio>

#include "app/app_state.h"
#include "app/kit_release.h"
#include "app/main_menu.h"
#include "app/pointer_cursor.h"
#include "app/settings_file.h"
#include "kit/tx.h"

int main() {
    SettingsFile::load();
    txCreateWindow(appState.fullScreen != 0, 800, 600);
    pointerCursorImage = txLoadImage("cursor.bmp");
    std::printf("menu\n");
    std::fflush(stdout);
    const ScreenChoice choice = MainMenu::run();
    std::printf("choice %d\n", int(choice));
    std::fflush(stdout);
    releaseKitResources();
    return 0;
}
