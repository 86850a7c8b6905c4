// Choosing fonts: which face a name gives, the cell height and average width a font is sized
// to, and that selecting again costs no look-up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/text/font_cache.h"
#include "kit/text/font_lookup.h"
#include "kit/tx.h"
#include "text_fixture.h"

namespace {

using texttest::KitLock;

struct Resolution {
    const char* asked;
    const char* family;
    bool installed;
};

TEST(TextFontLookup, InstalledFacesAndAliasesResolveMissingOnesGiveTheFixedFont) {
    const Resolution cases[] = {
        {"Arial", "Liberation Sans", true},  // metric-compatible alias
        {"arial", "Liberation Sans", true},
        {"Liberation Sans", "Liberation Sans", true},
        {"DejaVu Sans", "DejaVu Sans", true},  // fontconfig's own default for unknown names
        {"dejavusans", "DejaVu Sans", true},
        {"Liberation Serif", "Liberation Serif", true},
        {"Papyrus", "DejaVu Sans Mono", false},
        {"Ravie", "DejaVu Sans Mono", false},
        {"Zq Nonsense Face 91", "DejaVu Sans Mono", false},
        {"", "DejaVu Sans Mono", false},
        {"sans-serif", "DejaVu Sans Mono", false},  // a generic name is not a face
    };
    for (const Resolution& c : cases) {
        SCOPED_TRACE(c.asked);
        const FontFace face = kitLookUpFace(c.asked, 0, false);
        EXPECT_EQ(face.family, c.family);
        EXPECT_EQ(face.installed, c.installed);
        EXPECT_FALSE(face.file.empty());
    }
    EXPECT_EQ(kitLookUpFace(nullptr, 0, false).family, "DejaVu Sans Mono");
}

TEST(TextFontLookup, WeightAndSlantPickTheMatchingFiles) {
    const FontFace bold = kitLookUpFace("Arial", 700, false);
    EXPECT_EQ(bold.family, "Liberation Sans");
    EXPECT_TRUE(bold.bold);
    EXPECT_FALSE(bold.italic);
    EXPECT_NE(bold.file.find("Bold"), std::string::npos) << bold.file;

    const FontFace italic = kitLookUpFace("Arial", 0, true);
    EXPECT_TRUE(italic.italic);
    EXPECT_FALSE(italic.bold);

    const FontFace regular = kitLookUpFace("Arial", 400, false);
    EXPECT_FALSE(regular.bold);
    EXPECT_FALSE(regular.italic);
    EXPECT_EQ(regular.file, kitLookUpFace("Arial", 0, false).file);

    // The fixed font standing in keeps the weight and slant asked for.
    const FontFace fallback = kitLookUpFace("Papyrus", 900, true);
    EXPECT_EQ(fallback.family, "DejaVu Sans Mono");
    EXPECT_TRUE(fallback.bold);
    EXPECT_TRUE(fallback.italic);
}

TEST(TextFontLookup, FamiliesWithoutABoldOrItalicFileGetSyntheticStyles) {
    KitLock hold;
    auto math = kitFont("DejaVu Math TeX Gyre", 20, 0, 700, true, false, false);
    EXPECT_EQ(math->family(), "DejaVu Math TeX Gyre");
    EXPECT_TRUE(math->syntheticBold());
    EXPECT_TRUE(math->syntheticItalic());
    auto arial = kitFont("Arial", 20, 0, 700, true, false, false);
    EXPECT_FALSE(arial->syntheticBold());
    EXPECT_FALSE(arial->syntheticItalic());
}

// The faces the screens use, plus installed ones, at the heights they use and some others.
const char* const kFaces[] = {"Arial",       "Papyrus",          "Ravie",
                              "DejaVu Sans", "Liberation Serif", "DejaVu Sans Mono"};
const int kHeights[] = {5, 9, 15, 22, 35, 45, 50, 70, 75, 120};

TEST(TextFontExtent, HeightIsTheCellHeightForAnyText) {
    for (const char* face : kFaces) {
        for (int height : kHeights) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(height));
            txSelectFont(face, height, 0, 0, false, false, false);
            for (const char* text : {"Quillo", "gjpqy", "\xC5\xC9|_", " "}) {
                EXPECT_EQ(txGetTextExtent(text).cy, height) << text;
            }
            const SIZE empty = txGetTextExtent("");
            EXPECT_EQ(empty.cx, 0);
            EXPECT_EQ(empty.cy, height);
        }
    }
    txSelectFont("Arial", 15, 0, 700, true, true, true);
    EXPECT_EQ(txGetTextExtent("Styled").cy, 15);
}

double meanLetterWidth() { return txGetTextExtent("abcdefghijklmnopqrstuvwxyz").cx / 26.0; }

// How near the mean letter width can come to its target. These faces round their size to
// whole pixels per em on each axis, and one pixel per em more moves the mean by about half a
// pixel (a letter is about half an em wide); the advances themselves are whole pixels. So the
// nearest size is within about half a pixel, and no nearer in general (measured here over
// heights 5..120 of nine faces: at most 0.46).
constexpr double kWidthTolerance = 0.5;

TEST(TextFontExtent, WidthZeroGivesAnAverageOfAThirdOfTheHeight) {
    for (const char* face : kFaces) {
        for (int height : kHeights) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(height));
            txSelectFont(face, height, 0, 0, false, false, false);
            const double target = height / 3;  // the integer third, as the width argument
            EXPECT_NEAR(meanLetterWidth(), target, kWidthTolerance);
        }
    }
}

TEST(TextFontExtent, NonZeroWidthIsTheAverageWidth) {
    const struct {
        const char* face;
        int height;
        int width;
    } cases[] = {{"Arial", 15, 10},
                 {"Arial", 50, 12},
                 {"Papyrus", 22, 20},
                 {"DejaVu Sans", 35, 30},
                 {"Arial", 30, -15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + " " +
                     std::to_string(c.width));
        txSelectFont(c.face, c.height, c.width, 0, false, false, false);
        const double target = std::abs(c.width);
        EXPECT_NEAR(meanLetterWidth(), target, kWidthTolerance);
        EXPECT_EQ(txGetTextExtent("x").cy, c.height);
    }
}

TEST(TextFontExtent, WidthIsTheSumOfTheLettersWithoutKerning) {
    for (const char* face : {"Arial", "Papyrus", "Liberation Serif"}) {
        SCOPED_TRACE(face);
        txSelectFont(face, 45, 0, 0, false, false, false);
        for (const char* text : {"AV", "To", "Quillo", "Your  friend", "\xE9t\xE9"}) {
            long sum = 0;
            for (const char* c = text; *c != '\0'; ++c) {
                const char one[2] = {*c, '\0'};
                sum += txGetTextExtent(one).cx;
            }
            EXPECT_EQ(txGetTextExtent(text).cx, sum) << text;
        }
    }
}

TEST(TextFontExtent, OddHeightsAndNullTexts) {
    txSelectFont("Arial", -22, 0, 0, false, false, false);  // magnitude
    EXPECT_EQ(txGetTextExtent("x").cy, 22);
    txSelectFont("Arial", 0, 0, 0, false, false, false);  // the default height
    EXPECT_EQ(txGetTextExtent("x").cy, kKitDefaultCellHeight);
    txSelectFont("Arial", 1 << 30, 0, 0, false, false, false);  // held at the limit
    EXPECT_EQ(txGetTextExtent("").cy, kKitMaxCellHeight);
    txSelectFont("Arial", 1, 0, 0, false, false, false);
    EXPECT_EQ(txGetTextExtent("Quillo").cy, 1);
    txSelectFont(nullptr, 15, 0, 0, false, false, false);
    const SIZE none = txGetTextExtent(nullptr);
    EXPECT_EQ(none.cx, 0);
    EXPECT_EQ(none.cy, 15);
}

TEST(TextFontExtent, BeforeAnySelectionTheFixedFontSixteenHigh) {
    // In a fresh process of its own, so that no earlier selection is in force.
    EXPECT_EXIT(
        {
            const SIZE cell = txGetTextExtent("");
            const SIZE narrow = txGetTextExtent("iiii");
            const SIZE wide = txGetTextExtent("WWWW");
            std::exit(cell.cx == 0 && cell.cy == 16 && narrow.cx == wide.cx && narrow.cx > 0 ? 0
                                                                                             : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TextFontCache, RepeatedSelectionsAskNothingAgain) {
    txSelectFont("Arial", 15, 0, 0, false, false, false);
    txSelectFont("Papyrus", 70, 0, 0, false, false, false);
    txSelectFont("Ravie", 45, 0, 0, false, false, false);
    const SIZE arial =
        (txSelectFont("Arial", 15, 0, 0, false, false, false), txGetTextExtent("Quillo"));
    // Held throughout, so that the window thread opening the console's font cannot count here.
    KitLock hold;
    const long lookups = kitFontLookupCount();
    const long opens = kitFontOpenCount();

    for (int frame = 0; frame < 50; ++frame) {
        txSelectFont("Arial", 15, 0, 0, false, false, false);
        txSelectFont("Arial", 15, 0, 0, false, false, false);
        txSelectFont("Papyrus", 70, 0, 0, false, false, false);
        txSelectFont("Ravie", 45, 0, 0, false, false, false);
    }
    EXPECT_EQ(kitFontLookupCount(), lookups);
    EXPECT_EQ(kitFontOpenCount(), opens);

    // And the cached fonts are the right ones.
    txSelectFont("Papyrus", 70, 0, 0, false, false, false);
    EXPECT_EQ(txGetTextExtent("").cy, 70);
    txSelectFont("Arial", 15, 0, 0, false, false, false);
    EXPECT_EQ(txGetTextExtent("Quillo").cx, arial.cx);
    EXPECT_EQ(txGetTextExtent("Quillo").cy, 15);

    // A new height of a known face opens a font but asks fontconfig nothing.
    txSelectFont("Arial", 17, 0, 0, false, false, false);
    EXPECT_EQ(kitFontLookupCount(), lookups);
    EXPECT_EQ(kitFontOpenCount(), opens + 1);
}

TEST(TextFontCache, ManyDistinctFontsStayCorrectPastTheCacheLimit) {
    for (int height = 10; height < 130; ++height) {
        txSelectFont("Arial", height, 0, 0, false, false, false);
        ASSERT_EQ(txGetTextExtent("x").cy, height);
    }
    txSelectFont("Arial", 12, 0, 0, false, false, false);
    EXPECT_EQ(txGetTextExtent("x").cy, 12);
}

}  // namespace
