#pragma once
// The thresholds and switches of the vocabulary rescorer (VocabularyRescorer::Config): the
// default a boosting session takes when it is given none, and the preset sessions may choose.
// Each is built once, on first use, from the environment of that moment (see
// ContextBiasingConstants for the variables and how they are read).
#include <cstdint>
#include <string>

namespace velomir {

struct VocabularyRescorerConfig {
    bool useAdaptiveThresholds = true;       // scale the boost by the term's token count
    std::int64_t referenceTokenCount = 3;    // token count above which the boost grows
    std::int64_t shortTermCbwTaperPivot = 1;  // token count below which the boost tapers (<= 1: never)
    float shortTermCbwTaperExponent = 2.0f;
    float spotterRescueMinSimilarity = 0.0f;           // one-word spans
    float spotterRescueMultiWordMinSimilarity = 0.0f;  // spans of two or more words
    bool spotterRescueEnabled = true;

    bool operator==(const VocabularyRescorerConfig&) const = default;

    // The boost added to a term of `tokenCount` CTC tokens: `base` unchanged without adaptive
    // thresholds; tapered as (max(n, 1) / pivot)^exponent below a pivot of 2 or more; grown by
    // 1 + 0.3 log2(n / referenceTokenCount) above the reference count.
    float effectiveBoost(std::int64_t tokenCount, float base) const;

    // ASRError::processingFailed naming the first field out of range and its value: a reference
    // token count below 1, a taper exponent that is no finite number, rescue floors outside
    // [0, 1].
    void validate() const;
    // Every field as "name=value", comma-separated.
    std::string describe() const;

    // Config.default: the taper and the rescue from ORVEL_CBW_TAPER_PIVOT, ORVEL_CBW_TAPER_EXP,
    // ORVEL_SPOTTER_MIN_SIM, ORVEL_SPOTTER_MIN_SIM_MULTI and ORVEL_SPOTTER_RESCUE.
    static const VocabularyRescorerConfig& defaults();
    // The session preset: rescue floors 0.3 and 0.5 whatever the environment says; the taper and
    // the rescue switch as in defaults().
    static const VocabularyRescorerConfig& sessionPreset();

    // What the two would be if built now (the cached ones are built by these).
    static VocabularyRescorerConfig defaultsFromEnvironment();
    static VocabularyRescorerConfig sessionPresetFromEnvironment();
};

}  // namespace velomir
