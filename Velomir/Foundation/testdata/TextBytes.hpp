#pragma once
// For tests: a string's bytes as the readers of model and voice files take them.
#include <cstdint>
#include <span>
#include <string>

namespace velomir::testing {

inline std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace velomir::testing
