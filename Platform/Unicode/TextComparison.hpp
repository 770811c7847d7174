#pragma once
// Comparisons of texts the way people read them: a search that ignores case and accents, and
// the order of file names in a file manager (capitals ignored, runs of digits compared by
// value, the user's language). Backed by ICU.
#include <string_view>

namespace unicode {

// Whether `query` occurs anywhere in `text`, case and accents ignored; an empty query does.
bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view query);
// Whether `query` occurs in `text` with case ignored (full case folding, composed forms), accents
// kept: "CAFÉ" finds "café", "cafe" does not; an empty query does.
bool containsIgnoringCase(std::string_view text, std::string_view query);
// Whether `a` sorts before `b` in the file-name order of the process's language.
bool standardLess(std::string_view a, std::string_view b);

}  // namespace unicode
