// The C interface: arguments checked, the language's normalizer run, the result handed over as a
// malloc'd C string. No exception crosses into C: a failure for one input (memory running out)
// gives NULL, and only a broken built-in grammar ends the process (in the grammar cells).
#include "TextNorm/lib/textnorm.h"

#include "TextNorm/fst/normalizers.hpp"
#include "TextNorm/lib/custom_rules.hpp"
#include "TextNorm/lib/spoken_pipeline.hpp"
#include "TextNorm/lib/tn_pipeline.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

char* handedOver(const std::string& result) {
    // A C string cannot carry a NUL byte of its own.
    if (result.find('\0') != std::string::npos) return nullptr;
    auto* copy = static_cast<char*>(std::malloc(result.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, result.c_str(), result.size() + 1);
    return copy;
}

// The work's result handed over; NULL when the work failed for this input.
template <typename Work>
char* handedOverResultOf(Work work) {
    try {
        return handedOver(work());
    } catch (...) {
        return nullptr;
    }
}

// The pipeline's result for a valid UTF-8 text; NULL for NULL or malformed text.
template <typename Pipeline>
char* normalizedText(const char* text, Pipeline pipeline) {
    if (!text) return nullptr;
    const std::string_view input(text);
    if (!unicode::isValidUTF8(input)) return nullptr;
    return handedOverResultOf([&] { return pipeline(input); });
}

// A rule's key or value: NULL and malformed UTF-8 are none.
bool isText(const char* text) { return text && unicode::isValidUTF8(text); }

}  // namespace

extern "C" char* nemo_tn_normalize(const char* text) { return normalizedText(text, textnorm::lib::tn_normalize); }

extern "C" char* nemo_tn_normalize_sentence(const char* text) {
    return normalizedText(text, [](std::string_view input) { return textnorm::lib::tn_normalize_sentence_with_max_span(input, 16); });
}

extern "C" char* nemo_tn_fst(const char* text, const char* lang) {
    if (!text || !lang) return nullptr;
    const std::string_view input(text);
    const std::string_view code(lang);
    if (!unicode::isValidUTF8(input) || !unicode::isValidUTF8(code)) return nullptr;
    const auto* normalizer = textnorm::fst::normalizerFor(code);
    if (!normalizer) return nullptr;
    return handedOverResultOf([&] { return normalizer->normalize(input); });
}

extern "C" char* nemo_normalize(const char* text) { return normalizedText(text, textnorm::lib::itn_normalize); }

extern "C" char* nemo_normalize_sentence(const char* text) { return nemo_normalize_sentence_with_options(text, 0, 0, 0); }

extern "C" char* nemo_normalize_sentence_with_options(const char* text, int32_t grouped_numbers, uint32_t max_span_tokens,
                                                      int32_t keep_second) {
    constexpr std::uint32_t defaultSpanTokens = 16;
    const std::uint32_t limit = max_span_tokens == 0 ? defaultSpanTokens : max_span_tokens;
    return normalizedText(text, [&](std::string_view input) {
        return textnorm::lib::itn_normalize_sentence_with_max_span(input, limit, grouped_numbers != 0, keep_second != 0);
    });
}

extern "C" void nemo_add_rule(const char* key, const char* value) {
    if (isText(key) && isText(value)) textnorm::custom_rules::add_rule(key, value);
}

extern "C" bool nemo_remove_rule(const char* key) { return isText(key) && textnorm::custom_rules::remove_rule(key); }

extern "C" void nemo_clear_rules(void) { textnorm::custom_rules::clear_rules(); }

extern "C" uint64_t nemo_rule_count(void) { return textnorm::custom_rules::rule_count(); }

extern "C" void nemo_free_string(char* s) { std::free(s); }

extern "C" const char* nemo_version(void) {
    static const char version[] = "0.3.0";
    return version;
}
