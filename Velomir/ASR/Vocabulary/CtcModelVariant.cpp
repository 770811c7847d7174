/*
 * Maps the CTC model sizes to their stored names, display names and hub repositories. The two-way
 * choices answer for ctc06b whenever the value is not ctc110m, so a new enumerator needs its own
 * branch in them and a place in the list.
 */
#include "Velomir/ASR/Vocabulary/CtcModelVariant.hpp"

namespace velomir {

const std::vector<CtcModelVariant>& allCtcModelVariants() {
    static const std::vector<CtcModelVariant> variants = {CtcModelVariant::ctc110m, CtcModelVariant::ctc06b};
    return variants;
}

std::string_view rawValue(CtcModelVariant variant) {
    return variant == CtcModelVariant::ctc110m ? "ctc110m" : "ctc06b";
}

std::optional<CtcModelVariant> ctcModelVariantFromRawValue(std::string_view text) {
    // Comparing against rawValue keeps both directions in step; the match is exact, so "CTC110M"
    // gives nullopt.
    for (auto variant : allCtcModelVariants())
        if (rawValue(variant) == text) return variant;
    return std::nullopt;
}

std::string_view displayName(CtcModelVariant variant) {
    return variant == CtcModelVariant::ctc110m ? "Parakeet CTC 110M (hybrid)" : "Parakeet CTC 0.6B (pure)";
}

Repo repo(CtcModelVariant variant) {
    return variant == CtcModelVariant::ctc110m ? Repo::parakeetCtc110m : Repo::parakeetCtc06b;
}

}  // namespace velomir
