#pragma once
// What the text type of the design's first platform gives for free: user-perceived characters
// (extended grapheme clusters compared by canonical equivalence) and full lower-case mapping.
// Backed by ICU; invalid UTF-8 reads as U+FFFD.
#include <string>
#include <string_view>
#include <vector>

namespace unicode {

// The extended grapheme clusters of `text`, each in NFC, so two clusters compare equal exactly
// when they are canonically equivalent.
std::vector<std::string> characters(std::string_view text);

// The Unicode full lower-case mapping, independent of any locale (ß stays, İ becomes i̇).
std::string lowercased(std::string_view text);

}  // namespace unicode
