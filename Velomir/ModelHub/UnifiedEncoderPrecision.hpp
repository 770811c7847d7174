#pragma once
// The encoder build of the unified streaming recognizer: 8-bit quantized or half precision.
#include "Velomir/Foundation/RawValues.hpp"

namespace velomir {

enum class UnifiedEncoderPrecision { int8, fp16 };

constexpr RawValueTable<UnifiedEncoderPrecision, 2> rawValueTable(UnifiedEncoderPrecision) {
    return {{{{UnifiedEncoderPrecision::int8, "int8"}, {UnifiedEncoderPrecision::fp16, "fp16"}}}};
}

}  // namespace velomir
