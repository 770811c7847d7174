#pragma once
// An ONNX model file read into plain values: the main graph's nodes in order with their
// attributes, its inputs and outputs with their declared types, the value types it records
// (value_info), and its initializers, whose data is decoded one at a time on request. The file
// is outside input: its size, the counts of nodes, initializers and attributes, the length of
// names, the rank and sizes of every tensor and the agreement of each tensor's data with its
// shape are bounded and checked before anything is used. Graphs inside attributes (control
// flow) and data kept outside the file are refused: nothing here reads them.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velomir {

class OnnxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The element types of ONNX's TensorProto.DataType that a graph may use here.
enum class OnnxElementType : int {
    float32 = 1, uint8 = 2, int8 = 3, uint16 = 4, int16 = 5, int32 = 6, int64 = 7, boolean = 9,
    float16 = 10, float64 = 11, uint32 = 12, uint64 = 13,
};
bool isFloating(OnnxElementType type);
// "float32", "int64", ...
std::string elementTypeName(OnnxElementType type);

struct OnnxLimits {
    std::uintmax_t fileBytes = std::uintmax_t(2000) << 20;  // protobuf reads at most 2 GiB
    std::size_t nodes = 200'000;
    std::size_t initializers = 100'000;
    std::size_t attributesPerNode = 64;
    std::size_t valuesPerAttribute = 1 << 16;
    std::size_t nameBytes = 4096;
    std::size_t rank = 8;
};

// A tensor's values, decoded: floating types as float, the others (bool too) as int64.
struct OnnxTensor {
    OnnxElementType type = OnnxElementType::float32;
    std::vector<std::int64_t> dims;
    std::vector<float> floats;
    std::vector<std::int64_t> integers;
    std::size_t count() const;
};

struct OnnxAttribute {
    enum class Kind { real, integer, text, tensor, reals, integers, texts };
    std::string name;
    Kind kind = Kind::integer;
    double real = 0;
    std::int64_t integer = 0;
    std::string text;
    std::optional<OnnxTensor> tensor;
    std::vector<double> reals;
    std::vector<std::int64_t> integers;
    std::vector<std::string> texts;
};

struct OnnxNode {
    std::string name;
    std::string opType;
    std::vector<std::string> inputs;  // "" for an input left out
    std::vector<std::string> outputs;
    std::vector<OnnxAttribute> attributes;

    const OnnxAttribute* attribute(const std::string& attributeName) const;
    // The attribute's value when present and of that kind; else `fallback`. A present attribute
    // of another kind is an OnnxError naming the node.
    std::int64_t integer(const std::string& attributeName, std::int64_t fallback) const;
    double real(const std::string& attributeName, double fallback) const;
    std::string text(const std::string& attributeName, const std::string& fallback) const;
    std::optional<std::vector<std::int64_t>> integers(const std::string& attributeName) const;
    // Throws OnnxError("node '<name>' (<op>): <what>").
    [[noreturn]] void fail(const std::string& what) const;
};

// A declared tensor type: its element type and, when the file gives one, its shape (a size per
// dimension, nothing for a symbolic or unknown one).
struct OnnxValueType {
    OnnxElementType elementType = OnnxElementType::float32;
    std::optional<std::vector<std::optional<std::int64_t>>> dims;
};

struct OnnxValueInfo {
    std::string name;
    std::optional<OnnxValueType> type;  // nothing when the file gives no tensor type
};

class OnnxGraph {
public:
    // Reads and checks the file; OnnxError saying what is wrong (the file named).
    static OnnxGraph read(const std::filesystem::path& file, const OnnxLimits& limits = {});
    // The same from bytes already in memory (`origin` names them in errors).
    static OnnxGraph parse(const std::string& bytes, const std::string& origin, const OnnxLimits& limits = {});
    OnnxGraph(OnnxGraph&&) noexcept;
    OnnxGraph& operator=(OnnxGraph&&) noexcept;
    ~OnnxGraph();

    // The version of the default operator set ("" or "ai.onnx") the graph imports.
    std::int64_t opsetVersion() const noexcept { return opset_; }
    const std::string& producer() const noexcept { return producer_; }
    const std::vector<OnnxNode>& nodes() const noexcept { return nodes_; }
    const std::vector<OnnxValueInfo>& inputs() const noexcept { return inputs_; }
    const std::vector<OnnxValueInfo>& outputs() const noexcept { return outputs_; }
    // value_info by name.
    const std::map<std::string, OnnxValueType>& recordedTypes() const noexcept { return recorded_; }

    bool isInitializer(const std::string& name) const;
    std::vector<std::string> initializerNames() const;
    // The initializer's element type and dims; OnnxError when there is none of that name.
    OnnxValueType initializerType(const std::string& name) const;
    std::vector<std::int64_t> initializerDims(const std::string& name) const;
    // Its values, decoded from the file's data.
    OnnxTensor initializer(const std::string& name) const;

    struct Data;  // the parsed file, private to the reader

private:
    OnnxGraph();
    void index();
    std::unique_ptr<Data> data_;
    std::int64_t opset_ = 0;
    std::string producer_;
    std::vector<OnnxNode> nodes_;
    std::vector<OnnxValueInfo> inputs_, outputs_;
    std::map<std::string, OnnxValueType> recorded_;
};

}  // namespace velomir
