#include "app/program_entry.h"

#include "app/app_state.h"
#include "app/kit_release.h"
#include "app/main_menu.h"
#include "app/pointer_cursor.h"
#include "app/settings_file.h"
#include "app/splash_screen.h"
#include "kit/tx.h"
#include "link/connection_setup.h"
#include "platform/win_console.h"

void promptForAddress(char (&address)[108]) {
    consoleWrite("Enter IP: ");
    if (!consoleReadLine(address, int(sizeof address))) address[0] = '\0';
    consoleClear();
}

int runProgram() {
    SettingsFile::load();
    txCreateWindow(appState.fullScreen != 0, 800, 600);
    pointerCursorImage = txLoadImage("cursor.bmp");
    if (appState.fullScreen) ShowWindow(GetConsoleWindow(), SW_HIDE);

    SplashScreen::run();
    const ScreenChoice choice = MainMenu::run();

    txSetFillColor(0x000000);
    txClear();
    if (choice == SCREEN_HOST) {
        ConnectionSetup::host();
    } else {
        char address[108] = {};
        promptForAddress(address);
        ConnectionSetup::join(address);
    }

    releaseKitResources();
    return 0;
}
