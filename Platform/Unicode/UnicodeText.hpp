#pragma once
// What the text type of the design's first platform gives for free: user-perceived characters
// (extended grapheme clusters compared by canonical equivalence) and full lower-case mapping.
// Also code points, character classes, upper-case mapping, trimming, splitting and joining.
// Backed by ICU; invalid UTF-8 reads as U+FFFD.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace unicode {

// The extended grapheme clusters of `text`, each in NFC, so two clusters compare equal exactly
// when they are canonically equivalent.
std::vector<std::string> characters(std::string_view text);

// The text in Normalization Form C; canonically equivalent texts give the same bytes.
std::string normalizedNFC(std::string_view text);
// The text in Normalization Form KC: compatibility forms (full-width letters, ligatures,
// superscripts) become their plain equivalents, then composed.
std::string normalizedNFKC(std::string_view text);
// The text in Normalization Form KD: compatibility forms replaced as NFKC does, then every
// character decomposed ("é" gives "e" and U+0301) and the marks put in canonical order.
std::string normalizedNFKD(std::string_view text);
// The text in Normalization Form D: every character decomposed canonically ("é" gives "e" and
// U+0301), compatibility forms kept.
std::string normalizedNFD(std::string_view text);
// The text without its diacritics: decomposed, nonspacing marks (Mn) removed, composed again
// ("Café" gives "Cafe"); letters such as "ø" or "ß" that are not built from a mark stay.
std::string foldingDiacritics(std::string_view text);
// Whether two texts are canonically equivalent (the platform's string equality).
bool canonicallyEqual(std::string_view a, std::string_view b);
// The number of user-perceived characters (extended grapheme clusters).
size_t characterCount(std::string_view text);

// The Unicode full lower-case mapping, independent of any locale (ß stays, İ becomes i̇).
std::string lowercased(std::string_view text);
// Whether two whole texts are the same but for letter case (lower-cased, canonically equal); no
// trimming, accents count.
bool equalIgnoringCase(std::string_view a, std::string_view b);

// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool isValidUTF8(std::string_view bytes);
// ISO Latin 1 bytes as UTF-8 (every byte is the code point of its value).
std::string utf8FromLatin1(std::string_view bytes);

std::u32string codePoints(std::string_view text);  // malformed bytes become U+FFFD
// The text as it may go to a terminal: every control character (C0 with tab and line breaks,
// DEL, C1) and every malformed byte becomes U+FFFD, so nothing in it moves the cursor, starts
// an escape sequence or begins another line.
std::string replacingControlCharacters(std::string_view text);
std::string utf8(std::u32string_view codePoints);
void appendUTF8(std::string& out, char32_t codePoint);

bool isLetter(char32_t c);       // general category L
bool isUppercase(char32_t c);    // the Uppercase property
bool isDigit(char32_t c);        // decimal digits (Nd)
bool isNumber(char32_t c);       // general category N (digits, letter-like and other numbers)
bool isMark(char32_t c);         // general category M (combining marks)
bool isControlOrFormat(char32_t c);  // general categories Cc and Cf (controls, format characters)
bool isSpaceSeparator(char32_t c);   // general category Zs (the blank and the other spaces)
// The Numeric_Type property is not None: every number of category N, and the ideographs that
// stand for numbers.
bool hasNumericValue(char32_t c);
// The Numeric_Value property (7 for "7" and "７", 0.5 for "½", 3 for "三"); nothing without one.
std::optional<double> numericValue(char32_t c);
bool isAlphabetic(char32_t c);   // the Alphabetic property: letters, letter numbers, some marks
bool isDiacritic(char32_t c);    // the Diacritic property: combining accents, modifier letters
// The Emoji property (which also holds "#", "*", the digits, "©" and "®") and the
// Emoji_Presentation property (shown as emoji by default).
bool isEmoji(char32_t c);
bool isEmojiPresentation(char32_t c);
bool isWhitespace(char32_t c);   // the White_Space property, line breaks included
bool isPunctuation(char32_t c);  // general category P
bool isSymbol(char32_t c);       // general category S
bool isMathOrCurrencySymbol(char32_t c);  // general categories Sm and Sc

std::string uppercased(std::string_view text);

// `text` without the code points of `set` at either end.
std::string trimmed(std::string_view text, std::u32string_view set);
// `text` without white space and line breaks at either end.
std::string trimmedWhitespace(std::string_view text);
// `text` without blanks, tabs and other space characters at either end; line breaks stay.
std::string trimmedSpaces(std::string_view text);
// `text` without white space, line breaks and punctuation (general category P) at either end.
std::string trimmedWhitespaceAndPunctuation(std::string_view text);
bool isWhitespaceOrPunctuation(char32_t c);
// `text` without the code points at its start for which `drop` is true; the rest as it is.
std::string droppingLeading(std::string_view text, bool (*drop)(char32_t));
// `text` without every code point for which `drop` is true, wherever it stands.
std::string droppingAll(std::string_view text, bool (*drop)(char32_t));

// The pieces between occurrences of `separator` (or of any byte of `separators`), empty pieces
// dropped.
std::vector<std::string> splitOmittingEmpty(std::string_view text, char separator);
std::vector<std::string> splitAtAnyOf(std::string_view text, std::string_view asciiSeparators);
// The maximal runs of code points for which `belongs` is true.
std::vector<std::string> runsWhere(std::string_view text, bool (*belongs)(char32_t));
// The pieces between white-space characters, empty pieces dropped.
std::vector<std::string> splitAtWhitespace(std::string_view text);

// The items with `separator` between them.
std::string joined(const std::vector<std::string>& items, std::string_view separator);

// Every occurrence of `from` (not empty) replaced by `to`, left to right.
std::string replacingOccurrences(std::string_view text, std::string_view from, std::string_view to);

}  // namespace unicode
