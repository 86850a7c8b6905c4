// The options dialog: the display mode for the next start, "Windowed" or "Fullscreen".
#pragma once

namespace OptionsDialog {

// Runs until "OK" or "Cancel" is pressed, the selection starting at the mode this run is in
// (appState.fullScreen, which the dialog never changes). "OK" stores the selected mode in the
// settings file; when that fails, an error box captioned "Error" says the mode could not be
// saved and why, and the dialog leaves all the same. "Cancel" stores nothing. Returns with the
// redraw lock where it was found.
void run();

}  // namespace OptionsDialog
