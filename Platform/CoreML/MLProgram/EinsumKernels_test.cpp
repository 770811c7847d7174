// einsum against a float64 sum over every assignment of the equation's letters (size-1 axes
// broadcast), in both dialects; equations outside the two supported forms are refused by name.
#include "Platform/CoreML/MLProgram/testdata/KernelChecks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace coreml::mlprogram {
namespace {

using namespace testing;
using mlbundle::BundleBuilder;
using mlbundle::DataType;
using ::testing::HasSubstr;

// One einsum to run, shared by both tests. The type comes last with a default, so a row of a table
// can leave it out and be float32.
struct EinsumCase {
    const char* name;
    std::string equation;
    Shape x, y;
    DType type = DType::float32;
};

struct Terms {
    std::string x, y, out;
};

// Cuts the equation at the comma and the arrow, and needs both to be present. In "chw,whr->chr"
// the comma is at 3 and the arrow at 7, so the second term is the 7 - 3 - 1 = 3 letters from 4,
// and the output starts at 9.
Terms termsOf(const std::string& equation) {
    const auto comma = equation.find(','), arrow = equation.find("->");
    return {equation.substr(0, comma), equation.substr(comma + 1, arrow - comma - 1), equation.substr(arrow + 2)};
}

// The size of every letter: the largest of its axes (the others being 1 or the same).
std::map<char, std::int64_t> letterSizes(const Terms& terms, const Shape& x, const Shape& y) {
    std::map<char, std::int64_t> sizes;
    // The map gives 0 for a letter it has not met, so the first axis always sets the size. A later
    // axis can only raise it: 1 then 2 gives 2.
    for (std::size_t k = 0; k < terms.x.size(); ++k) sizes[terms.x[k]] = std::max(sizes[terms.x[k]], x[k]);
    for (std::size_t k = 0; k < terms.y.size(); ++k) sizes[terms.y[k]] = std::max(sizes[terms.y[k]], y[k]);
    return sizes;
}

Shape outputShape(const EinsumCase& c) {
    const Terms terms = termsOf(c.equation);
    const auto sizes = letterSizes(terms, c.x, c.y);
    Shape shape;
    // Only letters of the operands have a size; at() throws for an output letter that neither
    // operand carries.
    for (char letter : terms.out) shape.push_back(sizes.at(letter));
    return shape;
}

// The row-major offset of the element a term's letters pick (size-1 axes read at 0).
std::size_t offsetOf(const std::string& term, const Shape& shape, const std::map<char, std::int64_t>& value) {
    std::size_t offset = 0;
    // For "nchw" on [2, 3, 2, 4] with n=1, c=2, h=0, w=3 the offset grows 1, 5, 10, 43, the last
    // of these being 10 * 4 + 3.
    for (std::size_t k = 0; k < term.size(); ++k)
        offset = offset * static_cast<std::size_t>(shape[k]) + (shape[k] == 1 ? 0 : static_cast<std::size_t>(value.at(term[k])));
    return offset;
}

// Letters absent from the output need no special handling: assignments that differ only in them
// reach the same output offset and add up there. In the first "rank 4" case 144 assignments fall
// on 36 elements, four products each, one per w.
std::vector<double> referenceEinsum(const EinsumCase& c, const std::vector<double>& x, const std::vector<double>& y) {
    const Terms terms = termsOf(c.equation);
    const auto sizes = letterSizes(terms, c.x, c.y);
    const Shape out = outputShape(c);
    std::vector<double> result(elementCount(out));
    std::map<char, std::int64_t> value;
    // Every letter starts at 0, which is itself the first assignment, so the loop below adds
    // before it advances.
    for (const auto& [letter, size] : sizes) value[letter] = 0;
    for (bool more = true; more;) {
        result[offsetOf(terms.out, out, value)] += x[offsetOf(terms.x, c.x, value)] * y[offsetOf(terms.y, c.y, value)];
        more = false;
        for (auto it = value.rbegin(); it != value.rend(); ++it) {  // the next assignment, like an odometer
            if (++it->second < sizes.at(it->first)) {
                more = true;
                break;
            }
            // This letter has wrapped, so the carry moves on to the one before it. When all of
            // them wrap, more stays false and the sum is complete.
            it->second = 0;
        }
    }
    return result;
}

// The returned description holds the case by reference, so the case must outlive every call of it.
Description describeEinsum(const EinsumCase& c) {
    return [&c](BundleBuilder& b) {
        const DataType type = builderTypeOf(c.type);
        const auto x = b.input("x", type, c.x), y = b.input("y", type, c.y);
        b.output(b.op("einsum", {{"values", std::vector<std::string>{x, y}}, {"equation", b.text("equation", c.equation)}},
                      {"out", type, outputShape(c)}));
    };
}

struct EinsumValues {
    std::vector<double> x, y;
    std::map<std::string, Tensor> inputs;
};

EinsumValues einsumValues(const EinsumCase& c) {
    // The inputs are left empty here because the tensors are built from the values already stored
    // in this struct; the reference sum and the kernel thus start from the same numbers.
    EinsumValues values{sampleValues(elementCount(c.x), 1, c.type), sampleValues(elementCount(c.y), 2, c.type), {}};
    values.inputs = {{"x", floatTensor(c.x, values.x, c.type)}, {"y", floatTensor(c.y, values.y, c.type)}};
    return values;
}

TEST(EinsumKernels, SupportedEquationsMatchTheSumOverTheirLetters) {
    const std::vector<EinsumCase> cases{
        {"rank 4", "nchw,nwhu->nchu", {2, 3, 2, 4}, {2, 4, 2, 3}},
        {"rank 4, other letters, n and h broadcast", "abcd,adce->abce", {1, 3, 2, 4}, {2, 4, 1, 5}},
        {"rank 3", "chw,whr->chr", {3, 2, 4}, {4, 2, 5}},
        {"rank 3, h broadcast", "ijk,kjl->ijl", {3, 1, 4}, {4, 2, 2}},
        {"rows split across cores", "nchw,nwhu->nchu", {1, 130, 2, 40}, {1, 40, 2, 60}},
        {"fp16", "nchw,nwhu->nchu", {1, 2, 3, 4}, {1, 4, 3, 2}, DType::float16},
    };
    for (const auto& c : cases) {
        const EinsumValues values = einsumValues(c);
        // Worked out once per case, so both dialects are held to the same expected values.
        const std::vector<double> expected = referenceEinsum(c, values.x, values.y);
        for (const auto& opset : bothOpsets()) {
            SCOPED_TRACE(std::string(c.name) + ", " + opset);
            const auto out = DescribedFunction(describeEinsum(c), opset).run(values.inputs);
            EXPECT_EQ(out.at("out").shape(), outputShape(c));
            expectElementsNear(out.at("out"), expected, c.type == DType::float16 ? 4e-3 : 1e-5);
        }
    }
}

TEST(EinsumKernels, OtherEquationsAndMismatchedOperandsAreRefusedByName) {
    // A refused call: operands is how many tensors the values list gets, and message is a part of
    // the error that must appear.
    struct Fault {
        EinsumCase einsum;
        std::size_t operands;
        const char* message;
    };
    const std::vector<Fault> cases{
        {{"plain matrix product", "ij,jk->ik", {2, 3}, {3, 2}}, 2,
         "the equation \"ij,jk->ik\" is not supported; only the forms of \"nchw,nwhu->nchu\" and \"chw,whr->chr\" are"},
        {{"output axes in another order", "nchw,nwhu->nhcu", {1, 2, 2, 3}, {1, 3, 2, 2}}, 2,
         "the equation \"nchw,nwhu->nhcu\" is not supported"},
        {{"no output", "chw,whr", {2, 2, 3}, {3, 2, 2}}, 2, "the equation \"chw,whr\" is not supported"},
        {{"operands of the other rank", "nchw,nwhu->nchu", {2, 2, 3}, {3, 2, 2}}, 2,
         "the equation \"nchw,nwhu->nchu\" needs two tensors of rank 4, not [2, 2, 3] and [3, 2, 2]"},
        {{"inner sizes differ", "chw,whr->chr", {2, 2, 3}, {4, 2, 2}}, 2, "the operands [2, 2, 3] and [4, 2, 2] do not multiply"},
        {{"batches differ", "nchw,nwhu->nchu", {2, 2, 2, 3}, {3, 3, 2, 2}}, 2, "do not broadcast on their axis 0"},
        {{"heights differ", "chw,whr->chr", {2, 2, 3}, {3, 4, 2}}, 2, "do not broadcast on their axis 1"},
        {{"three operands", "chw,whr->chr", {2, 2, 3}, {3, 2, 2}}, 3, "values must hold two tensors, not 3"},
    };
    for (const auto& fault : cases) {
        SCOPED_TRACE(fault.einsum.name);
        // Only the shapes and type are used here, so an equation without an arrow never reaches
        // termsOf.
        const EinsumValues values = einsumValues(fault.einsum);
        // The declared output's shape does not matter: the operation fails before it is checked.
        const std::string error = failureIn(
            "ios18",
            [&](BundleBuilder& b) {
                const auto x = b.input("x", DataType::float32, fault.einsum.x), y = b.input("y", DataType::float32, fault.einsum.y);
                // Filled with y and then given x in front: 2 makes x, y and 3 makes x, y, y.
                std::vector<std::string> operands(fault.operands, y);
                operands[0] = x;
                b.output(b.op("einsum", {{"values", operands}, {"equation", b.text("equation", fault.einsum.equation)}},
                              {"out", DataType::float32, {1}}));
            },
            values.inputs).value_or("ran");
        // An einsum that is wrongly accepted leaves the text "ran", which fails both checks.
        EXPECT_THAT(error, HasSubstr("einsum (out, model.mil line"));
        EXPECT_THAT(error, HasSubstr(fault.message));
    }
}

}  // namespace
}  // namespace coreml::mlprogram
