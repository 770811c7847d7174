/*
 * Checks the tensor helpers by writing values in and reading them back as 32-bit floats, mostly
 * through floatValues. The inputs are small numbers that half precision holds exactly, so results
 * are compared for equality without a tolerance.
 */
#include "Velomir/TTS/Kokoro/KokoroAneTensors.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace velomir {
namespace {

namespace T = KokoroAneTensors;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

TEST(KokoroAneTensorsTest, ContiguityIgnoresDimensionsOfSizeOne) {
    std::vector<float> storage(16);
    // Strides 99 and 7 belong to dimensions of size 1 and are ignored; 4 where 3 is expected
    // leaves a gap between rows. The farthest element reached is index 6, within the 16 floats of
    // storage.
    const struct {
        coreml::MLShape shape, strides;
        bool contiguous;
    } cases[] = {{{2, 3}, {3, 1}, true}, {{2, 3}, {4, 1}, false}, {{1, 5}, {99, 1}, true}, {{3, 1}, {1, 7}, true}};
    for (const auto& row : cases) {
        const auto tensor = MLMultiArray::wrap(storage.data(), row.shape, MLMultiArrayDataType::float32, row.strides);
        EXPECT_EQ(T::isContiguous(*tensor), row.contiguous) << coreml::shapeText(row.strides);
    }
}

TEST(KokoroAneTensorsTest, NewTensorsAreAlignedZeroedAndReadBackTheirValues) {
    const auto empty = T::alignedArray({2, 3}, MLMultiArrayDataType::float16);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(empty->dataPointer()) % 64, 0u);
    EXPECT_EQ(T::floatValues(*empty), std::vector<float>(6, 0));
    // 65504 is the largest finite half-precision number, so even the top of the range must survive
    // the round trip.
    EXPECT_EQ(T::floatValues(*T::float16Array({3}, std::vector<float>{1.5f, -2, 65504})),
              (std::vector<float>{1.5f, -2, 65504}));
    EXPECT_EQ(T::floatValues(*T::int32Array({1, 2}, std::vector<std::int32_t>{3, -4})), (std::vector<float>{3, -4}));
    const auto ids = T::int32Array({1, 3}, std::vector<std::int32_t>{0, 17, 0});
    EXPECT_EQ(ids->data<std::int32_t>()[1], 17);
    // The shape holds four elements and three are given.
    EXPECT_THROW(T::float32Array({2, 2}, std::vector<float>{1, 2, 3}), std::invalid_argument);
}

TEST(KokoroAneTensorsTest, CopiesOfStridedAndDenseSourcesHoldTheSameValues) {
    // A [2, 3] view with a gap of one element after each row.
    std::vector<float> padded{1, 2, 3, -1, 4, 5, 6, -1};
    // The view borrows the memory of `padded`, which must outlive it. A -1 in a result would mean
    // that the gaps were copied.
    const auto strided = MLMultiArray::wrap(padded.data(), {2, 3}, MLMultiArrayDataType::float32, {4, 1});
    const auto dense = T::float32Array({2, 3}, std::vector<float>{1, 2, 3, 4, 5, 6});
    for (const auto& source : {strided, dense}) {
        const auto half = T::float16Copy({1, 6}, *source);
        EXPECT_EQ(half->dataType(), MLMultiArrayDataType::float16);
        EXPECT_EQ(half->shape(), (coreml::MLShape{1, 6}));
        EXPECT_EQ(T::floatValues(*half), (std::vector<float>{1, 2, 3, 4, 5, 6}));
        // Widens the 16-bit copy again, covering the conversion in the other direction and a
        // second reshape.
        EXPECT_EQ(T::floatValues(*T::float32Copy({6}, *half)), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    }
    EXPECT_EQ(T::floatValues(*strided), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace velomir
