#pragma once
// An ML program as its text describes it: functions with typed inputs, a list of operations and
// the names they return. Nothing here is evaluated; the interpreter resolves names and weights.
#include "Platform/CoreML/MLProgram/Tensors/Tensor.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace coreml::mlprogram {

// A dimension the program leaves open ("?"), fixed when the function runs.
inline constexpr std::int64_t kFlexibleDimension = -1;

struct ValueType {
    // compound: a dict, tuple or list value, which only attributes hold (build information,
    // shape ranges); its content is not kept.
    enum class Kind { tensor, state, string, compound };
    Kind kind = Kind::tensor;
    DType dtype = DType::float32;
    Shape shape;  // kFlexibleDimension where open; empty for a scalar
};

std::string typeText(const ValueType& type);

struct BlobReference {
    std::string path;
    std::uint64_t offset = 0;
};

struct Literal {
    ValueType type;
    std::vector<double> numbers;     // tensor elements, row-major
    std::vector<std::string> texts;  // for string literals
    std::optional<BlobReference> blob;
};

// One argument value: a name of a value, an inline literal, or a tuple of them.
struct ArgumentItem {
    std::string name;
    std::optional<Literal> literal;
};
struct Argument {
    std::vector<ArgumentItem> items;
    bool isTuple = false;
};

struct NamedType {
    std::string name;
    ValueType type;
};

struct Operation {
    std::string type;  // "add", "conv", "const", ...
    std::vector<NamedType> outputs;  // none for write_state
    std::map<std::string, Argument> arguments;
    std::map<std::string, Literal> attributes;  // "name", and "val" for constants
    int line = 0;
};

// The shapes a function's inputs may take, as its `[FlexibleShapeInformation = ...]` attribute
// lists them: "DefaultShapes" (input -> shape), "RangeDims" (input -> [lower, upper] per
// dimension, an upper bound of -1 having no limit) and "EnumeratedShapes" (entries of
// input -> shape; an input's shapes in the order the entries come).
struct FlexibleShapes {
    std::map<std::string, Shape> defaults;
    std::map<std::string, std::vector<std::pair<std::int64_t, std::int64_t>>> ranges;
    std::map<std::string, std::vector<Shape>> enumerated;
};

struct Function {
    std::string name;
    std::string opset;  // "ios17", ...
    std::vector<NamedType> inputs;
    FlexibleShapes flexibleShapes;
    std::vector<Operation> operations;
    std::vector<std::string> outputs;
    int line = 0;
};

struct Program {
    std::string version;  // "1.0" ... "1.3"
    std::map<std::string, std::string> buildInfo;
    std::vector<Function> functions;

    // The function of that name, or null.
    const Function* function(const std::string& name) const;
};

}  // namespace coreml::mlprogram
