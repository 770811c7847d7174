#pragma once
// Multilingual token ids decoded: the readable text and the language of the first language tag
// among them (its code without angle brackets); no language when no tag with a piece occurred.
#include <optional>
#include <string>

namespace velomir {

struct NemotronMultilingualDecoded {
    std::string text;
    std::optional<std::string> detectedLanguage;

    bool operator==(const NemotronMultilingualDecoded&) const = default;
};

}  // namespace velomir
