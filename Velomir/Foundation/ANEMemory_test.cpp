#include "Velomir/Errors/DiarizerError.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/ANEMemoryUtils.hpp"
#include "Velomir/Foundation/ZeroCopyFeatureProvider.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <list>

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLShape;
using Type = coreml::MLMultiArrayDataType;
using Error = ANEMemoryUtils::ANEMemoryError;

void fillWithIndices(MLMultiArray& array) {
    for (std::size_t i = 0; i < array.count(); ++i) array.setValue(i, static_cast<double>(i));
}

std::vector<double> valuesOf(const MLMultiArray& array) {
    std::vector<double> values;
    for (std::size_t i = 0; i < array.count(); ++i) values.push_back(array.value(i));
    return values;
}

TEST(ANEMemoryUtils, AlignedLayouts) {
    struct Case {
        MLShape shape;
        Type type;
        MLShape strides;
        std::size_t byteLength;
    };
    for (const Case& c : {Case{{2, 3, 20}, Type::float32, {96, 32, 1}, 192 * 4},
                          Case{{1, 20}, Type::float32, {32, 1}, 128},
                          Case{{1, 16}, Type::float32, {16, 1}, 64},
                          Case{{3}, Type::float16, {1}, 6},
                          Case{{2, 5}, Type::float64, {16, 1}, 32 * 8},
                          // An empty shape is a scalar: its one element lies in the 64 bytes.
                          Case{{}, Type::int32, {}, 4}}) {
        EXPECT_EQ(ANEMemoryUtils::calculateOptimalStrides(c.shape), c.strides);
        auto array = ANEMemoryUtils::createAlignedArray(c.shape, c.type, true);
        EXPECT_EQ(array->strides(), c.strides);
        EXPECT_EQ(array->byteLength(), c.byteLength);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array->dataPointer()) % 64, 0u);
        const auto* bytes = static_cast<const unsigned char*>(array->dataPointer());
        for (std::size_t b = 0; b < array->byteLength(); ++b) ASSERT_EQ(bytes[b], 0) << b;
    }
    EXPECT_EQ(ANEMemoryUtils::elementSize(Type::int32), 4u);
    EXPECT_THROW(ANEMemoryUtils::createAlignedArray({2, -3}, Type::float32, true), Error);
}

TEST(ANEMemoryUtils, ViewsShareMemoryWithinTheSource) {
    auto source = ANEMemoryUtils::createAlignedArray({16}, Type::float32, true);
    fillWithIndices(*source);
    try {
        ANEMemoryUtils::createView(source, 10, {8});
        ADD_FAILURE() << "a view past the source was made";
    } catch (const Error& error) {
        EXPECT_EQ(error.errorCase(), Error::Case::invalidShape);
    }
    EXPECT_THROW(ANEMemoryUtils::createView(source, 0, {2, 2}, MLShape{1, 100}), Error);
    auto view = ANEMemoryUtils::createView(source, 8, {8});
    EXPECT_EQ(valuesOf(*view), (std::vector<double>{8, 9, 10, 11, 12, 13, 14, 15}));
    view->setValue(0, -1);
    EXPECT_EQ(source->value(8), -1.0);
    source.reset();  // the view keeps its memory alive
    EXPECT_EQ(view->value(7), 15.0);
}

TEST(ANEMemoryUtils, CopyArrayBetweenLayouts) {
    auto aligned = ANEMemoryUtils::createAlignedArray({2, 3, 5}, Type::float32, true);
    fillWithIndices(*aligned);
    auto dense = MLMultiArray::make({2, 3, 5}, Type::float32);
    ANEMemoryUtils::copyArray(*aligned, *dense);  // row by row
    EXPECT_EQ(valuesOf(*dense), valuesOf(*aligned));
    auto second = ANEMemoryUtils::createAlignedArray({2, 3, 5}, Type::float32, true);
    ANEMemoryUtils::copyArray(*aligned, *second);  // one block
    EXPECT_EQ(valuesOf(*second), valuesOf(*aligned));
    EXPECT_THROW(ANEMemoryUtils::copyArray(*aligned, *MLMultiArray::make({2, 3, 4}, Type::float32)),
                 Error);
    EXPECT_THROW(ANEMemoryUtils::copyArray(*aligned, *MLMultiArray::make({2, 3, 5}, Type::int32)),
                 Error);
}

TEST(ANEMemoryUtils, ConvertsFloat32ToFloat16) {
    auto source = MLMultiArray::make({2, 3}, Type::float32);
    const double values[] = {0.1, -2.5, 65504, 1e6, 3.0e-8, 7};
    for (std::size_t i = 0; i < 6; ++i) source->setValue(i, values[i]);
    auto half = ANEMemoryUtils::convertToFloat16(*source);
    EXPECT_EQ(half->dataType(), Type::float16);
    EXPECT_EQ(half->strides(), (MLShape{16, 1}));
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(half->value(i),
                  static_cast<double>(static_cast<_Float16>(static_cast<float>(values[i]))));
    auto aligned = ANEMemoryUtils::createAlignedArray({2, 3}, Type::float32, true);
    ANEMemoryUtils::copyArray(*source, *aligned);  // the aligned source takes the one-pass road
    EXPECT_EQ(valuesOf(*ANEMemoryUtils::convertToFloat16(*aligned)), valuesOf(*half));
    EXPECT_THROW(ANEMemoryUtils::convertToFloat16(*MLMultiArray::make({2}, Type::float64)), Error);
}

TEST(ANEMemoryOptimizer, PoolReturnsTheSameObjectForTheSameRequest) {
    ANEMemoryOptimizer optimizer;
    auto first = optimizer.getPooledBuffer("mel", {1, 80}, Type::float32);
    first->setValue(3, 42);
    auto again = optimizer.getPooledBuffer("mel", {1, 80}, Type::float32);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->value(3), 42.0);  // not cleared
    auto reshaped = optimizer.getPooledBuffer("mel", {1, 81}, Type::float32);
    EXPECT_NE(reshaped, first);
    EXPECT_EQ(optimizer.getPooledBuffer("mel", {1, 81}, Type::float32), reshaped);
    EXPECT_NE(optimizer.getPooledBuffer("mel", {1, 80}, Type::float32), first);  // old one dropped
    EXPECT_EQ(optimizer.getPooledBuffer("mel", {1, 80}, Type::float16)->dataType(), Type::float16);
    optimizer.preallocate("state", {4}, Type::int32);
    auto state = optimizer.getPooledBuffer("state", {4}, Type::int32);
    optimizer.clearBufferPool();
    EXPECT_NE(optimizer.getPooledBuffer("state", {4}, Type::int32), state);
    try {
        optimizer.getPooledBuffer("bad", {-1}, Type::float32);
        ADD_FAILURE() << "no error";
    } catch (const DiarizerError& error) {
        EXPECT_EQ(error.errorCase(), DiarizerError::Case::memoryAllocationFailed);
    }
}

TEST(ANEMemoryOptimizer, CopyFloatsWritesAFlatRun) {
    ANEMemoryOptimizer optimizer;
    const std::vector<float> source = {1, 2, 3, 4, 5};
    const std::list<float> walked(source.begin(), source.end());
    for (int pass = 0; pass < 2; ++pass) {
        auto array = MLMultiArray::make({8}, Type::float32);
        for (std::size_t i = 0; i < 8; ++i) array->setValue(i, 9);
        if (pass == 0) optimizer.copyFloats(source, *array, 2, true);
        else optimizer.copyFloats(walked, *array, 2, true);
        EXPECT_EQ(valuesOf(*array), (std::vector<double>{9, 9, 1, 2, 3, 4, 5, 0})) << pass;
    }
    auto tight = MLMultiArray::make({4}, Type::float32);
    optimizer.copyFloats(source, *tight, 2, false);  // only what fits
    EXPECT_EQ(valuesOf(*tight), (std::vector<double>{0, 0, 1, 2}));
    optimizer.copyFloats(source, *tight, 9, true);   // past the end: nothing
    EXPECT_EQ(valuesOf(*tight), (std::vector<double>{0, 0, 1, 2}));
    auto doubles = MLMultiArray::make({8}, Type::float64);
    optimizer.copyFloats(source, *doubles, 0, false);
    EXPECT_EQ(doubles->value(0), 0.0);
}

TEST(ANEMemoryOptimizer, ZeroCopyViewsStayInBounds) {
    ANEMemoryOptimizer optimizer;
    auto source = optimizer.createAlignedArray({16}, Type::float32);
    try {
        optimizer.createZeroCopyView(source, {8}, 10);
        ADD_FAILURE() << "no error";
    } catch (const DiarizerError& error) {
        EXPECT_EQ(error.errorCase(), DiarizerError::Case::invalidArrayBounds);
    }
    auto view = optimizer.createZeroCopyView(source, {8}, 8);
    view->setValue(7, 5);
    EXPECT_EQ(source->value(15), 5.0);
}

TEST(ZeroCopyFeatureProvider, HandsOverTheSameArrays) {
    auto array = MLMultiArray::make({2}, Type::float32);
    ZeroCopyFeatureProvider provider({{"audio", MLFeatureValue(array)}});
    EXPECT_EQ(provider.featureNames(), std::set<std::string>{"audio"});
    EXPECT_EQ(provider.featureValue("audio")->multiArrayValue(), array);
    EXPECT_EQ(provider.featureValue("other"), std::nullopt);

    auto renamed = ZeroCopyFeatureProvider::renaming(provider, "audio", "input");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->featureValue("input")->multiArrayValue(), array);
    EXPECT_EQ(ZeroCopyFeatureProvider::renaming(provider, "missing", "input"), nullptr);

    auto mask = MLMultiArray::make({1}, Type::float32);
    auto added = ZeroCopyDiarizerFeatureProvider::adding({{"mask", MLFeatureValue(mask)}}, provider,
                                                         "audio", "waveform");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->featureNames(), (std::set<std::string>{"mask", "waveform"}));
    EXPECT_EQ(ZeroCopyDiarizerFeatureProvider::adding({}, provider, "missing", "x"), nullptr);
}

}  // namespace
}  // namespace velomir
