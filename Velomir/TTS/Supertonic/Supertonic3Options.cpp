/*
 * Converts estimator options and voice names to and from text; variantName() and fromVariantName()
 * mirror each other for the two quantized kinds, while fp16 has no variant name but is still read
 * from "fp16".
 */
#include "Velomir/TTS/Supertonic/Supertonic3Options.hpp"

namespace velomir {

std::optional<std::string> Supertonic3VectorEstimator::variantName() const {
    switch (kind) {
        case Kind::dynamic: return "dyn-" + std::string(rawValue(quantization));
        case Kind::aneBucketed: return "ane-" + std::string(rawValue(quantization));
        case Kind::fp16Dynamic: break;
    }
    return std::nullopt;
}

std::optional<Supertonic3VectorEstimator> Supertonic3VectorEstimator::fromVariantName(std::string_view text) {
    if (text == "fp16") return fp16Dynamic();
    // Both prefixes are four characters long and a quantization must follow. This also keeps
    // substr(4) within the text.
    if (text.size() <= 4) return std::nullopt;
    const auto quantization = fromRawValue<Supertonic3Quantization>(text.substr(4));
    if (!quantization) return std::nullopt;
    if (text.starts_with("dyn-")) return dynamic(*quantization);
    if (text.starts_with("ane-")) return aneBucketed(*quantization);
    return std::nullopt;
}

// The quantization has no meaning for fp16Dynamic, so two such options are equal whatever it
// holds.
bool Supertonic3VectorEstimator::operator==(const Supertonic3VectorEstimator& other) const {
    return kind == other.kind && (kind == Kind::fp16Dynamic || quantization == other.quantization);
}

namespace Supertonic3Voices {

std::optional<Supertonic3Voice> fromName(std::string_view name) {
    std::string upper(name);
    // Raises only ASCII letters, independent of the locale, so lower-case names are found too;
    // other characters stay as they are.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return fromRawValue<Supertonic3Voice>(upper);
}

std::string voiceStylePath(Supertonic3Voice voice) {
    return "voice_styles/" + std::string(rawValue(voice)) + ".json";
}

}  // namespace Supertonic3Voices

}  // namespace velomir
