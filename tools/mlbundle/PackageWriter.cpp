/*
 * Turns a compiled ML-program bundle into a model package by parsing its text and metadata and
 * rebuilding them as protobuf messages. writePackage first has the builder write a scratch bundle,
 * then hands it to writePackageOfBundle, which does the conversion. There the program is walked
 * from functions through operations to values and types, while the schema from metadata.json
 * separately fills the feature description. Weights are not decoded: values kept in the blob file
 * stay references, and the file itself is copied.
 */
#include "tools/mlbundle/PackageWriter.hpp"

#include "Model.pb.h"
#include "Platform/CoreML/MLProgram/Parsing/BundleMetadata.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/UUID.hpp"

#include <cstring>
#include <stdexcept>

namespace mlbundle {
namespace {
namespace packagewriter {

namespace proto = CoreML::Specification;
namespace mil = CoreML::Specification::MILSpec;
using coreml::mlprogram::DType;
using coreml::mlprogram::ValueType;

// Maps the parser's element type to the schema's. Strings have no case here, so writeType chooses
// STRING itself; a type without a case reaches the throw instead of being written as something
// else.
mil::DataType dataTypeOf(DType type) {
    switch (type) {
        case DType::float16: return mil::FLOAT16;
        case DType::float32: return mil::FLOAT32;
        case DType::float64: return mil::FLOAT64;
        case DType::boolean: return mil::BOOL;
        case DType::int4: return mil::INT4;
        case DType::int8: return mil::INT8;
        case DType::int16: return mil::INT16;
        case DType::int32: return mil::INT32;
        case DType::int64: return mil::INT64;
        case DType::uint1: return mil::UINT1;
        case DType::uint2: return mil::UINT2;
        case DType::uint3: return mil::UINT3;
        case DType::uint4: return mil::UINT4;
        case DType::uint6: return mil::UINT6;
        case DType::uint8: return mil::UINT8;
        case DType::uint16: return mil::UINT16;
        case DType::uint32: return mil::UINT32;
    }
    throw std::invalid_argument("no schema data type");
}

// Describes a value's type in the schema. A state wraps a tensor type, so both kinds end at a
// TensorType and share the code below; a compound kind throws before the message is touched. A
// scalar has an empty shape and comes out with rank 0 and no dimensions.
void writeType(const ValueType& type, mil::ValueType& into) {
    if (type.kind == ValueType::Kind::compound) throw std::invalid_argument("a compound value cannot be written");
    mil::TensorType* tensor = type.kind == ValueType::Kind::state
                                  ? into.mutable_statetype()->mutable_wrappedtype()->mutable_tensortype()
                                  : into.mutable_tensortype();
    tensor->set_datatype(type.kind == ValueType::Kind::string ? mil::STRING : dataTypeOf(type.dtype));
    tensor->set_rank(static_cast<std::int64_t>(type.shape.size()));
    for (auto dimension : type.shape) {
        auto* written = tensor->add_dimensions();
        // Variadic false means one dimension of unknown size, not a run of several, so the
        // dimensions still agree with the rank. [1, flexible, 512] becomes rank 3: constant 1,
        // unknown, constant 512.
        if (dimension == coreml::mlprogram::kFlexibleDimension) written->mutable_unknown()->set_variadic(false);
        else written->mutable_constant()->set_size(static_cast<std::uint64_t>(dimension));
    }
}

// Packs little-endian values of `bits` each, sub-byte ones least significant bits first.
std::string packed(const std::vector<double>& values, DType type, unsigned bits) {
    // The size rounds up to whole bytes, and the zero fill matters because bits are only OR-ed in.
    // Two uint3 values 5 and 3 take 6 bits, hence one byte: 5 fills bits 0 to 2 and 3 fills bits 3
    // to 5, giving 5 + 24 = 29.
    std::string bytes((values.size() * bits + 7) / 8, '\0');
    for (std::size_t i = 0; i < values.size(); ++i) {
        // One value has to fit these 32 bits; writeTensor therefore sends int64 and float64 to
        // fields of their own.
        std::uint32_t word = 0;
        if (type == DType::float16) {
            // Floats contribute their bit pattern, not their number: 1.0 as fp16 is 0x3C00, stored
            // as the bytes 00 3C.
            const _Float16 half = static_cast<_Float16>(values[i]);
            std::uint16_t raw;
            std::memcpy(&raw, &half, 2);
            word = raw;
        } else if (type == DType::float32) {
            const float value = static_cast<float>(values[i]);
            std::memcpy(&word, &value, 4);
        } else {
            // Passing through int64 keeps negative numbers defined, as a direct cast to an
            // unsigned type would not. −1 becomes all ones, of which the loop below takes the low
            // `bits`: 1111 for int4.
            word = static_cast<std::uint32_t>(static_cast<std::int64_t>(values[i]));
        }
        for (unsigned bit = 0; bit < bits; ++bit)
            if ((word >> bit) & 1U) bytes[(i * bits + bit) / 8] |= char(1U << ((i * bits + bit) % 8));
    }
    return bytes;
}

// The field coremltools serializes each element type to (its backend's helper).
void writeTensor(const coreml::mlprogram::Literal& literal, mil::TensorValue& into) {
    const auto& numbers = literal.numbers;
    if (literal.type.kind == ValueType::Kind::string) {
        auto* strings = into.mutable_strings();
        for (const auto& text : literal.texts) strings->add_values(text);
        return;
    }
    switch (literal.type.dtype) {
        case DType::boolean:
            for (double value : numbers) into.mutable_bools()->add_values(value != 0);
            // The bare call after each loop selects the field even when there are no numbers;
            // otherwise an empty tensor would leave the message's oneof unset.
            into.mutable_bools();
            return;
        case DType::int64:
            for (double value : numbers) into.mutable_longints()->add_values(static_cast<std::int64_t>(value));
            into.mutable_longints();
            return;
        // These three share one field of 32-bit integers, so the narrower width survives only in
        // the datatype that writeType sets.
        case DType::int16:
        case DType::uint16:
        case DType::int32:
            for (double value : numbers) into.mutable_ints()->add_values(static_cast<std::int32_t>(value));
            into.mutable_ints();
            return;
        case DType::float32:
            for (double value : numbers) into.mutable_floats()->add_values(static_cast<float>(value));
            into.mutable_floats();
            return;
        case DType::float64:
            for (double value : numbers) into.mutable_doubles()->add_values(value);
            into.mutable_doubles();
            return;
        default:  // fp16, int8, uint8, uint32 and the sub-byte types: bytes
            into.mutable_bytes()->set_values(packed(numbers, literal.type.dtype, coreml::mlprogram::packedBits(literal.type.dtype)));
    }
}

void writeValue(const coreml::mlprogram::Literal& literal, mil::Value& into) {
    writeType(literal.type, *into.mutable_type());
    // Path and offset are taken over unchanged, which holds because writePackageOfBundle copies
    // weight.bin byte for byte. Repacking that file would mean rewriting the offsets here.
    if (literal.blob) {
        into.mutable_blobfilevalue()->set_filename(literal.blob->path);
        into.mutable_blobfilevalue()->set_offset(literal.blob->offset);
        return;
    }
    writeTensor(literal, *into.mutable_immediatevalue()->mutable_tensor());
}

// Writes a scalar string together with its type, for the build info's keys and values; the rank
// stays at its default of 0.
void writeStringValue(const std::string& text, mil::Value& into) {
    auto* tensor = into.mutable_type()->mutable_tensortype();
    tensor->set_datatype(mil::STRING);
    into.mutable_immediatevalue()->mutable_tensor()->mutable_strings()->add_values(text);
}

void writeOperation(const coreml::mlprogram::Operation& operation, mil::Operation& into) {
    into.set_type(operation.type);
    for (const auto& output : operation.outputs) {
        auto* written = into.add_outputs();
        written->set_name(output.name);
        writeType(output.type, *written->mutable_type());
    }
    for (const auto& [name, argument] : operation.arguments) {
        auto& written = (*into.mutable_inputs())[name];
        // One parameter can bind several items, as the list of tensors to concatenate does, so
        // each gets its own binding and their order is kept. A literal is embedded as a value;
        // anything else refers by name to a value defined elsewhere in the function.
        for (const auto& item : argument.items) {
            auto* binding = written.add_arguments();
            if (item.literal) writeValue(*item.literal, *binding->mutable_value());
            else binding->set_name(item.name);
        }
    }
    for (const auto& [name, attribute] : operation.attributes) writeValue(attribute, (*into.mutable_attributes())[name]);
}

void writeProgram(const coreml::mlprogram::Program& program, mil::Program& into) {
    into.set_version(1);
    // The build info becomes a program attribute typed as a dictionary from string to string. When
    // it is empty, the attribute is left out altogether.
    if (!program.buildInfo.empty()) {
        auto& info = (*into.mutable_attributes())["buildInfo"];
        auto* type = info.mutable_type()->mutable_dictionarytype();
        type->mutable_keytype()->mutable_tensortype()->set_datatype(mil::STRING);
        type->mutable_valuetype()->mutable_tensortype()->set_datatype(mil::STRING);
        for (const auto& [key, value] : program.buildInfo) {
            auto* pair = info.mutable_immediatevalue()->mutable_dictionary()->add_values();
            writeStringValue(key, *pair->mutable_key());
            writeStringValue(value, *pair->mutable_value());
        }
    }
    for (const auto& function : program.functions) {
        auto& written = (*into.mutable_functions())[function.name];
        // coremltools names operation sets "CoreML5" (iOS 15) to "CoreML8" (iOS 18).
        const std::string opset = "CoreML" + std::to_string(std::stoi(function.opset.substr(3)) - 10);
        // "ios17" gives 17 − 10 = 7, hence "CoreML7". What follows the first three letters has to
        // start with a number, or std::stoi throws.
        written.set_opset(opset);
        for (const auto& input : function.inputs) {
            auto* parameter = written.add_inputs();
            parameter->set_name(input.name);
            writeType(input.type, *parameter->mutable_type());
        }
        // The block is filed under the very name set as the function's opset, since that name
        // selects the specialization to use. Operations keep their program order, on which
        // references to earlier results rely.
        auto& block = (*written.mutable_block_specializations())[opset];
        for (const auto& output : function.outputs) block.add_outputs(output);
        for (const auto& operation : function.operations) writeOperation(operation, *block.add_operations());
    }
}

proto::ArrayFeatureType::ArrayDataType arrayDataTypeOf(coreml::MLMultiArrayDataType type) {
    switch (type) {
        case coreml::MLMultiArrayDataType::float16: return proto::ArrayFeatureType::FLOAT16;
        case coreml::MLMultiArrayDataType::float64: return proto::ArrayFeatureType::DOUBLE;
        case coreml::MLMultiArrayDataType::int32: return proto::ArrayFeatureType::INT32;
        // Types without a case of their own, float32 among them, are declared as FLOAT32.
        default: return proto::ArrayFeatureType::FLOAT32;
    }
}

void writeFeature(const coreml::mlprogram::SchemaEntry& entry, proto::FeatureDescription& into) {
    into.set_name(entry.name);
    auto* type = into.mutable_type();
    type->set_isoptional(entry.isOptional);
    // A state holds its array type one level deeper than an ordinary feature; from here on both
    // are filled alike.
    proto::ArrayFeatureType* array =
        entry.type == "State" ? type->mutable_statetype()->mutable_arraytype() : type->mutable_multiarraytype();
    array->set_datatype(arrayDataTypeOf(entry.dataType));
    for (auto dimension : entry.shape) array->add_shape(dimension);
    // The schema holds one kind of flexibility at a time, so enumerated shapes take precedence and
    // ranges are used only without them. With neither, the feature has just the shape written
    // above.
    if (!entry.enumeratedShapes.empty()) {
        for (const auto& shape : entry.enumeratedShapes) {
            auto* written = array->mutable_enumeratedshapes()->add_shapes();
            for (auto dimension : shape) written->add_shape(dimension);
        }
    } else if (!entry.shapeRange.empty()) {
        // Ranges go in axis order. The lower bound is an unsigned field and the upper one signed,
        // hence the single cast.
        for (const auto& [lower, upper] : entry.shapeRange) {
            auto* range = array->mutable_shaperange()->add_sizeranges();
            range->set_lowerbound(static_cast<std::uint64_t>(lower));
            range->set_upperbound(upper);
        }
    }
}

// A template because the model description and a function description are distinct message types
// that share the input, output and state fields.
template <class Description>
void writeSchema(const coreml::mlprogram::FunctionSchema& schema, Description& into) {
    for (const auto& entry : schema.inputs) writeFeature(entry, *into.add_input());
    for (const auto& entry : schema.outputs) writeFeature(entry, *into.add_output());
    for (const auto& entry : schema.states) writeFeature(entry, *into.add_state());
}

// The model format's version (coremltools' numbering) of an operation set: iOS 15 -> 6 ... iOS 18 -> 9.
std::int32_t formatVersionOf(const coreml::mlprogram::Program& program) {
    // 6 is the floor, and the newest set among the functions decides: ios17 and ios18 together
    // give max(8, 9) = 9. Sets not starting with "ios" are passed over.
    std::int32_t version = 6;
    for (const auto& function : program.functions)
        if (function.opset.rfind("ios", 0) == 0) version = std::max(version, std::stoi(function.opset.substr(3)) - 9);
    return version;
}

std::string manifestText() {
    // Both identifiers are new on each call, so two packages of one program differ in this file.
    // The model's identifier is used twice, as an entry's key and as rootModelIdentifier, and the
    // two must match for the root to be found.
    const std::string model = foundation::UUID().uuidString(), weights = foundation::UUID().uuidString();
    return "{\n"
           "    \"fileFormatVersion\": \"1.0.0\",\n"
           "    \"itemInfoEntries\": {\n"
           "        \"" + model + "\": {\n"
           "            \"author\": \"com.apple.CoreML\",\n"
           "            \"description\": \"CoreML Model Specification\",\n"
           "            \"name\": \"model.mlmodel\",\n"
           "            \"path\": \"com.apple.CoreML/model.mlmodel\"\n"
           "        },\n"
           "        \"" + weights + "\": {\n"
           "            \"author\": \"com.apple.CoreML\",\n"
           "            \"description\": \"CoreML Model Weights\",\n"
           "            \"name\": \"weights\",\n"
           "            \"path\": \"com.apple.CoreML/weights\"\n"
           "        }\n"
           "    },\n"
           "    \"rootModelIdentifier\": \"" + model + "\"\n"
           "}\n";
}

}  // namespace packagewriter
}  // namespace

void writePackageOfBundle(const std::filesystem::path& bundle, const std::filesystem::path& package) {
    using namespace packagewriter;
    // Parsing and serializing come before the first folder is created, so a bundle that cannot be
    // read or expressed throws with `package` still untouched.
    const auto program = coreml::mlprogram::parseProgram(foundation::readFileText(bundle / "model.mil"));
    const auto metadata = coreml::mlprogram::readBundleMetadata(bundle / "metadata.json");
    proto::Model model;
    model.set_specificationversion(formatVersionOf(program));
    auto* description = model.mutable_description();
    writeSchema(metadata.schema, *description);
    // Without a function list, the top-level schema alone describes the model. With one, each
    // function also gets a schema under its own name, and the default function is named.
    if (!metadata.functions.empty()) {
        description->set_defaultfunctionname(metadata.defaultFunctionName);
        for (const auto& [name, schema] : metadata.functions) {
            auto* function = description->add_functions();
            function->set_name(name);
            writeSchema(schema, *function);
        }
    }
    writeProgram(program, *model.mutable_mlprogram());
    const std::string bytes = model.SerializeAsString();
    const auto data = package / "Data" / "com.apple.CoreML";
    std::filesystem::create_directories(data / "weights");
    const std::string manifest = manifestText();
    writeFile(package / "Manifest.json", manifest.data(), manifest.size());
    writeFile(data / "model.mlmodel", bytes.data(), bytes.size());
    // The target folder has to exist by now, and without the overwrite option copy_file would fail
    // when a package is written a second time. A bundle lacking weight.bin makes this throw.
    std::filesystem::copy_file(bundle / "weights" / "weight.bin", data / "weights" / "weight.bin",
                               std::filesystem::copy_options::overwrite_existing);
}

void writePackage(const BundleBuilder& builder, const std::filesystem::path& package) {
    // The scratch bundle sits beside the package: out/Tone.mlpackage passes through
    // out/Tone.mlpackage.compiled. It can go only after the conversion, which reads its text,
    // metadata and weights.
    const auto scratch = package.parent_path() / (package.filename().string() + ".compiled");
    builder.write(scratch);
    writePackageOfBundle(scratch, package);
    std::filesystem::remove_all(scratch);
}

}  // namespace mlbundle
