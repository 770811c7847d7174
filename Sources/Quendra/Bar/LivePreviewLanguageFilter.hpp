#pragma once
// The check the live timer makes before a re-recognized live line replaces the one on the bar:
// a redo that came back in a language the user does not use is skipped, and the bar keeps the
// line it shows. Only a near-certain foreign verdict skips; every doubtful case shows the line.
#include "Platform/NaturalLanguage/LanguageRecognizer.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

// The language of a tag without region or script, lower-cased ("en-AU" and "en_US" give "en",
// "zh-Hans-CN" gives "zh"); every Norwegian tag ("no", "nn", "nb") gives "nb"; empty when the
// tag has no piece.
std::string baseLanguageCode(std::string_view identifier);

// The recognizer's hypotheses for one text.
using LanguageHypotheses = std::function<std::vector<naturallanguage::LanguageHypothesis>(std::string_view text)>;

// Nothing when the line may be shown: it fits the languages (plus `dictationLanguage`, treated as
// one more entry), is too short to judge or has no letters. Otherwise the base code of the
// language it was recognized in, which means the redo is to be skipped.
std::optional<std::string> shouldShowLiveLine(std::string_view line, const std::vector<std::string>& languages,
                                              const std::optional<std::string>& dictationLanguage = std::nullopt);
// The same with the given recognizer (a fresh platform recognizer per call above).
std::optional<std::string> shouldShowLiveLine(std::string_view line, const std::vector<std::string>& languages,
                                              const std::optional<std::string>& dictationLanguage,
                                              const LanguageHypotheses& recognize);

}  // namespace quendra
