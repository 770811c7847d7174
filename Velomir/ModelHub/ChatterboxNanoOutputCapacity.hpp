#pragma once
// The Nano Chatterbox engine's output capacity: the extended set trades memory for longer audio.
#include "Velomir/Foundation/RawValues.hpp"

namespace velomir {

enum class ChatterboxNanoOutputCapacity { standard, extended };

constexpr RawValueTable<ChatterboxNanoOutputCapacity, 2> rawValueTable(
    ChatterboxNanoOutputCapacity) {
    return {{{{ChatterboxNanoOutputCapacity::standard, "standard"},
              {ChatterboxNanoOutputCapacity::extended, "extended"}}}};
}

}  // namespace velomir
