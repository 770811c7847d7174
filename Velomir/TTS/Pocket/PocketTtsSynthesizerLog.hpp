#pragma once
// The logger of the synthesis core's operations (category "PocketTtsSynthesizer").
#include "Velomir/Foundation/AppLogger.hpp"

namespace velomir::PocketTtsSynthesizer {

inline const AppLogger& logger() {
    static const AppLogger shared("PocketTtsSynthesizer");
    return shared;
}

}  // namespace velomir::PocketTtsSynthesizer
