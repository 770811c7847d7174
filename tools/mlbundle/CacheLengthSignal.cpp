/*
 * Adds the graph operations that carry a prompt length through key/value caches: one function
 * floods both cache outputs with the number, the other picks it out of a cache state again. They
 * agree on half floats and on the value being in the first element.
 */
#include "tools/mlbundle/CacheLengthSignal.hpp"

namespace mlbundle {

void outputLengthFilledCaches(BundleBuilder& b, const std::string& length, const Shape& cacheShape) {
    // The length becomes [1, 1] so that tile can repeat it along both cache axes: 7 with a cache
    // shape of {2, 64} gives 2 × 64 values of 7.0. Half floats hold every whole number only up to
    // 2048, so 2049 would come back as 2048.
    const auto half = b.op("cast",
                           {{"x", b.op("reshape", {{"x", length}, {"shape", b.integers("length_2d", {1, 1})}},
                                       {"length_2d_value", DataType::int32, {1, 1}})},
                            {"dtype", b.text("half_type", "fp16")}},
                           {"length_half", DataType::float16, {1, 1}});
    for (const std::string name : {"kv_k", "kv_v"})
        b.output(b.op("tile", {{"x", half}, {"reps", b.integers(name + "_reps", {cacheShape[0], cacheShape[1]})}},
                      {name, DataType::float16, cacheShape}));
}

std::string lengthFromCacheState(BundleBuilder& b, const std::string& state, const Shape& stateShape,
                                 const std::string& name) {
    const auto cache = b.op("read_state", {{"input", state}}, {"cache", DataType::float16, stateShape});
    // One element is enough, since the prefill wrote the same value everywhere.
    const auto first = b.op("slice_by_size",
                            {{"x", cache},
                             {"begin", b.integers("first_begin", {0, 0, 0, 0})},
                             {"size", b.integers("first_size", {1, 1, 1, 1})}},
                            {"first", DataType::float16, {1, 1, 1, 1}});
    const auto flat = b.op("reshape", {{"x", first}, {"shape", b.integers("flat_shape", {1})}},
                           {"first_flat", DataType::float16, {1}});
    return b.op("cast", {{"x", flat}, {"dtype", b.text("int_type", "int32")}}, {name, DataType::int32, {1}});
}

}  // namespace mlbundle
