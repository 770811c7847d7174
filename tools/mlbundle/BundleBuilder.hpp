#pragma once
// The tests' bundles are written through the library's writer (Platform/CoreML/ProgramWriter):
// its names, as the generated sets and the tests use them, with the builder naming "mlbundle" as
// the writer of what it writes, and the files the sets hold beside their bundles.
//
//   mlbundle::BundleBuilder b("main", "ios17");
//   auto x = b.input("x", DataType::float32, {1, 4});
//   auto w = b.weight("w", DataType::float16, {2, 4}, {...});
//   auto y = b.op("linear", {{"x", x}, {"weight", w}}, {"y", DataType::float32, {1, 2}});
//   b.output(y);
//   b.write(folder / "Tiny.mlmodelc");
#include "Platform/CoreML/ProgramWriter/BundleBuilder.hpp"
#include "Platform/CoreML/ProgramWriter/Quantization.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace mlbundle {

using namespace coreml::programwriter;
// The element types, by the name the sets were first written with.
using DataType = coreml::mlprogram::DType;

using coreml::mlprogram::dtypeName;

// The library's builder, with the weights of a set also given as lists ({0.5f, -1, ...}).
class BundleBuilder : public coreml::programwriter::BundleBuilder {
public:
    using Base = coreml::programwriter::BundleBuilder;
    explicit BundleBuilder(std::string functionName = "main", std::string opset = "ios18")
        : Base(std::move(functionName), std::move(opset), "mlbundle") {}

    using Base::affineWeight;
    using Base::palettizedWeight;
    using Base::weight;
    std::string weight(const std::string& name, DataType type, Shape shape, const std::vector<float>& values) {
        return Base::weight(name, type, std::move(shape), std::span<const float>(values));
    }
    std::string affineWeight(const std::string& name, DataType outType, const Shape& shape,
                             const std::vector<float>& values, std::int64_t axis) {
        return Base::affineWeight(name, outType, shape, std::span<const float>(values), axis);
    }
    std::string palettizedWeight(const std::string& name, DataType outType, const Shape& shape,
                                 const std::vector<float>& values, unsigned bits) {
        return Base::palettizedWeight(name, outType, shape, std::span<const float>(values), bits);
    }
};

// Writes `size` bytes to `path`, replacing it; throws std::runtime_error when it cannot.
void writeFile(const std::filesystem::path& path, const void* data, std::size_t size);
void writeTextFile(const std::filesystem::path& path, const std::string& text);
// A recognizer's vocab.json: an object of the pieces by decimal id, in id order.
void writeIdVocabulary(const std::filesystem::path& path, const std::vector<std::string>& pieces);
// The other form of vocab.json: a JSON array of the pieces, the piece at position i is id i.
void writePieceArrayVocabulary(const std::filesystem::path& path, const std::vector<std::string>& pieces);

}  // namespace mlbundle
