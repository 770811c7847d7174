/*
 * Turns an ONNX protobuf into checked plain values: read and parse hold the input to its byte
 * limit, parseInto runs protobuf over it, and index checks counts, names and shapes while it
 * copies nodes, attributes and declared types out. Initializers stay in the parsed model, kept in
 * Data, and decode turns one into values at each request. decode checks nothing itself, so a
 * tensor must pass checkTensor first: index sees to that for initializers, attribute for tensors
 * inside nodes. A refusal is an OnnxError, thrown through fail with the origin in front or through
 * OnnxNode::fail with the node's name.
 */
#include "Velomir/Onnx/OnnxGraph.hpp"

#include "Velomir/Onnx/OnnxSchema.hpp"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl.h>

#include <bit>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>
#include <unordered_map>

namespace velomir {

// Lives behind a unique_ptr, so moving an OnnxGraph leaves the model where it is and the pointers
// into it stay good.
struct OnnxGraph::Data {
    onnx::ModelProto model;
    // Points at the tensors inside `model`, by name. The model must not be changed once index has
    // filled this map, or the pointers may dangle.
    std::unordered_map<std::string, const onnx::TensorProto*> initializers;
    OnnxLimits limits;
    // Set, like `limits`, before index runs, which takes both from here; findInitializer names it
    // in errors long after the read.
    std::string origin;
};

namespace {

// Deeper nesting makes the parse fail instead of using up the stack. A graph inside an attribute
// adds three levels each time (graph, node, attribute).
constexpr int kRecursionLimit = 32;  // a model, its graph, a node, an attribute, a tensor, a type

[[noreturn]] void fail(const std::string& origin, const std::string& what) {
    throw OnnxError(origin + ": " + what);
}

// Accepts exactly the codes that OnnxElementType enumerates; 8, ONNX's string type, is left out.
// Cast a code to the enum only after this check: elementBytes and decode pick a width or a field
// by enumerator. A new element type has to be added here, in the enum, and in the switches of
// elementBytes, checkTensor, decode and elementTypeName.
bool knownType(int code) {
    switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 10: case 11: case 12: case 13: return true;
    default: return false;
    }
}

// The width of one element in raw data. The default stands for the 64-bit types: int64, uint64 and
// float64.
std::size_t elementBytes(OnnxElementType type) {
    switch (type) {
    case OnnxElementType::uint8: case OnnxElementType::int8: case OnnxElementType::boolean: return 1;
    case OnnxElementType::uint16: case OnnxElementType::int16: case OnnxElementType::float16: return 2;
    case OnnxElementType::float32: case OnnxElementType::int32: case OnnxElementType::uint32: return 4;
    default: return 8;
    }
}

// Reads the 16 bits as an IEEE half and widens it, which is exact, as float holds every half
// value: 0xC000 becomes -2.
float halfToFloat(std::uint16_t bits) { return float(std::bit_cast<_Float16>(bits)); }

// The element count of `dims`, checked: no negative size, no overflow, at most `limit`.
std::size_t checkedCount(const std::string& origin, const std::string& name, const std::vector<std::int64_t>& dims,
                         std::size_t rankLimit) {
    if (dims.size() > rankLimit)
        fail(origin, "the tensor '" + name + "' has rank " + std::to_string(dims.size()) + ", more than " +
                         std::to_string(rankLimit));
    // Starts at 1, so a tensor without dimensions is a scalar of one element.
    std::size_t count = 1;
    for (const auto size : dims) {
        if (size < 0) fail(origin, "the tensor '" + name + "' has a negative size");
        // Divides instead of multiplying, so the test itself cannot overflow, and skips a size of
        // 0, which cannot be divided by. The factor 16 leaves room for the later product with
        // elementBytes, at most 8. With a 64-bit size_t, sizes 2^31 and 2^31 are refused: 2^31 is
        // above (2^60 - 1) / 2^31, about 2^29.
        if (size != 0 && count > std::numeric_limits<std::size_t>::max() / 16 / std::size_t(size))
            fail(origin, "the tensor '" + name + "' is too large");
        count *= std::size_t(size);
    }
    return count;
}

// Bounds the string before it is kept or used further; attribute applies it to text values as well
// as to names.
void checkName(const std::string& origin, const std::string& name, const OnnxLimits& limits) {
    if (name.size() > limits.nameBytes)
        fail(origin, "a name of " + std::to_string(name.size()) + " bytes (at most " + std::to_string(limits.nameBytes) + ")");
}

// The tensor's type and the agreement of its data with its shape; returns its element count.
std::size_t checkTensor(const std::string& origin, const onnx::TensorProto& tensor, const OnnxLimits& limits) {
    const std::string& name = tensor.name();
    checkName(origin, name, limits);
    // Either sign of external data is enough to refuse the tensor, even if it also carries values
    // of its own.
    if (tensor.data_location() == onnx::TensorProto::EXTERNAL || tensor.external_data_size() > 0)
        fail(origin, "the tensor '" + name + "' keeps its data outside the file, which is not read");
    if (tensor.has_segment()) fail(origin, "the tensor '" + name + "' is a segment, which is not read");
    // Must come before the cast to OnnxElementType below, which would accept any number.
    if (!knownType(tensor.data_type()))
        fail(origin, "the tensor '" + name + "' has the element type " + std::to_string(tensor.data_type()) +
                         ", which is not read");
    const std::vector<std::int64_t> dims(tensor.dims().begin(), tensor.dims().end());
    const std::size_t count = checkedCount(origin, name, dims, limits.rank);
    const auto type = OnnxElementType(tensor.data_type());
    std::size_t given = 0;
    // Raw data takes precedence over the typed fields, here and in decode alike; the two must
    // choose the same way, or decode would read a field whose size was not checked. A float16
    // tensor of shape {2} needs 2 * 2 = 4 bytes.
    if (tensor.has_raw_data()) {
        if (tensor.raw_data().size() != count * elementBytes(type))
            fail(origin, "the tensor '" + name + "' holds " + std::to_string(tensor.raw_data().size()) +
                             " bytes, its shape needs " + std::to_string(count * elementBytes(type)));
        return count;
    }
    // Without raw data, ONNX keeps the values in a typed field: uint32 shares uint64_data with
    // uint64, while int32_data holds int32 and the narrower types, bool and float16 included.
    // decode reads from the same fields.
    switch (type) {
    case OnnxElementType::float32: given = std::size_t(tensor.float_data_size()); break;
    case OnnxElementType::int64: given = std::size_t(tensor.int64_data_size()); break;
    case OnnxElementType::float64: given = std::size_t(tensor.double_data_size()); break;
    case OnnxElementType::uint32: case OnnxElementType::uint64: given = std::size_t(tensor.uint64_data_size()); break;
    default: given = std::size_t(tensor.int32_data_size()); break;
    }
    // An exact match is required, so decode can index the field up to the element count with no
    // check of its own.
    if (given != count)
        fail(origin, "the tensor '" + name + "' holds " + std::to_string(given) + " values, its shape needs " +
                         std::to_string(count));
    return count;
}

// Fills `floats` or `integers`, whichever suits the type, and leaves the other empty. Expects a
// tensor that checkTensor has passed: the allocation and every read below take their size from the
// dims alone.
OnnxTensor decode(const onnx::TensorProto& tensor) {
    OnnxTensor out;
    out.type = OnnxElementType(tensor.data_type());
    out.dims.assign(tensor.dims().begin(), tensor.dims().end());
    const std::size_t count = out.count();
    const bool floating = isFloating(out.type);
    if (floating)
        out.floats.resize(count);
    else
        out.integers.resize(count);
    if (tensor.has_raw_data()) {
        const char* raw = tensor.raw_data().data();
        for (std::size_t k = 0; k < count; ++k) {
            const char* at = raw + k * elementBytes(out.type);
            // The argument serves only to choose T. The bytes are copied out with memcpy because
            // their place in the string need not be aligned for T.
            auto read = [&]<typename T>(T) {
                T value;
                std::memcpy(&value, at, sizeof value);
                return value;
            };
            switch (out.type) {
            case OnnxElementType::float32: out.floats[k] = read(float{}); break;
            case OnnxElementType::float16: out.floats[k] = halfToFloat(read(std::uint16_t{})); break;
            // Narrowed to float, so a float64 tensor loses the precision float cannot hold.
            case OnnxElementType::float64: out.floats[k] = float(read(double{})); break;
            case OnnxElementType::uint8: out.integers[k] = read(std::uint8_t{}); break;
            case OnnxElementType::int8: out.integers[k] = read(std::int8_t{}); break;
            // Any nonzero byte becomes 1, so a bool is 0 or 1 whatever the file holds; the
            // int32_data path does the same.
            case OnnxElementType::boolean: out.integers[k] = read(std::uint8_t{}) != 0; break;
            case OnnxElementType::uint16: out.integers[k] = read(std::uint16_t{}); break;
            case OnnxElementType::int16: out.integers[k] = read(std::int16_t{}); break;
            case OnnxElementType::int32: out.integers[k] = read(std::int32_t{}); break;
            case OnnxElementType::uint32: out.integers[k] = read(std::uint32_t{}); break;
            case OnnxElementType::int64: out.integers[k] = read(std::int64_t{}); break;
            case OnnxElementType::uint64: out.integers[k] = std::int64_t(read(std::uint64_t{})); break;
            }
        }
        return out;
    }
    for (std::size_t k = 0; k < count; ++k) {
        // Fits in an int: checkTensor found the count equal to the field's size, which protobuf
        // itself gives as an int.
        const int i = int(k);
        switch (out.type) {
        case OnnxElementType::float32: out.floats[k] = tensor.float_data(i); break;
        // The int32 entry carries the half's bit pattern, not its numeric value, so 0x3C00 stands
        // for 1.
        case OnnxElementType::float16: out.floats[k] = halfToFloat(std::uint16_t(tensor.int32_data(i))); break;
        case OnnxElementType::float64: out.floats[k] = float(tensor.double_data(i)); break;
        case OnnxElementType::int64: out.integers[k] = tensor.int64_data(i); break;
        case OnnxElementType::uint32: case OnnxElementType::uint64: out.integers[k] = std::int64_t(tensor.uint64_data(i)); break;
        case OnnxElementType::boolean: out.integers[k] = tensor.int32_data(i) != 0; break;
        default: out.integers[k] = tensor.int32_data(i); break;
        }
    }
    return out;
}

// Gives nothing, without an error, for a value that is no tensor or has an element type not read
// here; a rank above the limit, a negative size or an overlong name is refused.
std::optional<OnnxValueType> valueType(const std::string& origin, const onnx::ValueInfoProto& info,
                                       const OnnxLimits& limits) {
    checkName(origin, info.name(), limits);
    if (!info.has_type() || !info.type().has_tensor_type()) return std::nullopt;
    const auto& tensor = info.type().tensor_type();
    if (!knownType(tensor.elem_type())) return std::nullopt;
    OnnxValueType type;
    type.elementType = OnnxElementType(tensor.elem_type());
    // No shape at all leaves `dims` unset, so even the rank is unknown; a shape without dimensions
    // gives an empty list, a scalar.
    if (tensor.has_shape()) {
        if (std::size_t(tensor.shape().dim_size()) > limits.rank)
            fail(origin, "the value '" + info.name() + "' has a declared rank above " + std::to_string(limits.rank));
        std::vector<std::optional<std::int64_t>> dims;
        for (const auto& dim : tensor.shape().dim()) {
            if (dim.has_dim_value() && dim.dim_value() < 0)
                fail(origin, "the value '" + info.name() + "' has a negative declared size");
            // A named dimension, or one with neither name nor value, becomes an empty optional and
            // keeps its place, so the rank stays right.
            dims.push_back(dim.has_dim_value() ? std::optional<std::int64_t>(dim.dim_value()) : std::nullopt);
        }
        type.dims = std::move(dims);
    }
    return type;
}

// Copies one attribute into the member that matches its kind. The kind is taken from the declared
// type alone, so an attribute that declares none ends in the default case and is refused. `node`
// is used only in messages.
OnnxAttribute attribute(const std::string& origin, const std::string& node, const onnx::AttributeProto& proto,
                        const OnnxLimits& limits) {
    using A = onnx::AttributeProto;
    checkName(origin, proto.name(), limits);
    OnnxAttribute out;
    out.name = proto.name();
    auto bounded = [&](int size) {
        if (std::size_t(size) > limits.valuesPerAttribute)
            fail(origin, "the attribute '" + proto.name() + "' of node '" + node + "' holds " + std::to_string(size) +
                             " values (at most " + std::to_string(limits.valuesPerAttribute) + ")");
    };
    switch (proto.type()) {
    case A::FLOAT: out.kind = OnnxAttribute::Kind::real; out.real = proto.f(); break;
    case A::INT: out.kind = OnnxAttribute::Kind::integer; out.integer = proto.i(); break;
    case A::STRING:
        out.kind = OnnxAttribute::Kind::text;
        checkName(origin, proto.s(), limits);
        out.text = proto.s();
        break;
    case A::TENSOR: {
        out.kind = OnnxAttribute::Kind::tensor;
        // The order matters: checkTensor proves data and shape agree, the limit then bounds the
        // count, and only after that does decode allocate.
        const std::size_t count = checkTensor(origin, proto.t(), limits);
        if (count > limits.valuesPerAttribute)
            fail(origin, "the tensor of attribute '" + proto.name() + "' of node '" + node + "' is too large");
        out.tensor = decode(proto.t());
        break;
    }
    case A::FLOATS:
        bounded(proto.floats_size());
        out.kind = OnnxAttribute::Kind::reals;
        out.reals.assign(proto.floats().begin(), proto.floats().end());
        break;
    case A::INTS:
        bounded(proto.ints_size());
        out.kind = OnnxAttribute::Kind::integers;
        out.integers.assign(proto.ints().begin(), proto.ints().end());
        break;
    case A::STRINGS:
        bounded(proto.strings_size());
        out.kind = OnnxAttribute::Kind::texts;
        for (const auto& text : proto.strings()) {
            checkName(origin, text, limits);
            out.texts.push_back(text);
        }
        break;
    // Such a graph has been parsed by now, but its nodes are never looked at.
    case A::GRAPH:
    case A::GRAPHS:
        fail(origin, "node '" + node + "' holds a graph (control flow), which is not read");
    default:
        fail(origin, "the attribute '" + proto.name() + "' of node '" + node + "' has a kind that is not read");
    }
    return out;
}

}  // namespace

bool isFloating(OnnxElementType type) {
    return type == OnnxElementType::float32 || type == OnnxElementType::float16 || type == OnnxElementType::float64;
}

std::string elementTypeName(OnnxElementType type) {
    switch (type) {
    case OnnxElementType::float32: return "float32";
    case OnnxElementType::uint8: return "uint8";
    case OnnxElementType::int8: return "int8";
    case OnnxElementType::uint16: return "uint16";
    case OnnxElementType::int16: return "int16";
    case OnnxElementType::int32: return "int32";
    case OnnxElementType::int64: return "int64";
    case OnnxElementType::boolean: return "bool";
    case OnnxElementType::float16: return "float16";
    case OnnxElementType::float64: return "float64";
    case OnnxElementType::uint32: return "uint32";
    case OnnxElementType::uint64: return "uint64";
    }
    // Reached only by a value outside the enumerators, such as a cast from an unchecked number.
    return "type " + std::to_string(int(type));
}

// Multiplies without an overflow check, so it counts on dims that checkedCount has accepted. No
// dims give 1; a size of 0 gives 0.
std::size_t OnnxTensor::count() const {
    std::size_t n = 1;
    for (const auto size : dims) n *= std::size_t(size);
    return n;
}

// Searches in file order, so the first of two attributes with the same name wins. The pointer,
// null when there is none, is good only while the node's attributes are left unchanged.
const OnnxAttribute* OnnxNode::attribute(const std::string& attributeName) const {
    for (const auto& candidate : attributes)
        if (candidate.name == attributeName) return &candidate;
    return nullptr;
}

void OnnxNode::fail(const std::string& what) const {
    throw OnnxError("node '" + name + "' (" + opType + "): " + what);
}

namespace {
// Tells an absent attribute (null, so the caller falls back) from one of the wrong kind (an
// error): asking for an integer where the file has a list throws instead of quietly giving the
// fallback.
const OnnxAttribute* ofKind(const OnnxNode& node, const std::string& name, OnnxAttribute::Kind kind) {
    const auto* found = node.attribute(name);
    if (found && found->kind != kind) node.fail("the attribute '" + name + "' is of another kind");
    return found;
}
}  // namespace

std::int64_t OnnxNode::integer(const std::string& attributeName, std::int64_t fallback) const {
    const auto* found = ofKind(*this, attributeName, OnnxAttribute::Kind::integer);
    return found ? found->integer : fallback;
}

double OnnxNode::real(const std::string& attributeName, double fallback) const {
    const auto* found = ofKind(*this, attributeName, OnnxAttribute::Kind::real);
    return found ? found->real : fallback;
}

std::string OnnxNode::text(const std::string& attributeName, const std::string& fallback) const {
    const auto* found = ofKind(*this, attributeName, OnnxAttribute::Kind::text);
    return found ? found->text : fallback;
}

std::optional<std::vector<std::int64_t>> OnnxNode::integers(const std::string& attributeName) const {
    const auto* found = ofKind(*this, attributeName, OnnxAttribute::Kind::integers);
    if (!found) return std::nullopt;
    return found->integers;
}

// This and the members below are defined here because unique_ptr can destroy Data only where its
// type is complete. A moved-from graph has no Data, so its initializer functions must not be
// called.
OnnxGraph::OnnxGraph() : data_(std::make_unique<Data>()) {}
OnnxGraph::OnnxGraph(OnnxGraph&&) noexcept = default;
OnnxGraph& OnnxGraph::operator=(OnnxGraph&&) noexcept = default;
OnnxGraph::~OnnxGraph() = default;

namespace {

void parseInto(onnx::ModelProto& model, google::protobuf::io::ZeroCopyInputStream& stream, const std::string& origin) {
    google::protobuf::io::CodedInputStream coded(&stream);
    coded.SetRecursionLimit(kRecursionLimit);
    // Lifts protobuf's own limit as far as an int goes; the size limit that counts is the one read
    // and parse apply beforehand.
    coded.SetTotalBytesLimit(std::numeric_limits<int>::max());
    // Parsing can also stop early at a stray end tag and still report success; the second test
    // makes sure the input was read to its end.
    if (!model.ParseFromCodedStream(&coded) || !coded.ConsumedEntireMessage())
        fail(origin, "not an ONNX model file (its protobuf does not parse)");
}

}  // namespace

OnnxGraph OnnxGraph::read(const std::filesystem::path& file, const OnnxLimits& limits) {
    const std::string origin = file.string();
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) fail(origin, "cannot be read (" + error.message() + ")");
    // Checked before the file is opened, so nothing of an oversized file is read.
    if (size > limits.fileBytes)
        fail(origin, std::to_string(size) + " bytes, more than the " + std::to_string(limits.fileBytes) + " read");
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) fail(origin, "cannot be opened");
    OnnxGraph graph;
    graph.data_->origin = origin;
    graph.data_->limits = limits;
    {
        google::protobuf::io::FileInputStream stream(descriptor);
        // The stream owns the descriptor from here on, so it is closed when the block ends, also
        // when parseInto throws.
        stream.SetCloseOnDelete(true);
        parseInto(graph.data_->model, stream, origin);
        // To the parser a failed read looks like the end of the file, so a parse can succeed on a
        // part of it; only the stream's error tells.
        if (stream.GetErrno() != 0) fail(origin, "a read failed");
    }
    graph.index();
    return graph;
}

// `bytes` is needed only during the call, since the model holds its own copies.
OnnxGraph OnnxGraph::parse(const std::string& bytes, const std::string& origin, const OnnxLimits& limits) {
    if (bytes.size() > limits.fileBytes)
        fail(origin, std::to_string(bytes.size()) + " bytes, more than the " + std::to_string(limits.fileBytes) + " read");
    OnnxGraph graph;
    graph.data_->origin = origin;
    graph.data_->limits = limits;
    // The length is passed as an int, so limits.fileBytes has to stay within an int's range; the
    // default, 2000 MiB or 2,097,152,000 bytes, does.
    google::protobuf::io::ArrayInputStream stream(bytes.data(), int(bytes.size()));
    parseInto(graph.data_->model, stream, origin);
    graph.index();
    return graph;
}

// Runs once, on a freshly parsed model. Each count is held to its limit before the loop over those
// items, and a throw anywhere discards the half-filled graph, so callers get a complete one or
// none.
void OnnxGraph::index() {
    const auto& origin = data_->origin;
    const auto& limits = data_->limits;
    const auto& model = data_->model;
    if (!model.has_graph()) fail(origin, "an ONNX model without a graph");
    // Of several imports of the default set the last one counts. Zero means none was seen, so an
    // import of version 0 is refused too.
    for (const auto& opset : model.opset_import())
        if (opset.domain().empty() || opset.domain() == "ai.onnx") opset_ = opset.version();
    if (opset_ == 0) fail(origin, "the graph imports no version of ONNX's operator set");
    producer_ = model.producer_name();
    checkName(origin, producer_, limits);
    const auto& graph = model.graph();
    if (std::size_t(graph.node_size()) > limits.nodes)
        fail(origin, std::to_string(graph.node_size()) + " nodes, more than the " + std::to_string(limits.nodes) + " read");
    if (std::size_t(graph.initializer_size()) > limits.initializers)
        fail(origin, std::to_string(graph.initializer_size()) + " initializers, more than the " +
                         std::to_string(limits.initializers) + " read");
    if (graph.sparse_initializer_size() > 0) fail(origin, "sparse initializers are not read");
    for (const auto& tensor : graph.initializer()) {
        // Called for its checks alone; the values are decoded later, when initializer asks for
        // them.
        checkTensor(origin, tensor, limits);
        if (!data_->initializers.emplace(tensor.name(), &tensor).second)
            fail(origin, "two initializers are named '" + tensor.name() + "'");
    }
    for (const auto& input : graph.input()) inputs_.push_back({input.name(), valueType(origin, input, limits)});
    for (const auto& output : graph.output()) outputs_.push_back({output.name(), valueType(origin, output, limits)});
    // Entries without a readable tensor type are dropped, and a repeated name keeps its last type.
    for (const auto& info : graph.value_info())
        if (auto type = valueType(origin, info, limits)) recorded_[info.name()] = std::move(*type);
    nodes_.reserve(std::size_t(graph.node_size()));
    for (const auto& proto : graph.node()) {
        checkName(origin, proto.name(), limits);
        checkName(origin, proto.op_type(), limits);
        if (!proto.domain().empty() && proto.domain() != "ai.onnx")
            fail(origin, "node '" + proto.name() + "' is of the operator domain '" + proto.domain() + "', which is not read");
        if (std::size_t(proto.attribute_size()) > limits.attributesPerNode)
            fail(origin, "node '" + proto.name() + "' has " + std::to_string(proto.attribute_size()) + " attributes");
        // Inputs and outputs together are held to the limit meant for attribute values; they have
        // none of their own.
        if (std::size_t(proto.input_size() + proto.output_size()) > limits.valuesPerAttribute)
            fail(origin, "node '" + proto.name() + "' has too many inputs or outputs");
        OnnxNode node;
        node.name = proto.name();
        node.opType = proto.op_type();
        for (const auto& name : proto.input()) {
            checkName(origin, name, limits);
            node.inputs.push_back(name);
        }
        for (const auto& name : proto.output()) {
            checkName(origin, name, limits);
            node.outputs.push_back(name);
        }
        for (const auto& attr : proto.attribute()) node.attributes.push_back(attribute(origin, node.name, attr, limits));
        nodes_.push_back(std::move(node));
    }
}

bool OnnxGraph::isInitializer(const std::string& name) const { return data_->initializers.count(name) > 0; }

// Goes through the model and not the map, whose order is arbitrary, so the names come in file
// order.
std::vector<std::string> OnnxGraph::initializerNames() const {
    std::vector<std::string> names;
    for (const auto& tensor : data_->model.graph().initializer()) names.push_back(tensor.name());
    return names;
}

namespace {
// The reference points into the parsed model and lives as long as the graph's Data. Data is public
// in the class so that this free function can take it.
const onnx::TensorProto& findInitializer(const OnnxGraph::Data& data, const std::string& name) {
    const auto found = data.initializers.find(name);
    if (found == data.initializers.end()) fail(data.origin, "no initializer is named '" + name + "'");
    return *found->second;
}
}  // namespace

std::vector<std::int64_t> OnnxGraph::initializerDims(const std::string& name) const {
    const auto& tensor = findInitializer(*data_, name);
    return {tensor.dims().begin(), tensor.dims().end()};
}

// Reads the tensor's header only, with no decoding. Every size is known here, unlike in a declared
// type.
OnnxValueType OnnxGraph::initializerType(const std::string& name) const {
    const auto& tensor = findInitializer(*data_, name);
    OnnxValueType type;
    type.elementType = OnnxElementType(tensor.data_type());
    std::vector<std::optional<std::int64_t>> dims;
    for (const auto size : tensor.dims()) dims.emplace_back(size);
    type.dims = std::move(dims);
    return type;
}

// Decodes afresh at each call and keeps nothing, so a caller that needs the values repeatedly
// should hold on to the result.
OnnxTensor OnnxGraph::initializer(const std::string& name) const { return decode(findInitializer(*data_, name)); }

}  // namespace velomir
