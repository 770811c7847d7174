/*
 * Pins down the reading of padded and dense arrays, the exact failure texts, and the per-layer
 * cache hand-over. Inputs are chosen so that a wrong offset shows up as a wrong number. Failures
 * go through one helper that turns the thrown error into its text, so each check compares plain
 * strings.
 */
#include "Velomir/Foundation/HalfFloatArrays.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLState.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

// Other exception types pass through and fail the test, so a match also proves the error's type.
std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const FloatArrayError& error) {
        return error.what();
    }
    return "no failure";
}

TEST(HalfFloatArrays, ReadsRowsThroughOuterStridesInBothFloatTypes) {
    std::vector<float> padded(2 * 8200);
    // Each element holds its own storage index, so a value read back tells which offset it came
    // from.
    std::iota(padded.begin(), padded.end(), 0.0f);
    const auto dense = MLMultiArray::wrap(padded.data(), {2, 8194}, MLMultiArrayDataType::float32, {8194, 1});
    // Same storage as `dense`, but rows start 8200 elements apart for 8194 used, leaving six
    // unused values after each.
    const auto gaps = MLMultiArray::wrap(padded.data(), {2, 8194}, MLMultiArrayDataType::float32, {8200, 1});
    const auto read = readFloats(*dense);
    ASSERT_EQ(read.size(), 16388u);
    EXPECT_EQ(read[8194], 8194.0f);
    const auto skipped = readFloats(*gaps);
    ASSERT_EQ(skipped.size(), 16388u);
    EXPECT_EQ(skipped[8193], 8193.0f);
    EXPECT_EQ(skipped[8194], 8200.0f);  // the six padding values after row 0 are skipped
    EXPECT_EQ(skipped.back(), 8200.0f + 8193.0f);

    // Three axes make the row number split over two outer indices. The values run from -2 to 3.5
    // in steps of 0.5, which half precision holds exactly, so equality is fair.
    auto halves = MLMultiArray::make({3, 2, 2}, MLMultiArrayDataType::float16);
    for (std::size_t i = 0; i < 12; ++i) halves->setValue(i, 0.5 * double(i) - 2);
    const auto widened = readFloats(*halves);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(widened[i], 0.5f * float(i) - 2) << i;
}

TEST(HalfFloatArrays, RefusesAnInnerStrideOtherThanOneAndOtherElementTypes) {
    std::vector<float> storage(8);
    const auto strided = MLMultiArray::wrap(storage.data(), {2, 2}, MLMultiArrayDataType::float32, {4, 2});
    EXPECT_EQ(failureOf([&] { readFloats(*strided); }), "innermost stride [4, 2] unsupported");
    EXPECT_EQ(failureOf([&] { readFloats(*MLMultiArray::make({}, MLMultiArrayDataType::float32)); }),
              "innermost stride [] unsupported");  // a scalar has no innermost stride
    // The array has no elements, yet the type is still refused: the check comes before the early
    // return for empty arrays.
    EXPECT_EQ(failureOf([&] {
                  readFloats(*MLMultiArray::make({0, 4}, MLMultiArrayDataType::int32));
              }),
              "unexpected MLMultiArray dataType 131104");
    EXPECT_EQ(failureOf([&] { requireValues(std::vector<float>(3), 4, "logits"); }),
              "logits holds 3 values, fewer than 4");
}

TEST(HalfFloatArrays, HandsEachLayersSliceIntoItsStateBufferAndChecksTheCounts) {
    const auto half = MLMultiArrayDataType::float16;
    // Builds a state with two layers of key and value buffers, each of `size` elements of `type`,
    // so the size and type checks can be provoked separately.
    const auto state = [&](std::int64_t size, MLMultiArrayDataType type) {
        std::map<std::string, std::shared_ptr<MLMultiArray>> buffers;
        for (const char* name : {"k0", "k1", "v0", "v1"}) buffers[name] = MLMultiArray::make({size}, type);
        return std::make_shared<coreml::MLState>(std::move(buffers));
    };
    const LayerCacheLayout layout{"k", "v", 2, 3};
    // 0.1 has no exact half-precision form, so the check on "v1" compares with the value rounded
    // through _Float16.
    const std::vector<float> keys{1, 2, 3, 4, 5, 6}, values{-1, -2, -3, -4, -5, 0.1f};
    const auto filled = state(3, half);
    loadLayerCaches(*filled, layout, keys, values);
    // Layer 1 starts at 1 × 3, so its last element is keys[5], which is 6.
    filled->withMultiArray("k1", [](MLMultiArray& buffer) { EXPECT_EQ(buffer.value(2), 6.0); });
    filled->withMultiArray("v1", [](MLMultiArray& buffer) { EXPECT_EQ(buffer.value(2), double(_Float16(0.1f))); });
    filled->withMultiArray("v0", [](MLMultiArray& buffer) { EXPECT_EQ(buffer.value(0), -1.0); });

    EXPECT_EQ(failureOf([&] { loadLayerCaches(*state(3, half), layout, std::vector<float>(5), values); }),
              "the key cache holds 5 values, fewer than 6");
    // Two half floats are 4 bytes, short of the 6 that three need.
    EXPECT_EQ(failureOf([&] { loadLayerCaches(*state(2, half), layout, keys, values); }),
              "state buffer k0 holds no 3 half floats");
    // Here the 12 bytes are enough and only the element type is wrong.
    EXPECT_EQ(failureOf([&] { loadLayerCaches(*state(3, MLMultiArrayDataType::float32), layout, keys, values); }),
              "state buffer k0 holds no 3 half floats");

    auto untouched = MLMultiArray::make({2}, half);
    untouched->setValue(0, 7);
    writeFloat16({}, *untouched);
    EXPECT_EQ(untouched->value(0), 7.0);
}

}  // namespace
}  // namespace velomir
