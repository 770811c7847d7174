#pragma once
// The encoder build of the Parakeet TDT v3 repository.
#include "Velomir/Foundation/RawValues.hpp"

#include <string_view>

namespace velomir {

enum class ParakeetEncoderPrecision { int8, int8V2, int4 };

constexpr RawValueTable<ParakeetEncoderPrecision, 3> rawValueTable(ParakeetEncoderPrecision) {
    return {{{{ParakeetEncoderPrecision::int8, "int8"},
              {ParakeetEncoderPrecision::int8V2, "int8-v2"},
              {ParakeetEncoderPrecision::int4, "int4"}}}};
}

// "Encoder.mlmodelc", "Encoder_v2.mlmodelc" or "EncoderInt4.mlmodelc".
std::string_view encoderFileName(ParakeetEncoderPrecision precision);

}  // namespace velomir
