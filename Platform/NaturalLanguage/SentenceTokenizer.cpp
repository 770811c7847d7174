#include "Platform/NaturalLanguage/SentenceTokenizer.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

namespace naturallanguage {

std::vector<TextRange> sentenceRanges(std::string_view text) {
    std::vector<TextRange> ranges;
    if (text.empty()) return ranges;
    UErrorCode status = U_ZERO_ERROR;
    // Over the UTF-8 text itself, so the boundaries are byte offsets; invalid bytes read as U+FFFD.
    UText* input = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return {{0, text.size()}};
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createSentenceInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status)) breaks->setText(input, status);
    if (U_FAILURE(status)) {
        utext_close(input);
        return {{0, text.size()}};
    }
    for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks->next())
        ranges.push_back({static_cast<size_t>(start), static_cast<size_t>(end)});
    utext_close(input);
    return ranges;
}

}  // namespace naturallanguage
