/*
 * Tells whether one text contains another and which of two texts sorts first. The searches bring
 * both sides to one folded form and then compare bytes, while the ordering goes through a single
 * ICU collator, built on the first call and shared by later ones.
 */
#include "Platform/Unicode/TextComparison.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <memory>
#include <mutex>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace unicode {

namespace {

// Lower-cased, without diacritics.
std::string folded(std::string_view text) { return foldingDiacritics(lowercased(text)); }

// Normalizing first makes a composed "é" and an "e" with a combining accent the same bytes;
// folding can undo that form, hence the second pass. Folding turns "ß" into "ss", so "STRASSE" is
// found in "Straße".
std::string caseFolded(std::string_view text) {
    icu::UnicodeString unicodeText = icu::UnicodeString::fromUTF8(normalizedNFC(text));
    unicodeText.foldCase();
    std::string out;
    unicodeText.toUTF8String(out);
    return normalizedNFC(out);
}

}  // namespace

bool containsIgnoringCase(std::string_view text, std::string_view query) {
    return caseFolded(text).find(caseFolded(query)) != std::string::npos;
}

bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view query) {
    return folded(text).find(folded(query)) != std::string::npos;
}

bool standardLess(std::string_view a, std::string_view b) {
    static std::mutex lock;
    static std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The C locale's "en_US_POSIX" orders by code point (capitals first): people's order is
        // the root one there.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getName()) == "en_US_POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !made) return std::unique_ptr<icu::Collator>();
        made->setStrength(icu::Collator::SECONDARY);  // capitals ignored, accents count
        // Runs of digits compare by value, so "file2" comes before "file10".
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return U_SUCCESS(status) ? std::move(made) : std::unique_ptr<icu::Collator>();
    }();
    // Without a collator the order is that of the normalized bytes, capitals before small letters.
    if (!collator) return normalizedNFC(a) < normalizedNFC(b);
    std::lock_guard guard(lock);
    UErrorCode status = U_ZERO_ERROR;
    const auto order = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                             icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    // Texts that differ only in capitals are equal here, so neither is less; a failed comparison
    // also gives false.
    return U_SUCCESS(status) && order == UCOL_LESS;
}

}  // namespace unicode
