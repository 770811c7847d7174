#pragma once
// How the Pocket synthesizer's models are built and placed; together they pick its file set.
#include "Velomir/Foundation/RawValues.hpp"

namespace velomir {

// Printed as "fp16" and "int8"; chooses between the two flow-LM step models of the GPU placement.
enum class PocketTtsPrecision { fp16, int8 };

constexpr RawValueTable<PocketTtsPrecision, 2> rawValueTable(PocketTtsPrecision) {
    return {{{{PocketTtsPrecision::fp16, "fp16"}, {PocketTtsPrecision::int8, "int8"}}}};
}

enum class PocketTtsModelPlacement { gpu, ane, aneState };

constexpr RawValueTable<PocketTtsModelPlacement, 3> rawValueTable(PocketTtsModelPlacement) {
    return {{{{PocketTtsModelPlacement::gpu, "gpu"},
              {PocketTtsModelPlacement::ane, "ane"},
              {PocketTtsModelPlacement::aneState, "ane-state"}}}};
}

}  // namespace velomir
