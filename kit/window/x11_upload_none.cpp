// Builds without X11 (Windows, or Linux without Xlib): every upload goes through SDL.
#include "kit/window/x11_upload.h"

bool x11UploadRects(SDL_Window*, SDL_Surface*, const SDL_Rect*, int) { return false; }
bool x11UploadLeftEvents() { return true; }
void x11UploadForget() {}
