// Seeded random damage to a valid program text and weight file: every outcome must be a result
// or an MLModelError, never a crash or another exception.
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Interpreter.hpp"
#include "Platform/CoreML/MLProgram/ProgramParser.hpp"
#include "Platform/CoreML/MLProgram/WeightFile.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"

#include <gtest/gtest.h>

#include <random>

namespace coreml::mlprogram {
namespace {

// The weight "w" has the type and shape that the weight file test reads back, so that read has a
// real tensor behind it while the bytes are intact.
mlbundle::BundleBuilder sampleBundle() {
    using mlbundle::DataType;
    mlbundle::BundleBuilder b;
    auto x = b.input("x", DataType::float32, {1, 4});
    auto w = b.weight("w", DataType::float16, {4, 4}, std::vector<float>(16, 0.5f));
    auto v = b.weight("v", DataType::float32, {4}, {1, 2, 3, 4});
    auto y = b.op("linear", {{"x", x}, {"weight", w}, {"bias", v}}, {"y", DataType::float32, {1, 4}});
    auto axes = b.integers("axes", {-1});
    b.output(b.op("reduce_mean", {{"x", y}, {"axes", axes}}, {"z", DataType::float32, {1}}));
    return b;
}

// Makes one to four edits, each on the result of the one before, so positions are drawn from the
// current size. An edit may write back the byte already there, so the result can equal the
// original and callers must accept success too.
template <typename Container> Container mutated(const Container& original, std::mt19937& random) {
    Container copy = original;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !copy.empty(); ++e) {
        const std::size_t at = random() % copy.size();
        switch (random() % 4) {
        case 0: copy[at] = static_cast<typename Container::value_type>(random()); break;
        case 1: copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 2: copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at), copy[random() % copy.size()]); break;
        // The position is below the size, so this only shortens. At 0 it empties the copy, and the
        // loop condition then stops before a remainder by zero.
        default: copy.resize(at); break;
        }
    }
    return copy;
}

TEST(Fuzz, DamagedProgramTextsParseOrFailCleanly) {
    const std::string text = sampleBundle().programText();
    // A fixed seed repeats the same edits on every run, so a failing round can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        const std::string damaged = mutated(text, random);
        try {
            parseProgram(damaged);
        } catch (const MLModelError& error) {
            // A text that still parses passes as well; only a rejected one must say where. Any
            // other exception type escapes and fails the test.
            EXPECT_NE(std::string(error.what()).find("line"), std::string::npos);
        }
    }
    // Nesting this deep must end in an error; a parser recursing freely on each bracket could
    // exhaust the stack.
    EXPECT_THROW(parseProgram(std::string(100000, '[')), MLModelError);
}

TEST(Fuzz, DamagedWeightFilesReadOrFailCleanly) {
    const auto bundle = sampleBundle();
    const auto& bytes = bundle.weightBytes();
    std::mt19937 random(11);
    for (int round = 0; round < 3000; ++round) {
        const auto damaged = mutated(bytes, random);
        try {
            auto file = WeightFile::fromBytes(damaged, "weight.bin");
            file->tensorAt(64, DType::float16, {4, 4});
            // Offsets run up to 199 past the end, and the added 200 keeps the divisor above zero
            // when the damage left no bytes.
            file->tensorAt(random() % (damaged.size() + 200), DType::float32, {4});
        } catch (const MLModelError&) {
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
