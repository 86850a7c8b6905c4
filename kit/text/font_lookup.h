// Finding the font file for a face name through fontconfig. Private to the kit's text.
//
// A face counts as installed when fontconfig's best match carries the asked family name
// (ignoring case and blanks, as fontconfig compares families), or when the match is another
// file than the one a made-up name gets with the same weight and slant: that catches the
// metric-compatible aliases ("Arial" -> Liberation Sans) while a face fontconfig does not know
// ("Papyrus") lands on the same default as the made-up name. A face that is not installed gives
// the kit's fixed font, "DejaVu Sans Mono" named explicitly, with the same weight and slant.
//
// Thread-safe (own lock). Results are cached per (face, weight, italic), so fontconfig is asked
// once per distinct request.
#pragma once

#include <string>

// The kit's fixed font: the fallback face and the console's face.
inline constexpr const char* kKitFixedFace = "DejaVu Sans Mono";

struct FontFace {
    std::string file;        // empty when fontconfig found nothing at all
    int index = 0;           // face index within the file
    std::string family;      // the matched family, e.g. "Liberation Sans"
    bool installed = false;  // false: this is the fixed font standing in for the asked face
    bool bold = false;       // the file itself is bold (weight demibold or more)
    bool italic = false;     // the file itself is italic or oblique
};

// fontconfig's weight for a Windows weight: 0 (or below) is "the face's normal weight" and
// gives -1 (no weight asked); 1..1000 map through the OpenType scale (400 regular, 700 bold);
// above 1000 counts as 1000.
int kitFontconfigWeight(int windowsWeight);

// The file for `face` (null counts as an empty name, which is never installed) at the Windows
// weight and slant asked.
FontFace kitLookUpFace(const char* face, int windowsWeight, bool italic);

// How many look-ups have gone to fontconfig so far (cached answers are not counted).
long kitFontLookupCount();
