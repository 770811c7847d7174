#include "Platform/Unicode/UnicodeText.hpp"

#include <memory>
#include <stdexcept>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace unicode {
namespace {

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

void requireSuccess(UErrorCode status, const char* what) {
    if (U_FAILURE(status)) throw std::runtime_error(std::string(what) + ": " + u_errorName(status));
}

}  // namespace

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> clusters;
    if (text.empty()) return clusters;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    requireSuccess(status, "NFC normalizer");
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    requireSuccess(status, "character break iterator");
    icu::UnicodeString whole = fromUTF8(text);
    breaks->setText(whole);
    for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks->next()) {
        icu::UnicodeString cluster(whole, start, end - start);
        icu::UnicodeString normalized = nfc->normalize(cluster, status);
        requireSuccess(status, "NFC normalization");
        clusters.push_back(toUTF8(normalized));
    }
    return clusters;
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString value = fromUTF8(text);
    value.toLower(icu::Locale::getRoot());
    return toUTF8(value);
}

}  // namespace unicode
