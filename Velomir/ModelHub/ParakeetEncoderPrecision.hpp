#pragma once
// The encoder build of the Parakeet TDT v3 set: the repository's three builds, and fp16, which
// the set made from the maker's checkpoint takes besides int8.
#include "Velomir/Foundation/RawValues.hpp"

#include <string_view>

namespace velomir {

enum class ParakeetEncoderPrecision { int8, int8V2, int4, fp16 };

constexpr RawValueTable<ParakeetEncoderPrecision, 4> rawValueTable(ParakeetEncoderPrecision) {
    return {{{{ParakeetEncoderPrecision::int8, "int8"},
              {ParakeetEncoderPrecision::int8V2, "int8-v2"},
              {ParakeetEncoderPrecision::int4, "int4"},
              {ParakeetEncoderPrecision::fp16, "fp16"}}}};
}

// "Encoder.mlmodelc", "Encoder_v2.mlmodelc", "EncoderInt4.mlmodelc" or "EncoderFp16.mlmodelc".
std::string_view encoderFileName(ParakeetEncoderPrecision precision);
// The set's decoder and joint: "Decoder.mlmodelc" and "JointDecisionv3.mlmodelc", the fp16 set's
// "DecoderFp16.mlmodelc" and "JointDecisionv3Fp16.mlmodelc" (so the two sets share a folder).
std::string_view decoderFileName(ParakeetEncoderPrecision precision);
std::string_view jointDecisionV3FileName(ParakeetEncoderPrecision precision);

}  // namespace velomir
