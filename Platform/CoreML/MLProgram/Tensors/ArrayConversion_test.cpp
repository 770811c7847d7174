// Moving elements between multi-arrays and tensors: a dense float16 array (a model's state, read
// and written at every step) converts in bulk to exactly what element-wise access gives, rounding
// to nearest even and keeping infinities, a strided one element by element; a prediction's dense
// inputs are read in place.
#include "Platform/CoreML/MLProgram/Tensors/ArrayConversion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace coreml::mlprogram {
namespace {

// Values that half precision holds, ties that round to even (1 + 2^-11 down, 1 + 3 * 2^-11 up),
// values past its range, its smallest subnormal and a value below it, and infinities; nineteen
// of them, so both the eight-at-a-time and the remainder paths are taken.
const std::vector<float> kValues{0.0f,      -0.0f,       1.0f,     -2.5f,   65504.0f, 1.00048828125f,
                                 1.00146484375f, 70000.0f, -1e9f, 5.9604645e-8f, 1e-9f,
                                 std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                 0.333333f, 3.14159f,  -1e-5f, 1234.5678f, 0.1f, -65519.0f};

Tensor floatsAsTensor(const std::vector<float>& values) {
    Tensor tensor = Tensor::uninitialized(DType::float32, {static_cast<std::int64_t>(values.size())});
    std::copy(values.begin(), values.end(), tensor.mutableFloats());
    return tensor;
}

TEST(ArrayConversion, DenseHalfArraysConvertAsEachElementDoes) {
    const auto count = static_cast<std::int64_t>(kValues.size());
    auto array = MLMultiArray::make({count}, MLMultiArrayDataType::float16);
    writeTensor(floatsAsTensor(kValues), *array);
    auto reference = MLMultiArray::make({count}, MLMultiArrayDataType::float16);
    for (std::size_t i = 0; i < kValues.size(); ++i) reference->setValue(i, kValues[i]);
    for (std::size_t i = 0; i < kValues.size(); ++i) EXPECT_EQ(array->value(i), reference->value(i)) << kValues[i];
    EXPECT_EQ(array->value(5), 1.0);
    EXPECT_EQ(array->value(6), 1.001953125);
    EXPECT_TRUE(std::isinf(array->value(7)));

    const Tensor back = tensorFromArray(*array);
    ASSERT_EQ(back.dtype(), DType::float16);
    ASSERT_EQ(back.count(), kValues.size());
    for (std::size_t i = 0; i < kValues.size(); ++i) EXPECT_EQ(back.floats()[i], static_cast<float>(array->value(i)));
}

TEST(ArrayConversion, StridedHalfArraysConvertElementByElement) {
    // Every second element of ten: a column of a 5 x 2 layout.
    std::vector<_Float16> storage(10, static_cast<_Float16>(-7.0f));
    auto column = MLMultiArray::wrap(storage.data(), {5}, MLMultiArrayDataType::float16, {2});
    ASSERT_FALSE(column->isDense());
    writeTensor(floatsAsTensor({1.0f, 2.0f, 1.00048828125f, -4.0f, 5.5f}), *column);
    const std::vector<float> expected{1.0f, -7.0f, 2.0f, -7.0f, 1.0f, -7.0f, -4.0f, -7.0f, 5.5f, -7.0f};
    for (std::size_t i = 0; i < storage.size(); ++i) EXPECT_EQ(static_cast<float>(storage[i]), expected[i]) << i;
    const Tensor back = tensorFromArray(*column);
    EXPECT_EQ(std::vector<float>(back.floats(), back.floats() + back.count()),
              (std::vector<float>{1.0f, 2.0f, 1.0f, -4.0f, 5.5f}));
}

// Strided arrays of every element type, padded as an accelerator lays out its buffers (each row
// and each plane with spare elements), read in row-major order as value() reads them.
TEST(ArrayConversion, StridedArraysOfEveryTypeReadInRowMajorOrder) {
    for (const auto type : {MLMultiArrayDataType::float32, MLMultiArrayDataType::int32, MLMultiArrayDataType::float16,
                            MLMultiArrayDataType::float64}) {
        SCOPED_TRACE(coreml::dataTypeName(type));
        const std::size_t width = type == MLMultiArrayDataType::float64 ? 8 : type == MLMultiArrayDataType::float16 ? 2 : 4;
        std::vector<unsigned char> storage(2 * 16 * width, 0);
        // [2, 3, 2]: planes 16 elements apart, rows 5, elements 2 (a column of pairs).
        auto array = MLMultiArray::wrap(storage.data(), {2, 3, 2}, type, {16, 5, 2});
        ASSERT_FALSE(array->isDense());
        for (std::size_t i = 0; i < array->count(); ++i) array->setValue(i, double(i) - 4.0);
        const Tensor tensor = tensorFromArray(*array);
        ASSERT_EQ(tensor.shape(), (Shape{2, 3, 2}));
        for (std::size_t i = 0; i < array->count(); ++i) EXPECT_EQ(tensor.number(i), double(i) - 4.0) << i;
    }
}

// A prediction's dense float32 and int32 inputs are read where they are, and the tensor keeps
// the array alive; a strided or float16 input is copied.
TEST(ArrayConversion, DenseInputsAreViewedInPlaceAndOthersCopied) {
    auto floats = MLMultiArray::make({2, 3}, MLMultiArrayDataType::float32);
    for (std::size_t i = 0; i < 6; ++i) floats->setValue(i, 0.5 * double(i));
    const float* where = floats->data<float>();
    Tensor viewed = tensorViewingArray(floats);
    floats.reset();
    EXPECT_EQ(viewed.floats(), where);
    EXPECT_EQ(viewed.shape(), (Shape{2, 3}));
    EXPECT_EQ(viewed.number(5), 2.5);
    EXPECT_FALSE(viewed.holdsStorageAlone());  // never overwritten by an operation

    auto ints = MLMultiArray::make({4}, MLMultiArrayDataType::int32);
    ints->setValue(3, -9);
    const Tensor intView = tensorViewingArray(ints);
    EXPECT_EQ(intView.dtype(), DType::int32);
    EXPECT_EQ(intView.ints(), ints->data<std::int32_t>());
    EXPECT_EQ(intView.number(3), -9);

    std::vector<float> storage{1, 2, 3, 4, 5, 6};
    auto column = MLMultiArray::wrap(storage.data(), {3}, MLMultiArrayDataType::float32, {2});
    const Tensor copied = tensorViewingArray(column);
    EXPECT_NE(copied.floats(), storage.data());
    EXPECT_EQ(std::vector<float>(copied.floats(), copied.floats() + 3), (std::vector<float>{1, 3, 5}));

    auto halves = MLMultiArray::make({2}, MLMultiArrayDataType::float16);
    halves->setValue(1, 1.5);
    const Tensor widened = tensorViewingArray(halves);
    EXPECT_EQ(widened.dtype(), DType::float16);
    EXPECT_EQ(widened.floats()[1], 1.5f);
}

}  // namespace
}  // namespace coreml::mlprogram
