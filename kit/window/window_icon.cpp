#include "kit/window/window_icon.h"

#include <SDL.h>

#include "kit/files/data_files.h"

void setWindowIcon(SDL_Window* window) {
    if (window == nullptr) return;
    SDL_Surface* icon = SDL_LoadBMP(findDataFile("quillo-icon.bmp").c_str());
    if (icon == nullptr) return;
    // SDL copies the pixels into the window's own icon property.
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}
