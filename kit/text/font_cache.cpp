/*
 * Turns a font request into a sized SDL_ttf font and keeps it in a map under the normalised
 * request. On a miss, kitFont builds a KitFont, whose constructor asks the look-up for a file,
 * opens it, then searches for a vertical resolution and after that a horizontal one. Glyphs are
 * rasterised later, on demand, and text measuring goes through the same per-font store. Baseline,
 * bars and stored masks are all derived from the final size and style, so neither may change once
 * the constructor is done.
 */
#include "kit/text/font_cache.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <string_view>
#include <tuple>

#include "kit/text/font_lookup.h"
#include "kit/text/ttf_glyph.h"

// Owns the SDL_ttf font and closes it. The pointer stays null when no file could be opened, hence
// the test in the destructor.
struct KitFontEngine {
    TTF_Font* font = nullptr;
    ~KitFontEngine() {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
    }
};

namespace {

// Fonts are opened at 1 point and sized by resolution: the pixels per em are then dpi / 72, so
// the size can be set finely and the two axes apart (a narrower horizontal resolution narrows
// the glyphs and their advances and leaves the height alone).
constexpr int kPointSize = 1;
constexpr unsigned kOnePixelDpi = 72;

// Resizes the font itself, so metrics read afterwards belong to this size. The searches below rely
// on that, and each probe leaves the font at the size it tried.
bool setSize(TTF_Font* font, unsigned hdpi, unsigned vdpi) {
    return TTF_SetFontSizeDPI(font, kPointSize, hdpi, vdpi) == 0;
}

// A letter without metrics adds 0 but still counts in the 26, which pulls the mean down.
double meanLetterAdvance(TTF_Font* font) {
    long sum = 0;
    for (Uint32 ch = 'a'; ch <= 'z'; ++ch) {
        int advance = 0;
        if (TTF_GlyphMetrics32(font, ch, nullptr, nullptr, nullptr, nullptr, &advance) == 0) {
            sum += advance;
        }
    }
    return double(sum) / 26.0;
}

// The largest vertical resolution whose line height (ascent + descent) fits the cell; the
// smallest size when even that is too tall.
unsigned fitHeight(TTF_Font* font, int cellHeight) {
    // A size that cannot be set counts as too tall, which sends the search downwards.
    auto fits = [&](unsigned vdpi) {
        return setSize(font, vdpi, vdpi) && TTF_FontHeight(font) <= cellHeight;
    };
    unsigned low = kOnePixelDpi;
    if (!fits(low)) {
        return low;
    }
    // For a 16 pixel cell this is 72 * 16 * 2 + 72 = 2376, or 33 pixels per em, about twice the
    // cell. Halving the gap of 2304 then takes about a dozen probes.
    unsigned high = kOnePixelDpi * unsigned(cellHeight) * 2 + kOnePixelDpi;  // never fits
    while (high - low > 1) {  // fits(low), !fits(high)
        const unsigned middle = low + (high - low) / 2;
        (fits(middle) ? low : high) = middle;
    }
    // The font may be left at the last size probed rather than at this one, so the caller has to
    // set the result.
    return low;
}

// The horizontal resolution whose mean letter advance comes nearest `target`.
unsigned fitWidth(TTF_Font* font, unsigned vdpi, int target) {
    // A size that cannot be set counts as 0 wide, which sends the search upwards.
    auto average = [&](unsigned hdpi) {
        return setSize(font, hdpi, vdpi) ? meanLetterAdvance(font) : 0.0;
    };
    unsigned low = kOnePixelDpi;
    if (average(low) >= target) {
        return low;
    }
    // The floor of 0.5 keeps the division below from blowing up when the letters have no advance.
    const double natural = std::max(average(vdpi), 0.5);
    // Advances grow in step with the resolution, so vdpi * target / natural is a first estimate;
    // doubling it and adding four em pixels leaves room for rounding. With vdpi 864, natural 7 and
    // target 10 the bound is 2756.
    unsigned high = unsigned(std::min(double(vdpi) * target / natural * 2.0 + kOnePixelDpi * 4.0,
                                      double(kOnePixelDpi) * kKitMaxAverageWidth * 8.0));
    if (average(high) < target) {
        return high;
    }
    while (high - low > 1) {  // average(low) < target <= average(high)
        const unsigned middle = low + (high - low) / 2;
        (average(middle) >= target ? high : low) = middle;
    }
    // Takes the nearer of the two neighbours, the wider on a tie: for target 10, means of 9.6 and
    // 10.3 choose high.
    return average(high) - target <= target - average(low) ? high : low;
}

// Widened before negating because the magnitude of INT_MIN does not fit an int. So -16 and 0 both
// give 16, and 5000 gives 1000.
int normalHeight(int height) {
    long long value = height < 0 ? -static_cast<long long>(height) : height;
    if (value == 0) {
        value = kKitDefaultCellHeight;
    }
    return int(std::min<long long>(value, kKitMaxCellHeight));
}

// The natural width is -1, so it has to be tested before the magnitude is taken, or it would turn
// into a width of 1. A width of 0 gives 5 in a 16 pixel cell.
int normalWidth(int width, int cellHeight) {
    if (width == kKitNaturalWidth) {
        return kKitNaturalWidth;
    }
    long long value = width < 0 ? -static_cast<long long>(width) : width;
    if (value == 0) {
        value = std::max(1, cellHeight / 3);
    }
    return int(std::min<long long>(value, kKitMaxAverageWidth));
}

// Clamping lets weights that mean the same, such as -5 and 0, share one cache entry.
int normalWeight(int weight) { return std::clamp(weight, 0, 1000); }

// The stored key owns its face name, since it outlives the call that made it.
struct FontKey {
    std::string face;
    int height;
    int width;
    int weight;
    bool italic;
    bool underline;
    bool strikeOut;
};

// The look-up key borrows the caller's face name, so it is valid just for the duration of kitFont.
struct FontKeyView {
    std::string_view face;
    int height;
    int width;
    int weight;
    bool italic;
    bool underline;
    bool strikeOut;
};

// Gives both key types one comparable form. The keys come in by reference, so the string_view
// points at the key's own name and nothing is copied.
template <typename Key>
auto tie(const Key& k) {
    return std::tuple<std::string_view, int, int, int, bool, bool, bool>(
        k.face, k.height, k.width, k.weight, k.italic, k.underline, k.strikeOut);
}

// is_transparent lets the map's find take a FontKeyView directly, without building a FontKey and
// its string.
struct KeyLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        return tie(a) < tie(b);
    }
};

constexpr std::size_t kCacheLimit = 48;

struct FontCacheState {
    std::map<FontKey, std::shared_ptr<KitFont>, KeyLess> fonts;
    std::atomic<long> opened{0};  // read without the lock by kitFontOpenCount
};

// Made once and never destroyed (see kit_state.h); guarded by the kit's lock.
FontCacheState& cache() {
    static FontCacheState* s = new FontCacheState;
    return *s;
}

}  // namespace

KitFont::KitFont(const char* face, int cellHeight, int averageWidth, int weight, bool italic,
                 bool underline, bool strikeOut)
    : engine_(std::make_unique<KitFontEngine>()), cellHeight_(cellHeight), underline_(underline),
      strikeOut_(strikeOut) {
    // Rounds a fifteenth of the cell height to the nearest pixel, at least 1: 16 gives 1, 23 gives
    // 2.
    barThickness_ = std::max(1, (cellHeight + 7) / 15);
    // Bar positions for a font without a file; the early returns below leave these in place.
    underlineTop_ = std::max(0, cellHeight - barThickness_);
    strikeOutTop_ = std::max(0, (cellHeight - barThickness_) / 2);
    if (!kitTtfReady()) {
        return;
    }
    const FontFace found = kitLookUpFace(face, weight, italic);
    if (found.file.empty()) {
        return;
    }
    TTF_Font* font = TTF_OpenFontIndexDPI(found.file.c_str(), kPointSize, found.index, kOnePixelDpi,
                                          kOnePixelDpi);
    if (font == nullptr) {
        return;
    }
    engine_->font = font;
    family_ = found.family;
    installed_ = found.installed;
    syntheticBold_ = weight >= 700 && !found.bold;
    syntheticItalic_ = italic && !found.italic;
    TTF_SetFontKerning(font, 0);
    // Style and kerning are set before the size searches, so that those measure the font as it
    // will be drawn.
    TTF_SetFontStyle(
        font, (syntheticBold_ ? TTF_STYLE_BOLD : 0) | (syntheticItalic_ ? TTF_STYLE_ITALIC : 0));

    const unsigned vdpi = fitHeight(font, cellHeight);
    const unsigned hdpi =
        averageWidth == kKitNaturalWidth ? vdpi : fitWidth(font, vdpi, averageWidth);
    // The searches end on whatever size they probed last; the metrics below need the chosen one.
    setSize(font, hdpi, vdpi);

    // The line (ascent + descent) sits in the middle of the cell; what it leaves over is split,
    // the odd row going below.
    const int lineHeight = TTF_FontHeight(font);
    const int ascent = TTF_FontAscent(font);
    baseline_ = (cellHeight - lineHeight) / 2 + ascent;

    // Bars as GDI draws them: the underline just below the baseline, the strike-out across the
    // middle of the lowercase letters; both kept inside the cell.
    const int descent = std::max(0, cellHeight - baseline_);
    // With cell 16, line height 15 and ascent 12, the baseline is 12 and descent 4, so the
    // underline starts at row 13 and the strike-out at 12 - 3 - 0 = 9.
    underlineTop_ = std::clamp(baseline_ + std::max(1, descent / 4), 0,
                               std::max(0, cellHeight - barThickness_));
    strikeOutTop_ = std::clamp(baseline_ - ascent * 3 / 10 - barThickness_ / 2, 0,
                               std::max(0, cellHeight - barThickness_));
}

// Defined here because destroying engine_ needs the complete KitFontEngine.
KitFont::~KitFont() = default;

// The flag is separate from the mask because an empty mask is a valid result, as for a space. The
// reference stays good for the life of the font, as the array does not move.
const GlyphMask& KitFont::glyph(unsigned char ch) {
    if (!ready_[ch]) {
        glyphs_[ch] = kitRenderGlyph(engine_->font, ch, baseline_, cellHeight_);
        ready_[ch] = true;
    }
    return glyphs_[ch];
}

std::int32_t KitFont::textWidth(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    std::int64_t width = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        width += glyph(static_cast<unsigned char>(*c)).advance;
        if (width >= INT32_MAX) {
            return INT32_MAX;
        }
    }
    return std::int32_t(width);
}

double KitFont::averageWidth() {
    long sum = 0;
    for (unsigned char ch = 'a'; ch <= 'z'; ++ch) {
        sum += glyph(ch).advance;
    }
    return double(sum) / 26.0;
}

std::shared_ptr<KitFont> kitFont(const char* face, int height, int width, int weight, bool italic,
                                 bool underline, bool strikeOut) {
    const int cellHeight = normalHeight(height);
    const FontKeyView key{face == nullptr ? std::string_view() : std::string_view(face),
                          cellHeight,
                          normalWidth(width, cellHeight),
                          normalWeight(weight),
                          italic,
                          underline,
                          strikeOut};
    FontCacheState& s = cache();
    auto found = s.fonts.find(key);
    if (found != s.fonts.end()) {
        return found->second;
    }
    // A font that found no file is stored like any other, so the same request does not try again
    // while its entry lasts.
    auto font = std::make_shared<KitFont>(face, key.height, key.width, key.weight, italic,
                                          underline, strikeOut);
    ++s.opened;
    if (s.fonts.size() >= kCacheLimit) {
        s.fonts.clear();
    }
    s.fonts.emplace(FontKey{std::string(key.face), key.height, key.width, key.weight, italic,
                            underline, strikeOut},
                    font);
    return font;
}

long kitFontOpenCount() { return cache().opened.load(); }
