// The program's icon on its window, for the task bar and the window switcher.
#pragma once

struct SDL_Window;

// Sets the window's icon from "quillo-icon.bmp" (a 32-bit BMP with alpha), found where the
// pictures are (kit/files/data_files.h). Without a readable copy the window keeps the desktop's
// default icon; nothing is reported.
void setWindowIcon(SDL_Window* window);
