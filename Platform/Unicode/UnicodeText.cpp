/*
 * Normalizes, changes case, classifies, trims and splits UTF-8 text. Normalization and case
 * mapping go through ICU's UTF-16 strings, with a shortcut for pure ASCII; a failing normalizer or
 * break iterator throws through requireSuccess. Work on single code points decodes with codePoints
 * and encodes with appendUTF8, and both put U+FFFD in place of what they cannot represent. The
 * splitting, joining and replacing functions that take separators or search strings work on bytes
 * and leave malformed input as it is.
 */
#include "Platform/Unicode/UnicodeText.hpp"

#include <memory>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace unicode {
namespace {

// ICU replaces malformed sequences with U+FFFD here, so functions that pass through UTF-16 do not
// return such bytes unchanged.
icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The loop variable is unsigned because plain char may be signed, and then no byte would compare
// as 0x80 or more. Empty text counts as ASCII.
bool isASCII(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// ICU calls do nothing when handed a status that already failed, so one status can run through
// several calls.
void requireSuccess(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

}  // namespace

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> clusters;
    if (text.empty()) return clusters;
    if (isASCII(text)) {  // each byte a character of its own (already NFC), but CR LF one
        clusters.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            // "a\r\nb" gives three characters: "a", "\r\n" and "b". A CR or LF alone stays a
            // character of its own.
            const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
            clusters.emplace_back(text.substr(i, crlf ? 2 : 1));
            if (crlf) ++i;
        }
        return clusters;
    }
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    requireSuccess(status, "NFC normalizer");
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    requireSuccess(status, "character break iterator");
    // The iterator refers to this string, so it has to stay alive and unchanged during the loop.
    icu::UnicodeString whole = fromUTF8(text);
    breaks->setText(whole);
    for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks->next()) {
        // The boundaries are UTF-16 offsets into `whole`, and the third argument is a length, not
        // an end.
        icu::UnicodeString cluster(whole, start, end - start);
        icu::UnicodeString normalized = nfc->normalize(cluster, status);
        requireSuccess(status, "NFC normalization");
        clusters.push_back(toUTF8(normalized));
    }
    return clusters;
}

std::string normalizedNFC(std::string_view text) {
    // ASCII is the same in all four normalization forms, so the shortcut here and in the three
    // functions below changes no result.
    if (isASCII(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    requireSuccess(status, "NFC normalizer");
    icu::UnicodeString normalized = nfc->normalize(fromUTF8(text), status);
    requireSuccess(status, "NFC normalization");
    return toUTF8(normalized);
}

// Compatibility forms are replaced before composing: the ligature U+FB01 becomes "fi", which NFC
// would keep.
std::string normalizedNFKC(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    requireSuccess(status, "NFKC normalizer");
    icu::UnicodeString normalized = nfkc->normalize(fromUTF8(text), status);
    requireSuccess(status, "NFKC normalization");
    return toUTF8(normalized);
}

// Like NFKC but left decomposed: U+FB01 becomes "fi", and a composed é becomes e followed by
// U+0301.
std::string normalizedNFKD(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    requireSuccess(status, "NFKD normalizer");
    icu::UnicodeString normalized = nfkd->normalize(fromUTF8(text), status);
    requireSuccess(status, "NFKD normalization");
    return toUTF8(normalized);
}

// Splits é into e and U+0301, so two bytes become three, but keeps compatibility characters such
// as U+FB01.
std::string normalizedNFD(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    requireSuccess(status, "NFD normalizer");
    icu::UnicodeString normalized = nfd->normalize(fromUTF8(text), status);
    requireSuccess(status, "NFD normalization");
    return toUTF8(normalized);
}

// Decomposes, drops the non-spacing marks and composes again, so é becomes e. Letters without a
// decomposition, such as ø, keep their shape, and so do spacing marks.
std::string foldingDiacritics(std::string_view text) {
    if (isASCII(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    requireSuccess(status, "NFD normalizer");
    const icu::UnicodeString decomposed = nfd->normalize(fromUTF8(text), status);
    requireSuccess(status, "NFD normalization");
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        // Characters beyond U+FFFF take two UTF-16 units; stepping by one would land inside the
        // pair.
        i += U16_LENGTH(c);
    }
    // Composing again restores what NFD split without a mark to drop, such as Hangul syllables.
    return normalizedNFC(toUTF8(kept));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Two ASCII texts with different bytes cannot be equivalent. If only one is ASCII they still
    // can: the Kelvin sign U+212A normalizes to K.
    if (isASCII(a) && isASCII(b)) return false;
    return normalizedNFC(a) == normalizedNFC(b);
}

// Gives the size of characters(text), but builds no strings when the text is ASCII. "a\r\nb" has
// four bytes and counts as three.
size_t characterCount(std::string_view text) {
    if (isASCII(text)) {  // only CR LF joins two ASCII characters into one cluster
        size_t count = text.size();
        for (size_t i = 1; i < text.size(); ++i)
            if (text[i - 1] == '\r' && text[i] == '\n') --count;
        return count;
    }
    return characters(text).size();
}

// Compares lower-case forms, not case foldings, so "STRASSE" and "straße" differ, while composed
// and decomposed accents match.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a == b || canonicallyEqual(lowercased(a), lowercased(b));
}

std::string lowercased(std::string_view text) {
    if (isASCII(text)) {  // the common case, without a round trip through UTF-16
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString value = fromUTF8(text);
    value.toLower(icu::Locale::getRoot());
    return toUTF8(value);
}

bool isValidUTF8(std::string_view bytes) {
    const int32_t length = static_cast<int32_t>(bytes.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c;
        U8_NEXT(bytes.data(), at, length, c);
        // U8_NEXT reports overlong forms, encoded surrogates and cut-off sequences as negative.
        if (c < 0) return false;
    }
    return true;
}

std::string utf8FromLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // A Latin-1 byte is its own code point: 0xE9 becomes U+00E9, written C3 A9. Without the
    // unsigned cast a signed char would widen to a huge value and come out as U+FFFD.
    for (char byte : bytes) appendUTF8(out, static_cast<unsigned char>(byte));
    return out;
}

std::u32string codePoints(std::string_view text) {
    std::u32string out;
    // A code point takes at least one byte, so this is enough room without growing.
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

void appendUTF8(std::string& out, char32_t codePoint) {
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool failed = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<UChar32>(codePoint), failed);
    // Surrogates and values above U+10FFFF cannot be encoded. The call recurses once at most, as
    // U+FFFD itself can be.
    if (failed) return appendUTF8(out, U'\uFFFD');
    out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

// Covers the C0 controls, DEL and the C1 controls, so tabs and line breaks are replaced too. The
// number of code points stays the same.
std::string replacingControlCharacters(std::string_view text) {
    std::u32string points = codePoints(text);
    for (char32_t& c : points)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = 0xFFFD;
    return utf8(points);
}

std::string utf8(std::u32string_view codePoints) {
    std::string out;
    // One byte per code point is the least needed; non-ASCII text makes the string grow.
    out.reserve(codePoints.size());
    for (char32_t c : codePoints) appendUTF8(out, c);
    return out;
}

bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }
bool isUppercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }
bool isDigit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)); }
// Wider than isDigit, which takes decimal digits only: ½ and Roman numeral characters are numbers
// but not digits.
bool isNumber(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0; }
bool isMark(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }
// Format characters are invisible ones such as the zero-width joiner U+200D.
bool isControlOrFormat(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_CC_MASK | U_GC_CF_MASK)) != 0;
}
bool isSpaceSeparator(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_ZS_MASK) != 0; }
// Goes by the numeric type, not the category, so an ideograph such as 三 has a value although
// isNumber is false for it.
bool hasNumericValue(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
std::optional<double> numericValue(char32_t c) {
    const double value = u_getNumericValue(static_cast<UChar32>(c));
    // ICU signals "no value" with a reserved number, which must not reach callers as a real one.
    if (value == U_NO_NUMERIC_VALUE) return std::nullopt;
    return value;
}
// Wider than isLetter: it also holds for letter-like numbers and many combining vowel signs.
bool isAlphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }
bool isDiacritic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DIACRITIC); }
// The property also holds for the digits 0 to 9, # and *, since they can begin keycap sequences;
// isEmojiPresentation is false for those.
bool isEmoji(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI); }
bool isEmojiPresentation(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION);
}
// Includes line breaks and the no-break space, but not the zero-width space U+200B.
bool isWhitespace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }
bool isPunctuation(char32_t c) { return u_ispunct(static_cast<UChar32>(c)); }
bool isSymbol(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_S_MASK) != 0;
}
bool isMathOrCurrencySymbol(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_SM_MASK | U_GC_SC_MASK)) != 0;
}

std::string uppercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    // Full mapping can lengthen the text: ß becomes SS.
    return toUTF8(fromUTF8(text).toUpper(icu::Locale::getRoot()));
}

namespace {

// Shared by the trimming functions: removes code points from the front while `drop` holds, and
// from the back unless `trailingToo` is false. If all are dropped the result is empty.
template <class Drop>
std::string trimmedWhere(std::string_view text, Drop drop, bool trailingToo = true) {
    // The whole text is checked first, since the quick path copies the middle undecoded and would
    // let malformed bytes through.
    if (isValidUTF8(text)) {
        // Only the ends are decoded: the middle is copied as it stands.
        const char* bytes = text.data();
        const auto length = static_cast<int32_t>(text.size());
        int32_t start = 0, end = length;
        for (UChar32 c; start < end; ) {
            // Decoding moves a copy, so `start` stays put when the character is to be kept.
            int32_t next = start;
            U8_NEXT(bytes, next, length, c);
            if (!drop(static_cast<char32_t>(c))) break;
            start = next;
        }
        for (UChar32 c; trailingToo && end > start; ) {
            int32_t previous = end;
            // `start` is the lower limit, so the backward step cannot enter what was trimmed from
            // the front.
            U8_PREV(bytes, start, previous, c);
            if (!drop(static_cast<char32_t>(c))) break;
            end = previous;
        }
        return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    }
    // Malformed bytes come back as U+FFFD.
    std::u32string points = codePoints(text);
    size_t start = 0, end = points.size();
    while (start < end && drop(points[start])) ++start;
    while (trailingToo && end > start && drop(points[end - 1])) --end;
    return utf8(std::u32string_view(points).substr(start, end - start));
}

}  // namespace

// Each code point of `set` is trimmed on its own, in any order; an empty set trims nothing.
std::string trimmed(std::string_view text, std::u32string_view set) {
    return trimmedWhere(text, [&](char32_t c) { return set.find(c) != std::u32string_view::npos; });
}

std::string trimmedWhitespace(std::string_view text) { return trimmedWhere(text, isWhitespace); }

// Line breaks stop the trim even with blanks beyond them: " \n x " becomes "\n x".
std::string trimmedSpaces(std::string_view text) {
    return trimmedWhere(text, [](char32_t c) {
        const bool lineBreak = (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
        return isWhitespace(c) && !lineBreak;
    });
}

bool isWhitespaceOrPunctuation(char32_t c) { return isWhitespace(c) || isPunctuation(c); }

std::string trimmedWhitespaceAndPunctuation(std::string_view text) {
    return trimmedWhere(text, isWhitespaceOrPunctuation);
}

std::string droppingLeading(std::string_view text, bool (*drop)(char32_t)) { return trimmedWhere(text, drop, false); }

// Unlike the trimming functions this filters the middle too. Malformed bytes reach `drop` as
// U+FFFD and, if kept, are written that way.
std::string droppingAll(std::string_view text, bool (*drop)(char32_t)) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : codePoints(text))
        if (!drop(c)) appendUTF8(out, c);
    return out;
}

std::vector<std::string> splitOmittingEmpty(std::string_view text, char separator) {
    // The view covers the by-value parameter, which lives until the call returns.
    return splitAtAnyOf(text, std::string_view(&separator, 1));
}

// Empty items keep their separators: "a", "" and "b" joined with "," give "a,,b".
std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += separator;
        out += items[i];
    }
    return out;
}

// Separators are matched as single bytes, so they must be ASCII; a byte of a longer sequence could
// cut inside a character.
std::vector<std::string> splitAtAnyOf(std::string_view text, std::string_view asciiSeparators) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // For "a,,b" start runs 0, 2, 3 and then 5, past the size of 4, which ends the loop. The empty
    // piece at 2 is skipped.
    while (start <= text.size()) {
        size_t end = text.find_first_of(asciiSeparators, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::vector<std::string> runsWhere(std::string_view text, bool (*belongs)(char32_t)) {
    std::vector<std::string> runs;
    std::string current;
    for (char32_t c : codePoints(text)) {
        if (belongs(c)) {
            appendUTF8(current, c);
        } else if (!current.empty()) {
            runs.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next run
            // is gathered.
            current.clear();
        }
    }
    if (!current.empty()) runs.push_back(std::move(current));
    return runs;
}

std::vector<std::string> splitAtWhitespace(std::string_view text) {
    return runsWhere(text, [](char32_t c) { return !isWhitespace(c); });
}

std::string replacingOccurrences(std::string_view text, std::string_view from, std::string_view to) {
    // An empty `from` would match at `start` each time without advancing, and the loop would not
    // end.
    if (from.empty()) return std::string(text);
    std::string out;
    size_t start = 0;
    // The search resumes after the match in the source text, so inserted text is not searched
    // again and matches do not overlap: "aaa" with "aa" replaced by "b" gives "ba".
    for (size_t at; (at = text.find(from, start)) != std::string_view::npos; start = at + from.size()) {
        out.append(text.substr(start, at - start));
        out.append(to);
    }
    out.append(text.substr(start));
    return out;
}

}  // namespace unicode
