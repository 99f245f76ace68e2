#pragma once
// For one literal pattern character, code points of which a text must hold at
// least one, each as a whole code point of its UTF-8, before any character of
// the text can match that literal (text/match_chars.h). A search can then pass
// over a line that holds none of them without cutting it into characters.
//
// Why a raw code point tells: a text character is a piece of the NFC of a run
// of valid UTF-8, and the NFD of that run is the raw code points' own
// decompositions, reordered among marks. Each raw code point's decomposition
// goes whole into one character (its first code point starts the character or
// joins the one before, and the rest join it). So a character matched holds
// in its NFD some code point (the witness) of a raw code point whose whole
// decomposition lies within what a matched character may decompose to:
// - for a literal without a diacritic ("o", "k", "ø"), the first code point
//   of the NFD of every code point that folds to it ("o", "O"; "K" for the
//   Kelvin sign), followed by any marks: "ö", "Ǒ", "o" itself;
// - for any other literal ("é"), one code point of its NFD chosen for the
//   fewest witnesses (the acute) and nothing beyond the NFD of its case
//   forms: "é", "É", a combining acute U+0301 or U+0341, never "á".
// Invalid bytes match only an invalid byte, which a line may hold anywhere:
// a literal that is one has no witnesses here.

#include <optional>
#include <vector>

#include "text/match_chars.h"

namespace catlog {

// The code points that witness `literal`, ascending; none for a wildcard or
// an invalid byte.
std::optional<std::vector<char32_t>> witness_code_points(const match_char& literal);

}  // namespace catlog
