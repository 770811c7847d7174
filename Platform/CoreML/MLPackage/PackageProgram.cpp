// The ML program of a model description (MIL.proto) as the interpreter's Program, the same form
// the program text's parser builds; see PackageSchema.hpp.
#include "Platform/CoreML/MLPackage/PackageSchema.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLProgram/Tensors/DType.hpp"
#include "Platform/Foundation/LittleEndian.hpp"

#include <algorithm>
#include <cstring>

namespace coreml::mlpackage {
namespace {
namespace packageprogram {

namespace mil = CoreML::Specification::MILSpec;
using mlprogram::DType;
using mlprogram::Literal;
using mlprogram::ValueType;

// Nesting of types and values allowed, as the program text's parser allows it.
constexpr int kMaximumDepth = 64;
// The largest dimension a program may declare, as the program text's parser takes it.
constexpr std::uint64_t kMaximumDimension = 1ULL << 40;

// The schema names operation sets as coremltools does ("CoreML5" for iOS 15 ... "CoreML8" for
// iOS 18); the program text names them "ios15" ... "ios18".
std::string textOpset(const std::string& opset) {
    const std::string prefix = "CoreML";
    // Only the prefix followed by exactly one character is translated. Any other name, such as
    // "CoreML10" or one already in the text form, is returned unchanged.
    if (opset.rfind(prefix, 0) != 0 || opset.size() != prefix.size() + 1) return opset;
    const char digit = opset.back();
    if (digit < '3' || digit > '9') return opset;
    // "CoreML7" gives 7 + 10 = 17 and so "ios17".
    return "ios" + std::to_string(digit - '0' + 10);
}

// Walks one program from the top: program() converts each function, function() each operation of
// the chosen block, and both lean on valueType() and literal() for types and values. The state
// kept is the source name for messages and a running operation count, so an instance serves one
// program. Any failure throws, and the partly built result is dropped.
class Converter {
public:
    explicit Converter(std::string source) : source_(std::move(source)) {}

    mlprogram::Program program(const mil::Program& proto) {
        mlprogram::Program result;
        result.version = std::to_string(proto.version());
        // Sorting the names first fixes the order of the functions and with it the numbers
        // operation() hands out, so a message names the same operation each time a file is read.
        std::vector<std::string> names;
        for (const auto& [name, function] : proto.functions()) names.push_back(name);
        std::sort(names.begin(), names.end());  // a protobuf map has no order of its own
        for (const auto& name : names) result.functions.push_back(function(name, proto.functions().at(name)));
        return result;
    }

private:
    // For a program that contradicts the schema or itself (code io).
    [[noreturn]] void fail(const std::string& reason) const {
        throw MLModelError(MLModelError::Code::io, source_ + ": " + reason);
    }
    // For a well-formed program that uses something the interpreter does not run (code
    // unsupported).
    [[noreturn]] void refuse(const std::string& reason) const {
        throw MLModelError(MLModelError::Code::unsupported, source_ + ": " + reason);
    }
    // Called on entry to valueType() and literal() with the depth the caller passes down, so
    // recursion stops before the next level is read. Depth 64 passes and depth 65 throws.
    void checkDepth(int depth, const std::string& where) const {
        if (depth > kMaximumDepth) fail(where + " nests values deeper than " + std::to_string(kMaximumDepth) + " levels.");
    }

    // Converts the inputs, then the one block specialization that belongs to the function's own
    // operation set. Other specializations are not read, so damage in them goes unreported.
    mlprogram::Function function(const std::string& name, const mil::Function& proto) {
        mlprogram::Function result;
        result.name = name;
        result.opset = textOpset(proto.opset());
        const std::string where = "the function " + name;
        for (const auto& input : proto.inputs()) {
            mlprogram::NamedType parameter{input.name(), valueType(input.type(), 0, where)};
            if (parameter.type.kind == ValueType::Kind::compound) fail(where + " takes " + input.name() + ", which is no tensor or state.");
            result.inputs.push_back(std::move(parameter));
        }
        // Blocks are keyed by the operation set as the file spells it, so the lookup uses
        // proto.opset(). The translated name in result.opset, such as "ios17", would not match the
        // key "CoreML7".
        auto block = proto.block_specializations().find(proto.opset());
        if (block == proto.block_specializations().end())
            fail(where + " has no block for its operation set \"" + proto.opset() + "\".");
        // Only the function's inputs are carried over, so without this check names that a block
        // declares for itself would be lost.
        if (block->second.inputs_size() != 0) fail("the block of " + where + " takes inputs of its own.");
        for (const auto& operation : block->second.operations()) result.operations.push_back(this->operation(operation));
        for (const auto& output : block->second.outputs()) result.outputs.push_back(output);
        return result;
    }

    mlprogram::Operation operation(const mil::Operation& proto) {
        mlprogram::Operation result;
        result.type = proto.type();
        // A protobuf program has no text lines, so this field carries a count that starts at 1 and
        // runs on across functions: after a first function of 10 operations, the second begins at
        // 11.
        result.line = ++operationCount_;
        const std::string where = "operation " + std::to_string(result.line) + " (" + proto.type() + ")";
        // No kernel here runs control flow, so nested blocks are refused rather than read.
        if (proto.blocks_size() != 0) refuse(where + " holds nested blocks (control flow), which this interpreter does not run.");
        for (const auto& output : proto.outputs()) {
            mlprogram::NamedType named{output.name(), valueType(output.type(), 0, where)};
            // Tensors, string tensors and states all pass here; only list, tuple and dictionary
            // types are turned away.
            if (named.type.kind == ValueType::Kind::compound) fail(where + " returns " + output.name() + ", which is no tensor.");
            result.outputs.push_back(std::move(named));
        }
        for (const auto& [name, argument] : proto.inputs()) {
            mlprogram::Argument converted;
            // Two or more bindings make a tuple. A single binding is a plain argument, so a list
            // of one looks the same as a lone value.
            converted.isTuple = argument.arguments_size() > 1;
            if (argument.arguments_size() == 0) fail(where + " binds nothing to its argument " + name + ".");
            for (const auto& binding : argument.arguments()) {
                mlprogram::ArgumentItem item;
                // A binding holds either a value or a name. When neither is set, name() returns an
                // empty string, so the last branch catches both an unset binding and an empty
                // name.
                if (binding.has_value()) item.literal = literal(binding.value(), 0, where + ", argument " + name);
                else if (!binding.name().empty()) item.name = binding.name();
                else fail(where + " binds an empty value to its argument " + name + ".");
                // Items keep the order in which the file lists them, which is the order of a
                // tuple's members. The arguments around them come from a protobuf map, whose order
                // carries no meaning.
                converted.items.push_back(std::move(item));
            }
            result.arguments[name] = std::move(converted);
        }
        // Attributes are values and never names of other results, so they go straight through
        // literal().
        for (const auto& [name, value] : proto.attributes())
            result.attributes[name] = literal(value, 0, where + ", attribute " + name);
        return result;
    }

    // STRING has no case here because valueType() sorts out string tensors before it calls this.
    DType elementType(mil::DataType type, const std::string& where) const {
        switch (type) {
            case mil::FLOAT16: return DType::float16;
            case mil::FLOAT32: return DType::float32;
            case mil::FLOAT64: return DType::float64;  // refused by the interpreter where it is used
            case mil::BOOL: return DType::boolean;
            case mil::INT4: return DType::int4;
            case mil::INT8: return DType::int8;
            case mil::INT16: return DType::int16;
            case mil::INT32: return DType::int32;
            case mil::INT64: return DType::int64;
            case mil::UINT64: return DType::int64;  // offsets, held like int64 as the text's parser holds them
            case mil::UINT1: return DType::uint1;
            case mil::UINT2: return DType::uint2;
            case mil::UINT3: return DType::uint3;
            case mil::UINT4: return DType::uint4;
            case mil::UINT6: return DType::uint6;
            case mil::UINT8: return DType::uint8;
            case mil::UINT16: return DType::uint16;
            case mil::UINT32: return DType::uint32;
            // These three are element types the schema defines, hence unsupported. A number
            // without any case is damage and goes to the default.
            case mil::BFLOAT16: refuse(where + ": the element type bf16 is not supported by this interpreter.");
            case mil::FLOAT8E4M3FN: refuse(where + ": the element type fp8e4m3fn is not supported by this interpreter.");
            case mil::FLOAT8E5M2: refuse(where + ": the element type fp8e5m2 is not supported by this interpreter.");
            default: fail(where + " has the unknown element type " + std::to_string(int(type)) + ".");
        }
    }

    // Recurses through state, list, tuple and dictionary types, adding one to the depth at each
    // level. Callers test the kind of the result to decide whether the type is legal in their
    // place.
    ValueType valueType(const mil::ValueType& proto, int depth, const std::string& where) const {
        checkDepth(depth, where);
        ValueType result;
        switch (proto.type_case()) {
            case mil::ValueType::kTensorType: {
                const auto& tensor = proto.tensortype();
                // The file stores the rank apart from the dimensions, so the two can disagree. The
                // kept shape comes from the dimensions alone, and a mismatch is treated as damage.
                if (tensor.rank() != tensor.dimensions_size())
                    fail(where + " has a tensor type of rank " + std::to_string(tensor.rank()) + " with " +
                         std::to_string(tensor.dimensions_size()) + " dimensions.");
                for (const auto& dimension : tensor.dimensions()) {
                    if (dimension.has_constant()) {
                        // The size is an unsigned 64-bit number. The cap of 2^40 keeps the cast to
                        // a signed one exact. A product of several such sizes can still overflow,
                        // which tensorContent() checks for immediate values.
                        if (dimension.constant().size() > kMaximumDimension) fail(where + " has a dimension too large to be a size.");
                        result.shape.push_back(static_cast<std::int64_t>(dimension.constant().size()));
                    } else if (dimension.has_unknown()) {
                        // A variadic dimension stands for any number of dimensions and cannot be
                        // one entry of a shape. A plain open dimension can, and is kept as
                        // kFlexibleDimension.
                        if (dimension.unknown().variadic()) refuse(where + " has a variadic dimension.");
                        result.shape.push_back(mlprogram::kFlexibleDimension);
                    } else {
                        fail(where + " has a dimension that is neither a size nor open.");
                    }
                }
                // For a string tensor the kind alone carries the type and dtype keeps its initial
                // value, so code must look at the kind before it trusts dtype.
                if (tensor.datatype() == mil::STRING) result.kind = ValueType::Kind::string;
                else result.dtype = elementType(tensor.datatype(), where);
                return result;
            }
            case mil::ValueType::kStateType: {
                if (!proto.statetype().has_wrappedtype()) fail(where + " has a state type that wraps nothing.");
                // The wrapped tensor's shape and element type become the state's own and only the
                // kind changes. Demanding the tensor kind refuses a state within a state, a string
                // tensor and a compound type.
                result = valueType(proto.statetype().wrappedtype(), depth + 1, where);
                if (result.kind != ValueType::Kind::tensor) fail(where + " has a state type that wraps no tensor.");
                result.kind = ValueType::Kind::state;
                return result;
            }
            // dict, tuple and list types: their members are checked for form (and nesting), not kept.
            case mil::ValueType::kListType:
                // Called for its checks only; the returned member type is dropped.
                valueType(proto.listtype().type(), depth + 1, where);
                result.kind = ValueType::Kind::compound;
                return result;
            case mil::ValueType::kTupleType:
                for (const auto& member : proto.tupletype().types()) valueType(member, depth + 1, where);
                result.kind = ValueType::Kind::compound;
                return result;
            case mil::ValueType::kDictionaryType:
                valueType(proto.dictionarytype().keytype(), depth + 1, where);
                valueType(proto.dictionarytype().valuetype(), depth + 1, where);
                result.kind = ValueType::Kind::compound;
                return result;
            default: fail(where + " has a value without a type.");
        }
    }

    // Settles the type first, because it decides which content is legal. The value then ends in
    // one of three ways: a compound type without content, a reference into a weight file, or an
    // immediate tensor. The value counts as a level itself, so its type starts one deeper.
    Literal literal(const mil::Value& proto, int depth, const std::string& where) const {
        checkDepth(depth, where);
        Literal result;
        if (!proto.has_type()) fail(where + " has a value without a type.");
        result.type = valueType(proto.type(), depth + 1, where);
        // A compound type with a plain tensor as its content contradicts itself. Otherwise the
        // literal goes back with its kind but no content, so nothing can be read from it later.
        if (result.type.kind == ValueType::Kind::compound) {
            // dict, tuple and list values are build information; their content is not kept.
            if (proto.has_immediatevalue() && proto.immediatevalue().has_tensor())
                fail(where + " holds a tensor in a value of a compound type.");
            return result;
        }
        if (proto.has_blobfilevalue()) {
            if (result.type.kind != ValueType::Kind::tensor) fail(where + " keeps a value that is no tensor in a weight file.");
            // Records the file name and offset only. Nothing is opened here, so whether the stored
            // data fits the type is not known at this point.
            result.blob = mlprogram::BlobReference{proto.blobfilevalue().filename(), proto.blobfilevalue().offset()};
            return result;
        }
        if (!proto.has_immediatevalue() || !proto.immediatevalue().has_tensor())
            fail(where + " holds neither an immediate tensor nor a weight file reference.");
        tensorContent(proto.immediatevalue().tensor(), result, where);
        return result;
    }

    // The values of an immediate tensor, as many as its shape holds (CheckedSize), in the field
    // the schema keeps its element type in.
    void tensorContent(const mil::TensorValue& tensor, Literal& into, const std::string& where) const {
        // The shape gives the number of values to expect, so every dimension must be fixed before
        // the count is taken.
        for (auto dimension : into.type.shape)
            if (dimension == mlprogram::kFlexibleDimension) fail(where + " is an immediate value of an open shape.");
        // An overflowing product yields no count at all, where a wrapped one could happen to match
        // a short list of values.
        const auto count = mlprogram::checkedElementCount(into.type.shape);
        if (!count) fail(where + " has a shape with more elements than memory can address.");
        // A shape of {2, 3} needs exactly 6 values; 5 or 7 throw before anything is copied.
        auto expect = [&](std::size_t size) {
            if (size != *count)
                fail(where + " holds " + std::to_string(size) + " values for a shape of " + std::to_string(*count) + ".");
        };
        using Case = mil::TensorValue::ValueCase;
        if (into.type.kind == ValueType::Kind::string) {
            // A text tensor of zero elements may come with no field set. tensor.strings() is then
            // protobuf's empty default message, so its size of 0 agrees with the count and the
            // literal ends up without texts.
            if (tensor.value_case() != Case::kStrings && !(*count == 0 && tensor.value_case() == Case::VALUE_NOT_SET))
                fail(where + " is a text tensor without texts.");
            expect(static_cast<std::size_t>(tensor.strings().values_size()));
            into.texts.assign(tensor.strings().values().begin(), tensor.strings().values().end());
            return;
        }
        // Checks the size, then copies. All numeric fields end up in the same list of numbers,
        // whatever type the schema stores them in.
        auto take = [&](const auto& values) {
            expect(static_cast<std::size_t>(values.size()));
            into.numbers.assign(values.begin(), values.end());
        };
        switch (tensor.value_case()) {
            case Case::kFloats: take(tensor.floats().values()); return;
            case Case::kDoubles: take(tensor.doubles().values()); return;
            case Case::kInts: take(tensor.ints().values()); return;
            case Case::kLongInts: take(tensor.longints().values()); return;
            case Case::kBools: take(tensor.bools().values()); return;
            case Case::kBytes: bytesContent(tensor.bytes().values(), *count, into, where); return;
            case Case::kStrings: fail(where + " holds texts for a tensor of " + mlprogram::dtypeName(into.type.dtype) + ".");
            // Without a value field the tensor holds nothing, which is right only for a shape of
            // zero elements: {0, 4} passes, while {4} throws.
            default: expect(0);
        }
    }

    // fp16, int8, uint8, int16, uint16, int32, uint32 and fp32 little-endian; the sub-byte types
    // packed least significant bits first, as the weight file packs them.
    void bytesContent(const std::string& bytes, std::size_t count, Literal& into, const std::string& where) const {
        const DType type = into.type.dtype;
        const unsigned bits = mlprogram::packedBits(type);
        // Wider types must not reach element(), whose default case would read a single byte for
        // each of them.
        if (bits > 32) fail(where + " keeps " + mlprogram::dtypeName(type) + " values as bytes, which the schema does not.");
        // Rounds the bits up to whole bytes: 3 values of uint3 take 9 bits, and (9 + 7) / 8 = 2
        // bytes. element() checks no bounds, so this exact match is what keeps its reads inside
        // the data. An overflowing product is refused as well.
        const auto totalBits = mlprogram::checkedProduct(count, bits);
        if (!totalBits || bytes.size() != (*totalBits + 7) / 8)
            fail(where + " holds " + std::to_string(bytes.size()) + " bytes, which is not " + std::to_string(count) + " " +
                 mlprogram::dtypeName(type) + " values.");
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        into.numbers.reserve(count);
        for (std::size_t i = 0; i < count; ++i) into.numbers.push_back(element(data, i, bits, type));
    }

    // Reads one value from packed data. The index must be below the count that bytesContent()
    // checked against the size of the data.
    static double element(const unsigned char* data, std::size_t index, unsigned bits, DType type) {
        if (bits < 8) {
            std::uint32_t value = 0;
            for (unsigned bit = 0; bit < bits; ++bit) {
                // Bits are counted from the start of the data, so a value may cross a byte
                // boundary. For uint3, index 2 takes bits 6, 7 and 8, and bit 8 is the lowest bit
                // of the second byte.
                const std::size_t at = index * bits + bit;
                value |= std::uint32_t((data[at / 8] >> (at % 8)) & 1U) << bit;
            }
            // Four-bit two's complement: 7 stays 7, 8 becomes -8 and 15 becomes -1. int4 is the
            // only signed type below a byte that elementType() gives out, so the others return as
            // they are.
            if (type == DType::int4 && value >= 8) return double(int(value) - 16);
            return double(value);
        }
        // From here on values fill whole bytes, so the index scales by 1, 2 or 4 bytes.
        const unsigned char* at = data + index * (bits / 8);
        switch (type) {
            case DType::float16: {
                _Float16 half;
                // Copied rather than read through a cast pointer, since the bytes carry no promise
                // of alignment for the type.
                std::memcpy(&half, at, 2);
                return double(half);
            }
            case DType::float32: return double(foundation::littleEndianFloat(at));
            // The cast brings in the sign: a byte of 0xFF gives -1 here and 255 in the default
            // case.
            case DType::int8: return double(static_cast<std::int8_t>(at[0]));
            case DType::int16: return double(foundation::littleEndian<std::int16_t>(at));
            case DType::uint16: return double(foundation::littleEndian<std::uint16_t>(at));
            case DType::int32: return double(foundation::littleEndian<std::int32_t>(at));
            case DType::uint32: return double(foundation::littleEndian<std::uint32_t>(at));
            default: return double(at[0]);  // uint8, bool
        }
    }

    std::string source_;
    // Not reset between functions, so a number in a message points to one operation of the whole
    // program.
    int operationCount_ = 0;
};

}  // namespace packageprogram
}  // namespace

// Uses a fresh Converter for each call, so operation numbers start at 1 for every program.
mlprogram::Program programOfModel(const CoreML::Specification::MILSpec::Program& program,
                                          const std::string& source) {
    return packageprogram::Converter(source).program(program);
}

}  // namespace coreml::mlpackage
