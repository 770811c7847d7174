#pragma once
// The numbers of context biasing in one place: the defaults of a custom vocabulary, of the CTC
// keyword spotter and of the rescorer, the vocabulary size classes, and the few tunables an
// experiment may override from the environment. The accessors read the environment at every
// call (only the rescorer's configurations, VocabularyRescorerConfig, keep what they read).
#include <cstddef>
#include <cstdint>
#include <optional>

namespace velomir::ContextBiasingConstants {

inline constexpr int wildcardTokenId = -1;  // matches any token in a keyword lattice
inline constexpr int defaultBlankId = 1024;
inline constexpr float defaultMinSpotterScore = -15.0f;
inline constexpr float defaultMinCtcScore = -12.0f;
inline constexpr float defaultTemperature = 1.0f;
inline constexpr float defaultBlankBias = 0.0f;
inline constexpr float defaultAlpha = 0.5f;
inline constexpr float defaultMinSimilarity = 0.52f;
inline constexpr float defaultMinCombinedConfidence = 0.54f;
// Below this length ratio a single short word needs shortWordMinSimilarity.
inline constexpr float shortWordLengthRatio = 0.75f;
inline constexpr float shortWordMinSimilarity = 0.8f;
// The floor of a multi-word span that holds a stop word.
inline constexpr float stopwordSpanMinSimilarity = 0.85f;
inline constexpr std::size_t smallVocabularyMaxTerms = 10;    // inclusive
inline constexpr std::size_t mediumVocabularyMaxTerms = 100;  // inclusive
inline constexpr int defaultMinTermLength = 3;

// The similarity floor of a vocabulary's size class and its context-biasing weight (the boost
// added to a term's CTC score before it is compared with the recognized words).
struct VocabSizeConfig {
    float minSimilarity;
    float cbw;
    bool operator==(const VocabSizeConfig&) const = default;
};

// Up to 10 terms 0.50, up to 100 0.55, more 0.60; the weight is 4.5 in every class.
VocabSizeConfig vocabSizeConfig(std::size_t termCount);

// The environment readers: nothing for an absent variable or a value that does not parse.
// An integer is an optional sign and ASCII digits only, within 64 bits; a float is what the C
// locale's strtof takes whole, without leading blanks; a Boolean is 1/true/yes/on or
// 0/false/no/off in any letter case.
std::optional<std::int64_t> environmentInt(const char* name);
std::optional<float> environmentFloat(const char* name);
std::optional<bool> environmentBool(const char* name);

std::int64_t cbwTaperPivot();                                // ORVEL_CBW_TAPER_PIVOT, else 1
float cbwTaperExponent();                                    // ORVEL_CBW_TAPER_EXP, else 2.0
std::optional<float> spotterMinSimilarityOverride();         // ORVEL_SPOTTER_MIN_SIM
std::optional<float> spotterMultiWordMinSimilarityOverride();  // ORVEL_SPOTTER_MIN_SIM_MULTI
bool spotterRescueEnabled();                                 // ORVEL_SPOTTER_RESCUE, else true

}  // namespace velomir::ContextBiasingConstants
