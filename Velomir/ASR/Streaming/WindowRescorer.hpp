#pragma once
// Rescoring of a recognized text against a custom vocabulary: what the streaming recognizers need
// of a vocabulary boosting session, behind an interface so that a stream can be tested with a
// scripted rescorer. Nothing means the text is left as it is.
#include "Velomir/ASR/ASRResult.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velomir {

struct VocabularyBoostingSession;

class WindowRescorer {
public:
    struct Replacement {
        std::string originalWord;
        std::optional<std::string> replacementWord;
        bool shouldReplace = false;
    };
    struct Output {
        std::string text;
        std::vector<std::string> detectedTerms;
        std::vector<Replacement> replacements;
    };
    virtual ~WindowRescorer() = default;
    // `timings` are relative to the first sample of `samples`, the audio they were heard in.
    virtual std::optional<Output> apply(const std::string& text, const std::vector<TokenTiming>& timings,
                                        std::span<const float> samples) const = 0;
};

// A boosting session as a rescorer (it never throws; it logs its own failures).
std::shared_ptr<const WindowRescorer> makeSessionRescorer(VocabularyBoostingSession session);

}  // namespace velomir
