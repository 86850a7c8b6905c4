/*
 * Runs the screens once, front to back, each step handing its result to the next. The menu's
 * choice picks hosting or joining, either of which yields a socket, and drawOnLink draws on that
 * socket and then finishes it. Settings load before the window opens, because they decide its
 * mode.
 */
#include "app/program_entry.h"

#include "app/app_state.h"
#include "app/kit_release.h"
#include "app/main_menu.h"
#include "app/pointer_cursor.h"
#include "app/screen_frame.h"
#include "app/settings_file.h"
#include "app/shared_canvas_screen.h"
#include "app/splash_screen.h"
#include "kit/console/end_signal.h"
#include "kit/console/win_console.h"
#include "kit/files/data_files.h"
#include "kit/tx.h"
#include "link/connection_setup.h"
#include "link/nearby_hosts.h"

void promptForAddress(char (&address)[108]) {
    consoleWrite("Enter IP: ");
    {
        // The hosts found on this network are listed below the line; Tab fills one in.
        NearbyHosts nearby;
        // The lambda borrows nearby, so the object must outlive the read; the inner block ends it
        // before the console is wiped.
        if (!consoleReadLine(address, int(sizeof address), [&] { return nearby.nextAddress(); }))
            address[0] = '\0';
    }
    consoleClear();
}

void drawOnLink(SOCKET linked, PeerRole role) {
    if (linked == INVALID_SOCKET) return;
    SharedCanvasScreen::run(linked, role);
    // The screen only borrows the socket, so letting it go falls here.
    ConnectionSetup::finish(linked);
}

int runProgram() {
    SettingsFile::load();
    txCreateWindow(appState.fullScreen != 0, 800, 600);
    pointerCursorImage = txLoadImage(findDataFile("cursor.bmp").c_str());
    if (appState.fullScreen) ShowWindow(GetConsoleWindow(), SW_HIDE);

    SplashScreen::run();
    const ScreenChoice choice = MainMenu::run();

    clearCanvasToBlack();
    SOCKET linked = INVALID_SOCKET;
    // "Exit" never returns from the menu, so any choice but SCREEN_HOST means joining.
    if (choice == SCREEN_HOST) {
        linked = ConnectionSetup::host();
    } else {
        char address[108] = {};
        promptForAddress(address);
        linked = ConnectionSetup::join(address);
    }
    drawOnLink(linked, choice == SCREEN_HOST ? PeerRole::Host : PeerRole::Joiner);

    releaseKitResources();
    // The display went while drawing: the drawing was kept, but the program could not go on.
    return endRequested() == EndRequest::DisplayLost ? 1 : 0;
}
