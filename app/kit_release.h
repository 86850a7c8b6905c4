// Releasing the kit's resources at the program's normal ends (after the shared canvas, and on
// "Exit" in the main menu).
#pragma once

// Closes the handle of the kit's window thread if one is held and forgets it, so the process
// ends without waiting for that thread; detaches from the console; retires the kit's lock.
// The window and its thread stay up until the process ends. Call only right before exit.
void releaseKitResources();
