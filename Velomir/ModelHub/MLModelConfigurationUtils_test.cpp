/*
 * Checks the default models folder and model configuration, and the fill and copy operations on
 * multi-arrays. The folder test points XDG_DATA_HOME at a fixed path and compares the paths built
 * from it. The array tests write through the element interface, run fill or copy, and read back by
 * element index, so dense and padded arrays are held to the same expected values. Raw memory is
 * looked at in one place, to see that padding stays untouched.
 */
#include "Velomir/Foundation/MLMultiArrayFill.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"

#include "Velomir/Foundation/ANEMemoryUtils.hpp"

#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using Type = coreml::MLMultiArrayDataType;

// Reads by element index rather than from raw memory, so arrays of different type or row padding
// can be compared as plain lists of doubles.
std::vector<double> valuesOf(const MLMultiArray& array) {
    std::vector<double> values;
    for (std::size_t i = 0; i < array.count(); ++i) values.push_back(array.value(i));
    return values;
}

TEST(MLModelConfigurationUtils, DefaultModelsDirectoryAndConfiguration) {
    testhub::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(),
              std::filesystem::path("/data/home/Velomir/Models"));
    EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(Repo::kokoroAne),
              std::filesystem::path("/data/home/Velomir/Models/kokoro-82m-coreml/ANE"));
    EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(Repo::vad),
              std::filesystem::path("/data/home/Velomir/Models/silero-vad"));

    for (auto units :
         {coreml::MLComputeUnits::cpuOnly, coreml::MLComputeUnits::cpuAndNeuralEngine}) {
        const auto configuration = MLModelConfigurationUtils::defaultConfiguration(units);
        EXPECT_EQ(configuration.computeUnits, units);
        EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);
    }
}

TEST(MLMultiArrayFill, FillsEveryElement) {
    struct Case {
        std::shared_ptr<MLMultiArray> array;
        double value;
        double expected;
    };
    // The expected value is what the element type can hold: 7.9 in an int32 array must read back
    // as 7, and 0.1 in a half or single array as 0.1 rounded to that type.
    const std::vector<Case> cases = {
        {MLMultiArray::make({2, 3}, Type::float16), 0, 0},
        {MLMultiArray::make({2, 3}, Type::float16), 0.1,
         static_cast<double>(static_cast<_Float16>(0.1))},
        {MLMultiArray::make({4}, Type::int32), 7, 7},
        {MLMultiArray::make({4}, Type::int32), 7.9, 7},
        {MLMultiArray::make({3}, Type::float64), 0.1, 0.1},
        {MLMultiArray::make({3}, Type::float32), 0.1, static_cast<double>(0.1f)},
        {ANEMemoryUtils::createAlignedArray({2, 5}, Type::float32, true), 3, 3},  // padded rows
    };
    for (const auto& c : cases) {
        // Starting from 5, which no case expects, makes a fill that writes nothing fail, even in
        // the case that fills with 0.
        for (std::size_t i = 0; i < c.array->count(); ++i) c.array->setValue(i, 5);
        fill(*c.array, c.value);
        EXPECT_EQ(valuesOf(*c.array), std::vector<double>(c.array->count(), c.expected))
            << rawValue(c.array->dataType()) << " " << c.value;
    }
    auto padded = ANEMemoryUtils::createAlignedArray({2, 5}, Type::float32, true);
    fill(*padded, 3);
    // Elements 0 to 4 of the first row sit in slots 0 to 4, so slot 5 is the first one behind them
    // and must not have become 3.
    EXPECT_EQ(padded->data<float>()[5], 0.0f);  // padding is not an element
    auto empty = MLMultiArray::make({0}, Type::int32);
    EXPECT_NO_THROW(fill(*empty, 7));
}

TEST(MLMultiArrayFill, CopiesAcrossTypesAndLayouts) {
    auto half = MLMultiArray::make({2, 3}, Type::float16);
    // Gives 0, 0.5 up to 2.5, which half precision holds exactly, so the comparisons below need no
    // tolerance.
    for (std::size_t i = 0; i < 6; ++i) half->setValue(i, 0.5 * static_cast<double>(i));
    auto single = MLMultiArray::make({2, 3}, Type::float32);
    copy(*single, *half);
    EXPECT_EQ(valuesOf(*single), (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5}));

    auto padded = ANEMemoryUtils::createAlignedArray({2, 3}, Type::float32, true);
    copy(*padded, *single);
    EXPECT_EQ(valuesOf(*padded), valuesOf(*single));
    auto dense = MLMultiArray::make({2, 3}, Type::float32);
    copy(*dense, *padded);
    EXPECT_EQ(valuesOf(*dense), valuesOf(*single));

    auto shorter = MLMultiArray::make({4}, Type::float32);
    copy(*shorter, *single);  // as many as both hold
    EXPECT_EQ(valuesOf(*shorter), (std::vector<double>{0, 0.5, 1, 1.5}));
    auto empty = MLMultiArray::make({0}, Type::float32);
    EXPECT_NO_THROW(copy(*empty, *single));
}

}  // namespace
}  // namespace velomir
