/*
 * Checks the element type table and the arrays built on it: owned and borrowed storage, strides,
 * index checks and number conversion. Each test builds its own arrays through make(), wrap() or
 * makeCopy(), and compares what value() reads with the raw memory or with figures worked out by
 * hand.
 */
#include "Platform/CoreML/MLMultiArray.hpp"

#include "Platform/CoreML/MLModelError.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace coreml {
namespace {

TEST(MLMultiArrayDataType, RawValuesWidthsAndNames) {
    struct Case {
        MLMultiArrayDataType type;
        int raw;
        std::size_t width;
        const char* name;
    };
    for (const Case& c : {Case{MLMultiArrayDataType::float16, 65552, 2, "float16"},
                          Case{MLMultiArrayDataType::float32, 65568, 4, "float32"},
                          Case{MLMultiArrayDataType::float64, 65600, 8, "float64"},
                          Case{MLMultiArrayDataType::int32, 131104, 4, "int32"}}) {
        EXPECT_EQ(rawValue(c.type), c.raw);
        EXPECT_EQ(dataTypeFromRawValue(c.raw), c.type);
        EXPECT_EQ(byteWidth(c.type), c.width);
        EXPECT_EQ(dataTypeName(c.type), c.name);
        EXPECT_EQ(dataTypeFromName(c.name), c.type);
    }
    // 65536 lies close to the float16 and float32 values but is no entry, so a near miss must not
    // be rounded to a type.
    EXPECT_EQ(dataTypeFromRawValue(65536), std::nullopt);
    EXPECT_EQ(dataTypeFromName("Float32"), std::nullopt);
}

TEST(MLMultiArray, OwnedStorageIsDenseZeroedAndAligned) {
    auto array = MLMultiArray::make({2, 3, 4}, MLMultiArrayDataType::float64);
    // Each stride is the product of the dimensions after it: 3 × 4 = 12, then 4, then 1.
    EXPECT_EQ(array->strides(), (MLShape{12, 4, 1}));
    EXPECT_EQ(array->count(), 24u);
    EXPECT_EQ(array->byteLength(), 24u * 8);
    EXPECT_TRUE(array->isDense());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array->dataPointer()) % 64, 0u);
    for (std::size_t i = 0; i < array->count(); ++i) ASSERT_EQ(array->value(i), 0.0);

    // A scalar holds one element, reached by linear index 0 or the empty multi-index.
    auto scalar = MLMultiArray::make({}, MLMultiArrayDataType::float32);
    EXPECT_EQ(scalar->count(), 1u);
    EXPECT_EQ(scalar->byteLength(), 4u);
    scalar->setValue(std::vector<std::int64_t>{}, 2.5);
    EXPECT_EQ(scalar->value(0), 2.5);
    EXPECT_THROW(scalar->value(1), std::out_of_range);
    // One zero dimension empties the whole array, whatever the others are.
    EXPECT_EQ(MLMultiArray::make({3, 0}, MLMultiArrayDataType::float32)->byteLength(), 0u);
    EXPECT_THROW(MLMultiArray::make({2, -1}, MLMultiArrayDataType::float32), MLModelError);
}

TEST(MLMultiArray, BorrowedStorageFollowsStridesAndRunsReleaseOnce) {
    // Two rows of eight floats, of which the first three hold elements and the other five stay -1
    // as padding. Element (row, column) holds 10 × row + column, so a wrong stride shows up as a
    // wrong number.
    std::vector<float> storage(2 * 8, -1.0f);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) storage[row * 8 + column] = 10.0f * row + column;
    int releases = 0;
    void* released = nullptr;
    {
        auto array = MLMultiArray::wrap(storage.data(), {2, 3}, MLMultiArrayDataType::float32,
                                        {8, 1}, [&](void* bytes) { ++releases, released = bytes; });
        EXPECT_EQ(array->count(), 6u);
        EXPECT_EQ(array->byteLength(), 16u * 4);  // the padded extent, not count × width
        EXPECT_FALSE(array->isDense());
        EXPECT_EQ(array->value(4), 11.0);  // linear index 4 is (1, 1): storage position 9
        const std::int64_t index[] = {1, 2};
        EXPECT_EQ(array->value(index), 12.0);
        array->setValue(5, 99.0);
        // Linear index 5 is (1, 2), stored at 1 × 8 + 2 = 10.
        EXPECT_EQ(storage[10], 99.0f);
        EXPECT_EQ(storage[3], -1.0f);  // padding untouched
        // A copy is owned, dense and of the same elements, in row-major order, as is a copy of it.
        for (const auto& copy : {MLMultiArray::makeCopy(*array), MLMultiArray::makeCopy(*MLMultiArray::makeCopy(*array))}) {
            EXPECT_TRUE(copy->isDense());
            EXPECT_EQ(copy->shape(), (MLShape{2, 3}));
            EXPECT_NE(copy->dataPointer(), array->dataPointer());
            for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(copy->value(i), array->value(i)) << i;
        }
        // The copies are gone by now, and destroying them must not release the memory they were
        // copied from.
        EXPECT_EQ(releases, 0);
    }
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(released, storage.data());
}

TEST(MLMultiArray, RejectsInconsistentWrapsAndIndices) {
    float storage[4] = {};
    // One stride for two dimensions.
    EXPECT_THROW(MLMultiArray::wrap(storage, {2, 2}, MLMultiArrayDataType::float32, {2}),
                 MLModelError);
    EXPECT_THROW(MLMultiArray::wrap(storage, {2, 2}, MLMultiArrayDataType::float32, {-2, 1}),
                 MLModelError);
    // The counter outlives the wrap that throws, so a release run during the failure would be
    // seen.
    int releases = 0;
    EXPECT_THROW(MLMultiArray::wrap(nullptr, {2}, MLMultiArrayDataType::float32, {1},
                                    [&](void*) { ++releases; }),
                 MLModelError);
    EXPECT_EQ(releases, 0);  // a failed wrap leaves the memory with its owner

    auto array = MLMultiArray::wrap(storage, {2, 2}, MLMultiArrayDataType::float32, {2, 1});
    EXPECT_THROW(array->value(4), std::out_of_range);
    // Column 2 is outside its dimension, although its position 0 × 2 + 2 = 2 lies within the four
    // floats. The check must therefore be made per dimension, not against the storage.
    const std::int64_t outside[] = {0, 2};
    EXPECT_THROW(array->value(outside), std::out_of_range);
    const std::int64_t tooFew[] = {0};
    EXPECT_THROW(array->value(tooFew), std::out_of_range);
    EXPECT_NO_THROW(array->data<float>());
    EXPECT_THROW(array->data<double>(), MLModelError);
}

TEST(MLMultiArray, WritesConvertToTheElementType) {
    struct Case {
        MLMultiArrayDataType type;
        double written;
        double read;
    };
    // Both int32 limits are exact as doubles, so the clamped results can be compared for equality.
    const double int32Max = std::numeric_limits<std::int32_t>::max();
    const double int32Min = std::numeric_limits<std::int32_t>::min();
    // The expected values are exact results of the conversion, not approximations. 70000 exceeds
    // the largest finite float16, 65504, and becomes infinity; -2.7 gives -2, which tells
    // truncation from rounding down to -3; 1e12 is beyond int32 on either side and clamps. NaN is
    // used just as an input, since it would never compare equal as a result.
    for (const Case& c : {
             Case{MLMultiArrayDataType::float16, 0.1,
                  static_cast<double>(static_cast<_Float16>(0.1))},
             Case{MLMultiArrayDataType::float16, 70000.0, INFINITY},
             Case{MLMultiArrayDataType::float32, 0.1, static_cast<double>(0.1f)},
             Case{MLMultiArrayDataType::float64, 0.1, 0.1},
             Case{MLMultiArrayDataType::int32, 2.7, 2.0},
             Case{MLMultiArrayDataType::int32, -2.7, -2.0},
             Case{MLMultiArrayDataType::int32, 1e12, int32Max},
             Case{MLMultiArrayDataType::int32, -1e12, int32Min},
             Case{MLMultiArrayDataType::int32, NAN, 0.0},
         }) {
        auto array = MLMultiArray::make({1}, c.type);
        array->setValue(0, c.written);
        // The message names the type and the input, because all cases share this one line.
        EXPECT_EQ(array->value(0), c.read) << rawValue(c.type) << " " << c.written;
    }
}

}  // namespace
}  // namespace coreml
