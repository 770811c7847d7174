#pragma once
// The Paraformer recognizer's encoder and decoder builds. The raw value names the build.
#include "Velomir/Foundation/RawValues.hpp"

namespace velomir {

enum class ParaformerPrecision { fp16, int8 };

constexpr RawValueTable<ParaformerPrecision, 2> rawValueTable(ParaformerPrecision) {
    return {{{{ParaformerPrecision::fp16, "fp16"}, {ParaformerPrecision::int8, "int8"}}}};
}

}  // namespace velomir
