#pragma once
// The Canary recognizer's encoder and decoder builds.
#include "Velomir/Foundation/RawValues.hpp"

namespace velomir {

enum class CanaryPrecision { int4, fp16, int8 };

constexpr RawValueTable<CanaryPrecision, 3> rawValueTable(CanaryPrecision) {
    return {{{{CanaryPrecision::int4, "int4"},
              {CanaryPrecision::fp16, "fp16"},
              {CanaryPrecision::int8, "int8"}}}};
}

}  // namespace velomir
