#pragma once
// The cheap way the generated language-model sets hand a stateful decode its prompt length: the
// prefill fills both key/value cache outputs ("kv_k", "kv_v") with the length as half floats,
// and the decode reads the first value of a cache state back as an int32 [1].
#include "tools/mlbundle/BundleBuilder.hpp"

#include <string>

namespace mlbundle {

// Outputs "kv_k" and "kv_v" of `cacheShape` (rank 2), every value the int32 [1] `length`.
void outputLengthFilledCaches(BundleBuilder& b, const std::string& length, const Shape& cacheShape);

// The first value of `state` (fp16, rank 4, of `stateShape`) as the int32 [1] `name`.
std::string lengthFromCacheState(BundleBuilder& b, const std::string& state, const Shape& stateShape,
                                 const std::string& name);

}  // namespace mlbundle
