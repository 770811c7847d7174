/*
 * Turns ONNX nodes into operations of a Core ML program, written through a BundleBuilder. A
 * handler asks input() for the program names of its operands, writes its operations with op(), and
 * ties the last one to the node's output through emit() or values_, where later nodes find it.
 * types_ keeps the type and shape of the program values, and computed_ keeps sizes that were
 * worked out during translation and need no operation. Values made outside the translated nodes
 * have to be tied with bind() first, and nodes have to come after their producers, or input()
 * throws.
 */
#include "Velomir/Onnx/OnnxTranslator.hpp"

#include "Velomir/Onnx/OnnxDftBasis.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velomir {
namespace {

namespace programwriter = coreml::programwriter;
using programwriter::Arg;
using DataType = programwriter::DType;
using programwriter::Shape;
// Stands in a program shape for a dimension whose size the shape inference left open.
constexpr std::int64_t F = programwriter::kFlexible;
// The most values a constant keeps in the program text (more go to the weight file).
constexpr std::size_t kInlineValues = 16;

// Whatever is neither floating nor boolean becomes int32, which is why 64-bit values are clipped
// on their way into the program.
DataType programType(OnnxElementType type) {
    if (isFloating(type)) return DataType::float32;
    if (type == OnnxElementType::boolean) return DataType::boolean;
    return DataType::int32;
}

Shape programShape(const OnnxDims& dims) {
    Shape shape;
    for (const auto& d : dims) shape.push_back(d ? *d : F);
    return shape;
}

// Saturates instead of wrapping: an open slice end written as the largest int64 becomes
// 2147483647, where a plain cast to int32 would give -1.
std::int64_t clippedToInt32(std::int64_t v) {
    return std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

// A tensor that is not floating has its values in `integers`. After clipping, each of them fits a
// double exactly.
std::vector<double> asDoubles(const OnnxTensor& tensor) {
    if (isFloating(tensor.type)) return {tensor.floats.begin(), tensor.floats.end()};
    std::vector<double> values;
    values.reserve(tensor.integers.size());
    for (const auto v : tensor.integers) values.push_back(double(clippedToInt32(v)));
    return values;
}

// [begin0, end0, begin1, end1, ...] from ONNX's [begin0, begin1, ..., end0, end1, ...].
std::vector<std::int64_t> pairs(const std::vector<std::int64_t>& pads) {
    // For two dimensions [1, 2, 3, 4] becomes [1, 3, 2, 4]: dimension 0 is padded by 1 and 3,
    // dimension 1 by 2 and 4.
    const std::size_t half = pads.size() / 2;
    std::vector<std::int64_t> out;
    for (std::size_t k = 0; k < half; ++k) {
        out.push_back(pads[k]);
        out.push_back(pads[half + k]);
    }
    return out;
}

// A row-major [rows, columns] matrix transposed.
std::vector<float> transposed(const std::vector<float>& values, std::size_t rows, std::size_t columns) {
    // With 2 rows and 3 columns, [1, 2, 3, 4, 5, 6] becomes [1, 4, 2, 5, 3, 6].
    std::vector<float> out(values.size());
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) out[c * rows + r] = values[r * columns + c];
    return out;
}

}  // namespace

OnnxTranslator::OnnxTranslator(const OnnxGraph& graph, const OnnxShapes& shapes, coreml::programwriter::BundleBuilder& builder)
    : graph_(graph), shapes_(shapes), b_(builder) {}

// Walks back from the wanted outputs through the producers of their inputs. A name in `stops` is
// not followed, so the caller must supply that value itself, for instance with bind().
std::vector<const OnnxNode*> OnnxTranslator::neededNodes(const OnnxGraph& graph, const std::vector<std::string>& outputs,
                                                         const std::set<std::string>& stops) {
    std::map<std::string, std::size_t> producer;
    const auto& nodes = graph.nodes();
    for (std::size_t k = 0; k < nodes.size(); ++k)
        for (const auto& out : nodes[k].outputs) producer[out] = k;
    // An ordered set of node indices: whatever order the walk finds the nodes in, they come out in
    // graph order, which translate() needs.
    std::set<std::size_t> keep;
    std::vector<std::string> pending(outputs.begin(), outputs.end());
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        if (stops.count(name)) continue;
        const auto found = producer.find(name);
        // A name without a producer, such as a graph input or an initializer, ends its branch. A
        // node that is already kept is not expanded again, so a value shared by many consumers
        // costs one visit of its inputs.
        if (found == producer.end() || keep.count(found->second)) continue;
        keep.insert(found->second);
        for (const auto& in : nodes[found->second].inputs)
            if (!in.empty()) pending.push_back(in);
    }
    std::vector<const OnnxNode*> out;
    for (const auto k : keep) out.push_back(&nodes[k]);
    return out;
}

// One counter serves all stems, so two calls give different names even for the same stem: c_7 may
// be followed by w_8 and then c_9.
std::string OnnxTranslator::fresh(const std::string& stem) { return stem + "_" + std::to_string(++counter_); }

// Makes a rank-1 constant even for one value: integers({3}) has shape [1], while integer(3) is a
// scalar with an empty shape. Lists of axes, pads and strides need the first form, a single axis
// the second.
std::string OnnxTranslator::integers(const std::vector<std::int64_t>& values) {
    const auto name = b_.integers(fresh("i"), values);
    types_[name] = {DataType::int32, {std::int64_t(values.size())}};
    return name;
}
std::string OnnxTranslator::integer(std::int64_t value) {
    const auto name = b_.integer(fresh("i"), value);
    types_[name] = {DataType::int32, {}};
    return name;
}
std::string OnnxTranslator::real(double value) {
    const auto name = b_.real(fresh("r"), value);
    types_[name] = {DataType::float32, {}};
    return name;
}
std::string OnnxTranslator::flag(bool value) {
    const auto name = b_.flag(fresh("b"), value);
    types_[name] = {DataType::boolean, {}};
    return name;
}
std::string OnnxTranslator::flags(const std::vector<bool>& values) {
    std::vector<double> numbers(values.begin(), values.end());
    const Shape shape{std::int64_t(values.size())};
    const auto name = b_.constant(fresh("m"), DataType::boolean, shape, numbers);
    types_[name] = {DataType::boolean, shape};
    return name;
}
// No type is recorded for a text constant, so its name must not be given to typeOf() or shapeOf().
std::string OnnxTranslator::text(const std::string& value) { return b_.text(fresh("t"), value); }

// Writes one operation with one output and records its type under the name the builder returns, so
// that typeOf() and shapeOf() work on it at once. The caller is responsible for `type` and
// `shape`; nothing here compares them with the arguments.
std::string OnnxTranslator::op(const std::string& kind, const std::vector<Arg>& arguments, DataType type, Shape shape) {
    const auto name = b_.op(kind, arguments, {fresh(kind), type, shape});
    types_[name] = {type, std::move(shape)};
    return name;
}

// Ties a graph value to a program value that was made elsewhere, such as a program input. From
// then on input() returns that name, and an initializer so bound no longer counts as constant.
void OnnxTranslator::bind(const std::string& value, const std::string& programValue, DataType type, Shape shape) {
    values_[value] = programValue;
    types_[programValue] = {type, std::move(shape)};
}

const std::string& OnnxTranslator::value(const std::string& graphValue) const {
    const auto found = values_.find(graphValue);
    if (found == values_.end()) throw OnnxError("the value '" + graphValue + "' was not translated");
    return found->second;
}

DataType OnnxTranslator::typeOf(const std::string& programValue) const { return types_.at(programValue).type; }
const Shape& OnnxTranslator::shapeOf(const std::string& programValue) const { return types_.at(programValue).shape; }

// Tells whether a value is known while translating. An empty name, which stands for an optional
// input left out, counts as constant too, so callers that go on to read the values have to test
// for it separately.
bool OnnxTranslator::isConstant(const std::string& value) const {
    return value.empty() || computed_.count(value) || (graph_.isInitializer(value) && !values_.count(value));
}

// Sizes folded from Shape nodes are looked up before the initializers. The result is a copy, which
// the caller may change freely.
OnnxTensor OnnxTranslator::constantValues(const std::string& value) const {
    if (const auto found = computed_.find(value); found != computed_.end()) return found->second;
    return graph_.initializer(value);
}

// Floating values are cut toward zero: 2.9 becomes 2 and -2.9 becomes -2.
std::vector<std::int64_t> OnnxTranslator::constantIntegers(const std::string& value) const {
    const auto tensor = constantValues(value);
    if (isFloating(tensor.type)) {
        std::vector<std::int64_t> out;
        for (const auto f : tensor.floats) out.push_back(std::int64_t(f));
        return out;
    }
    return tensor.integers;
}

// Gives the program name of a graph value and writes a constant when there is none yet. `like`
// names the program value the constant will be combined with: an integer 2 beside a float32
// operand is written as float32 2.0, since the operation wants both sides of one type. Booleans
// are not converted in either direction.
std::string OnnxTranslator::input(const std::string& value, const std::string& like) {
    // An existing translation is returned as it is, and `like` plays no part then.
    if (const auto found = values_.find(value); found != values_.end()) return found->second;
    // An empty name passes isConstant() but has no values to write, hence the second test. For
    // other names this throw means that the producer was not translated or bound before its
    // consumer.
    if (!isConstant(value) || value.empty()) throw OnnxError("the value '" + value + "' is not translated yet");
    const auto tensor = constantValues(value);
    DataType type = programType(tensor.type);
    if (!like.empty()) {
        const auto wanted = typeOf(like);
        if (wanted != type && wanted != DataType::boolean && type != DataType::boolean) type = wanted;
    }
    // asDoubles() has clipped integer tensors already. The pass below matters for a floating
    // tensor written as int32, where 2.7 becomes 2 and a value beyond the int32 range is clipped.
    std::vector<double> numbers = asDoubles(tensor);
    if (type == DataType::int32)
        for (auto& v : numbers) v = double(clippedToInt32(std::int64_t(v)));
    const Shape shape(tensor.dims.begin(), tensor.dims.end());
    const auto name = b_.constant(fresh("c"), type, shape, numbers);
    types_[name] = {type, shape};
    // A constant met as another kind is made again for that kind.
    if (like.empty()) values_[value] = name;
    return name;
}

std::string OnnxTranslator::weight(const std::string& value, const std::string& key, Shape shape,
                                   const std::vector<float>& values) {
    // One tensor can be stored in several layouts, for example transposed under "linear" and
    // unchanged under "conv", and the key keeps these apart. A hit returns the earlier constant
    // without looking at `shape` or `values`, so a new layout needs a new key.
    const std::string id = value + "\n" + key;
    if (const auto found = weights_.find(id); found != weights_.end()) return found->second;
    // In the weight file as it is added, so the program is written in the memory of its largest
    // tensor; a handful of values stays in the text.
    const auto name = values.size() > kInlineValues
                          ? b_.weight(fresh("w"), DataType::float32, shape, values)
                          : b_.constant(fresh("w"), DataType::float32, shape, std::vector<double>(values.begin(), values.end()));
    types_[name] = {DataType::float32, std::move(shape)};
    weights_[id] = name;
    return name;
}

// The declared type comes from the shape inference. A size that is unknown there becomes flexible
// in the program.
OnnxTranslator::Typed OnnxTranslator::outputType(const OnnxNode& node, std::size_t index) const {
    const auto& shape = shapes_.of(node.outputs.at(index));
    return {programType(shape.elementType), programShape(shape.dims)};
}

// Keeps the inferred shape but takes the type from the caller, for results whose type follows the
// program's operands and not the graph's element type.
OnnxTranslator::Typed OnnxTranslator::outputType(const OnnxNode& node, std::size_t index, DataType type) const {
    auto typed = outputType(node, index);
    typed.type = type;
    return typed;
}

// Writes the operation that ends a node's translation and ties it to output 0; without `type` the
// graph's element type decides. Further outputs of the node get no program value, so asking
// input() for one throws unless it was bound.
std::string OnnxTranslator::emit(const OnnxNode& node, const std::string& kind, const std::vector<Arg>& arguments,
                                 std::optional<DataType> type) {
    auto typed = type ? outputType(node, 0, *type) : outputType(node, 0);
    const auto name = op(kind, arguments, typed.type, typed.shape);
    values_[node.outputs[0]] = name;
    return name;
}

void OnnxTranslator::translate(const std::vector<const OnnxNode*>& nodes) {
    // The numerators of divisions whose quotient goes to Atan: the graph's two-argument arc
    // tangent (atan(y / x), plus or minus pi where x < 0, the sign taken from y > 0).
    std::map<std::string, std::string> quotients;
    // Both passes have to finish before the first node is translated, because the Greater node
    // that depends on them may stand ahead of the Div or the Atan in the list.
    for (const auto* node : nodes)
        if (node->opType == "Div") quotients[node->outputs[0]] = node->inputs[0];
    // For q = Div(y, x) followed by Atan(q), the name y is remembered, and Greater(y, 0) is later
    // written as greater_equal.
    for (const auto* node : nodes)
        if (node->opType == "Atan")
            if (const auto found = quotients.find(node->inputs[0]); found != quotients.end())
                atanNumerators_.insert(found->second);
    for (const auto* node : nodes) translate(*node);
}

// Translates one node by its operator. Shape comes first, because its result can be known even
// when its input is not. Then nodes with nothing but constant inputs are refused, then come the
// operators that only need another name, and last those with a handler of their own.
void OnnxTranslator::translate(const OnnxNode& node) {
    const std::string& t = node.opType;
    if (node.outputs.empty()) node.fail("it has no output");
    if (t == "Shape") {
        const auto& shape = shapes_.of(node.inputs.at(0));
        // A shape with all sizes known needs no operation: [1, 80, 200] is kept as an int64 tensor
        // of dims [3] holding 1, 80, 200. Later nodes see it as a constant, so a Reshape or Slice
        // fed by it gets fixed numbers.
        if (shape.fullyKnown()) {
            OnnxTensor sizes;
            sizes.type = OnnxElementType::int64;
            sizes.dims = {std::int64_t(shape.dims.size())};
            for (const auto& d : shape.dims) sizes.integers.push_back(*d);
            computed_[node.outputs[0]] = std::move(sizes);
            return;
        }
        // With an open size the shape has to be read while the program runs, and its consumers
        // then take their branch for computed values.
        emit(node, "shape", {{"x", input(node.inputs[0])}}, DataType::int32);
        return;
    }
    // Past this test at least one input is a computed value, which the handlers use to choose the
    // type of the constants beside it. The test also holds for an empty input list, so a node
    // without inputs fails here as well.
    if (std::all_of(node.inputs.begin(), node.inputs.end(), [&](const std::string& v) { return isConstant(v); }))
        node.fail("all its inputs are constants (such a node is left for the exporter to fold)");

    // These keep the type of their operands, whereas the operators in kCompare give booleans
    // whatever they compare.
    static const std::map<std::string, std::string> kBinary = {{"Add", "add"}, {"Sub", "sub"}, {"Mul", "mul"},
                                                               {"Pow", "pow"}};
    static const std::map<std::string, std::string> kCompare = {
        {"Equal", "equal"}, {"Less", "less"}, {"GreaterOrEqual", "greater_equal"}, {"And", "logical_and"}};
    static const std::map<std::string, std::string> kUnary = {
        {"Sqrt", "sqrt"}, {"Sin", "sin"}, {"Cos", "cos"},   {"Tanh", "tanh"},   {"Exp", "exp"},
        {"Atan", "atan"}, {"Sigmoid", "sigmoid"}, {"Floor", "floor"}, {"Erf", "erf"}};
    if (const auto found = kBinary.find(t); found != kBinary.end()) return binary(node, found->second);
    if (const auto found = kCompare.find(t); found != kCompare.end()) return binary(node, found->second, DataType::boolean);
    if (const auto found = kUnary.find(t); found != kUnary.end()) return unary(node, found->second);
    if (t == "Greater") {
        // In the graph's arc tangent a y of exactly 0 with x < 0 (the DC and Nyquist bins of a
        // spectrum whose real part is negative) gets -pi, where atan2(+0, x < 0) is +pi; which of
        // the two a bin gets then hangs on the sign of a rounding residue. y >= 0 gives atan2's
        // value, the same on every runtime.
        bool zero = isConstant(node.inputs.at(1));
        if (zero) {
            const auto values = constantValues(node.inputs[1]);
            // The list that the tensor's type leaves empty passes its test trivially, so the
            // filled one decides: 0.0 counts as zero, a tensor of 0 and 1 does not.
            zero = std::all_of(values.floats.begin(), values.floats.end(), [](float f) { return f == 0; }) &&
                   std::all_of(values.integers.begin(), values.integers.end(), [](std::int64_t i) { return i == 0; });
        }
        return binary(node, zero && atanNumerators_.count(node.inputs[0]) ? "greater_equal" : "greater", DataType::boolean);
    }
    if (t == "Div") {
        const bool integral = !isConstant(node.inputs.at(0)) && typeOf(input(node.inputs[0])) == DataType::int32;
        return binary(node, integral ? "floor_div" : "real_div");
    }
    if (t == "Round") return round(node);
    if (t == "LeakyRelu") {
        emit(node, "leaky_relu", {{"x", input(node.inputs.at(0))}, {"alpha", real(node.real("alpha", 0.01))}},
             DataType::float32);
        return;
    }
    if (t == "Softmax") {
        emit(node, "softmax", {{"x", input(node.inputs.at(0))}, {"axis", integer(node.integer("axis", -1))}},
             DataType::float32);
        return;
    }
    if (t == "Cast") {
        // The dtype text and the declared result type both derive from `to`, so they agree. int64
        // and int32 targets alike end as "int32", the one integer type the program uses here.
        const auto to = programType(OnnxElementType(node.integer("to", 1)));
        const char* name = to == DataType::float32 ? "fp32" : to == DataType::boolean ? "bool" : "int32";
        emit(node, "cast", {{"x", input(node.inputs.at(0))}, {"dtype", text(name)}}, to);
        return;
    }
    if (t == "Unsqueeze" || t == "Squeeze") {
        const auto x = input(node.inputs.at(0));
        // The axes are read from the second input only; a node without that input fails.
        if (node.inputs.size() < 2 || !isConstant(node.inputs[1])) node.fail("its axes are not constant");
        emit(node, t == "Unsqueeze" ? "expand_dims" : "squeeze",
             {{"x", x}, {"axes", integers(constantIntegers(node.inputs[1]))}}, typeOf(x));
        return;
    }
    if (t == "Transpose") {
        const auto x = input(node.inputs.at(0));
        const auto perm = node.integers("perm");
        // ONNX reverses the dimensions when perm is absent; that form is refused and not guessed
        // at.
        if (!perm) node.fail("it has no permutation");
        emit(node, "transpose", {{"x", x}, {"perm", integers(*perm)}}, typeOf(x));
        return;
    }
    if (t == "Reshape") return reshape(node);
    if (t == "Concat") return concat(node);
    if (t == "Gather") return gather(node);
    if (t == "Slice") return slice(node);
    if (t == "ReduceMean") return reduce(node, "reduce_mean");
    if (t == "ReduceSum") return reduce(node, "reduce_sum");
    if (t == "MatMul") return matmul(node);
    if (t == "Gemm") return gemm(node);
    if (t == "Conv") return convolution(node, false);
    if (t == "ConvTranspose") return convolution(node, true);
    if (t == "LayerNormalization") return layerNorm(node);
    if (t == "LSTM") return lstm(node);
    if (t == "Where") {
        const auto cond = input(node.inputs.at(0));
        const auto& x = node.inputs.at(1);
        const auto& y = node.inputs.at(2);
        // The computed branch sets the type for a constant one: in Where(mask, 0, x) with a
        // float32 x, the 0 is written as float32 too.
        std::string reference = !isConstant(x) ? input(x) : !isConstant(y) ? input(y) : std::string();
        emit(node, "select", {{"cond", cond}, {"a", input(x, reference)}, {"b", input(y, reference)}},
             reference.empty() ? DataType::int32 : typeOf(reference));
        return;
    }
    if (t == "ConstantOfShape") {
        const auto* attr = node.attribute("value");
        // Without a `value` tensor ONNX fills with a float 0, so the missing attribute counts as
        // floating here and gives the fill 0.0 below.
        const bool floating = !attr || !attr->tensor || isFloating(attr->tensor->type);
        const double fill = !attr || !attr->tensor ? 0.0 : floating ? attr->tensor->floats.at(0) : double(attr->tensor->integers.at(0));
        const auto kind = !attr || !attr->tensor ? DataType::float32 : programType(attr->tensor->type);
        const auto value = kind == DataType::float32 ? real(fill) : kind == DataType::boolean ? flag(fill != 0) : integer(std::int64_t(fill));
        emit(node, "fill", {{"shape", input(node.inputs.at(0))}, {"value", value}}, kind);
        // lstm() accepts an initial state only if it is known to be zero. This output is computed,
        // so its values cannot be looked up later, and its name is noted instead.
        if (fill == 0) zeroFilled_.insert(node.outputs[0]);
        return;
    }
    if (t == "Expand") {
        const auto x = input(node.inputs.at(0));
        const auto kind = typeOf(x);
        // Expand is written as an addition of zeros of the wanted shape, which leaves the
        // stretching to add's broadcasting. This also fits ONNX's rule that a 1 in the shape keeps
        // a larger size of x: x of [3, 1] with the shape [1, 4] gives [3, 4].
        const auto zero = op("fill", {{"shape", input(node.inputs.at(1))}, {"value", kind == DataType::float32 ? real(0) : integer(0)}},
                             kind, Shape(shapes_.of(node.outputs[0]).dims.size(), F));
        emit(node, "add", {{"x", x}, {"y", zero}}, kind);
        return;
    }
    if (t == "Range") {
        emit(node, "range_1d", {{"start", input(node.inputs.at(0))}, {"end", input(node.inputs.at(1))},
                                {"step", input(node.inputs.at(2))}}, DataType::int32);
        return;
    }
    if (t == "CumSum") {
        const auto x = input(node.inputs.at(0));
        // ONNX passes the axis as a tensor, while it is written here as a fixed scalar, so its
        // first element is read during translation.
        emit(node, "cumsum", {{"x", x}, {"axis", integer(constantIntegers(node.inputs.at(1)).at(0))},
                              {"exclusive", flag(node.integer("exclusive", 0) != 0)},
                              {"reverse", flag(node.integer("reverse", 0) != 0)}}, typeOf(x));
        return;
    }
    if (t == "Clip") return clip(node);
    if (t == "Pad") return pad(node);
    if (t == "Resize") return resize(node);
    if (t == "STFT") return stft(node);
    node.fail("there is no translation for this operator");
}

void OnnxTranslator::unary(const OnnxNode& node, const std::string& kind) {
    const auto x = input(node.inputs.at(0));
    emit(node, kind, {{"x", x}}, typeOf(x));
}

// Writes a two-operand operation in which a constant operand takes the type of the computed one.
// The result has the type of x unless `result` gives another, as the comparisons do with boolean.
void OnnxTranslator::binary(const OnnxNode& node, const std::string& kind, std::optional<DataType> result) {
    const auto& a = node.inputs.at(0);
    const auto& b = node.inputs.at(1);
    std::string x, y;
    // The computed operand has to be translated first, because its type decides how the constant
    // is written. In 2 - x the second input is fetched first, yet each operand keeps its side, so
    // the subtraction is not turned round.
    if (isConstant(a) && !isConstant(b)) {
        y = input(b);
        x = input(a, y);
    } else {
        x = input(a);
        y = input(b, x);
    }
    emit(node, kind, {{"x", x}, {"y", y}}, result ? *result : typeOf(x));
}

void OnnxTranslator::round(const OnnxNode& node) {
    // ONNX rounds halves to even; round() of the operation set rounds them away from zero.
    const auto x = input(node.inputs.at(0));
    const auto typed = outputType(node);
    const auto f = [&](const std::string& kind, std::vector<Arg> args) { return op(kind, args, typed.type, typed.shape); };
    // Halving, rounding and doubling gives the even neighbour of a tie: 2.5 goes through 1.25 and
    // 1 to 2, 3.5 through 1.75 and 2 to 4, and -2.5 through -1.25 and -1 to -2. A halved tie ends
    // in .25 or .75, so this inner round() meets no tie of its own.
    const auto halves = f("round", {{"x", f("mul", {{"x", x}, {"y", real(0.5)}})}});
    const auto even = f("mul", {{"x", halves}, {"y", real(2.0)}});
    const auto rounded = f("round", {{"x", x}});
    // x minus its floor lies in [0, 1), so a tie shows as 0.5 for negative values too: -2.5 - (-3)
    // = 0.5.
    const auto fraction = f("abs", {{"x", f("sub", {{"x", x}, {"y", f("floor", {{"x", x}})}})}});
    const auto tie = op("equal", {{"x", fraction}, {"y", real(0.5)}}, DataType::boolean, typed.shape);
    // The even candidate is right for ties only: 1.1 would go through 0.55 and 1 to 2. The other
    // values therefore take the plain rounding.
    values_[node.outputs[0]] = f("select", {{"cond", tie}, {"a", even}, {"b", rounded}});
}

// Takes the target shape in one of three forms: a constant when its sizes can be settled now, a
// shape put together as the program runs when a copied size is flexible, or the graph's own
// computed shape. A -1 in a constant target is passed on for the reshape operation to work out.
void OnnxTranslator::reshape(const OnnxNode& node) {
    const auto x = input(node.inputs.at(0));
    std::string shape;
    if (isConstant(node.inputs.at(1))) {
        auto target = constantIntegers(node.inputs[1]);
        const auto& given = shapes_.of(node.inputs[0]).dims;
        std::vector<std::size_t> copied;
        for (std::size_t k = 0; k < target.size(); ++k) {
            if (target[k] != 0) continue;
            if (k >= given.size()) node.fail("a size 0 copies a dimension the input lacks");
            if (given[k])
                target[k] = *given[k];
            else
                copied.push_back(k);
        }
        if (copied.empty()) {
            shape = integers(target);
        } else {
            // A size 0 copies x's own; a flexible one is read from x's shape as it runs.
            const auto sizes = op("shape", {{"x", x}}, DataType::int32, {std::int64_t(given.size())});
            // For x of [1, ?, 512] and the target [0, 0, 8, 64], the first 0 has already become 1
            // and only position 1 is read from x's shape, so the parts are [1], the gathered size,
            // [8] and [64]. The gather uses a list of one index and not a scalar, because concat
            // needs rank-1 parts.
            std::vector<std::string> parts;
            for (std::size_t k = 0; k < target.size(); ++k)
                parts.push_back(std::find(copied.begin(), copied.end(), k) != copied.end()
                                    ? op("gather", {{"x", sizes}, {"indices", integers({std::int64_t(k)})}, {"axis", integer(0)}},
                                         DataType::int32, {1})
                                    : integers({target[k]}));
            shape = op("concat", {Arg("values", parts), {"axis", integer(0)}, {"interleave", flag(false)}}, DataType::int32,
                       {std::int64_t(target.size())});
        }
    } else {
        shape = input(node.inputs[1]);
    }
    emit(node, "reshape", {{"x", x}, {"shape", shape}}, typeOf(x));
}

void OnnxTranslator::concat(const OnnxNode& node) {
    // The first computed part sets the type of the constant ones. This matters for shapes built
    // from a computed size and fixed numbers, where the parts have to share one type.
    std::string reference;
    for (const auto& v : node.inputs)
        if (!isConstant(v)) {
            reference = input(v);
            break;
        }
    const auto kind = reference.empty() ? DataType::int32 : typeOf(reference);
    std::vector<std::string> parts;
    for (const auto& v : node.inputs) parts.push_back(isConstant(v) ? input(v, reference) : input(v));
    emit(node, "concat", {Arg("values", parts), {"axis", integer(node.integer("axis", 0))}, {"interleave", flag(false)}},
         kind);
}

void OnnxTranslator::gather(const OnnxNode& node) {
    const auto x = input(node.inputs.at(0));
    const auto axis = node.integer("axis", 0);
    std::string index;
    if (isConstant(node.inputs.at(1))) {
        const auto values = constantValues(node.inputs[1]);
        auto indices = values.integers;
        const auto& dims = shapes_.of(node.inputs[0]).dims;
        // An axis counted from the end is made positive to index `dims`: axis -1 of a rank 3 input
        // becomes 2.
        const auto at = std::size_t(axis < 0 ? axis + std::int64_t(dims.size()) : axis);
        // Negative indices are resolved now: -1 on an axis of size 4 becomes 3. That needs the
        // size of the axis, so a flexible one fails, but only if a negative index really occurs.
        for (auto& i : indices)
            if (i < 0) {
                if (!dims.at(at)) node.fail("a negative index on a flexible axis");
                i += *dims[at];
            }
        // The index keeps its own rank because it shapes the result: a scalar index removes the
        // axis, a list of one index leaves it with size 1. The constant is written here and not by
        // input(), since the adjusted indices hold for this axis only and must not be reused for
        // other consumers of the initializer.
        const Shape shape(values.dims.begin(), values.dims.end());
        index = b_.constant(fresh("i"), DataType::int32, shape, std::vector<double>(indices.begin(), indices.end()));
        types_[index] = {DataType::int32, shape};
    } else {
        index = input(node.inputs[1]);
    }
    emit(node, "gather", {{"x", x}, {"indices", index}, {"axis", integer(axis)}}, typeOf(x));
}

// ONNX gives bounds for chosen axes, while slice_by_index takes one begin and one end per
// dimension plus masks that say which bounds to ignore. For x of [1, 100, 80] with start 10, end
// at the largest int64 and axis 1, begin is [0, 10, 0] with the mask [true, false, true], and end
// is [0, 0, 0] with all masks true.
void OnnxTranslator::slice(const OnnxNode& node) {
    const auto x = input(node.inputs.at(0));
    const auto rank = shapes_.of(node.inputs[0]).dims.size();
    const bool hasAxes = node.inputs.size() > 3 && !node.inputs[3].empty();
    const bool hasSteps = node.inputs.size() > 4 && !node.inputs[4].empty();
    std::vector<std::int64_t> axes;
    if (hasAxes) {
        axes = constantIntegers(node.inputs[3]);
    } else {
        // Without axes the bounds belong to the leading dimensions, one for each start, so the
        // length of the list of starts has to be known.
        const auto& count = shapes_.of(node.inputs.at(1)).dims;
        if (count.size() != 1 || !count[0]) node.fail("the count of its bounds is unknown");
        for (std::int64_t k = 0; k < *count[0]; ++k) axes.push_back(k);
    }
    if (hasSteps)
        for (const auto step : constantIntegers(node.inputs[4]))
            if (step != 1) node.fail("a slice with a step");
    // True means that the bound is ignored, so a dimension the node does not name is kept whole.
    std::vector<bool> beginMask(rank, true), endMask(rank, true);
    // Builds the begin or the end for all dimensions and clears the mask of each one it sets. The
    // result is a constant for constant bounds, otherwise a value computed by the program.
    auto vector = [&](const std::string& bound, bool isEnd) -> std::string {
        std::vector<std::int64_t> values(rank, 0);
        auto& mask = isEnd ? endMask : beginMask;
        if (isConstant(bound)) {
            const auto given = constantIntegers(bound);
            for (std::size_t k = 0; k < axes.size(); ++k) {
                // C++ keeps the sign in a remainder, so the rank is added before the second one:
                // axis -1 of rank 3 goes through -1 + 3 = 2 to 2, and axis 1 through 4 back to 1.
                const auto axis = std::size_t((axes[k] % std::int64_t(rank) + std::int64_t(rank)) % std::int64_t(rank));
                const auto v = given.at(k);
                // An end this large means "up to the last element". The mask says so directly,
                // whatever the size of the dimension turns out to be.
                if (isEnd && v >= std::numeric_limits<std::int32_t>::max()) {
                    mask[axis] = true;
                } else {
                    values[axis] = clippedToInt32(v);
                    mask[axis] = false;
                }
            }
            return integers(values);
        }
        auto pieces = input(bound);
        if (typeOf(pieces) != DataType::int32)
            pieces = op("cast", {{"x", pieces}, {"dtype", text("int32")}}, DataType::int32, {std::int64_t(axes.size())});
        for (const auto a : axes) mask[std::size_t((a % std::int64_t(rank) + std::int64_t(rank)) % std::int64_t(rank))] = false;
        // For a rank 1 input the computed bound already is the whole vector, so nothing has to be
        // joined to it.
        if (rank == 1 && axes.size() == 1) return pieces;
        // A computed bound is a single program value, placed below as the entry of one dimension;
        // bounds for several axes would first have to be split.
        if (axes.size() != 1) node.fail("computed bounds on several axes");
        const auto only = std::size_t((axes[0] % std::int64_t(rank) + std::int64_t(rank)) % std::int64_t(rank));
        std::vector<std::string> parts;
        // For rank 3 and axis 1 the parts are [0], the bound and [0]. The zeros only fill the
        // places of dimensions whose mask is still true.
        for (std::size_t k = 0; k < rank; ++k) parts.push_back(k == only ? pieces : integers({0}));
        return op("concat", {Arg("values", parts), {"axis", integer(0)}, {"interleave", flag(false)}}, DataType::int32,
                  {std::int64_t(rank)});
    };
    // Both calls change the masks as a side effect, so they have to come before flags() writes the
    // masks into the program.
    const auto begin = vector(node.inputs.at(1), false);
    const auto end = vector(node.inputs.at(2), true);
    emit(node, "slice_by_index",
         {{"x", x}, {"begin", begin}, {"end", end}, {"stride", integers(std::vector<std::int64_t>(rank, 1))},
          {"begin_mask", flags(beginMask)}, {"end_mask", flags(endMask)}},
         typeOf(x));
}

void OnnxTranslator::reduce(const OnnxNode& node, const std::string& kind) {
    const auto x = input(node.inputs.at(0));
    // ONNX carries the axes as an attribute or as a second input, depending on the operator set;
    // the attribute is preferred when it is there.
    auto axes = node.integers("axes");
    if (!axes && node.inputs.size() > 1 && !node.inputs[1].empty()) axes = constantIntegers(node.inputs[1]);
    if (!axes) node.fail("a reduction over every axis");
    emit(node, kind, {{"x", x}, {"axes", integers(*axes)}, {"keep_dims", flag(node.integer("keepdims", 1) != 0)}},
         typeOf(x));
}

void OnnxTranslator::matmul(const OnnxNode& node) {
    const auto& y = node.inputs.at(1);
    // Multiplying by a constant matrix becomes a linear operation, which lets a large matrix go to
    // the weight file. linear stores its weight as [outputs, inputs], the transpose of the ONNX
    // operand: a [512, 256] matrix is kept as [256, 512]. A bound initializer fails isConstant()
    // and takes the general matmul below, as do constants of another rank.
    if (isConstant(y) && graph_.isInitializer(y) && graph_.initializerDims(y).size() == 2) {
        const auto dims = graph_.initializerDims(y);
        const auto w = weight(y, "linear", {dims[1], dims[0]},
                              transposed(graph_.initializer(y).floats, std::size_t(dims[0]), std::size_t(dims[1])));
        emit(node, "linear", {{"x", input(node.inputs[0])}, {"weight", w}}, DataType::float32);
        return;
    }
    emit(node, "matmul",
         {{"x", input(node.inputs[0])}, {"y", input(y)}, {"transpose_x", flag(false)}, {"transpose_y", flag(false)}},
         DataType::float32);
}

void OnnxTranslator::gemm(const OnnxNode& node) {
    // linear has no argument for these attributes, so only their neutral values are accepted.
    if (node.integer("transA", 0) || node.real("alpha", 1.0) != 1.0 || node.real("beta", 1.0) != 1.0)
        node.fail("Gemm with transA, alpha or beta");
    const auto& name = node.inputs.at(1);
    if (!graph_.isInitializer(name)) node.fail("its weight is not constant");
    const auto dims = graph_.initializerDims(name);
    const bool transB = node.integer("transB", 0) != 0;
    const auto values = graph_.initializer(name).floats;
    // With transB the matrix is already [outputs, inputs], the layout linear wants; otherwise it
    // is transposed first.
    const auto w = transB ? weight(name, "gemm", {dims[0], dims[1]}, values)
                          : weight(name, "gemm", {dims[1], dims[0]}, transposed(values, std::size_t(dims[0]), std::size_t(dims[1])));
    std::vector<Arg> args{{"x", input(node.inputs[0])}, {"weight", w}};
    // An optional input can be missing in two ways, by a shorter input list or by an empty name.
    if (node.inputs.size() > 2 && !node.inputs[2].empty()) {
        const auto& bias = node.inputs[2];
        const auto biasDims = graph_.initializerDims(bias);
        args.emplace_back("bias", weight(bias, "bias", Shape(biasDims.begin(), biasDims.end()), graph_.initializer(bias).floats));
    }
    emit(node, "linear", args, DataType::float32);
}

void OnnxTranslator::convolution(const OnnxNode& node, bool transposedConvolution) {
    const auto& name = node.inputs.at(1);
    if (!graph_.isInitializer(name)) node.fail("its weight is not constant");
    const auto dims = graph_.initializerDims(name);
    // The first two dims of the weight count channels and the rest is the kernel, so a [64, 32, 7]
    // weight has one spatial dimension. The defaults for pads, strides and dilations are sized by
    // this.
    const std::size_t spatial = dims.size() - 2;
    std::vector<Arg> args{{"x", input(node.inputs[0])},
                          {"weight", weight(name, "conv", Shape(dims.begin(), dims.end()), graph_.initializer(name).floats)}};
    if (node.inputs.size() > 2 && !node.inputs[2].empty()) {
        const auto& bias = node.inputs[2];
        const auto biasDims = graph_.initializerDims(bias);
        args.emplace_back("bias", weight(bias, "bias", Shape(biasDims.begin(), biasDims.end()), graph_.initializer(bias).floats));
    }
    auto pads = pairs(node.integers("pads").value_or(std::vector<std::int64_t>(2 * spatial, 0)));
    if (transposedConvolution) {
        // output_padding adds positions at the end of the full result: the same as cropping less there.
        const auto extra = node.integers("output_padding").value_or(std::vector<std::int64_t>(spatial, 0));
        for (std::size_t k = 0; k < extra.size() && k < spatial; ++k) {
            // With pads [1, 1] and an output padding of 1, the pads become [1, 0], which leaves
            // one more position at the end. A larger output padding would need a negative crop, so
            // it is refused.
            if (extra[k] > pads[2 * k + 1]) node.fail("output padding beyond the end padding");
            pads[2 * k + 1] -= extra[k];
        }
    }
    args.emplace_back("strides", integers(node.integers("strides").value_or(std::vector<std::int64_t>(spatial, 1))));
    // With "custom" the operation takes its padding from the `pad` argument, which holds a begin
    // and an end for each spatial dimension.
    args.emplace_back("pad_type", text("custom"));
    args.emplace_back("pad", integers(pads));
    args.emplace_back("dilations", integers(node.integers("dilations").value_or(std::vector<std::int64_t>(spatial, 1))));
    args.emplace_back("groups", integer(node.integer("group", 1)));
    emit(node, transposedConvolution ? "conv_transpose" : "conv", args, DataType::float32);
}

void OnnxTranslator::layerNorm(const OnnxNode& node) {
    const auto rank = std::int64_t(shapes_.of(node.inputs.at(0)).dims.size());
    auto axis = node.integer("axis", -1);
    // Normalization runs from this axis to the last: for rank 3, axis -1 becomes 2 and gives the
    // axes [2], while axis 1 gives [1, 2].
    if (axis < 0) axis += rank;
    std::vector<std::int64_t> axes;
    for (auto k = axis; k < rank; ++k) axes.push_back(k);
    const auto& gamma = node.inputs.at(1);
    const auto gammaDims = graph_.initializerDims(gamma);
    std::vector<Arg> args{{"x", input(node.inputs[0])},
                          {"axes", integers(axes)},
                          {"gamma", weight(gamma, "norm", Shape(gammaDims.begin(), gammaDims.end()), graph_.initializer(gamma).floats)},
                          {"epsilon", real(node.real("epsilon", 1e-5))}};
    if (node.inputs.size() > 2 && !node.inputs[2].empty()) {
        const auto& beta = node.inputs[2];
        const auto betaDims = graph_.initializerDims(beta);
        args.emplace_back("beta", weight(beta, "norm", Shape(betaDims.begin(), betaDims.end()), graph_.initializer(beta).floats));
    }
    emit(node, "layer_norm", args, DataType::float32);
}

// Writes one bidirectional lstm operation and rearranges what goes in and out. The gates are put
// into another order, the two ONNX biases are added into one, and the joined directions of the
// result are split into the layout that ONNX gives its sequence output.
void OnnxTranslator::lstm(const OnnxNode& node) {
    if (node.text("direction", "forward") != "bidirectional") node.fail("only bidirectional LSTM layers are translated");
    const auto hidden = node.integer("hidden_size", 0);
    if (hidden <= 0) node.fail("no hidden size");
    if (node.inputs.size() > 4 && !node.inputs[4].empty()) node.fail("sequence lengths");
    // Initial states of zeros only (the operation set's zeros are written below).
    for (std::size_t k = 5; k < node.inputs.size(); ++k) {
        const auto& state = node.inputs[k];
        if (state.empty() || zeroFilled_.count(state)) continue;
        const auto zero = isConstant(state) ? constantValues(state) : OnnxTensor{};
        if (!isConstant(state) || std::any_of(zero.floats.begin(), zero.floats.end(), [](float f) { return f != 0; }))
            node.fail("an initial state other than zeros");
    }
    const auto W = graph_.initializer(node.inputs.at(1));
    const auto R = graph_.initializer(node.inputs.at(2));
    const auto B = graph_.initializer(node.inputs.at(3));
    const auto h = std::size_t(hidden);
    const auto inputWidth = std::size_t(W.dims.at(2));
    // ONNX stacks the gates i, o, f, c; the operation set i, f, o, c.
    auto reorder = [&](const std::vector<float>& m, std::size_t direction, std::size_t columns) {
        // One direction holds four gates of h * columns values each. For h = 2 and 3 columns a
        // gate has 6 values, and the backward direction starts at 24.
        const std::size_t gate = h * columns, base = direction * 4 * gate;
        std::vector<float> out;
        out.reserve(4 * gate);
        for (const std::size_t from : {0, 2, 1, 3})
            out.insert(out.end(), m.begin() + std::ptrdiff_t(base + from * gate), m.begin() + std::ptrdiff_t(base + (from + 1) * gate));
        return out;
    };
    std::vector<Arg> args{{"x", input(node.inputs[0])}};
    for (std::size_t direction = 0; direction < 2; ++direction) {
        const std::string suffix = direction ? "_back" : "";
        // One initializer holds the weights of both directions. The tag gives each direction its
        // own entry in weight(); with a common key the backward direction would get the forward
        // weights.
        const std::string tag = "lstm" + std::to_string(direction);
        args.emplace_back("weight_ih" + suffix, weight(node.inputs[1], tag, {4 * hidden, std::int64_t(inputWidth)},
                                                       reorder(W.floats, direction, inputWidth)));
        args.emplace_back("weight_hh" + suffix, weight(node.inputs[2], tag, {4 * hidden, hidden}, reorder(R.floats, direction, h)));
        std::vector<float> summed(4 * h);
        // Each direction has 8 * h bias values, first those for the input weights and then those
        // for the recurrent ones. The operation takes their sum: for h = 2 the backward direction
        // starts at 16 and adds B[16] to B[24].
        const std::size_t base = direction * 8 * h;
        for (std::size_t k = 0; k < 4 * h; ++k) summed[k] = B.floats[base + k] + B.floats[base + 4 * h + k];
        // `summed` covers a single direction, hence direction 0, and its gates are h values long,
        // hence one column.
        const auto ordered = reorder(summed, 0, 1);
        args.emplace_back("bias" + suffix, weight(node.inputs[3], tag, {4 * hidden}, ordered));
    }
    // Forward and backward state stand side by side in the last dimension, for a batch of one. The
    // same zeros serve as hidden and as cell state.
    const auto zeros = b_.constant(fresh("z"), DataType::float32, {1, 2 * hidden}, std::vector<double>(std::size_t(2 * hidden), 0.0));
    types_[zeros] = {DataType::float32, {1, 2 * hidden}};
    args.emplace_back("initial_h", zeros);
    args.emplace_back("initial_c", zeros);
    args.emplace_back("direction", text("bidirectional"));
    args.emplace_back("output_sequence", flag(true));
    args.emplace_back("recurrent_activation", text("sigmoid"));
    args.emplace_back("cell_activation", text("tanh"));
    args.emplace_back("activation", text("tanh"));
    const auto steps = outputType(node).shape.at(0);
    const auto name = fresh("lstm");
    // The final states are declared because the operation has three outputs, but only the sequence
    // is tied to the graph.
    const auto outs = b_.op("lstm", args, std::vector<programwriter::Output>{{name, DataType::float32, {steps, 1, 2 * hidden}},
                                                                        {name + "_h", DataType::float32, {1, 2 * hidden}},
                                                                        {name + "_c", DataType::float32, {1, 2 * hidden}}});
    types_[outs[0]] = {DataType::float32, {steps, 1, 2 * hidden}};
    // The sequence comes as [steps, 1, 2 * hidden] with the directions joined. The reshape
    // separates them into [steps, 1, 2, hidden], and the transpose below gives ONNX's [steps, 2,
    // 1, hidden]. The -1 leaves the step count open, as it may be flexible.
    const auto split = op("reshape", {{"x", outs[0]}, {"shape", integers({-1, 1, 2, hidden})}}, DataType::float32,
                          {steps, 1, 2, hidden});
    emit(node, "transpose", {{"x", split}, {"perm", integers({0, 2, 1, 3})}}, DataType::float32);
}

void OnnxTranslator::clip(const OnnxNode& node) {
    const auto x = input(node.inputs.at(0));
    std::string value = x;
    const auto typed = outputType(node, 0, typeOf(x));
    // Either bound may be left out; with neither, the output is simply x under another name and
    // nothing is written. The lower bound is applied first, so the upper one wins if they cross.
    if (node.inputs.size() > 1 && !node.inputs[1].empty())
        value = op("maximum", {{"x", value}, {"y", input(node.inputs[1], x)}}, typed.type, typed.shape);
    if (node.inputs.size() > 2 && !node.inputs[2].empty())
        value = op("minimum", {{"x", value}, {"y", input(node.inputs[2], x)}}, typed.type, typed.shape);
    values_[node.outputs[0]] = value;
}

void OnnxTranslator::pad(const OnnxNode& node) {
    const auto mode = node.text("mode", "constant");
    if (node.inputs.size() > 2 && !node.inputs[2].empty()) {
        // The operation below is written with a fixed fill of 0, so another floating fill value is
        // refused.
        const auto fill = constantValues(node.inputs[2]);
        if (!fill.floats.empty() && fill.floats[0] != 0) node.fail("a constant other than 0");
    }
    if (node.inputs.size() > 3 && !node.inputs[3].empty()) node.fail("padding of chosen axes");
    emit(node, "pad",
         {{"x", input(node.inputs.at(0))}, {"pad", integers(pairs(constantIntegers(node.inputs.at(1))))},
          {"mode", text(mode)}, {"constant_val", real(0.0)}},
         DataType::float32);
}

void OnnxTranslator::resize(const OnnxNode& node) {
    if (node.inputs.size() < 3 || !graph_.isInitializer(node.inputs[2])) node.fail("only constant scales are read");
    const auto scales = graph_.initializer(node.inputs[2]).floats;
    const auto mode = node.text("mode", "nearest");
    const auto transform = node.text("coordinate_transformation_mode", "half_pixel");
    // The three scales belong to batch, channels and length, and only the length may change.
    if (scales.size() != 3 || scales[0] != 1.0f || scales[1] != 1.0f) node.fail("a resize of other than the last axis");
    const auto x = input(node.inputs[0]);
    const double factor = scales[2];
    const bool whole = factor == std::floor(factor);
    if (mode == "nearest" && whole) {
        // The operation scales the last two dimensions as height and width. Here the channels take
        // the place of the height, with a factor of 1, and the length that of the width.
        emit(node, "upsample_nearest_neighbor",
             {{"x", x}, {"scale_factor_height", real(1.0)}, {"scale_factor_width", real(factor)}}, DataType::float32);
        return;
    }
    if (mode == "linear" && transform == "half_pixel" && whole) {
        emit(node, "upsample_bilinear",
             {{"x", x}, {"scale_factor_height", real(1.0)}, {"scale_factor_width", real(factor)},
              {"align_corners", flag(false)}, {"half_pixel_centers", flag(true)}},
             DataType::float32);
        return;
    }
    // For a shrinking resize the inverse is the number of inputs per output. The scale is stored
    // as a float, so 1/6 gives an inverse slightly off 6; the tolerance below absorbs that.
    const double inverse = 1.0 / factor;
    const auto k = std::int64_t(std::llround(inverse));
    if (mode == "linear" && transform == "half_pixel" && std::abs(inverse - double(k)) < 1e-3 && k % 2 == 0) {
        // Downsampling by an even whole factor k with half-pixel centres: each output is the mean
        // of the two middle inputs of its k.
        const auto channels = shapes_.of(node.inputs[0]).dims.at(1);
        // A reshape can leave one size open with -1, and the frame count takes it, so the channels
        // have to be known.
        if (!channels) node.fail("a downsampling of an unknown channel count");
        const auto frames = op("reshape", {{"x", x}, {"shape", integers({1, *channels, -1, k})}}, DataType::float32,
                               {1, *channels, F, k});
        // For k = 4 this keeps inputs 1 and 2 of each group of 4. The half-pixel centre of output
        // 0 is 0.5 * 4 - 0.5 = 1.5, halfway between them, so linear interpolation is their mean.
        const auto middle = op("slice_by_index",
                               {{"x", frames}, {"begin", integers({0, 0, 0, k / 2 - 1})}, {"end", integers({0, 0, 0, k / 2 + 1})},
                                {"stride", integers({1, 1, 1, 1})}, {"begin_mask", flags({true, true, true, false})},
                                {"end_mask", flags({true, true, true, false})}},
                               DataType::float32, {1, *channels, F, 2});
        emit(node, "reduce_mean", {{"x", middle}, {"axes", integers({3})}, {"keep_dims", flag(false)}}, DataType::float32);
        return;
    }
    node.fail("a resize of mode " + mode + " (" + transform + ") by " + std::to_string(factor));
}

void OnnxTranslator::stft(const OnnxNode& node) {
    // A one-sided STFT of a [1, L] or [1, L, 1] signal: a convolution with the windowed cosine and
    // negated sine rows, laid out as ONNX gives it, [1, frames, bins, 2].
    const auto step = constantIntegers(node.inputs.at(1)).at(0);
    const auto window = graph_.initializer(node.inputs.at(2)).floats;
    if (node.inputs.size() > 3 && !node.inputs[3].empty() && constantIntegers(node.inputs[3]).at(0) != std::int64_t(window.size()))
        node.fail("a frame length other than the window's");
    if (node.integer("onesided", 1) != 1) node.fail("a two-sided transform");
    const auto length = window.size();
    // A real signal's spectrum is symmetric, so half of it plus one bin is enough: a window of 400
    // gives 201 bins.
    const auto bins = length / 2 + 1;
    const auto basis = onesidedDftBasis(window);
    const auto x = input(node.inputs[0]);
    const auto rank = shapes_.of(node.inputs[0]).dims.size();
    // The convolution wants [batch, channels, length], so both accepted layouts are brought to [1,
    // 1, L].
    const auto signal = rank == 2 ? op("expand_dims", {{"x", x}, {"axes", integers({1})}}, DataType::float32, {1, 1, F})
                                  : op("transpose", {{"x", x}, {"perm", integers({0, 2, 1})}}, DataType::float32, {1, 1, F});
    const auto bins64 = std::int64_t(bins);
    // Each bin has two output channels, and the stride is the hop between frames. With "valid"
    // padding only whole windows count: 1000 samples, a window of 400 and a step of 160 give 4
    // frames. The basis depends on the window alone, so nodes that share a window share the stored
    // weight.
    const auto spectrum = op("conv",
                             {{"x", signal}, {"weight", weight(node.inputs[2], "stft", {2 * bins64, 1, std::int64_t(length)}, basis)},
                              {"strides", integers({step})}, {"pad_type", text("valid")}, {"pad", integers({0, 0})},
                              {"dilations", integers({1})}, {"groups", integer(1)}},
                             DataType::float32, {1, 2 * bins64, F});
    // The channels hold all cosine rows and then all sine rows, so splitting them as [2, bins]
    // puts the real part at 0 and the imaginary part at 1. For 201 bins the 402 channels become 2
    // by 201, and the transpose below moves that pair to the end.
    const auto parts = op("reshape", {{"x", spectrum}, {"shape", integers({1, 2, bins64, -1})}}, DataType::float32,
                          {1, 2, bins64, F});
    emit(node, "transpose", {{"x", parts}, {"perm", integers({0, 3, 2, 1})}}, DataType::float32);
}

}  // namespace velomir
