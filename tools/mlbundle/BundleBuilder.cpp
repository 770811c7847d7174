#include "tools/mlbundle/BundleBuilder.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace mlbundle {
namespace {

constexpr std::size_t kInlineLimit = 16;

std::string dtypeText(DataType type) {
    switch (type) {
    case DataType::float16: return "fp16";
    case DataType::float32: return "fp32";
    case DataType::int32: return "int32";
    case DataType::boolean: return "bool";
    }
    return "";
}

std::string schemaTypeName(DataType type) {
    switch (type) {
    case DataType::float16: return "Float16";
    case DataType::float32: return "Float32";
    default: return "Int32";
    }
}

std::string numberText(DataType type, double value) {
    if (type == DataType::boolean) return value != 0 ? "true" : "false";
    if (type == DataType::int32) return std::to_string(static_cast<long long>(value));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", type == DataType::float16 ? double(static_cast<_Float16>(value))
                                                                         : double(static_cast<float>(value)));
    return buffer;
}

std::string shapeList(const Shape& shape) {
    std::string text = "[";
    for (std::size_t k = 0; k < shape.size(); ++k) text += (k ? ", " : "") + std::to_string(shape[k]);
    return text + "]";
}

std::size_t countOf(const Shape& shape) {
    std::size_t count = 1;
    for (auto dimension : shape) count *= static_cast<std::size_t>(dimension);
    return count;
}

}  // namespace

void writeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!stream) throw std::runtime_error("Cannot write " + path.string());
}

std::string typeText(DataType type, const Shape& shape) {
    std::string dims = "[";
    for (std::size_t k = 0; k < shape.size(); ++k)
        dims += (k ? ", " : "") + (shape[k] == kFlexible ? std::string("?") : std::to_string(shape[k]));
    return "tensor<" + dtypeText(type) + ", " + dims + "]>";
}

std::string literalText(DataType type, const Shape& shape, const std::vector<double>& values) {
    if (values.size() != countOf(shape)) throw std::invalid_argument("literal values do not fill the shape");
    if (shape.empty()) return dtypeText(type) + "(" + numberText(type, values.at(0)) + ")";
    std::string list = "[";
    for (std::size_t i = 0; i < values.size(); ++i) list += (i ? ", " : "") + numberText(type, values[i]);
    return typeText(type, shape) + "(" + list + "])";
}

BundleBuilder::BundleBuilder(std::string functionName, std::string opset)
    : functionName_(std::move(functionName)), opset_(std::move(opset)) {}

std::string BundleBuilder::input(const std::string& name, DataType type, Shape shape, Shape describedShape) {
    bool flexible = false;
    for (auto dimension : shape) flexible = flexible || dimension == kFlexible;
    if (describedShape.empty()) describedShape = shape;
    if (flexible && describedShape == shape) throw std::invalid_argument("a flexible input needs a described shape");
    parameters_.push_back(typeText(type, shape) + " " + name);
    inputs_.push_back({name, type, describedShape, flexible});
    return name;
}

std::string BundleBuilder::state(const std::string& name, DataType type, Shape shape) {
    parameters_.push_back("state<" + typeText(type, shape) + "> " + name);
    states_.push_back({name, type, shape, false});
    return name;
}

std::string BundleBuilder::declare(const Output& output, const std::string& expression) {
    statements_.push_back(typeText(output.dataType, output.shape) + " " + output.name + " = " + expression + ";");
    declared_.push_back(output);
    return output.name;
}

std::string BundleBuilder::constant(const std::string& name, DataType type, Shape shape, const std::vector<double>& values) {
    if (values.size() > kInlineLimit && (type == DataType::float16 || type == DataType::float32))
        return weight(name, type, shape, std::vector<float>(values.begin(), values.end()));
    return declare({name, type, shape}, "const()[name = string(\"" + name + "\"), val = " + literalText(type, shape, values) + "]");
}

std::string BundleBuilder::weight(const std::string& name, DataType type, Shape shape, const std::vector<float>& values) {
    if (values.size() != countOf(shape)) throw std::invalid_argument("weight values do not fill the shape");
    std::uint64_t offset = 0;
    if (type == DataType::float16) offset = weights_.addHalfFloats(values);
    else if (type == DataType::float32) offset = weights_.addFloats(values);
    else throw std::invalid_argument("weights are fp16 or fp32");
    return declare({name, type, shape},
                   "const()[name = string(\"" + name + "\"), val = " + typeText(type, shape) +
                       "(BLOBFILE(path = string(\"@model_path/weights/weight.bin\"), offset = uint64(" +
                       std::to_string(offset) + ")))]");
}

std::string BundleBuilder::integers(const std::string& name, const std::vector<std::int64_t>& values) {
    return constant(name, DataType::int32, {static_cast<std::int64_t>(values.size())},
                    std::vector<double>(values.begin(), values.end()));
}
std::string BundleBuilder::integer(const std::string& name, std::int64_t value) {
    return constant(name, DataType::int32, {}, {static_cast<double>(value)});
}
std::string BundleBuilder::real(const std::string& name, double value, DataType type) {
    return constant(name, type, {}, {value});
}
std::string BundleBuilder::flag(const std::string& name, bool value) {
    return constant(name, DataType::boolean, {}, {value ? 1.0 : 0.0});
}
std::string BundleBuilder::text(const std::string& name, const std::string& value) {
    statements_.push_back("string " + name + " = const()[name = string(\"" + name + "\"), val = string(\"" + value + "\")];");
    return name;
}

std::vector<std::string> BundleBuilder::op(const std::string& type, const std::vector<Arg>& arguments,
                                           const std::vector<Output>& outputs) {
    std::string call = type + "(";
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const Arg& argument = arguments[k];
        std::string value;
        for (std::size_t i = 0; i < argument.values.size(); ++i) value += (i ? ", " : "") + argument.values[i];
        call += (k ? ", " : "") + argument.name + " = " + (argument.isTuple ? "(" + value + ")" : value);
    }
    call += ")[name = string(\"" + outputs.at(0).name + "\")]";
    std::string left;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        left += (k ? ", " : "") + typeText(outputs[k].dataType, outputs[k].shape) + " " + outputs[k].name;
        names.push_back(outputs[k].name);
        declared_.push_back(outputs[k]);
    }
    statements_.push_back(left + " = " + call + ";");
    return names;
}

std::string BundleBuilder::op(const std::string& type, const std::vector<Arg>& arguments, const Output& output) {
    return op(type, arguments, std::vector<Output>{output}).front();
}

void BundleBuilder::output(const std::string& value, Shape describedShape) {
    for (auto it = declared_.rbegin(); it != declared_.rend(); ++it) {
        if (it->name != value) continue;
        bool flexible = false;
        for (auto dimension : it->shape) flexible = flexible || dimension == kFlexible;
        if (describedShape.empty()) describedShape = it->shape;
        if (flexible && describedShape == it->shape) throw std::invalid_argument("a flexible output needs a described shape");
        outputs_.push_back({value, it->dataType, describedShape, flexible});
        return;
    }
    throw std::invalid_argument("no operation makes " + value);
}

std::string BundleBuilder::programText() const {
    std::string text = "program(1.3)\n[buildInfo = dict<string, string>({{\"generator\", \"mlbundle\"}})]\n{\n";
    text += "    func " + functionName_ + "<" + opset_ + ">(";
    for (std::size_t k = 0; k < parameters_.size(); ++k) text += (k ? ", " : "") + parameters_[k];
    text += ") {\n";
    for (const auto& statement : statements_) text += "        " + statement + "\n";
    text += "    } -> (";
    for (std::size_t k = 0; k < outputs_.size(); ++k) text += (k ? ", " : "") + outputs_[k].name;
    return text + ");\n}\n";
}

std::string BundleBuilder::metadataText() const {
    auto schema = [](const std::vector<Feature>& features, const char* type) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& feature : features)
            list.push_back({{"name", feature.name},
                            {"type", type},
                            {"dataType", schemaTypeName(feature.dataType)},
                            {"shape", shapeList(feature.shape)},
                            {"hasShapeFlexibility", feature.flexible ? "1" : "0"},
                            {"isOptional", "0"}});
        return list;
    };
    nlohmann::json model = {{"modelType", {{"name", "MLModelType_mlProgram"}}},
                            {"inputSchema", schema(inputs_, "MultiArray")},
                            {"outputSchema", schema(outputs_, "MultiArray")},
                            {"generatedBy", "mlbundle"}};
    if (!states_.empty()) model["stateSchema"] = schema(states_, "State");
    return nlohmann::json::array({model}).dump(2);
}

void BundleBuilder::write(const std::filesystem::path& folder) const {
    std::filesystem::create_directories(folder / "weights");
    const std::string marker = "mlbundle";
    writeFile(folder / "coremldata.bin", marker.data(), marker.size());
    const auto metadata = metadataText(), program = programText();
    writeFile(folder / "metadata.json", metadata.data(), metadata.size());
    writeFile(folder / "model.mil", program.data(), program.size());
    writeFile(folder / "weights" / "weight.bin", weights_.bytes().data(), weights_.bytes().size());
}

}  // namespace mlbundle
