// The main menu: the title "Quillo" over the buttons "Server", "Client", "Options" and "Exit".
#pragma once

#include "app/app_state.h"

namespace MainMenu {

// Runs until a button is pressed (the left button down with the pointer on it, edges
// included). "Server" returns SCREEN_HOST and "Client" SCREEN_JOIN, with the redraw lock back
// where it was found; no other value is returned. "Options" runs the options dialog in place
// and then shows the menu again on a black canvas. "Exit" releases the kit's resources and ends
// the process with status 0, never returning.
ScreenChoice run();

}  // namespace MainMenu
