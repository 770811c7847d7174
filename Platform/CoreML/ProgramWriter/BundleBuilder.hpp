#pragma once
// Writes a compiled ML-program bundle, the folder MLModel::load reads (coremldata.bin,
// metadata.json, model.mil, weights/weight.bin), from a few calls: declare the inputs and states,
// add constants and operations in order, name the outputs, write. Names are checked by the
// loader, not here.
//
//   programwriter::BundleBuilder b("main", "ios18");
//   auto x = b.input("x", DType::float32, {1, 4});
//   auto w = b.weight("w", DType::float16, {2, 4}, weights);                 // fp16 in weight.bin
//   auto v = b.affineWeight("v", DType::float16, {2, 4}, moreWeights, 0);    // int8 per output channel
//   auto y = b.op("linear", {{"x", x}, {"weight", w}}, {"y", DType::float32, {1, 2}});
//   b.output(y);
//   b.write(folder / "Tiny.mlmodelc");
//
// The text takes the form the compiler writes for the operation set (see Dialect.hpp): ios18
// gives program(1.3), ios15 to ios17 program(1.0). Weights are kept in memory until write(),
// unless streamWeightsInto(bundle) sends them to the bundle's weight file as they are added, so
// that a large model is written in the memory of its largest tensor; finish() then completes
// that bundle.
#include "Platform/CoreML/ProgramWriter/Dialect.hpp"
#include "Platform/CoreML/ProgramWriter/ElementTypes.hpp"
#include "Platform/CoreML/ProgramWriter/WeightBlobWriter.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace coreml::programwriter {

// One argument of an operation: a value name (or a literal from dialect().literal), or a tuple
// of names (concat's values).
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
    DType dataType = DType::float32;
    Shape shape;  // kFlexible where the size follows the inputs
};

class BundleBuilder {
public:
    // `opset` is "ios15" to "ios18" (std::invalid_argument otherwise). `generator` names the
    // writer in the program's build information, metadata.json and coremldata.bin.
    explicit BundleBuilder(std::string functionName = "main", std::string opset = "ios18",
                           std::string generator = "velomir");

    const Dialect& dialect() const noexcept { return dialect_; }

    // Sends the weights to `bundle`/weights/weight.bin (the folders created) as they are added:
    // those added so far first. finish() then writes the rest of the bundle there. Throws
    // foundation::Error when the file cannot be written.
    void streamWeightsInto(const std::filesystem::path& bundle);

    // Starts another function of the same program (a multifunction model, chosen by name when
    // it is loaded): the calls that follow declare its inputs, states, operations and outputs.
    // Weights are shared by all functions; names should not repeat between them.
    void addFunction(std::string functionName);

    // A function input. Flexible dimensions need `describedShape`, the default size that
    // metadata.json lists; it defaults to `shape` (then no dimension may be flexible).
    std::string input(const std::string& name, DType type, Shape shape, Shape describedShape = {});
    // The shapes an input with flexible dimensions allows, declared as the compiler does: in the
    // function's [FlexibleShapeInformation = ...] (DefaultShapes with EnumeratedShapes or
    // RangeDims) and in metadata.json ("enumeratedShapes" or "shapeRange", "shapeFlexibility").
    // The input's described shape is the default; the loader checks it is among them.
    void enumerateShapes(const std::string& input, std::vector<Shape> shapes);
    // [lower, upper] per dimension; an upper bound of -1 has no limit.
    void rangeShapes(const std::string& input, std::vector<std::pair<std::int64_t, std::int64_t>> ranges);
    // A model state; only ios18 has them (std::invalid_argument before).
    std::string state(const std::string& name, DType type, Shape shape);

    // Constants: up to 16 values inline in the program, more (floating only) in weight.bin.
    std::string constant(const std::string& name, DType type, Shape shape, const std::vector<double>& values);
    // Always a BLOBFILE in weight.bin, of any type a blob stores (every type but bool). Integer
    // types take whole numbers within their range; fp16 values are rounded to nearest even.
    std::string weight(const std::string& name, DType type, Shape shape, std::span<const float> values);
    std::string integers(const std::string& name, const std::vector<std::int64_t>& values);
    std::string integer(const std::string& name, std::int64_t value);
    std::string real(const std::string& name, double value, DType type = DType::float32);
    std::string flag(const std::string& name, bool value);
    std::string text(const std::string& name, const std::string& value);

    // Compressed weights (ios16 and later), decompressed by the loader into a `outType` (fp16 or
    // fp32) tensor named `name`, in the form of the builder's operation set.
    // int8 symmetric quantization per channel along `axis` (0: per output channel of a linear or
    // convolution weight): scale = max|v| / 127 of the channel (as `outType`), q = round(v /
    // scale), zero point 0; the int8 data in weight.bin (Quantization.hpp).
    // ios16/ios17: constexpr_affine_dequantize with its parameters as attributes; ios18:
    // constexpr_blockwise_shift_scale(data, scale) with a scale of the data's rank.
    std::string affineWeight(const std::string& name, DType outType, const Shape& shape,
                             std::span<const float> values, std::int64_t axis);
    // A table of 2^bits entries: the distinct values (as `outType`) when they fit, else evenly
    // spaced levels from the smallest value to the largest; each value becomes the index of the
    // nearest entry. ios16/ios17: constexpr_lut_to_dense with packed uint8 indices, a [2^bits]
    // table and the shape as attributes (bits 1, 2, 4, 6 or 8); ios18: constexpr_lut_to_dense
    // of uint`bits` indices in weight.bin and a [1, ..., 1, 2^bits, 1] table (bits 1, 2, 3, 4, 6
    // or 8).
    std::string palettizedWeight(const std::string& name, DType outType, const Shape& shape,
                                 std::span<const float> values, unsigned bits);

    // Stores `value` in `state` and reads it back as `newName`, as the compiler writes a state
    // update: write_state(data, input) with no outputs, then read_state.
    std::string writeState(const std::string& state, const std::string& value, const std::string& newName);

    // One operation; returns its output's name (or all of them).
    std::string op(const std::string& type, const std::vector<Arg>& arguments, const Output& output);
    std::vector<std::string> op(const std::string& type, const std::vector<Arg>& arguments,
                                const std::vector<Output>& outputs);

    // Returns `value` from the function and describes it in metadata.json with its declared
    // data type and `describedShape` (needed when its shape is flexible).
    void output(const std::string& value, Shape describedShape = {});
    // A creator-defined metadata entry ("userDefinedMetadata" in metadata.json), as exporters
    // attach their version and export settings.
    void metadata(const std::string& key, const std::string& value);

    std::string programText() const;
    std::string metadataText() const;
    // The weight file, when it is kept in memory (std::logic_error once streamed).
    const std::vector<std::uint8_t>& weightBytes() const { return weights_.bytes(); }
    // Writes the four files into `folder` (created; existing files replaced), the weights kept
    // in memory (std::logic_error once they are streamed). Throws std::runtime_error when a file
    // cannot be written.
    void write(const std::filesystem::path& folder) const;
    // Completes a bundle whose weights are streamed: weight.bin's header, then the other three
    // files into the folder given to streamWeightsInto (std::logic_error when they are not
    // streamed). Nothing more may be added. Throws foundation::Error or std::runtime_error when
    // a file cannot be written.
    void finish();

private:
    struct Feature {
        std::string name;
        DType dataType;
        Shape shape;
        bool flexible = false;
        std::vector<Shape> enumerated = {};
        std::vector<std::pair<std::int64_t, std::int64_t>> ranges = {};
    };
    Feature& declaredInput(const std::string& name);
    std::string flexibleShapeAttribute(const std::vector<Feature>& inputs) const;
    std::string declare(const Output& output, const std::string& expression);
    std::string declareConstant(const std::string& name, DType type, const Shape& shape, const std::string& value);
    // A parameter value of a compressed weight: inline up to 16 values, else in weight.bin.
    std::string parameter(DType type, const Shape& shape, const std::vector<double>& values);
    std::string blob(DType type, const Shape& shape, const std::vector<double>& values);
    std::string blob(DType type, const Shape& shape, std::span<const float> values);
    void requireCompression(const std::string& name, DType outType, const Shape& shape, std::size_t count) const;

    struct Function {
        std::string name;
        std::vector<std::string> parameters;
        std::vector<std::string> statements;
        std::vector<Feature> inputs, states, outputs;
        std::vector<Output> declared;
    };
    Function& current() { return functions_.back(); }
    const Function& current() const { return functions_.back(); }

    Dialect dialect_;
    std::string generator_;
    std::vector<Function> functions_;
    WeightBlobWriter weights_;
    std::filesystem::path streamedBundle_;
    std::map<std::string, std::string> userMetadata_;
};

}  // namespace coreml::programwriter
