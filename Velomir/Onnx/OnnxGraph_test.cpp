// The ONNX reader over small graphs written with the ONNX project's own schema, as its tools
// write them: nodes, attributes, declared types and initializers in each of the forms a file
// keeps their data, and the files it refuses.
#include "Velomir/Onnx/OnnxGraph.hpp"
#include "Velomir/Onnx/OnnxSchema.hpp"
#include "Velomir/Onnx/OnnxShapes.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace velomir {
namespace {

// A negative size in `dims` stands for a flexible one and is written as a named dimension. The
// shape is created only inside the loop, so empty `dims` would declare no shape at all, not a
// scalar.
onnx::ValueInfoProto valueInfo(const std::string& name, int type, std::vector<std::int64_t> dims) {
    onnx::ValueInfoProto info;
    info.set_name(name);
    auto* tensor = info.mutable_type()->mutable_tensor_type();
    tensor->set_elem_type(type);
    for (const auto d : dims) {
        auto* dim = tensor->mutable_shape()->add_dim();
        if (d < 0) dim->set_dim_param("tokens");
        else dim->set_dim_value(d);
    }
    return info;
}

// Transpose(x + w) · m and a row of m: w as float16 raw data, m as float_data, the index as int64_data.
onnx::ModelProto smallModel() {
    onnx::ModelProto model;
    model.set_ir_version(9);
    model.set_producer_name("test");
    // The domain is left unset, which is how a file names ONNX's default operator set.
    model.add_opset_import()->set_version(20);
    auto* graph = model.mutable_graph();
    *graph->add_input() = valueInfo("x", onnx::TensorProto::FLOAT, {1, -1, 2});
    *graph->add_output() = valueInfo("y", onnx::TensorProto::FLOAT, {1, 2, 3});
    // Added first, m second: the refusal cases below reach w and m by the positions 0 and 1.
    auto* w = graph->add_initializer();
    w->set_name("w");
    w->set_data_type(onnx::TensorProto::FLOAT16);
    w->add_dims(2);
    const std::uint16_t halves[] = {0x3C00, 0xC000};  // 1 and -2
    w->set_raw_data(std::string(reinterpret_cast<const char*>(halves), sizeof halves));
    auto* m = graph->add_initializer();
    m->set_name("m");
    m->set_data_type(onnx::TensorProto::FLOAT);
    for (const auto d : {2, 3}) m->add_dims(d);
    for (int k = 0; k < 6; ++k) m->add_float_data(float(k));
    auto* index = graph->add_initializer();
    index->set_name("index");
    index->set_data_type(onnx::TensorProto::INT64);
    index->add_dims(1);
    index->add_int64_data(-1);
    // Returns the new node so that attributes can be added to it, and names it after its output,
    // as in "sum_node".
    auto node = [&](const char* type, std::vector<std::string> inputs, std::string output) {
        auto* n = graph->add_node();
        n->set_op_type(type);
        n->set_name(output + "_node");
        for (const auto& in : inputs) n->add_input(in);
        n->add_output(output);
        return n;
    };
    node("Add", {"x", "w"}, "sum");
    auto* transpose = node("Transpose", {"sum"}, "turned");
    auto* perm = transpose->add_attribute();
    perm->set_name("perm");
    perm->set_type(onnx::AttributeProto::INTS);
    for (const auto p : {0, 2, 1}) perm->add_ints(p);
    node("MatMul", {"turned", "m"}, "product");
    node("Gather", {"m", "index"}, "row");
    return model;
}

std::string bytesOf(const onnx::ModelProto& model) { return model.SerializeAsString(); }

TEST(OnnxGraphTest, ReadsNodesTypesAndEveryDataForm) {
    const auto graph = OnnxGraph::parse(bytesOf(smallModel()), "small.onnx");
    EXPECT_EQ(graph.opsetVersion(), 20);
    ASSERT_EQ(graph.nodes().size(), 4u);
    EXPECT_EQ(graph.nodes()[1].integers("perm"), (std::vector<std::int64_t>{0, 2, 1}));
    // Transpose has no "axis" here, so the fallback comes back; "perm" on the next line exists but
    // is a list, so asking for one integer throws.
    EXPECT_EQ(graph.nodes()[1].integer("axis", 7), 7);
    EXPECT_THROW(graph.nodes()[1].integer("perm", 0), OnnxError);
    ASSERT_EQ(graph.inputs().size(), 1u);
    // The named middle dimension is read as unknown, not as -1.
    EXPECT_EQ(graph.inputs()[0].type->dims, (std::vector<std::optional<std::int64_t>>{1, std::nullopt, 2}));
    EXPECT_EQ(graph.initializer("w").floats, (std::vector<float>{1, -2}));
    EXPECT_EQ(graph.initializer("m").floats, (std::vector<float>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(graph.initializer("index").integers, (std::vector<std::int64_t>{-1}));
    EXPECT_THROW(graph.initializer("none"), OnnxError);
}

// x {1, ?, 2} plus w {2} broadcasts to {1, ?, 2}; perm {0, 2, 1} moves the unknown size to the
// end; Gather on m {2, 3}, along its default axis 0 with one index, gives {1, 3}.
TEST(OnnxGraphTest, ShapesFollowTheNodesWithTheFlexibleSizeUnknown) {
    const auto graph = OnnxGraph::parse(bytesOf(smallModel()), "small.onnx");
    const OnnxShapes shapes(graph);
    using D = std::vector<std::optional<std::int64_t>>;
    EXPECT_EQ(shapes.of("sum").dims, (D{1, std::nullopt, 2}));
    EXPECT_EQ(shapes.of("turned").dims, (D{1, 2, std::nullopt}));
    EXPECT_EQ(shapes.of("row").dims, (D{1, 3}));
    EXPECT_THROW(shapes.of("nothing"), OnnxError);
}

TEST(OnnxGraphTest, RefusesWhatItDoesNotRead) {
    // Each row spoils one thing in the small model and names a part of the message expected, so a
    // refusal for some other reason fails the test. The extra size in the first row makes m's
    // shape {2, 3, 2}, 12 values against the 6 held; the extra byte in the second makes 5 where w
    // needs 4.
    const struct {
        const char* what;
        void (*damage)(onnx::ModelProto&);
        const char* message;
    } cases[] = {
        {"data that does not fill the shape",
         [](onnx::ModelProto& m) { m.mutable_graph()->mutable_initializer(1)->add_dims(2); }, "holds 6 values, its shape needs 12"},
        {"raw data of the wrong size",
         [](onnx::ModelProto& m) { m.mutable_graph()->mutable_initializer(0)->mutable_raw_data()->push_back('x'); },
         "holds 5 bytes"},
        {"data kept outside the file",
         [](onnx::ModelProto& m) {
             // The six values of m are still there, so it is the location alone that gets the file
             // refused.
             m.mutable_graph()->mutable_initializer(1)->set_data_location(onnx::TensorProto::EXTERNAL);
         },
         "outside the file"},
        {"a negative size", [](onnx::ModelProto& m) { m.mutable_graph()->mutable_initializer(1)->set_dims(0, -2); },
         "negative size"},
        {"a graph inside a node",
         [](onnx::ModelProto& m) {
             // The attribute declares a graph without holding one: the declared type is enough for
             // the refusal.
             auto* attribute = m.mutable_graph()->mutable_node(0)->add_attribute();
             attribute->set_name("then_branch");
             attribute->set_type(onnx::AttributeProto::GRAPH);
         },
         "control flow"},
        {"another operator domain", [](onnx::ModelProto& m) { m.mutable_graph()->mutable_node(0)->set_domain("com.example"); },
         "operator domain"},
        {"no operator set", [](onnx::ModelProto& m) { m.clear_opset_import(); }, "imports no version"},
    };
    for (const auto& row : cases) {
        // Built anew for each row, so the damage does not add up.
        auto model = smallModel();
        row.damage(model);
        try {
            OnnxGraph::parse(bytesOf(model), "small.onnx");
            // Reached only when parse did not throw; it records the failure and lets the remaining
            // rows run.
            ADD_FAILURE() << row.what << ": read";
        } catch (const OnnxError& error) {
            EXPECT_NE(std::string(error.what()).find(row.message), std::string::npos) << row.what << ": " << error.what();
        }
    }
    // The model has four nodes, one more than this limit allows.
    OnnxLimits few;
    few.nodes = 3;
    EXPECT_THROW(OnnxGraph::parse(bytesOf(smallModel()), "small.onnx", few), OnnxError);
    // The graph takes up nearly all of the bytes, so the cut falls inside it and its recorded
    // length runs past the end.
    const auto whole = bytesOf(smallModel());
    EXPECT_THROW(OnnxGraph::parse(whole.substr(0, whole.size() / 2), "cut.onnx"), OnnxError);
    // The first byte, 'n' or 0x6E, reads as a protobuf tag of field 13 with wire type 6, which
    // does not exist, so the parse fails at once.
    EXPECT_THROW(OnnxGraph::parse("not a model at all", "text.onnx"), OnnxError);
}

}  // namespace
}  // namespace velomir
