// The shape rules of every operator family, each over a graph of one node written with the ONNX
// project's own schema: the sizes worked out by hand from the operators' definitions, unknown
// sizes kept unknown, and an operator no rule reads refused by name.
#include "Velomir/Onnx/OnnxGraph.hpp"
#include "Velomir/Onnx/OnnxSchema.hpp"
#include "Velomir/Onnx/OnnxShapes.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velomir {
namespace {

using Dims = std::vector<std::optional<std::int64_t>>;
// Read as unknown in `inputs` only. In `constants` a -1 is an ordinary value, such as reshape's
// inferred size or an axis counted from the end.
constexpr std::int64_t kUnknown = -1;

// A graph of one node: inputs with declared shapes (kUnknown for a size the graph leaves open),
// int64 constants, and the node's integer, integer-list and text attributes.
struct OneNode {
    // The cases fill these members by position, so their order is part of how every case is
    // written: a new member belongs at the end, with a default.
    std::string op;
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> inputs;  // float inputs
    // Become initializers and not graph inputs, which is what lets the rules read their values.
    // Declaring the same name under `inputs` instead makes it a computed value.
    std::map<std::string, std::vector<std::int64_t>> constants;
    // The node's inputs in the order the operator defines, naming entries of `inputs` and
    // `constants`. It is kept apart because the constants' map sorts by name: Slice's s, e, a, t
    // would otherwise arrive as a, e, s, t.
    std::vector<std::string> nodeInputs;
    // How many outputs the node names; the LSTM case needs 3 to see every state.
    std::size_t outputs = 1;
    std::map<std::string, std::int64_t> integers = {};
    std::map<std::string, std::vector<std::int64_t>> lists = {};
    std::map<std::string, std::string> texts = {};
    std::map<std::string, int> inputTypes = {};  // element types other than float

    // Builds the model with the schema's own classes, then serializes it and parses the bytes, so
    // each case also goes through OnnxGraph's reading of names, types and attributes.
    OnnxGraph graph() const {
        onnx::ModelProto model;
        model.set_ir_version(9);
        model.add_opset_import()->set_version(20);
        auto* g = model.mutable_graph();
        for (const auto& [name, dims] : inputs) {
            auto* info = g->add_input();
            info->set_name(name);
            auto* tensor = info->mutable_type()->mutable_tensor_type();
            const auto type = inputTypes.find(name);
            tensor->set_elem_type(type == inputTypes.end() ? onnx::TensorProto::FLOAT : type->second);
            for (const auto d : dims) {
                auto* dim = tensor->mutable_shape()->add_dim();
                // A dimension with a symbolic name and no value is how ONNX declares an open size.
                if (d == kUnknown) dim->set_dim_param("frames");
                else dim->set_dim_value(d);
            }
        }
        for (const auto& [name, values] : constants) {
            auto* c = g->add_initializer();
            c->set_name(name);
            c->set_data_type(onnx::TensorProto::INT64);
            // Each constant is 1-D with its length as the only size, so {0, -1} becomes a tensor
            // of shape {2}.
            c->add_dims(std::int64_t(values.size()));
            for (const auto v : values) c->add_int64_data(v);
        }
        auto* n = g->add_node();
        n->set_op_type(op);
        // The refusal test looks for this name in the error message.
        n->set_name("the_node");
        for (const auto& in : nodeInputs) n->add_input(in);
        // Outputs are y0, y1 and so on; the tests ask for shapes by these names.
        for (std::size_t k = 0; k < outputs; ++k) n->add_output("y" + std::to_string(k));
        for (const auto& [name, value] : integers) {
            auto* a = n->add_attribute();
            // The type has to be set along with the value, since it tells a reader which of the
            // attribute's fields holds it.
            a->set_name(name), a->set_type(onnx::AttributeProto::INT), a->set_i(value);
        }
        for (const auto& [name, values] : lists) {
            auto* a = n->add_attribute();
            a->set_name(name), a->set_type(onnx::AttributeProto::INTS);
            for (const auto v : values) a->add_ints(v);
        }
        for (const auto& [name, value] : texts) {
            auto* a = n->add_attribute();
            a->set_name(name), a->set_type(onnx::AttributeProto::STRING), a->set_s(value);
        }
        return OnnxGraph::parse(model.SerializeAsString(), op + ".onnx");
    }
};

// Marks an unknown size in the expected shapes. Inputs use kUnknown instead, because their sizes
// are plain integers.
constexpr std::nullopt_t U = std::nullopt;

// A row holds the node and one expected shape per output. The pairs matter most where known and
// unknown meet: Concat of 3 and 5 gives 8 but of 3 and an unknown size stays unknown, and Reshape
// to {0, -1} gives 12 from {2, 3, 4} but leaves the size open when the input has an open one.
TEST(OnnxShapeRulesTest, EachFamilyGivesItsOutputShapes) {
    const struct {
        const char* what;
        OneNode node;
        std::vector<Dims> expected;
    } cases[] = {
        {"unsqueeze at constant axes, one counted from the end",
         {"Unsqueeze", {{"x", {2, 3}}}, {{"axes", {0, -1}}}, {"x", "axes"}}, {{1, 2, 3, 1}}},
        {"squeeze without axes drops the known ones",
         {"Squeeze", {{"x", {1, kUnknown, 1, 4}}}, {}, {"x"}}, {{U, 4}}},
        {"transpose without perm reverses", {"Transpose", {{"x", {2, 3, 4}}}, {}, {"x"}}, {{4, 3, 2}}},
        {"reshape copying a size and working out another",
         {"Reshape", {{"x", {2, 3, 4}}}, {{"to", {0, -1}}}, {"x", "to"}}, {{2, 12}}},
        {"reshape of an input of unknown size", {"Reshape", {{"x", {2, kUnknown, 4}}}, {{"to", {0, -1, 2}}}, {"x", "to"}},
         {{2, U, 2}}},
        {"concat of known parts", {"Concat", {{"a", {2, 3}}, {"b", {2, 5}}}, {}, {"a", "b"}, 1, {{"axis", 1}}}, {{2, 8}}},
        {"concat with an unknown part", {"Concat", {{"a", {2, 3}}, {"b", {2, kUnknown}}}, {}, {"a", "b"}, 1, {{"axis", -1}}},
         {{2, U}}},
        {"gather along an inner axis", {"Gather", {{"x", {5, 6, 7}}, {"i", {2, 3}}}, {}, {"x", "i"}, 1, {{"axis", 1}}},
         {{5, 2, 3, 7}}},
        {"slice by steps of 2", {"Slice", {{"x", {10, 8}}}, {{"s", {1}}, {"e", {-1}}, {"a", {0}}, {"t", {2}}}, {"x", "s", "e", "a", "t"}},
         {{4, 8}}},
        {"slice backwards over the whole axis",
         {"Slice", {{"x", {10, 8}}}, {{"s", {-1}}, {"e", {-1000000}}, {"a", {0}}, {"t", {-1}}}, {"x", "s", "e", "a", "t"}},
         {{10, 8}}},
        {"mean over one axis, not kept",
         {"ReduceMean", {{"x", {2, 3, 4}}}, {}, {"x"}, 1, {{"keepdims", 0}}, {{"axes", {1}}}}, {{2, 4}}},
        {"sum over every axis, kept", {"ReduceSum", {{"x", {2, 3, 4}}}, {}, {"x"}}, {{1, 1, 1}}},
        {"matmul of a vector by a batch", {"MatMul", {{"a", {3}}, {"b", {2, 3, 5}}}, {}, {"a", "b"}}, {{2, 5}}},
        {"gemm by a transposed weight", {"Gemm", {{"a", {4, 3}}, {"b", {5, 3}}}, {}, {"a", "b"}, 1, {{"transB", 1}}}, {{4, 5}}},
        {"conv with stride and pads",
         {"Conv", {{"x", {1, 2, 10}}, {"w", {6, 2, 3}}}, {}, {"x", "w"}, 1, {}, {{"strides", {2}}, {"pads", {1, 1}}}},
         {{1, 6, 5}}},
        {"conv over unknown frames", {"Conv", {{"x", {1, 2, kUnknown}}, {"w", {6, 2, 3}}}, {}, {"x", "w"}}, {{1, 6, U}}},
        {"grouped conv_transpose with output padding",
         {"ConvTranspose", {{"x", {1, 4, 5}}, {"w", {4, 3, 3}}}, {}, {"x", "w"}, 1, {{"group", 2}},
          {{"strides", {2}}, {"output_padding", {1}}}},
         {{1, 6, 12}}},
        {"bidirectional lstm's three outputs",
         {"LSTM", {{"x", {7, 1, 16}}, {"w", {2, 32, 16}}, {"r", {2, 32, 8}}}, {}, {"x", "w", "r"}, 3, {{"hidden_size", 8}}, {},
          {{"direction", "bidirectional"}}},
         {{7, 2, 1, 8}, {2, 1, 8}, {2, 1, 8}}},
        {"expand to a constant shape", {"Expand", {{"x", {3, 1}}}, {{"shape", {2, 1, 4}}}, {"x", "shape"}}, {{2, 3, 4}}},
        {"pad by constant pads", {"Pad", {{"x", {2, 3}}}, {{"pads", {1, 0, 2, 1}}}, {"x", "pads"}}, {{5, 4}}},
        {"non_zero's count unknown", {"NonZero", {{"x", {2, 3}}}, {}, {"x"}}, {{2, U}}},
        {"where broadcasts its three inputs",
         {"Where", {{"c", {2, 1}}, {"a", {1, 3}}, {"b", {2, 3}}}, {}, {"c", "a", "b"}, 1, {}, {}, {}, {{"c", onnx::TensorProto::BOOL}}},
         {{2, 3}}},
        {"shape of a rank-3 input", {"Shape", {{"x", {2, kUnknown, 4}}}, {}, {"x"}}, {{3}}},
        {"a comparison broadcasts", {"Equal", {{"a", {2, 3}}, {"b", {3}}}, {}, {"a", "b"}}, {{2, 3}}},
        {"arithmetic broadcasts a size 1", {"Add", {{"a", {2, 1, 4}}, {"b", {kUnknown, 4}}}, {}, {"a", "b"}}, {{2, U, 4}}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const auto graph = row.node.graph();
        const OnnxShapes shapes(graph);
        // Stops the test if a row lists more or fewer shapes than its node has outputs; otherwise
        // an output could go unchecked or a missing one be asked for.
        ASSERT_EQ(row.expected.size(), row.node.outputs);
        // Unknown sizes are compared too: a rule that guesses a number where U is expected fails
        // as surely as a wrong number.
        for (std::size_t k = 0; k < row.expected.size(); ++k) EXPECT_EQ(shapes.of("y" + std::to_string(k)).dims, row.expected[k]);
    }
}

TEST(OnnxShapeRulesTest, ElementTypesFollowTheFamily) {
    // The graph and the shapes are temporaries that end with this statement; the element type is
    // returned by value, so nothing refers to them afterwards.
    const auto typeOf = [](const OneNode& node) { return OnnxShapes(node.graph()).of("y0").elementType; };
    // The inputs are float by default, so a rule that passed the first input's type on would fail
    // here.
    EXPECT_EQ(typeOf({"Equal", {{"a", {2}}, {"b", {2}}}, {}, {"a", "b"}}), OnnxElementType::boolean);
    EXPECT_EQ(typeOf({"Shape", {{"x", {2}}}, {}, {"x"}}), OnnxElementType::int64);
    EXPECT_EQ(typeOf({"NonZero", {{"x", {2}}}, {}, {"x"}}), OnnxElementType::int64);
    // 7 is the schema's number for INT64, given as the plain integer the attribute stores.
    EXPECT_EQ(typeOf({"Cast", {{"x", {2}}}, {}, {"x"}, 1, {{"to", 7}}}), OnnxElementType::int64);
    // The input is FLOAT16 and not the default, so the result shows that the type is taken from
    // the input.
    EXPECT_EQ(typeOf({"Sqrt", {{"x", {2}}}, {}, {"x"}, 1, {}, {}, {}, {{"x", onnx::TensorProto::FLOAT16}}}),
              OnnxElementType::float16);
}

// Covers an operator without a rule as well as nodes whose rule gives up. In the Reshape and
// Unsqueeze rows the target and the axes are graph inputs, so the first fails on an open length
// and the second on not being constant.
TEST(OnnxShapeRulesTest, WhatNoRuleReadsIsRefusedWithTheNode) {
    const struct {
        OneNode node;
        const char* message;
    } cases[] = {
        {{"Einsum", {{"x", {2}}}, {}, {"x"}}, "no rule gives its output types"},
        {{"Reshape", {{"x", {2, 3}}, {"to", {kUnknown}}}, {}, {"x", "to"}}, "the target shape's length is unknown"},
        {{"Unsqueeze", {{"x", {2}}, {"axes", {1}}}, {}, {"x", "axes"}}, "input 1 is not a constant"},
        {{"Transpose", {{"x", {2, 3}}}, {}, {"x"}, 1, {}, {{"perm", {0}}}}, "the permutation does not fit the rank"},
        {{"Conv", {{"x", {1, 2, 8}}, {"w", {4, 2, 3}}}, {}, {"x", "w"}, 1, {}, {}, {{"auto_pad", "SAME_UPPER"}}},
         "auto_pad is not read"},
        {{"Gather", {{"x", {2, 3}}, {"i", {1}}}, {}, {"x", "i"}, 1, {{"axis", 2}}}, "the axis 2 is outside rank 2"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.node.op);
        // Parsed outside the try block: these graphs are valid to read, and an error here fails
        // the test instead of passing for the refusal.
        const auto graph = row.node.graph();
        try {
            // The constructor works the shapes out, so the refusal comes from here and not from a
            // later lookup.
            OnnxShapes shapes(graph);
            // Reached only if nothing was thrown. It records the failure without leaving the loop,
            // so the remaining rows still run.
            ADD_FAILURE() << "shapes were given";
        } catch (const OnnxError& error) {
            const std::string said = error.what();
            // Whichever check fails, the message has to name both the node and its operator, so
            // that the place can be found in a large graph.
            EXPECT_NE(said.find("node 'the_node' (" + row.node.op + ")"), std::string::npos) << said;
            // Only a part of the message is matched, so the wording around it can change without
            // touching the rows.
            EXPECT_NE(said.find(row.message), std::string::npos) << said;
        }
    }
}

}  // namespace
}  // namespace velomir
