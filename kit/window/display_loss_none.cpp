// Builds without Xlib (Windows, or Linux without it): no display loss is watched.
#include "kit/window/display_loss.h"

void watchForDisplayLoss(SDL_Window*, bool (*)()) {}
