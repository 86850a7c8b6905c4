// The spine of the program: the screens in their one fixed order, from the settings file to
// the end of the shared canvas. There is no way back to the menu.
#pragma once

#include "link/peer_exchange.h"
#include "platform/win_sockets.h"

// Reads the settings, opens the 800 x 600 canvas window in the stored mode, loads the pointer
// image, runs the splash and the main menu, then hosts or joins one link and its shared canvas,
// releases the kit's resources and returns 0. The menu's "Exit" and failed socket steps end
// the process themselves and never come back here. Reads no arguments or environment.
int runProgram();

// The join path's prompt: writes "Enter IP: " to the console, reads one line into `address`
// (at most 107 characters and the terminating zero; the rest of the line and its end are read
// and dropped; not validated), then wipes the console. While it waits, the hosts found on this
// network are listed below the line, and Tab puts the next one's address in place of what was
// typed (link/nearby_hosts.h). When input has ended before a line was
// read the address is empty, which the join's connect then refuses.
void promptForAddress(char (&address)[108]);

// Runs the shared canvas on a socket the connection set-up linked, then lets the link go.
// Nothing happens for INVALID_SOCKET (the host's wait was given up). `role`: which side this
// one is (link/peer_exchange.h).
void drawOnLink(SOCKET linked, PeerRole role);
