#pragma once
// Which language a text is written in: the recognizer is given a text and names the most likely
// languages with their probabilities. Backed by the Compact Language Detector 2, whose scores are
// the shares of the text each language explains; those shares, among the languages it named,
// become the probabilities. A result the detector itself calls unreliable gives no hypothesis.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace naturallanguage {

struct LanguageHypothesis {
    std::string language;  // BCP 47 code, such as "en", "zh-Hant", "he"
    double probability = 0;
    bool operator==(const LanguageHypothesis&) const = default;
};

class LanguageRecognizer {
public:
    // Adds the text to what the recognizer judges (several calls judge the texts together).
    void processString(std::string_view text);
    // Forgets every text given so far.
    void reset();

    // At most `maximum` hypotheses, the most likely first; none for an empty or undecidable text
    // or a text that is not valid UTF-8.
    std::vector<LanguageHypothesis> languageHypotheses(size_t maximum) const;

private:
    std::string text_;
};

}  // namespace naturallanguage
