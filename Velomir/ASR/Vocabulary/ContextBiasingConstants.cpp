/*
 * Turns a vocabulary's size into its thresholds and environment strings into typed tunables. The
 * readers look the variable up at the call and parse it strictly; the named accessors pass the
 * result on or put a default in its place, so a mistyped value acts like an absent one.
 */
#include "Velomir/ASR/Vocabulary/ContextBiasingConstants.hpp"

#include "Velomir/Foundation/DecimalIdentifier.hpp"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace velomir::ContextBiasingConstants {
namespace {

const char* value(const char* name) { return std::getenv(name); }

// Made on first use and kept for the life of the process. Null means the creation failed, which
// has to be checked before use.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

}  // namespace

VocabSizeConfig vocabSizeConfig(std::size_t termCount) {
    // Tested from the largest class down: 11 terms fail this test and pass the next, giving 0.55.
    if (termCount > mediumVocabularyMaxTerms) return {0.60f, 4.5f};
    if (termCount > smallVocabularyMaxTerms) return {0.55f, 4.5f};
    return {0.50f, 4.5f};
}

std::optional<std::int64_t> environmentInt(const char* name) {
    const char* text = value(name);
    if (!text) return std::nullopt;
    return parseDecimalInteger(text);
}

std::optional<float> environmentFloat(const char* name) {
    const char* text = value(name);
    // strtof_l skips leading blanks by itself, so they have to be refused before it runs.
    if (!text || text[0] == '\0' || std::strchr("\t\n\v\f\r ", text[0])) return std::nullopt;
    const locale_t locale = cLocale();
    if (locale == locale_t(nullptr)) return std::nullopt;
    char* end = nullptr;
    const float result = strtof_l(text, &end, locale);
    // Stopping early counts as failure: "1,5" ends at the comma because the C locale's decimal
    // mark is a point.
    if (end == text || *end != '\0') return std::nullopt;
    return result;
}

std::optional<bool> environmentBool(const char* name) {
    const char* text = value(name);
    if (!text) return std::nullopt;
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    for (const char* yes : {"1", "true", "yes", "on"})
        if (lowered == yes) return true;
    for (const char* no : {"0", "false", "no", "off"})
        if (lowered == no) return false;
    return std::nullopt;
}

std::int64_t cbwTaperPivot() { return environmentInt("ORVEL_CBW_TAPER_PIVOT").value_or(1); }
float cbwTaperExponent() { return environmentFloat("ORVEL_CBW_TAPER_EXP").value_or(2.0f); }
std::optional<float> spotterMinSimilarityOverride() { return environmentFloat("ORVEL_SPOTTER_MIN_SIM"); }
std::optional<float> spotterMultiWordMinSimilarityOverride() {
    return environmentFloat("ORVEL_SPOTTER_MIN_SIM_MULTI");
}
bool spotterRescueEnabled() { return environmentBool("ORVEL_SPOTTER_RESCUE").value_or(true); }

}  // namespace velomir::ContextBiasingConstants
