/*
 * Answers face requests from a map and, on a miss, by matching through fontconfig. kitLookUpFace
 * holds one mutex across the whole query, so resolutions run one at a time. resolve matches the
 * asked name, decides whether the result counts as installed, and otherwise matches the fixed face
 * instead. The family name is then read from the match, but bold and italic from the font file's
 * own listing. Patterns are plain pointers released by hand, so each path through resolve has to
 * destroy what it was given.
 */
#include "kit/text/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <tuple>

namespace {

// A family no system has: what fontconfig gives for it is its default for unknown names.
constexpr const char* kUnknownFace = "Quillo No Such Face 7f3c9a";

// Distinct requests kept; past this the cache starts afresh (a program asking for ever new
// faces must not grow without bound).
constexpr std::size_t kCacheLimit = 256;

// Copying a Match copies the pointer, not the pattern, so just one holder may destroy it.
struct Match {
    std::string file;
    int index = 0;
    FcPattern* pattern = nullptr;  // owned
};

using Key = std::tuple<std::string, int, bool>;

// The mutex guards both the cache and the counter.
struct LookupState {
    std::mutex mutex;
    std::map<Key, FontFace> cache;
    long queries = 0;
};

// Made once and never destroyed: text may be drawn while the process ends.
LookupState& state() {
    static LookupState* s = new LookupState;
    return *s;
}

// Returns a Match whose pattern the caller must destroy; the pattern is null when fontconfig gave
// no match.
Match matchFamily(const char* family, int fcWeight, bool italic) {
    Match result;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return result;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // With a negative weight the field is left out, and the substitutions below settle it.
    if (fcWeight >= 0) {
        FcPatternAddInteger(pattern, FC_WEIGHT, fcWeight);
    }
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // SDL_ttf renders outlines; bitmap-only faces cannot be sized to the cell.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult outcome = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &outcome);
    FcPatternDestroy(pattern);
    if (match == nullptr) {
        return result;
    }
    FcChar8* file = nullptr;
    // The string belongs to the match pattern, so it is copied out here.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        result.file = reinterpret_cast<const char*>(file);
    }
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
        result.index = index;
    }
    result.pattern = match;
    return result;
}

// Family names compare as fontconfig compares them: ASCII case and blanks do not count.
bool sameFamily(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : int(c); };
    for (;;) {
        while (*a == ' ') {
            ++a;
        }
        while (*b == ' ') {
            ++b;
        }
        // Trailing blanks are already skipped, so the names are equal just when both have ended:
        // "Arial " equals "Arial", while "Arial" and "Arial Black" differ.
        if (*a == '\0' || *b == '\0') {
            return *a == *b;
        }
        if (lower((unsigned char)*a) != lower((unsigned char)*b)) {
            return false;
        }
        ++a;
        ++b;
    }
}

// A font can list several family names, such as translated ones, so each value is tried until
// fontconfig reports no more.
bool carriesFamily(FcPattern* match, const char* family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (name != nullptr && sameFamily(reinterpret_cast<const char*>(name), family)) {
            return true;
        }
    }
    return false;
}

// The weight and slant of the file itself. The match cannot tell: fontconfig's synthetic
// rules rewrite them there (a regular file asked bold comes back "bold, embolden").
void ownStyle(const Match& match, double& weight, int& slant) {
    // These values stand if the file cannot be listed or lacks a field.
    weight = FC_WEIGHT_REGULAR;
    slant = FC_SLANT_ROMAN;
    FcPattern* query = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* fonts = nullptr;
    if (query != nullptr && objects != nullptr) {
        FcPatternAddString(query, FC_FILE, reinterpret_cast<const FcChar8*>(match.file.c_str()));
        // A collection file holds several faces, so the index is needed to pick the right one.
        FcPatternAddInteger(query, FC_INDEX, match.index);
        fonts = FcFontList(nullptr, query, objects);
    }
    FcPattern* own = fonts != nullptr && fonts->nfont > 0 ? fonts->fonts[0] : nullptr;
    if (own != nullptr) {
        if (FcPatternGetDouble(own, FC_WEIGHT, 0, &weight) != FcResultMatch) {
            int whole = FC_WEIGHT_REGULAR;
            if (FcPatternGetInteger(own, FC_WEIGHT, 0, &whole) == FcResultMatch) {
                weight = whole;
            }
        }
        FcPatternGetInteger(own, FC_SLANT, 0, &slant);
    }
    // own points into this set, so it has to be read before the set goes.
    if (fonts != nullptr) {
        FcFontSetDestroy(fonts);
    }
    if (objects != nullptr) {
        FcObjectSetDestroy(objects);
    }
    if (query != nullptr) {
        FcPatternDestroy(query);
    }
}

// Leaves the pattern to the caller. Without one, the face keeps an empty family and regular style.
FontFace describe(const Match& match, bool installed) {
    FontFace face;
    face.file = match.file;
    face.index = match.index;
    face.installed = installed;
    if (match.pattern == nullptr) {
        return face;
    }
    FcChar8* family = nullptr;
    if (FcPatternGetString(match.pattern, FC_FAMILY, 0, &family) == FcResultMatch &&
        family != nullptr) {
        face.family = reinterpret_cast<const char*>(family);
    }
    double weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    ownStyle(match, weight, slant);
    // Demibold already counts as bold, which keeps KitFont from emboldening such a file a second
    // time.
    face.bold = weight >= FC_WEIGHT_DEMIBOLD;
    face.italic = slant != FC_SLANT_ROMAN;
    return face;
}

// Uses the same weight and slant for each match it makes. The comparison with the made-up name
// depends on this: otherwise two styles of one default family would look like different fonts.
FontFace resolve(const std::string& asked, int windowsWeight, bool italic) {
    const int fcWeight = kitFontconfigWeight(windowsWeight);
    Match match = matchFamily(asked.c_str(), fcWeight, italic);
    bool installed = false;
    if (!asked.empty() && match.pattern != nullptr) {
        if (carriesFamily(match.pattern, asked.c_str())) {
            installed = true;
        } else {
            Match unknown = matchFamily(kUnknownFace, fcWeight, italic);
            installed = unknown.file != match.file || unknown.index != match.index;
            if (unknown.pattern != nullptr) {
                FcPatternDestroy(unknown.pattern);
            }
        }
    }
    if (!installed) {
        // Released before match is overwritten, or the first pattern would leak.
        if (match.pattern != nullptr) {
            FcPatternDestroy(match.pattern);
        }
        // This is a best match too: where the fixed face is absent, describe reports whatever
        // fontconfig put in its place.
        match = matchFamily(kKitFixedFace, fcWeight, italic);
    }
    FontFace face = describe(match, installed);
    if (match.pattern != nullptr) {
        FcPatternDestroy(match.pattern);
    }
    return face;
}

}  // namespace

int kitFontconfigWeight(int windowsWeight) {
    if (windowsWeight <= 0) {
        return -1;
    }
    if (windowsWeight > 1000) {
        windowsWeight = 1000;
    }
    return FcWeightFromOpenType(windowsWeight);
}

FontFace kitLookUpFace(const char* face, int windowsWeight, bool italic) {
    LookupState& s = state();
    std::lock_guard<std::mutex> hold(s.mutex);
    Key key{face == nullptr ? std::string() : std::string(face), windowsWeight, italic};
    auto found = s.cache.find(key);
    if (found != s.cache.end()) {
        return found->second;
    }
    // Counts misses, not fontconfig calls: one miss can run up to three matches and a listing.
    ++s.queries;
    FontFace resolved = resolve(std::get<0>(key), windowsWeight, italic);
    if (s.cache.size() >= kCacheLimit) {
        s.cache.clear();
    }
    // The key is moved from here, after resolve has finished reading the face name inside it.
    s.cache.emplace(std::move(key), resolved);
    return resolved;
}

long kitFontLookupCount() {
    LookupState& s = state();
    std::lock_guard<std::mutex> hold(s.mutex);
    return s.queries;
}
