#pragma once
// Unit-length scaling of speaker embeddings, shared by the diarizers' speaker code.
#include <span>
#include <vector>

namespace velomir {

// Each value times 1 / max(norm, 1e-12), in single precision; an empty list stays empty.
std::vector<float> l2Normalized(std::span<const float> values);

}  // namespace velomir
