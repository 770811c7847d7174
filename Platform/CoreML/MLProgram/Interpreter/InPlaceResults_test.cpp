// Operations that write their result over an input the program no longer needs: when they may
// (the input is read by nothing later and held by nothing else) and that every value still
// needed — read later, returned, a constant, the caller's input, a state — keeps its floatElements.
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLProgram/Interpreter/Interpreter.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"
#include "Platform/CoreML/MLState.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace coreml::mlprogram {
namespace {

// Negatives, a zero and a positive, so relu changes some elements and a write over a value still
// needed shows up as a wrong number. All four are exact in half precision too, so the fp16 case
// below can compare for equality.
const std::vector<float> kMixed{-3.5f, -0.25f, 0.0f, 1.5f};

// Wraps one function's text in a program header and compiles it. The bundle path need not exist:
// the tests write their constants as literals, and a weight file is opened only for a literal that
// refers to one.
std::shared_ptr<const CompiledFunction> compiled(const std::string& function) {
    const Program program = parseProgram("program(1.3)\n{\n" + function + "\n}\n");
    return CompiledFunction::compile(program.functions.at(0), "/nonexistent");
}

// Gives a one-dimensional fp32 tensor with storage of its own, filled from the vector.
Tensor tensorOf(const std::vector<float>& values) {
    Tensor tensor = Tensor::uninitialized(DType::float32, {static_cast<std::int64_t>(values.size())});
    std::copy(values.begin(), values.end(), tensor.mutableFloats());
    return tensor;
}

std::vector<float> floatElements(const Tensor& tensor) { return {tensor.floats(), tensor.floats() + tensor.count()}; }

// Computes the expected elements in double and narrows them at the end. Doubling and clamping are
// exact for the inputs used here, so results can be compared with == and need no tolerance.
std::vector<float> mappedFloats(const std::vector<float>& values, double (*function)(double)) {
    std::vector<float> result;
    for (float value : values) result.push_back(static_cast<float>(function(double(value))));
    return result;
}

double twice(double v) { return 2 * v; }
double rectified(double v) { return std::max(v, 0.0); }
double twiceRectified(double v) { return std::max(2 * v, 0.0); }
// What a - relu(a) leaves when a is 2 * v: for -3.5 it is -7 - 0 = -7, for 1.5 it is 3 - 3 = 0.
double twiceNegativePart(double v) { return std::min(2 * v, 0.0); }

// Drives OpInputs directly, without compiling a program: x is slot 0, z is slot 1, and the last
// constructor argument lists the tensors the operation may write over.
TEST(InPlaceResults, OpInputsHandOverOnlyWhatTheInterpreterAllows) {
    const OperationSite site{"relu", "y", 1};
    const ArgumentMap arguments{{"x", {{0}, false}}, {"z", {{1}, false}}};
    std::vector<Value> values(2);
    values[0].tensor = tensorOf(kMixed);
    values[1].tensor = tensorOf(kMixed);
    const std::vector<DType> outputs{DType::float32};
    // Storage is compared by address throughout: an equal pointer means the result was placed over
    // x, a different one that it was placed elsewhere.
    const float* x = values[0].tensor.floats();

    const OpInputs allowed(site, arguments, values, outputs, nullptr, {&values[0].tensor});
    const Tensor& given = allowed.tensor("x");
    // The refused fp16 request comes before the one that succeeds, so the later success also shows
    // that a refusal does not use up the offer.
    EXPECT_NE(allowed.resultOver(given, DType::float16).floats(), x);  // another type: new storage
    const Tensor copy = given.reshaped({2, 2});                        // a view of it still counts
    const Tensor over = allowed.resultOver(copy, DType::float32);
    EXPECT_EQ(over.floats(), x);
    EXPECT_EQ(over.shape(), (Shape{2, 2}));
    EXPECT_NE(allowed.resultOver(given, DType::float32).floats(), x);  // handed over once only
    // An argument the interpreter did not offer is never written over.
    EXPECT_NE(allowed.resultOver(allowed.tensor("z"), DType::float32).floats(), values[1].tensor.floats());

    // The same operation with no list of overwritable tensors: the default offers nothing, so x
    // gets a separate result although its type and shape would fit.
    const OpInputs notAllowed(site, arguments, values, outputs, nullptr);
    EXPECT_NE(notAllowed.resultOver(notAllowed.tensor("x"), DType::float32).floats(), x);
}

// The block a run's first intermediate takes is the one freed last, so the activation's result
// lands in that very block only when it is written over its input.
TEST(InPlaceResults, AnActivationOfADyingIntermediateWritesOverIt) {
    const auto function = compiled(
        "func main<ios18>(tensor<fp32, [32768]> x) {\n"
        " tensor<fp32, [32768]> a = mul(x = x, y = fp32(2))[name = string(\"a\")];\n"
        " tensor<fp32, [32768]> b = relu(x = a)[name = string(\"b\")];\n } -> (b);");
    std::vector<float> input(32768);
    // The factor i % 7 against the four base values makes the pattern repeat only after 28
    // elements, so a result shifted by a few places would not match. Element 5, for example, is
    // -0.25 * 5 = -1.25.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = kMixed[i % kMixed.size()] * float(i % 7);
    const Tensor x = tensorOf(input);
    // The temporary is freed at the end of this statement and only its address is kept, to be
    // compared and not read. x is built first and still alive, so the noted block cannot be the
    // one x occupies.
    const void* freedLast = Tensor::uninitialized(DType::float32, {32768}).floats();
    const Tensor b = function->run({{"x", x}}, nullptr).at("b");
    EXPECT_EQ(static_cast<const void*>(b.floats()), freedLast);
    EXPECT_EQ(floatElements(b), mappedFloats(input, twiceRectified));
}

// Each case gives the rest of a function, including its closing brace and return list; the loop
// below puts the same header in front of it, compiles it once and runs it with several kinds of
// input.
TEST(InPlaceResults, ValuesStillNeededKeepTheirElements) {
    struct Case {
        const char* what;
        std::string body;  // computes from x = kMixed
        std::map<std::string, std::vector<float>> expected;
    };
    // The expected numbers would change if relu wrote over its input. In the first case a is {-7,
    // -0.5, 0, 3} and c is {-7, -0.5, 0, 0}; with a overwritten, c would be all zeros. For the
    // constant, d starts with -1 + -3.5 = -4.5. The slice sees {-7, -0.5}, so adding 1 gives {-6,
    // 0.5}, and the split's second half {0, 3} gives {1, 4}.
    const std::vector<Case> cases{
        {"read by a later operation",
         " tensor<fp32, [4]> a = mul(x = x, y = fp32(2))[name = string(\"a\")];\n"
         " tensor<fp32, [4]> b = relu(x = a)[name = string(\"b\")];\n"
         " tensor<fp32, [4]> c = sub(x = a, y = b)[name = string(\"c\")];\n } -> (c);",
         {{"c", mappedFloats(kMixed, twiceNegativePart)}}},
        {"returned",
         " tensor<fp32, [4]> a = mul(x = x, y = fp32(2))[name = string(\"a\")];\n"
         " tensor<fp32, [4]> b = relu(x = a)[name = string(\"b\")];\n } -> (a, b);",
         {{"a", mappedFloats(kMixed, twice)}, {"b", mappedFloats(kMixed, twiceRectified)}}},
        {"a constant, also through a view of it",
         " tensor<fp32, [4]> k = const()[name = string(\"k\"), val = tensor<fp32, [4]>([-1, 2, -3, 4])];\n"
         " tensor<fp32, [2, 2]> v = reshape(x = k, shape = tensor<int32, [2]>([2, 2]))[name = string(\"v\")];\n"
         " tensor<fp32, [2, 2]> b = relu(x = v)[name = string(\"b\")];\n"
         " tensor<fp32, [4]> c = relu(x = k)[name = string(\"c\")];\n"
         " tensor<fp32, [4]> d = add(x = k, y = x)[name = string(\"d\")];\n } -> (b, c, d);",
         {{"b", {0, 2, 0, 4}}, {"c", {0, 2, 0, 4}}, {"d", {-4.5f, 1.75f, -3, 5.5f}}}},
        {"read through the part of it a slice sees",
         " tensor<fp32, [4]> a = mul(x = x, y = fp32(2))[name = string(\"a\")];\n"
         " tensor<fp32, [2]> h = slice_by_index(x = a, begin = tensor<int32, [1]>([0]), end = tensor<int32, [1]>([2]))"
         "[name = string(\"h\")];\n"
         " tensor<fp32, [4]> b = relu(x = a)[name = string(\"b\")];\n"
         " tensor<fp32, [2]> c = add(x = h, y = fp32(1))[name = string(\"c\")];\n } -> (b, c);",
         {{"b", mappedFloats(kMixed, twiceRectified)}, {"c", {-6, 0.5f}}}},
        {"read through the halves a split sees, one of them read last",
         " tensor<fp32, [4]> a = mul(x = x, y = fp32(2))[name = string(\"a\")];\n"
         " tensor<fp32, [2]> p, tensor<fp32, [2]> q = split(x = a, num_splits = int32(2), axis = int32(0))"
         "[name = string(\"p\")];\n"
         " tensor<fp32, [2]> b = relu(x = p)[name = string(\"b\")];\n"
         " tensor<fp32, [4]> d = mul(x = a, y = fp32(1))[name = string(\"d\")];\n"
         " tensor<fp32, [2]> c = add(x = q, y = fp32(1))[name = string(\"c\")];\n } -> (b, c, d);",
         {{"b", {0, 0}}, {"c", {1, 4}}, {"d", mappedFloats(kMixed, twice)}}},
        {"a half-precision value and its cast to float32, which shares its storage",
         " tensor<fp16, [4]> h = cast(x = x, dtype = string(\"fp16\"))[name = string(\"h\")];\n"
         " tensor<fp32, [4]> w = cast(x = h, dtype = string(\"fp32\"))[name = string(\"w\")];\n"
         " tensor<fp32, [4]> b = relu(x = w)[name = string(\"b\")];\n"
         " tensor<fp16, [4]> c = mul(x = h, y = fp16(2))[name = string(\"c\")];\n } -> (b, c, w);",
         {{"b", mappedFloats(kMixed, rectified)}, {"c", mappedFloats(kMixed, twice)}, {"w", kMixed}}},
        {"the caller's input, also through a view of it",
         " tensor<fp32, [2, 2]> v = reshape(x = x, shape = tensor<int32, [2]>([2, 2]))[name = string(\"v\")];\n"
         " tensor<fp32, [2, 2]> b = relu(x = v)[name = string(\"b\")];\n"
         " tensor<fp32, [4]> c = relu(x = x)[name = string(\"c\")];\n } -> (b, c);",
         {{"b", mappedFloats(kMixed, rectified)}, {"c", mappedFloats(kMixed, rectified)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto function = compiled("func main<ios18>(tensor<fp32, [4]> x) {\n" + c.body);
        const Tensor owned = tensorOf(kMixed);
        std::vector<float> outside = kMixed;
        // The borrowed tensor points straight into the vector, so a write to the input would land
        // in memory the caller owns. It must not outlive that vector.
        const Tensor borrowed = Tensor::borrowed(DType::float32, {4}, nullptr, outside.data());
        // The three runs share one compiled function, so damage to a constant in one run shows in
        // the next: with k overwritten by relu, d would start with 0 - 3.5 = -3.5 and not -4.5.
        for (const Tensor& x : {owned, borrowed, owned}) {  // twice with the same constants
            const auto outputs = function->run({{"x", x}}, nullptr);
            for (const auto& [name, values] : c.expected) {
                // Ends the test when an output is missing, since at() on the next line would throw
                // without saying which case failed.
                ASSERT_TRUE(outputs.count(name)) << name;
                EXPECT_EQ(floatElements(outputs.at(name)), values) << name;
            }
            EXPECT_EQ(floatElements(x), kMixed);
        }
    }
}

// An input the caller gives up is updated where it is when its last reader writes over it, and
// keeps its elements while anything later still reads it or a view of it.
TEST(InPlaceResults, AnInputGivenUpIsWrittenOverOnlyByItsLastReader) {
    // Replaces the element range [1, 2) of x by r, which the runs below set to 7, so u is {-3.5,
    // 7, 0, 1.5}.
    const std::string update =
        " tensor<fp32, [4]> u = slice_update(x = x, update = r, begin = tensor<int32, [1]>([1]),"
        " end = tensor<int32, [1]>([2]))[name = string(\"u\")];\n";
    struct Case {
        const char* what;
        std::string body;
        // Whether u should land in the caller's buffer once x is given up. It is true only where
        // the update is the last to read x, directly or through a view.
        bool inPlace;
        std::map<std::string, std::vector<float>> expected;
    };
    // In the two cases that read x again, c is {0, 0, 0, 1.5}. Had the update gone into x's
    // storage, the second element of c would be 7.
    const std::vector<Case> cases{
        {"read last by the update", update + " } -> (u);", true, {{"u", {-3.5f, 7, 0, 1.5f}}}},
        {"read again after", update + " tensor<fp32, [4]> c = relu(x = x)[name = string(\"c\")];\n } -> (u, c);", false,
         {{"u", {-3.5f, 7, 0, 1.5f}}, {"c", {0, 0, 0, 1.5f}}}},
        {"a view read after",
         " tensor<fp32, [2, 2]> v = reshape(x = x, shape = tensor<int32, [2]>([2, 2]))[name = string(\"v\")];\n" +
             update + " tensor<fp32, [2, 2]> c = relu(x = v)[name = string(\"c\")];\n } -> (u, c);",
         false, {{"u", {-3.5f, 7, 0, 1.5f}}, {"c", {0, 0, 0, 1.5f}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto function = compiled("func main<ios18>(tensor<fp32, [4]> x, tensor<fp32, [1]> r) {\n" + c.body);
        // Both ways run against the same compiled function, so the difference comes from the run's
        // arguments alone. The buffer is rebuilt for each run because an in-place update changes
        // it.
        for (bool givenUp : {false, true}) {
            std::vector<float> outside = kMixed;
            const auto keeper = std::make_shared<int>(0);
            const Tensor x = Tensor::borrowed(DType::float32, {4}, keeper, outside.data());
            const auto outputs = function->run({{"x", x}, {"r", tensorOf({7})}}, nullptr,
                                               givenUp ? std::set<std::string>{"x"} : std::set<std::string>{});
            for (const auto& [name, values] : c.expected) EXPECT_EQ(floatElements(outputs.at(name)), values) << name;
            // Checks where u is stored as well as what it holds: at the caller's address only if x
            // was given up and nothing later reads it, elsewhere otherwise.
            EXPECT_EQ(outputs.at("u").storesAt(outside.data()), givenUp && c.inPlace) << givenUp;
            // The buffer is promised to stay as it was only when x was not given up; after an
            // in-place update it holds the 7.
            if (!givenUp) {
                EXPECT_EQ(outside, kMixed);
            }
        }
    }
}

// A value stored in a state and then written over keeps the state's copy intact, and so does
// one read back from it.
TEST(InPlaceResults, StatesKeepTheirElements) {
    // Both relu steps are the last readers of their operand, so the release plan alone would let
    // them write over u and s. For kMixed the state must keep {-7, -0.5, 0, 3} while r and t are
    // {0, 0, 0, 3}.
    const auto function = compiled(
        "func main<ios18>(state<tensor<fp32, [4]>> k, tensor<fp32, [4]> x) {\n"
        " tensor<fp32, [4]> u = mul(x = x, y = fp32(2))[name = string(\"u\")];\n"
        " write_state(data = u, input = k)[name = string(\"w\")];\n"
        " tensor<fp32, [4]> r = relu(x = u)[name = string(\"r\")];\n"
        " tensor<fp32, [4]> s = read_state(input = k)[name = string(\"s\")];\n"
        " tensor<fp32, [4]> t = relu(x = s)[name = string(\"t\")];\n } -> (r, t);");
    auto array = MLMultiArray::make({4}, MLMultiArrayDataType::float32);
    // The state is found by the name of the function's state input, so the key here must be k, as
    // in the program text.
    MLState state({{"k", array}});
    const auto outputs = function->run({{"x", tensorOf(kMixed)}}, &state);
    EXPECT_EQ(floatElements(outputs.at("r")), mappedFloats(kMixed, twiceRectified));
    EXPECT_EQ(floatElements(outputs.at("t")), mappedFloats(kMixed, twiceRectified));
    // Reads the array the test supplied, not a copy from the run: the stored values must be there
    // with their negatives, which a relu over shared storage would have turned to zero.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(array->data<float>()[i], 2 * kMixed[i]) << i;
}

}  // namespace
}  // namespace coreml::mlprogram
