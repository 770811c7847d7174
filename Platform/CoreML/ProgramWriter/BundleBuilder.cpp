/*
 * Builds the text of a model program and its metadata piece by piece, then writes them beside the
 * weights. Each declaring call appends a finished line or parameter to the function added last and
 * returns the value's name, which later calls pass on as an argument. Weight data from all
 * functions collects in one writer, and the program text refers to it. Nothing is rendered until
 * programText and metadataText join the pieces. A bundle ends in one of two ways: write() for
 * weights kept in memory, or streamWeightsInto() early on and finish() at the end.
 */
#include "Platform/CoreML/ProgramWriter/BundleBuilder.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace coreml::programwriter {
namespace {

// The comparisons use >, so exactly 16 values still go inline and the 17th moves them to the
// weight file.
constexpr std::size_t kInlineLimit = 16;

// Any type besides the two floating ones named here is listed as Int32, booleans included.
std::string schemaTypeName(DType type) {
    switch (type) {
    case DType::float16: return "Float16";
    case DType::float32: return "Float32";
    default: return "Int32";
    }
}

// {1, 80, 100} gives "[1, 80, 100]", and a scalar's empty shape gives "[]".
std::string shapeList(const Shape& shape) {
    std::string text = "[";
    for (std::size_t k = 0; k < shape.size(); ++k) text += (k ? ", " : "") + std::to_string(shape[k]);
    return text + "]";
}

// "1 × 80 × 100 | 1 × 80 × 200" and "1 × 80 × 1...3000", the compiler's readable forms.
std::string readableShape(const Shape& shape) {
    std::string text;
    for (std::size_t k = 0; k < shape.size(); ++k) text += (k ? " \u00d7 " : "") + std::to_string(shape[k]);
    return text;
}

// Equal bounds print as one number and a negative upper bound leaves the end open: {1, 1}, {80,
// 80}, {1, -1} gives "1 × 80 × 1...".
std::string readableRanges(const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges) {
    std::string text;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const auto [lower, upper] = ranges[k];
        text += k ? " \u00d7 " : "";
        text += std::to_string(lower);
        if (upper < 0) text += "...";
        else if (upper != lower) text += "..." + std::to_string(upper);
    }
    return text;
}

bool isFlexible(const Shape& shape) {
    for (auto dimension : shape)
        if (dimension == kFlexible) return true;
    return false;
}

// Writes `size` bytes to `path`, replacing it.
void writeFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    // Binary mode keeps each "\n" of the program text as one byte on every platform.
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Covers a failed open as well, since writing to a stream that did not open sets its error
    // state.
    if (!stream) throw std::runtime_error("Cannot write " + path.string());
}

void writeFile(const std::filesystem::path& path, const std::string& text) { writeFile(path, text.data(), text.size()); }

}  // namespace

BundleBuilder::BundleBuilder(std::string functionName, std::string opset, std::string generator)
    : dialect_(opset), generator_(std::move(generator)) {
    // From here on functions_ is not empty, which current() and metadataText rely on. This first
    // function is also the default one when more are added.
    functions_.push_back({std::move(functionName), {}, {}, {}, {}, {}, {}});
}

// The folders must exist before the writer opens its file in them. The bundle path is kept for
// finish(), which puts the other three files beside the weights.
void BundleBuilder::streamWeightsInto(const std::filesystem::path& bundle) {
    std::filesystem::create_directories(bundle / "weights");
    weights_.streamTo(bundle / "weights" / "weight.bin");
    streamedBundle_ = bundle;
}

// There is no way back to an earlier function: current() is the last one, and enumerateShapes,
// rangeShapes, writeState and output search that one alone.
void BundleBuilder::addFunction(std::string functionName) {
    functions_.push_back({std::move(functionName), {}, {}, {}, {}, {}, {}});
}

// The program's signature takes `shape`, flexible dimensions included, while the metadata takes
// `describedShape`: for {1, kFlexible} described as {1, 3}, the schema lists "[1, 3]". An input is
// not entered in `declared`, so output() rejects returning it directly, without an operation
// between.
std::string BundleBuilder::input(const std::string& name, DType type, Shape shape, Shape describedShape) {
    const bool flexible = isFlexible(shape);
    if (describedShape.empty()) describedShape = shape;
    // After the default above, an omitted described shape equals `shape`, so this also catches a
    // flexible input declared without one.
    if (flexible && describedShape == shape) throw std::invalid_argument("a flexible input needs a described shape");
    current().parameters.push_back(dialect_.type(type, shape) + " " + name);
    current().inputs.push_back({name, type, describedShape, flexible});
    return name;
}

// Finds an input that may still receive its shapes: it must be flexible and have neither an
// enumeration nor ranges yet. That keeps the two forms exclusive for each input. The reference
// points into a vector, so use it before another input is added.
BundleBuilder::Feature& BundleBuilder::declaredInput(const std::string& name) {
    for (auto& feature : current().inputs)
        if (feature.name == name) {
            if (!feature.flexible) throw std::invalid_argument("the input " + name + " has no flexible dimension");
            if (!feature.enumerated.empty() || !feature.ranges.empty())
                throw std::invalid_argument("the input " + name + " already declares its shapes");
            return feature;
        }
    throw std::invalid_argument("no input is named " + name);
}

void BundleBuilder::enumerateShapes(const std::string& input, std::vector<Shape> shapes) {
    // An empty list would look the same as no declaration to declaredInput and
    // flexibleShapeAttribute.
    if (shapes.empty()) throw std::invalid_argument("enumerated shapes need at least one shape");
    declaredInput(input).enumerated = std::move(shapes);
}

void BundleBuilder::rangeShapes(const std::string& input, std::vector<std::pair<std::int64_t, std::int64_t>> ranges) {
    declaredInput(input).ranges = std::move(ranges);
}

// ("DefaultShapes", {{"x", [1, 3]}}), ("EnumeratedShapes", {{"x_1_3", {{"x", [1, 3]}}}, ...}) in a tuple
// with its tuple type, in the dialect's text type; empty when no input declares its shapes.
std::string BundleBuilder::flexibleShapeAttribute(const std::vector<Feature>& inputs) const {
    // Three dictionary bodies grow side by side: every input with declared shapes adds its
    // default, then either its enumerated shapes or its ranges. Different inputs of one function
    // may use different forms, so both can appear in the result.
    const std::string S = dialect_.textType(), shapeType = "tensor<int32, [?]>";
    std::string defaults, enumerated, ranges;
    for (const auto& feature : inputs) {
        if (feature.enumerated.empty() && feature.ranges.empty()) continue;
        defaults.append(defaults.empty() ? "" : ", ").append("{\"").append(feature.name).append("\", ");
        defaults.append(shapeList(feature.shape)).append("}");
        for (const auto& shape : feature.enumerated) {
            std::string key = feature.name;
            for (auto dimension : shape) key.append("_").append(std::to_string(dimension));
            enumerated.append(enumerated.empty() ? "" : ", ").append("{\"").append(key).append("\", {{\"");
            enumerated.append(feature.name).append("\", ").append(shapeList(shape)).append("}}}");
        }
        if (!feature.ranges.empty()) {
            std::string list;
            // The first pair opens with "[" and later ones with ", [", so {1, 1} and {1, 3000}
            // become "[1, 1], [1, 3000]"; the outer brackets are added below.
            for (const auto& [lower, upper] : feature.ranges)
                list.append(list.empty() ? "[" : ", [").append(std::to_string(lower)).append(", ")
                    .append(std::to_string(upper)).append("]");
            ranges.append(ranges.empty() ? "" : ", ").append("{\"").append(feature.name).append("\", [");
            ranges.append(list).append("]}");
        }
    }
    // Each declaring input adds a default, so an empty string here means that no input declared
    // shapes.
    if (defaults.empty()) return {};
    // Types and values grow in step: each part added to the tuple's value needs its type added at
    // the same position, or the attribute's type no longer matches it.
    std::string types = "tuple<" + S + ", dict<" + S + ", " + shapeType + ">>";
    std::string values = "(\"DefaultShapes\", {" + defaults + "})";
    if (!enumerated.empty()) {
        types += ", tuple<" + S + ", dict<" + S + ", dict<" + S + ", " + shapeType + ">>>";
        values += ", (\"EnumeratedShapes\", {" + enumerated + "})";
    }
    if (!ranges.empty()) {
        types += ", tuple<" + S + ", dict<" + S + ", list<tensor<int32, [2]>, ?>>>";
        values += ", (\"RangeDims\", {" + ranges + "})";
    }
    return " [FlexibleShapeInformation = tuple<" + types + ">((" + values + "))]";
}

// States share the parameter list with the inputs, in the order of the calls, but are kept apart
// as features because the metadata lists them in a schema of their own.
std::string BundleBuilder::state(const std::string& name, DType type, Shape shape) {
    if (!dialect_.isProgram13())
        throw std::invalid_argument("the state " + name + " needs the ios18 operation set, not " + dialect_.opset());
    current().parameters.push_back("state<" + dialect_.type(type, shape) + "> " + name);
    current().states.push_back({name, type, shape, false});
    return name;
}

// Appends the statement and records the value's type and shape, which output() looks up later. A
// value that skips `declared` cannot be returned from the function.
std::string BundleBuilder::declare(const Output& output, const std::string& expression) {
    current().statements.push_back(dialect_.type(output.dataType, output.shape) + " " + output.name + " = " + expression + ";");
    current().declared.push_back(output);
    return output.name;
}

std::string BundleBuilder::declareConstant(const std::string& name, DType type, const Shape& shape,
                                           const std::string& value) {
    return declare({name, type, shape}, "const()[" + dialect_.nameAttribute(name) + ", val = " + value + "]");
}

// The count is checked before the values are added, so a mismatch leaves the weight data as it
// was.
std::string BundleBuilder::blob(DType type, const Shape& shape, const std::vector<double>& values) {
    if (values.size() != countOf(shape)) throw std::invalid_argument("weight values do not fill the shape");
    return dialect_.blobFile(type, shape, weights_.add(type, std::span<const double>(values)));
}

std::string BundleBuilder::blob(DType type, const Shape& shape, std::span<const float> values) {
    if (values.size() != countOf(shape)) throw std::invalid_argument("weight values do not fill the shape");
    return dialect_.blobFile(type, shape, weights_.add(type, values));
}

// Gives a bare value expression and declares no name. Unlike constant(), it sends long integer
// lists to the weight file too.
std::string BundleBuilder::parameter(DType type, const Shape& shape, const std::vector<double>& values) {
    return values.size() > kInlineLimit ? blob(type, shape, values) : dialect_.literal(type, shape, values);
}

std::string BundleBuilder::constant(const std::string& name, DType type, Shape shape, const std::vector<double>& values) {
    // Long integer lists stay literals: 17 fp16 values become a blob, 17 int32 values are spelled
    // out in the program.
    if (values.size() > kInlineLimit && isFloating(type)) return declareConstant(name, type, shape, blob(type, shape, values));
    return declareConstant(name, type, shape, dialect_.literal(type, shape, values));
}

std::string BundleBuilder::weight(const std::string& name, DType type, Shape shape, std::span<const float> values) {
    return declareConstant(name, type, shape, blob(type, shape, values));
}

// Makes a tensor of rank 1, even for a single value (shape {1}), whereas integer() makes a scalar
// with an empty shape. Both pass through double, which is exact for whole numbers up to 2^53.
std::string BundleBuilder::integers(const std::string& name, const std::vector<std::int64_t>& values) {
    return constant(name, DType::int32, {static_cast<std::int64_t>(values.size())},
                    std::vector<double>(values.begin(), values.end()));
}
std::string BundleBuilder::integer(const std::string& name, std::int64_t value) {
    return constant(name, DType::int32, {}, {static_cast<double>(value)});
}
std::string BundleBuilder::real(const std::string& name, double value, DType type) {
    return constant(name, type, {}, {value});
}
std::string BundleBuilder::flag(const std::string& name, bool value) {
    return constant(name, DType::boolean, {}, {value ? 1.0 : 0.0});
}
std::string BundleBuilder::text(const std::string& name, const std::string& value) {
    // Written directly, not through declare(), because strings have a type text of their own; the
    // name is not in `declared`, so output() cannot return it.
    current().statements.push_back(dialect_.textType() + " " + name + " = const()[" + dialect_.nameAttribute(name) +
                          ", val = " + dialect_.text(value) + "];");
    return name;
}

// The write has no result, so a read follows it at once to give the updated contents a name. Later
// operations see the new value through `newName`, which takes the state's own type and shape. The
// state must belong to the current function.
std::string BundleBuilder::writeState(const std::string& state, const std::string& value, const std::string& newName) {
    for (const auto& feature : current().states) {
        if (feature.name != state) continue;
        current().statements.push_back("write_state(data = " + value + ", input = " + state + ")[" +
                              dialect_.nameAttribute(newName + "_write_state") + "];");
        return declare({newName, feature.dataType, feature.shape},
                       "read_state(input = " + state + ")[" + dialect_.nameAttribute(newName) + "]");
    }
    throw std::invalid_argument("no state is named " + state);
}

// Renders "type(a = x, values = (y, z))[name attribute]" with each output's type and name to the
// left of the equals sign. The operation is named after its first output.
std::vector<std::string> BundleBuilder::op(const std::string& type, const std::vector<Arg>& arguments,
                                           const std::vector<Output>& outputs) {
    std::string call = type + "(";
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const Arg& argument = arguments[k];
        std::string value;
        for (std::size_t i = 0; i < argument.values.size(); ++i) value += (i ? ", " : "") + argument.values[i];
        call += (k ? ", " : "") + argument.name + " = " + (argument.isTuple ? "(" + value + ")" : value);
    }
    // With no outputs, at(0) throws std::out_of_range here, before any output or statement is
    // recorded.
    call += ")[" + dialect_.nameAttribute(outputs.at(0).name) + "]";
    std::string left;
    std::vector<std::string> names;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        left += (k ? ", " : "") + dialect_.type(outputs[k].dataType, outputs[k].shape) + " " + outputs[k].name;
        names.push_back(outputs[k].name);
        current().declared.push_back(outputs[k]);
    }
    current().statements.push_back(left + " = " + call + ";");
    return names;
}

std::string BundleBuilder::op(const std::string& type, const std::vector<Arg>& arguments, const Output& output) {
    return op(type, arguments, std::vector<Output>{output}).front();
}

// A repeated key replaces the earlier value.
void BundleBuilder::metadata(const std::string& key, const std::string& value) { userMetadata_[key] = value; }

void BundleBuilder::output(const std::string& value, Shape describedShape) {
    // Searches backwards, so when a name was declared twice the latest type and shape are
    // described.
    for (auto it = current().declared.rbegin(); it != current().declared.rend(); ++it) {
        if (it->name != value) continue;
        const bool flexible = isFlexible(it->shape);
        if (describedShape.empty()) describedShape = it->shape;
        // As for inputs, a flexible shape that is left undescribed would put no real size in the
        // metadata.
        if (flexible && describedShape == it->shape) throw std::invalid_argument("a flexible output needs a described shape");
        current().outputs.push_back({value, it->dataType, describedShape, flexible});
        return;
    }
    throw std::invalid_argument("no operation makes " + value);
}

// Each function becomes its signature, its statements in the order they were added, and the names
// it returns. Since the statements are not sorted, callers must add an operation after the ones
// whose values it uses. Rendering changes nothing, so it can be repeated.
std::string BundleBuilder::programText() const {
    std::string text = dialect_.header(generator_) + "{\n";
    for (const auto& function : functions_) {
        text += "    func " + function.name + "<" + dialect_.opset() + ">(";
        for (std::size_t k = 0; k < function.parameters.size(); ++k) text.append(k ? ", " : "").append(function.parameters[k]);
        // The attribute brings its own leading space, so a function without declared shapes leaves
        // no gap.
        text.append(")").append(flexibleShapeAttribute(function.inputs)).append(" {\n");
        for (const auto& statement : function.statements) text += "        " + statement + "\n";
        text += "    } -> (";
        for (std::size_t k = 0; k < function.outputs.size(); ++k) text.append(k ? ", " : "").append(function.outputs[k].name);
        text += ");\n";
    }
    return text + "}\n";
}

// The top level describes the first function; with several functions, that one appears again in
// the "functions" list beside the others. Flexibility and shapes are stored as strings, not as
// JSON numbers or arrays.
std::string BundleBuilder::metadataText() const {
    auto schema = [](const std::vector<Feature>& features, const char* type) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& feature : features) {
            nlohmann::json entry = {{"name", feature.name},
                                    {"type", type},
                                    {"dataType", schemaTypeName(feature.dataType)},
                                    {"shape", shapeList(feature.shape)},
                                    {"hasShapeFlexibility", feature.flexible ? "1" : "0"},
                                    {"isOptional", "0"}};
            // Shapes {1, 80, 100} and {1, 80, 200} are listed as "[[1, 80, 100], [1, 80, 200]]"
            // and read "1 × 80 × 100 | 1 × 80 × 200".
            if (!feature.enumerated.empty()) {
                std::string listed, readable;
                for (const auto& shape : feature.enumerated) {
                    listed += (listed.empty() ? "" : ", ") + shapeList(shape);
                    readable += (readable.empty() ? "" : " | ") + readableShape(shape);
                }
                entry["enumeratedShapes"] = "[" + listed + "]";
                entry["shapeFlexibility"] = readable;
            }
            // declaredInput lets an input have one form or the other, so this does not overwrite
            // the "shapeFlexibility" set above.
            if (!feature.ranges.empty()) {
                std::string listed;
                for (const auto& [lower, upper] : feature.ranges)
                    listed += (listed.empty() ? "[" : ", [") + std::to_string(lower) + ", " + std::to_string(upper) + "]";
                entry["shapeRange"] = "[" + listed + "]";
                entry["shapeFlexibility"] = readableRanges(feature.ranges);
            }
            list.push_back(std::move(entry));
        }
        return list;
    };
    auto describe = [&](nlohmann::json& entry, const Function& function) {
        entry["inputSchema"] = schema(function.inputs, "MultiArray");
        entry["outputSchema"] = schema(function.outputs, "MultiArray");
        // The key is left out for a function without states, while the input and output schemas
        // appear even when empty.
        if (!function.states.empty()) entry["stateSchema"] = schema(function.states, "State");
    };
    nlohmann::json model = {{"modelType", {{"name", "MLModelType_mlProgram"}}}};
    describe(model, functions_.front());
    model["generatedBy"] = generator_;
    if (!userMetadata_.empty()) model["userDefinedMetadata"] = userMetadata_;
    if (functions_.size() > 1) {
        // The compiler's form for several functions: one entry each, the first the default.
        model["defaultFunctionName"] = functions_.front().name;
        model["functions"] = nlohmann::json::array();
        for (const auto& function : functions_) {
            nlohmann::json entry = {{"name", function.name}};
            describe(entry, function);
            model["functions"].push_back(entry);
        }
    }
    // The file's top level is an array that holds this single model entry.
    return nlohmann::json::array({model}).dump(2);
}

void BundleBuilder::write(const std::filesystem::path& folder) const {
    // Fetched first because bytes() throws once the weights are streamed; that way no folder or
    // file has been made yet. The builder itself is unchanged, so it can write to several folders.
    const auto& weights = weights_.bytes();
    std::filesystem::create_directories(folder / "weights");
    writeFile(folder / "coremldata.bin", generator_);
    writeFile(folder / "metadata.json", metadataText());
    writeFile(folder / "model.mil", programText());
    writeFile(folder / "weights" / "weight.bin", weights.data(), weights.size());
}

void BundleBuilder::finish() {
    if (!weights_.isStreaming()) throw std::logic_error("the weights are kept in memory: write() writes the bundle");
    // Completes the weight file before the other three are written, so a failure there throws
    // before any of them appears.
    weights_.finish();
    writeFile(streamedBundle_ / "coremldata.bin", generator_);
    writeFile(streamedBundle_ / "metadata.json", metadataText());
    writeFile(streamedBundle_ / "model.mil", programText());
}

}  // namespace coreml::programwriter
