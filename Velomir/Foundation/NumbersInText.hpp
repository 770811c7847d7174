#pragma once
// Numbers inside the names of model outputs and pack tensors, for ordering and indexing them
// ("out_3" before "out_12", "transformer.layers.4.self_attn/cache" of layer 4), and lists of
// numbers in messages.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

// The longest run of characters with a numeric value at the end of the name, read as a decimal
// integer; nothing when the name does not end in one or the run is no decimal integer of 64 bits
// (a superscript digit or a fraction sign in it, say).
std::optional<std::int64_t> trailingNumber(std::string_view name);

// "[2, 1, 125, 16, 64]": a shape or a list of indices in a message.
std::string bracketedList(const std::vector<std::int64_t>& numbers);

}  // namespace velomir
