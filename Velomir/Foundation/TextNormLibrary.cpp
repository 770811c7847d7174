/*
 * Wraps a C library behind string views: texts are copied into terminated strings on the way in,
 * and normalized texts go through taken on the way out. The rules are held by the library, not
 * here, so a change made by one caller affects the others.
 */
#include "Velomir/Foundation/TextNormLibrary.hpp"

#include "TextNorm/lib/textnorm.h"

#include <algorithm>
#include <memory>

namespace velomir::TextNormLibrary {
namespace {

// The library's string copied and released; nothing for NULL.
std::optional<std::string> taken(char* result) {
    if (!result) return std::nullopt;
    // Owned before the copy, so the library's string is freed even if allocating the copy throws.
    const std::unique_ptr<char, void (*)(char*)> owned(result, nemo_free_string);
    return std::string(owned.get());
}

}  // namespace

std::string libraryText(std::string_view text) {
    std::string read(text);
    std::replace(read.begin(), read.end(), '\0', ' ');
    return read;
}

std::optional<std::string> tnFst(std::string_view text, std::string_view languageCode) {
    // Both temporaries live until the end of the full expression, so their pointers stay valid
    // throughout the call.
    return taken(nemo_tn_fst(libraryText(text).c_str(), libraryText(languageCode).c_str()));
}

std::optional<std::string> tnNormalize(std::string_view text) { return taken(nemo_tn_normalize(libraryText(text).c_str())); }

std::optional<std::string> tnNormalizeSentence(std::string_view text) {
    return taken(nemo_tn_normalize_sentence(libraryText(text).c_str()));
}

std::optional<std::string> normalize(std::string_view text) { return taken(nemo_normalize(libraryText(text).c_str())); }

std::optional<std::string> normalizeSentence(std::string_view text, std::uint32_t maxSpanTokens) {
    const std::string input = libraryText(text);
    // 0 selects the call without options, so it is not passed on as a limit of no tokens.
    return taken(maxSpanTokens == 0 ? nemo_normalize_sentence(input.c_str())
                                    : nemo_normalize_sentence_with_options(input.c_str(), 0, maxSpanTokens, 0));
}

void addRule(std::string_view spoken, std::string_view written) {
    nemo_add_rule(libraryText(spoken).c_str(), libraryText(written).c_str());
}

bool removeRule(std::string_view spoken) { return nemo_remove_rule(libraryText(spoken).c_str()); }

void clearRules() { nemo_clear_rules(); }

std::uint64_t ruleCount() { return nemo_rule_count(); }

std::optional<std::string> version() {
    // Copied but not freed, unlike the results that pass through taken.
    const char* version = nemo_version();
    if (!version) return std::nullopt;
    return std::string(version);
}

}  // namespace velomir::TextNormLibrary
