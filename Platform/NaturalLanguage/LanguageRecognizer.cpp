#include "Platform/NaturalLanguage/LanguageRecognizer.hpp"

#include <cstdio>  // the detector's header uses FILE without including it
#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

#include <algorithm>
#include <climits>
#include <map>

namespace naturallanguage {
namespace {

// The detector still writes a few retired ISO 639 codes.
std::string currentCode(std::string code) {
    static const std::map<std::string, std::string> renamed{{"iw", "he"}, {"jw", "jv"}, {"in", "id"}, {"ji", "yi"}};
    auto found = renamed.find(code);
    return found == renamed.end() ? code : found->second;
}

}  // namespace

void LanguageRecognizer::processString(std::string_view text) {
    if (!text_.empty() && !text.empty()) text_ += '\n';
    text_ += text;
}

void LanguageRecognizer::reset() { text_.clear(); }

std::vector<LanguageHypothesis> LanguageRecognizer::languageHypotheses(size_t maximum) const {
    std::vector<LanguageHypothesis> hypotheses;
    if (maximum == 0 || text_.empty() || text_.size() > static_cast<size_t>(INT_MAX)) return hypotheses;

    CLD2::CLDHints hints{nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
    CLD2::Language languages[3];
    int percents[3] = {0, 0, 0};
    double scores[3];
    int textBytes = 0;
    bool reliable = false;
    int validPrefix = 0;
    CLD2::ExtDetectLanguageSummaryCheckUTF8(text_.data(), static_cast<int>(text_.size()), true, &hints, 0,
                                            languages, percents, scores, nullptr, &textBytes, &reliable,
                                            &validPrefix);
    if (!reliable || validPrefix != static_cast<int>(text_.size())) return hypotheses;

    int named = 0;
    for (int i = 0; i < 3; ++i) {
        if (languages[i] == CLD2::UNKNOWN_LANGUAGE || languages[i] == CLD2::TG_UNKNOWN_LANGUAGE || percents[i] <= 0)
            continue;
        hypotheses.push_back({currentCode(CLD2::LanguageCode(languages[i])), static_cast<double>(percents[i])});
        named += percents[i];
    }
    for (auto& hypothesis : hypotheses) hypothesis.probability /= named;
    std::stable_sort(hypotheses.begin(), hypotheses.end(),
                     [](const auto& a, const auto& b) { return a.probability > b.probability; });
    if (hypotheses.size() > maximum) hypotheses.resize(maximum);
    return hypotheses;
}

}  // namespace naturallanguage
