#pragma once
// The two published sizes of the CTC keyword model and the hub repository of each.
#include "Velomir/ModelHub/Repo.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

enum class CtcModelVariant { ctc110m, ctc06b };

// Both, in this order.
const std::vector<CtcModelVariant>& allCtcModelVariants();
// "ctc110m", "ctc06b"; a variant from exactly one of them.
std::string_view rawValue(CtcModelVariant variant);
std::optional<CtcModelVariant> ctcModelVariantFromRawValue(std::string_view text);
// "Parakeet CTC 110M (hybrid)", "Parakeet CTC 0.6B (pure)".
std::string_view displayName(CtcModelVariant variant);
Repo repo(CtcModelVariant variant);

}  // namespace velomir
