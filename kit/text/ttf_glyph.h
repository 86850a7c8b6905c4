// SDL_ttf behind the kit's text: starting it once, and turning one glyph into a GlyphMask.
// Private to the kit (includes SDL_ttf).
#pragma once

#include <SDL_ttf.h>

#include "kit/text/glyph_mask.h"

// TTF_Init, once per process, from whichever thread gets there first. False if it failed.
bool kitTtfReady();

// The glyph for Latin-1 character `ch` as SDL_ttf renders it in `font` (anti-aliased, the
// font's style applied), placed for a cell `cellHeight` rows high whose baseline is row
// `baseline`. Coverage outside the cell's rows is cut off. A character the font cannot render
// gives an empty mask with the advance the font reports (0 when it reports none).
GlyphMask kitRenderGlyph(TTF_Font* font, unsigned char ch, int baseline, int cellHeight);
