// The kit's fonts: a face found through fontconfig, opened with SDL_ttf and sized so that its
// cell is exactly the asked height and its average character width the asked width, with the
// glyphs it has rasterised so far. Private to the kit's text.
//
// Not thread-safe: callers hold the kit's lock (fonts and their glyphs are shared by the
// program's thread and the window thread).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "kit/text/glyph_mask.h"

// The average character width, as this kit sizes and measures it, is the mean advance of the
// letters 'a' to 'z'. Fonts reach it by scaling their glyphs horizontally; the nearest size is
// usually within half a pixel (sizes come in whole pixels per em).

// Width argument meaning "the face's own width, unscaled".
inline constexpr int kKitNaturalWidth = -1;
// Limits on the cell height and the average width; larger values are held at these.
inline constexpr int kKitMaxCellHeight = 1000;
inline constexpr int kKitMaxAverageWidth = 1000;
// The cell height used for a height of 0.
inline constexpr int kKitDefaultCellHeight = 16;

struct KitFontEngine;  // the SDL_ttf font behind a KitFont

class KitFont {
public:
    KitFont(const char* face, int cellHeight, int averageWidth, int weight, bool italic,
            bool underline, bool strikeOut);
    ~KitFont();
    KitFont(const KitFont&) = delete;
    KitFont& operator=(const KitFont&) = delete;

    int cellHeight() const { return cellHeight_; }
    // The family actually used (the fixed font's when the face is not installed); empty when no
    // font file could be opened, in which case every glyph is empty and 0 wide.
    const std::string& family() const { return family_; }
    bool installed() const { return installed_; }
    // SDL_ttf's synthetic styles, used when the file has no bold or italic of its own.
    bool syntheticBold() const { return syntheticBold_; }
    bool syntheticItalic() const { return syntheticItalic_; }

    // The glyph for a Latin-1 character, rasterised on first use and kept.
    const GlyphMask& glyph(unsigned char ch);
    // Sum of the advances of the characters of `text` (null counts as empty), held at
    // INT32_MAX.
    std::int32_t textWidth(const char* text);
    // Mean advance of 'a'..'z', the measure the width is sized by.
    double averageWidth();

    // Underline and strike-out bars: rows [top, top + thickness) of the cell; thickness 0 when
    // the font has no such decoration.
    int underlineTop() const { return underlineTop_; }
    int underlineThickness() const { return underline_ ? barThickness_ : 0; }
    int strikeOutTop() const { return strikeOutTop_; }
    int strikeOutThickness() const { return strikeOut_ ? barThickness_ : 0; }

private:
    std::unique_ptr<KitFontEngine> engine_;
    int cellHeight_;
    int baseline_ = 0;
    std::string family_;
    bool installed_ = false;
    bool syntheticBold_ = false;
    bool syntheticItalic_ = false;
    bool underline_;
    bool strikeOut_;
    int barThickness_ = 1;
    int underlineTop_ = 0;
    int strikeOutTop_ = 0;
    std::array<GlyphMask, 256> glyphs_;
    std::array<bool, 256> ready_{};
};

// The font for these arguments, opened on first use and kept (up to a few dozen distinct fonts;
// past that the cache starts afresh, while fonts still held stay valid). A repeated request
// touches neither fontconfig nor SDL_ttf and allocates nothing.
//   face       null counts as an empty name, which is never installed
//   height     the cell height in pixels; negative counts as its magnitude, 0 as
//              kKitDefaultCellHeight; held at kKitMaxCellHeight
//   width      the average character width in pixels; 0 means height / 3 (at least 1),
//              kKitNaturalWidth the face's own width; other negatives count as their magnitude;
//              held at kKitMaxAverageWidth
//   weight     Windows weight: 0 (or below) normal, 700 and above bold
std::shared_ptr<KitFont> kitFont(const char* face, int height, int width, int weight, bool italic,
                                 bool underline, bool strikeOut);

// Fonts opened so far (cache hits are not counted). Safe to read without the kit's lock.
long kitFontOpenCount();
