#pragma once
// Writes a tiny but real compiled ML-program bundle (coremldata.bin, metadata.json, model.mil,
// weights/weight.bin) from a few calls: declare the inputs and states, add constants and
// operations in order, name the outputs, write. Names are checked by the loader, not here.
//
//   mlbundle::BundleBuilder b;
//   auto x = b.input("x", DataType::float32, {1, 4});
//   auto w = b.weight("w", DataType::float16, {2, 4}, {...});
//   auto y = b.op("linear", {{"x", x}, {"weight", w}}, {"y", DataType::float32, {1, 2}});
//   b.output(y);
//   b.write(folder / "Tiny.mlmodelc");
#include "tools/mlbundle/WeightBlobWriter.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mlbundle {

enum class DataType { float16, float32, int32, boolean };
using Shape = std::vector<std::int64_t>;
// A dimension the caller chooses at prediction time ("?" in the program).
inline constexpr std::int64_t kFlexible = -1;

// One argument of an operation: a value name, or a tuple of names (concat's values).
struct Arg {
    Arg(std::string argumentName, std::string value) : name(std::move(argumentName)), values{std::move(value)} {}
    Arg(std::string argumentName, std::vector<std::string> tuple)
        : name(std::move(argumentName)), values(std::move(tuple)), isTuple(true) {}
    std::string name;
    std::vector<std::string> values;
    bool isTuple = false;
};

struct Output {
    std::string name;
    DataType dataType = DataType::float32;
    Shape shape;  // kFlexible where the size follows the inputs
};

class BundleBuilder {
public:
    explicit BundleBuilder(std::string functionName = "main", std::string opset = "ios18");

    // A function input. Flexible dimensions need `describedShape`, the default size that
    // metadata.json lists; it defaults to `shape` (then no dimension may be flexible).
    std::string input(const std::string& name, DataType type, Shape shape, Shape describedShape = {});
    std::string state(const std::string& name, DataType type, Shape shape);

    // Constants: up to 16 values inline in the program, more (floating only) in weight.bin.
    std::string constant(const std::string& name, DataType type, Shape shape, const std::vector<double>& values);
    // Always a BLOBFILE in weight.bin (fp16 or fp32).
    std::string weight(const std::string& name, DataType type, Shape shape, const std::vector<float>& values);
    std::string integers(const std::string& name, const std::vector<std::int64_t>& values);
    std::string integer(const std::string& name, std::int64_t value);
    std::string real(const std::string& name, double value, DataType type = DataType::float32);
    std::string flag(const std::string& name, bool value);
    std::string text(const std::string& name, const std::string& value);

    // One operation; returns its output's name (or all of them).
    std::string op(const std::string& type, const std::vector<Arg>& arguments, const Output& output);
    std::vector<std::string> op(const std::string& type, const std::vector<Arg>& arguments,
                                const std::vector<Output>& outputs);

    // Returns `value` from the function and describes it in metadata.json with its declared
    // data type and `describedShape` (needed when its shape is flexible).
    void output(const std::string& value, Shape describedShape = {});

    std::string programText() const;
    std::string metadataText() const;
    const std::vector<std::uint8_t>& weightBytes() const noexcept { return weights_.bytes(); }
    // Writes the four files into `folder` (created; existing files replaced).
    void write(const std::filesystem::path& folder) const;

private:
    struct Feature {
        std::string name;
        DataType dataType;
        Shape shape;
        bool flexible = false;
    };
    std::string declare(const Output& output, const std::string& expression);

    std::string functionName_, opset_;
    std::vector<std::string> parameters_;
    std::vector<std::string> statements_;
    std::vector<Feature> inputs_, states_, outputs_;
    std::vector<Output> declared_;
    WeightBlobWriter weights_;
};

// Writes `size` bytes to `path`, replacing it; throws std::runtime_error when it cannot.
void writeFile(const std::filesystem::path& path, const void* data, std::size_t size);

std::string typeText(DataType type, const Shape& shape);
std::string literalText(DataType type, const Shape& shape, const std::vector<double>& values);

}  // namespace mlbundle
