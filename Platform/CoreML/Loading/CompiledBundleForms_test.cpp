// Bundles written the way the compiler lays them out (files made by hand here, not by our own
// generator): a stateful decoder whose state the compiler updates with write_state and reads back
// with read_state, and a bundle of several functions with per-function schemas.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLState.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace coreml {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class CompiledBundleForms : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mlprogram-forms-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path writeBundle(const std::string& name, const std::string& program, const std::string& metadata) {
        const auto bundle = folder_ / name;
        std::filesystem::create_directories(bundle / "weights");
        std::ofstream(bundle / "coremldata.bin") << "compiled";
        std::ofstream(bundle / "model.mil") << program;
        std::ofstream(bundle / "metadata.json") << metadata;
        return bundle;
    }
    static MLDictionaryFeatureProvider halves(const std::string& name, const std::vector<double>& values) {
        auto array = MLMultiArray::make({1, static_cast<std::int64_t>(values.size())}, MLMultiArrayDataType::float16);
        for (std::size_t i = 0; i < values.size(); ++i) array->setValue(i, values[i]);
        return MLDictionaryFeatureProvider({{name, MLFeatureValue(array)}});
    }
    static std::vector<double> values(const MLFeatureProvider& provider, const std::string& name) {
        const auto& array = *provider.featureValue(name)->multiArrayValue();
        std::vector<double> numbers;
        for (std::size_t i = 0; i < array.count(); ++i) numbers.push_back(array.value(i));
        return numbers;
    }

    std::filesystem::path folder_;
};

std::string feature(const std::string& name, const std::string& type, const std::string& shape) {
    return R"({"name": ")" + name + R"(", "type": ")" + type + R"(", "dataType": "Float16", "shape": ")" + shape +
           R"(", "hasShapeFlexibility": "0", "isOptional": "0"})";
}

// A decoder step: logits = cache + token; the cache becomes cache / 2 + token, written with
// write_state and read back with read_state, as the compiler turns coreml_update_state into.
TEST_F(CompiledBundleForms, StatefulDecoderKeepsItsStateAcrossPredictions) {
    const auto bundle = writeBundle("Decoder.mlmodelc", R"(program(1.3)
[buildInfo = dict<string, string>({{"coremlc-component-MIL", "3304.5.2"}, {"coremltools-version", "8.0"}})]
{
    func main<ios18>(state<tensor<fp16, [1, 4]>> k_cache, tensor<fp16, [1, 4]> token) {
            tensor<fp16, [1, 4]> read_state_0 = read_state(input = k_cache)[name = string("read_state_0")];
            tensor<fp16, [1, 4]> logits = add(x = read_state_0, y = token)[name = string("logits")];
            fp16 var_half = const()[name = string("op_half"), val = fp16(0x1p-1)];
            tensor<fp16, [1, 4]> halved = mul(x = read_state_0, y = var_half)[name = string("halved")];
            tensor<fp16, [1, 4]> updated = add(x = halved, y = token)[name = string("updated")];
            write_state(data = updated, input = k_cache)[name = string("coreml_update_state_0_write_state")];
            tensor<fp16, [1, 4]> coreml_update_state_0 = read_state(input = k_cache)[name = string("coreml_update_state_0")];
    } -> (logits);
}
)",
                                     "[{\"modelType\": {\"name\": \"MLModelType_mlProgram\"}, \"inputSchema\": [" +
                                         feature("token", "MultiArray", "[1, 4]") + "], \"outputSchema\": [" +
                                         feature("logits", "MultiArray", "[1, 4]") + "], \"stateSchema\": [" +
                                         feature("k_cache", "State", "[1, 4]") + "]}]");
    auto model = MLModel::load(bundle);
    auto state = model->makeState();
    const std::vector<std::vector<double>> tokens{{1, 2, 3, 4}, {0.5, 0, -1, 8}, {0, 0, 0, 0}};
    std::vector<double> cache(4, 0.0);
    for (const auto& token : tokens) {
        const auto out = model->prediction(halves("token", token), *state);
        std::vector<double> expected(4);
        for (std::size_t i = 0; i < 4; ++i) {
            expected[i] = cache[i] + token[i];
            cache[i] = cache[i] / 2 + token[i];
        }
        EXPECT_EQ(values(*out, "logits"), expected);
    }
    state->withMultiArray("k_cache", [&](MLMultiArray& stored) {
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(stored.value(i), cache[i]);
    });
    // A stateful model refuses a call without its state.
    EXPECT_THROW(model->prediction(halves("token", tokens[0])), MLModelError);
}

// An input of enumerated shapes or ranges as the compiler writes it in both text forms: the
// function's FlexibleShapeInformation and the schema's "enumeratedShapes" or "shapeRange" with
// "shapeFlexibility". Only the declared shapes run; a bundle whose two files disagree fails to load.
struct FlexibleForm {
    const char* label;
    const char* program;
    const char* flexibility;  // the schema entry's keys for it
    std::vector<MLShape> allowed, refused;
};

std::string flexibleProgram(const std::string& header, const std::string& attribute, const std::string& relu) {
    return header + "\n{\n    func main<" + (header == "program(1.3)" ? "ios18" : "ios17") +
           ">(tensor<fp16, [1, ?]> x) [FlexibleShapeInformation = " + attribute + "] {\n            " + relu +
           "\n    } -> (y);\n}\n";
}

std::vector<FlexibleForm> flexibleForms() {
    const std::string typedRelu = R"(tensor<fp16, [1, ?]> y = relu(x = x)[name = tensor<string, []>("y")];)";
    const std::string bareRelu = R"(tensor<fp16, [1, ?]> y = relu(x = x)[name = string("y")];)";
    static const std::string typedEnumerated = flexibleProgram("program(1.0)",
        R"(tuple<tuple<tensor<string, []>, dict<tensor<string, []>, tensor<int32, [?]>>>, tuple<tensor<string, []>, dict<tensor<string, []>, dict<tensor<string, []>, tensor<int32, [?]>>>>>((("DefaultShapes", {{"x", [1, 2]}}), ("EnumeratedShapes", {{"x_1_2", {{"x", [1, 2]}}}, {"x_1_4", {{"x", [1, 4]}}}}))))",
        typedRelu);
    static const std::string bareEnumerated = flexibleProgram("program(1.3)",
        R"(tuple<tuple<string, dict<string, tensor<int32, [?]>>>, tuple<string, dict<string, dict<string, tensor<int32, [?]>>>>>((("DefaultShapes", {{"x", [1, 2]}}), ("EnumeratedShapes", {{"x_1_4", {{"x", [1, 4]}}}, {"x_1_2", {{"x", [1, 2]}}}}))))",
        bareRelu);
    static const std::string typedRange = flexibleProgram("program(1.0)",
        R"(tuple<tuple<tensor<string, []>, dict<tensor<string, []>, tensor<int32, [?]>>>, tuple<tensor<string, []>, dict<tensor<string, []>, list<tensor<int32, [2]>, ?>>>>((("DefaultShapes", {{"x", [1, 2]}}), ("RangeDims", {{"x", [[1, 1], [2, 3]]}}))))",
        typedRelu);
    static const std::string bareOpenRange = flexibleProgram("program(1.3)",
        R"(tuple<tuple<string, dict<string, tensor<int32, [?]>>>, tuple<string, dict<string, list<tensor<int32, [2]>, ?>>>>((("DefaultShapes", {{"x", [1, 2]}}), ("RangeDims", {{"x", [[1, 1], [2, -1]]}}))))",
        bareRelu);
    const char* enumerated = R"("enumeratedShapes": "[[1, 2], [1, 4]]", "shapeFlexibility": "1 × 2 | 1 × 4")";
    return {
        {"program(1.0), enumerated", typedEnumerated.c_str(), enumerated, {{1, 2}, {1, 4}}, {{1, 3}, {1, 1}}},
        {"program(1.3), enumerated in another order", bareEnumerated.c_str(), enumerated, {{1, 2}, {1, 4}}, {{1, 3}}},
        {"program(1.0), ranges", typedRange.c_str(), R"("shapeRange": "[[1, 1], [2, 3]]", "shapeFlexibility": "1 × 2...3")",
         {{1, 2}, {1, 3}}, {{1, 4}, {1, 1}}},
        {"program(1.3), open range", bareOpenRange.c_str(), R"("shapeRange": [[1, 1], [2, -1]], "shapeFlexibility": "1 × 2...")",
         {{1, 2}, {1, 700}}, {{1, 1}}},
        {"program(1.0), enumerated in model.mil alone", typedEnumerated.c_str(), R"("shapeFlexibility": "1 × 2 | 1 × 4")",
         {{1, 2}, {1, 4}}, {{1, 3}}},
    };
}

std::string flexibleMetadata(const std::string& flexibility) {
    return R"([{"modelType": {"name": "MLModelType_mlProgram"}, "inputSchema": [{"hasShapeFlexibility": "1", "isOptional": "0", )" +
           flexibility +
           R"m(, "formattedType": "MultiArray (Float16 1 × 2)", "type": "MultiArray", "shape": "[1, 2]", "name": "x", "dataType": "Float16"}], "outputSchema": [)m" +
           feature("y", "MultiArray", "[1, 2]") + "]}]";
}

TEST_F(CompiledBundleForms, DeclaredShapesBoundTheInputInBothTextForms) {
    for (const auto& form : flexibleForms()) {
        SCOPED_TRACE(form.label);
        auto model = MLModel::load(writeBundle("Flexible.mlmodelc", form.program, flexibleMetadata(form.flexibility)));
        for (const auto& shape : form.allowed) {
            std::vector<double> input(std::size_t(shape[1]), -1.0);
            input.back() = 2;
            const auto out = model->prediction(halves("x", input));
            EXPECT_EQ(values(*out, "y").back(), 2.0);
        }
        for (const auto& shape : form.refused)
            EXPECT_THROW(model->prediction(halves("x", std::vector<double>(std::size_t(shape[1]), 0.0))), MLModelError)
                << shapeText(shape);
    }
}

TEST_F(CompiledBundleForms, DeclaredShapesThatDisagreeFailTheLoad) {
    const auto forms = flexibleForms();
    struct Case {
        const char* label;
        std::string program, flexibility;
        const char* textPart;
    };
    const std::vector<Case> cases = {
        {"other enumerated shapes in metadata.json", forms[0].program,
         R"("enumeratedShapes": "[[1, 2], [1, 5]]", "shapeFlexibility": "1 × 2 | 1 × 5")", "list other enumerated shapes"},
        {"other ranges in metadata.json", forms[2].program, R"("shapeRange": "[[1, 1], [2, 4]]")", "list other shape ranges"},
        {"an enumerated shape of another rank", flexibleProgram("program(1.3)",
             R"(tuple<tuple<string, dict<string, tensor<int32, [?]>>>, tuple<string, dict<string, dict<string, tensor<int32, [?]>>>>>((("DefaultShapes", {{"x", [1, 2]}}), ("EnumeratedShapes", {{"a", {{"x", [1, 2]}}}, {"b", {{"x", [1, 2, 1]}}}}))))",
             R"(tensor<fp16, [1, ?]> y = relu(x = x)[name = string("y")];)"),
         "", "include [1, 2, 1]"},
        {"a default shape outside the ranges metadata.json alone gives",
         "program(1.3)\n{\n    func main<ios18>(tensor<fp16, [1, ?]> x) {\n            "
         R"(tensor<fp16, [1, ?]> y = relu(x = x)[name = string("y")];)"
         "\n    } -> (y);\n}\n",
         R"("shapeRange": "[[1, 1], [3, 3]]")", "leave out its default shape [1, 2]"},
        {"a shape range that is no range", forms[3].program, R"("shapeRange": "[[1, 1], [4, 2]]")", "not a range of sizes"},
    };
    for (const auto& c : cases) {
        const auto bundle = writeBundle("Broken.mlmodelc", c.program, flexibleMetadata(c.flexibility.empty() ? R"("shapeFlexibility": "")" : c.flexibility));
        try {
            MLModel::load(bundle);
            ADD_FAILURE() << c.label << ": loaded";
        } catch (const MLModelError& error) {
            EXPECT_EQ(error.errorCode(), MLModelError::Code::io) << c.label;
            EXPECT_THAT(error.what(), HasSubstr(c.textPart)) << c.label;
        }
    }
}

class SeveralFunctions : public CompiledBundleForms {
protected:
    void SetUp() override {
        CompiledBundleForms::SetUp();
        const std::string program = R"(program(1.3)
{
    func main<ios18>(tensor<fp16, [1, 2]> x) {
            tensor<fp16, [1, 2]> y = relu(x = x)[name = string("y")];
    } -> (y);
    func prefill<ios18>(tensor<fp16, [1, 3]> x) {
            tensor<fp16, [1, 3]> z = mul(x = x, y = fp16(0x1p+1))[name = string("z")];
    } -> (z);
    func unlisted<ios18>(tensor<fp16, [1, 3]> x) {
            tensor<fp16, [1, 3]> z = relu(x = x)[name = string("z")];
    } -> (z);
}
)";
        const std::string mainSchema = "\"inputSchema\": [" + feature("x", "MultiArray", "[1, 2]") +
                                       "], \"outputSchema\": [" + feature("y", "MultiArray", "[1, 2]") + "]";
        const std::string prefillSchema = "\"inputSchema\": [" + feature("x", "MultiArray", "[1, 3]") +
                                          "], \"outputSchema\": [" + feature("z", "MultiArray", "[1, 3]") + "]";
        bundle_ = writeBundle("Multi.mlmodelc", program,
                              "[{\"modelType\": {\"name\": \"MLModelType_mlProgram\"}, " + prefillSchema +
                                  ", \"defaultFunctionName\": \"prefill\", \"functions\": [{\"name\": \"main\", " +
                                  mainSchema + "}, {\"name\": \"prefill\", " + prefillSchema + "}]}]");
    }
    std::shared_ptr<MLModel> load(std::optional<std::string> function) {
        MLModelConfiguration configuration;
        configuration.functionName = std::move(function);
        return MLModel::load(bundle_, configuration);
    }
    std::filesystem::path bundle_;
};

TEST_F(SeveralFunctions, TheConfigurationChoosesTheFunctionAndTheBundleNamesTheDefault) {
    const auto byDefault = load(std::nullopt);
    EXPECT_EQ(byDefault->modelDescription().outputDescriptionsByName.count("z"), 1u);
    EXPECT_THAT(values(*byDefault->prediction(halves("x", {1, -2, 3})), "z"), ElementsAre(2, -4, 6));

    const auto main = load("main");
    EXPECT_EQ(main->modelDescription().inputDescriptionsByName.at("x").multiArrayConstraint->shape, (MLShape{1, 2}));
    EXPECT_THAT(values(*main->prediction(halves("x", {1, -2})), "y"), ElementsAre(1, 0));
}

TEST_F(SeveralFunctions, AFunctionTheBundleLacksOrDoesNotDescribeFailsTheLoad) {
    for (const auto& [function, message] : std::vector<std::pair<std::string, std::string>>{
             {"decode", "model.mil has no function decode"},
             {"unlisted", "metadata.json does not describe the function unlisted"}}) {
        SCOPED_TRACE(function);
        try {
            load(function);
            ADD_FAILURE() << "loaded";
        } catch (const MLModelError& error) {
            EXPECT_EQ(error.errorCode(), MLModelError::Code::io);
            EXPECT_THAT(error.what(), HasSubstr(message));
        }
    }
}

}  // namespace
}  // namespace coreml
