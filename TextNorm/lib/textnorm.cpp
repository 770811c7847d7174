// The C interface: arguments checked, the language's normalizer run, the result handed over as a
// malloc'd C string. No exception crosses into C: a fault inside the library ends the process.
#include "TextNorm/lib/textnorm.h"

#include "TextNorm/fst/normalizers.hpp"
#include "TextNorm/lib/custom_rules.hpp"
#include "TextNorm/lib/spoken_pipeline.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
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

[[noreturn]] void internalFault(const char* what) {
    std::fprintf(stderr, "velomir-textnorm: internal fault: %s\n", what);
    std::abort();
}

// Runs `work`, a fault inside it ending the process.
template <typename Work> auto guarded(Work work) {
    try {
        return work();
    } catch (const std::exception& error) {
        internalFault(error.what());
    } catch (...) {
        internalFault("unknown exception");
    }
}

bool isText(const char* text) { return text && unicode::isValidUTF8(text); }

}  // namespace

extern "C" char* nemo_tn_fst(const char* text, const char* lang) {
    if (!isText(text) || !isText(lang)) return nullptr;
    const auto* normalizer = textnorm::fst::normalizerFor(lang);
    if (!normalizer) return nullptr;
    return guarded([&] { return handedOver(normalizer->normalize(text)); });
}

extern "C" char* nemo_normalize(const char* text) {
    if (!isText(text)) return nullptr;
    return guarded([&] { return handedOver(textnorm::itn_normalize(text)); });
}

extern "C" char* nemo_normalize_sentence(const char* text) { return nemo_normalize_sentence_with_options(text, 0, 0, 0); }

extern "C" char* nemo_normalize_sentence_with_options(const char* text, int32_t grouped_numbers, uint32_t max_span_tokens,
                                                      int32_t keep_second) {
    if (!isText(text)) return nullptr;
    constexpr std::uint32_t defaultSpanTokens = 16;
    const std::uint32_t limit = max_span_tokens == 0 ? defaultSpanTokens : max_span_tokens;
    return guarded([&] {
        return handedOver(textnorm::itn_normalize_sentence_with_max_span(text, limit, grouped_numbers != 0, keep_second != 0));
    });
}

extern "C" void nemo_add_rule(const char* key, const char* value) {
    if (!isText(key) || !isText(value)) return;
    guarded([&] { textnorm::custom_rules::add_rule(key, value); });
}

extern "C" bool nemo_remove_rule(const char* key) {
    if (!isText(key)) return false;
    return guarded([&] { return textnorm::custom_rules::remove_rule(key); });
}

extern "C" void nemo_clear_rules(void) { textnorm::custom_rules::clear_rules(); }

extern "C" uint64_t nemo_rule_count(void) { return textnorm::custom_rules::rule_count(); }

extern "C" void nemo_free_string(char* s) { std::free(s); }

extern "C" const char* nemo_version(void) {
    static const char version[] = "0.3.0";
    return version;
}
