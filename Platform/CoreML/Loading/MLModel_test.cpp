/*
 * Tests models made in code from a function, and models loaded from bundle folders that the tests
 * write into a temporary folder. Many cases run a small model that reverses four values, so a
 * wrong order or a backing overwritten too early shows in the numbers. Failures are compared by
 * error code and by a part of the message, which pins the wording callers see. Two tests reach
 * process-wide state: one swaps the log sink and puts the former one back, the other registers a
 * bundle kind.
 */
#include "Platform/CoreML/Loading/MLModel.hpp"

#include "Platform/CoreML/Loading/BundleKindRegistry.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Platform/CoreML/MLTestBundle.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/SystemLog.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace coreml {
namespace {

namespace fs = std::filesystem;
constexpr auto f32 = MLMultiArrayDataType::float32;

// The shape is [1, n], with n the number of values. Four values match the reversing model's input,
// and three give [1, 3], which it refuses.
std::shared_ptr<MLMultiArray> vector(std::initializer_list<double> values,
                                     MLMultiArrayDataType type = f32) {
    auto array = MLMultiArray::make({1, static_cast<std::int64_t>(values.size())}, type);
    std::size_t i = 0;
    for (double v : values) array->setValue(i++, v);
    return array;
}

// Reads by element index, so arrays of different shapes can be compared by value: a [2, 2] backing
// yields the same list as a [1, 4] output.
std::vector<double> valuesOf(const MLMultiArray& array) {
    std::vector<double> values;
    for (std::size_t i = 0; i < array.count(); ++i) values.push_back(array.value(i));
    return values;
}

// The provider refers to the caller's array rather than to a copy, which the aliasing test needs
// to pass one array as both input and backing.
MLDictionaryFeatureProvider inputs(std::string name, std::shared_ptr<MLMultiArray> array) {
    return MLDictionaryFeatureProvider({{std::move(name), MLFeatureValue(std::move(array))}});
}

// y = x in reverse order: a model that reads an element after writing its mirror would be wrong
// if it wrote into an aliased input as it went.
std::shared_ptr<MLModel> reversingModel(MLModelConfiguration configuration = {}) {
    MLModelDescription description;
    description.inputDescriptionsByName["x"] = multiArrayFeature("x", {1, 4}, f32);
    description.outputDescriptionsByName["y"] = multiArrayFeature("y", {1, 4}, f32);
    // Ignores the state pointer, which is null here because the description declares no states.
    auto function = [](const MLFeatureProvider& input, MLState*) {
        const auto& x = *input.featureValue("x")->multiArrayValue();
        auto y = MLMultiArray::make({1, 4}, f32);
        // Inputs 1, 2, 3, 4 become 4, 3, 2, 1, as y[0] takes x[3] and so on.
        for (std::size_t i = 0; i < 4; ++i) y->setValue(i, x.value(3 - i));
        return std::map<std::string, MLFeatureValue>{{"y", MLFeatureValue(y)}};
    };
    return MLModel::make(makeFunctionBackend(description, function), configuration);
}

// Passes when the call throws an MLModelError with this code and with textPart somewhere in its
// message. An exception of another type is not caught here and fails the test through GoogleTest.
// The label tells which row of a table failed.
template <typename Call>
void expectModelError(Call call, MLModelError::Code code, const std::string& textPart,
                      const std::string& label) {
    try {
        call();
        ADD_FAILURE() << label << ": no error";
    } catch (const MLModelError& error) {
        EXPECT_EQ(error.errorCode(), code) << label;
        EXPECT_NE(std::string(error.what()).find(textPart), std::string::npos)
            << label << ": " << error.what();
    }
}

// Gives each test a folder of its own, removed with its contents afterwards, so bundles written by
// one test are not seen by another.
class MLModelBundle : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and root
        // may be set only after the call.
        std::string pattern = (fs::temp_directory_path() / "coreml-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST(MLModel, FunctionModelDescribesAndPredicts) {
    MLModelConfiguration configuration;
    // The choice is kept in the configuration and read back below; the prediction gives the same
    // values whatever it is.
    configuration.computeUnits = MLComputeUnits::cpuAndNeuralEngine;
    auto model = reversingModel(configuration);
    EXPECT_EQ(model->configuration().computeUnits, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(model->modelDescription().inputDescriptionsByName.at("x").multiArrayConstraint,
              (MLMultiArrayConstraint{{1, 4}, f32}));
    auto result = model->prediction(inputs("x", vector({1, 2, 3, 4})));
    EXPECT_EQ(result->featureNames(), std::set<std::string>{"y"});
    EXPECT_EQ(valuesOf(*result->featureValue("y")->multiArrayValue()),
              (std::vector<double>{4, 3, 2, 1}));
    // An unknown name yields an empty optional rather than an exception. The input check depends
    // on this to tell a missing feature.
    EXPECT_EQ(result->featureValue("z"), std::nullopt);
}

// Writing straight into x would give 4, 3, 3, 4, because x[2] would read the x[1] already replaced
// by 3. The expected 4, 3, 2, 1 therefore shows that the output was complete before the backing
// was written.
TEST(MLModel, BackingThatAliasesTheInputGetsTheRightValues) {
    auto model = reversingModel();
    auto x = vector({1, 2, 3, 4});
    MLPredictionOptions options;
    options.outputBackings["y"] = x;
    auto result = model->prediction(inputs("x", x), options);
    EXPECT_EQ(result->featureValue("y")->multiArrayValue(), x);  // the same object
    EXPECT_EQ(valuesOf(*x), (std::vector<double>{4, 3, 2, 1}));
}

TEST(MLModel, BackingWithPaddedStridesIsWrittenElementByElement) {
    auto model = reversingModel();
    // The backing is a view into this storage: a row stride of 16 with four elements in the row,
    // which land at offsets 0 to 3. The other slots are padding, filled with -7 so that a stray
    // write shows.
    std::vector<float> storage(16, -7.0f);
    auto backing = MLMultiArray::wrap(storage.data(), {1, 4}, f32, {16, 1});
    MLPredictionOptions options;
    options.outputBackings["y"] = backing;
    model->prediction(inputs("x", vector({5, 6, 7, 8})), options);
    // The fifth value is the first padding slot, and it must still be -7 after the copy.
    EXPECT_EQ(std::vector<float>(storage.begin(), storage.begin() + 5),
              (std::vector<float>{8, 7, 6, 5, -7}));
}

TEST(MLModel, RejectsMismatchedInputs) {
    auto model = reversingModel();
    struct Case {
        const char* label;
        MLDictionaryFeatureProvider input;
        const char* textPart;
    };
    // Each row breaks one thing. The float64 input has the right shape, because shape is checked
    // before type and would otherwise hide the type error. The two numbers in its message are the
    // raw values of float64 and float32.
    const std::vector<Case> cases = {
        {"missing input", MLDictionaryFeatureProvider(), "Feature x is required"},
        {"input shape", inputs("x", vector({1, 2, 3})), "Input x has shape [1, 3], the model expects [1, 4]"},
        {"input type", inputs("x", vector({1, 2, 3, 4}, MLMultiArrayDataType::float64)),
         "data type 65600, the model expects 65568"},
    };
    for (const auto& c : cases)
        expectModelError([&] { model->prediction(c.input); }, MLModelError::Code::featureType, c.textPart, c.label);
}

// Enumerated shapes and ranges: every allowed shape runs, another fails naming the input and
// what it allows.
TEST(MLModel, InputsTakeTheShapesTheirConstraintAllows) {
    struct Case {
        const char* label;
        MLMultiArrayShapeConstraint constraint;
        std::vector<MLShape> allowed, refused;
        const char* allowedText;
    };
    // Range bounds are inclusive: {1, 1} fixes the first dimension at 1, and {2, 4} admits 2, 3
    // and 4. The refused shapes lie just outside the bounds, differ in the first dimension or have
    // another number of dimensions. [1, 2, 1] holds as many elements as the allowed [1, 2] and
    // still fails. In the enumerated row [1, 3] is refused although it lies between the two listed
    // shapes. The size 90000 stands for any large size under an open upper bound.
    const std::vector<Case> cases = {
        {"enumerated", MLMultiArrayShapeConstraint::enumerated({{1, 2}, {1, 5}}), {{1, 2}, {1, 5}},
         {{1, 3}, {2, 2}, {1, 2, 1}}, "it takes [1, 2], [1, 5]."},
        {"ranges", MLMultiArrayShapeConstraint::ranges({{1, 1}, {2, 4}}), {{1, 2}, {1, 4}}, {{1, 5}, {1, 1}, {2, 3}, {1}},
         "it takes [1, 2...4]."},
        {"open range", MLMultiArrayShapeConstraint::ranges({{1, 1}, {2, MLSizeRange::kUnbounded}}), {{1, 2}, {1, 90000}},
         {{1, 1}}, "it takes [1, 2...]."},
    };
    for (const auto& c : cases) {
        MLModelDescription description;
        description.inputDescriptionsByName["x"] = multiArrayFeature("x", {1, 2}, f32);
        // Replaces the constraint of a feature declared as [1, 2], a shape that all three
        // constraints allow.
        description.inputDescriptionsByName["x"].multiArrayConstraint->shapeConstraint = c.constraint;
        description.outputDescriptionsByName["n"] = multiArrayFeature("n", {1}, f32);
        auto model = MLModel::make(makeFunctionBackend(description, [](const MLFeatureProvider& input, MLState*) {
            auto n = MLMultiArray::make({1}, f32);
            // Returns the number of elements received, which shows that the function saw the
            // caller's shape and not the declared one.
            n->setValue(0, double(input.featureValue("x")->multiArrayValue()->count()));
            return std::map<std::string, MLFeatureValue>{{"n", MLFeatureValue(n)}};
        }));
        for (const auto& shape : c.allowed) {
            auto result = model->prediction(inputs("x", MLMultiArray::make(shape, f32)));
            // The first dimension is 1 in the allowed shapes, so the element count equals the
            // second: [1, 5] gives 5.
            EXPECT_EQ(result->featureValue("n")->multiArrayValue()->value(0), double(shape[1])) << c.label;
        }
        for (const auto& shape : c.refused)
            expectModelError([&] { model->prediction(inputs("x", MLMultiArray::make(shape, f32))); },
                             MLModelError::Code::featureType,
                             "Input x has shape " + shapeText(shape) + ", which the model does not allow: " + c.allowedText,
                             c.label);
    }
}

// A backing of the output's element type and count is filled in row-major order whatever its
// shape, and the result holds it; any other is left untouched, the result holds a fresh array
// with the same values, and one debug line names the output and both shapes.
TEST(MLModel, BackingsThatHoldTheOutputAreFilledAndOthersAreLeftAlone) {
    auto model = reversingModel();
    auto log = std::make_shared<foundation::MemorySystemLog>();
    // Installed after the model was made, so the line logged on loading does not land in this log.
    auto previous = foundation::SystemLog::setSink(log);
    struct Case {
        const char* label;
        std::string output;
        std::shared_ptr<MLMultiArray> backing;
        bool used;
        const char* logged;  // part of the debug line, when not used
    };
    // The model's output is [1, 4] float32. Four float32 values fit in any shape, while three
    // values, float16 elements, a null array or an unknown name do not.
    const std::vector<Case> cases = {
        {"the output's shape", "y", vector({0, 0, 0, 0}), true, ""},
        {"four values as [4]", "y", MLMultiArray::make({4}, f32), true, ""},
        {"four values as [2, 2]", "y", MLMultiArray::make({2, 2}, f32), true, ""},
        {"another count", "y", vector({0, 0, 0}), false, "of y ([1, 3] float32) does not fit the output [1, 4] float32"},
        {"another type", "y", vector({0, 0, 0, 0}, MLMultiArrayDataType::float16), false, "([1, 4] float16)"},
        {"no array", "y", nullptr, false, "of y (no array)"},
        {"no such output", "z", vector({0, 0, 0, 0}), false, "has no output z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MLPredictionOptions options;
        options.outputBackings[c.output] = c.backing;
        // Taken anew for each row, so the check below can ask for exactly one more entry.
        const auto before = log->entries().size();
        auto result = model->prediction(inputs("x", vector({1, 2, 3, 4})), options);
        const auto y = result->featureValue("y")->multiArrayValue();
        EXPECT_EQ(valuesOf(*y), (std::vector<double>{4, 3, 2, 1}));
        // Compares pointers: a backing that was used is the very object in the result. For the
        // null row the result still holds an array, so the two differ as expected.
        EXPECT_EQ(y == c.backing, c.used);
        if (c.used) continue;
        EXPECT_EQ(y->shape(), (MLShape{1, 4}));
        if (c.backing) {
            // The backings start out as zeros and the model's values are 4, 3, 2, 1, so any copied
            // element would show.
            EXPECT_EQ(valuesOf(*c.backing), std::vector<double>(c.backing->count(), 0.0));
        }
        const auto entries = log->entries();
        ASSERT_EQ(entries.size(), before + 1);
        EXPECT_EQ(entries.back().type, foundation::SystemLogType::debug);
        EXPECT_NE(entries.back().message.find(c.logged), std::string::npos) << entries.back().message;
    }
    foundation::SystemLog::setSink(previous);
}

// The model keeps a running sum in its state: 0 + 1 leaves 1 after the first call, and 1 + 2
// leaves 3 after the second.
TEST(MLModel, StatefulPredictionUpdatesItsState) {
    MLModelDescription description;
    description.inputDescriptionsByName["x"] = multiArrayFeature("x", {1, 1}, f32);
    description.outputDescriptionsByName["total"] = multiArrayFeature("total", {1, 1}, f32);
    description.stateDescriptionsByName["sum"] = multiArrayFeature("sum", {1}, f32);
    auto model = MLModel::make(makeFunctionBackend(
        description, [](const MLFeatureProvider& input, MLState* state) {
            // A reference to the state's own buffer, so what is written here is still there at the
            // next prediction with the same state.
            auto& sum = state->buffer("sum");
            sum.setValue(0, sum.value(0) + input.featureValue("x")->multiArrayValue()->value(0));
            // The output is an array of its own, so the caller's result does not change when a
            // later prediction updates the sum.
            auto total = MLMultiArray::make({1, 1}, f32);
            total->setValue(0, sum.value(0));
            return std::map<std::string, MLFeatureValue>{{"total", MLFeatureValue(total)}};
        }));
    auto state = model->makeState();
    model->prediction(inputs("x", vector({1})), *state);
    auto result = model->prediction(inputs("x", vector({2})), *state);
    EXPECT_EQ(result->featureValue("total")->multiArrayValue()->value(0), 3.0);
    double kept = 0;
    state->withMultiArray("sum", [&](MLMultiArray& sum) { kept = sum.value(0); });
    EXPECT_EQ(kept, 3.0);
    // Starts at -1, so the expected 0 can only come from the new state's buffer, and not from the
    // state used above, which holds 3.
    double fresh = -1;
    model->makeState()->withMultiArray("sum", [&](MLMultiArray& sum) { fresh = sum.value(0); });
    EXPECT_EQ(fresh, 0.0);  // every state starts zero-filled
    // Three refusals: a stateful model predicted without a state, a state asked of a model that
    // has none, and a buffer name the state does not hold.
    EXPECT_THROW(model->prediction(inputs("x", vector({1}))), MLModelError);
    EXPECT_THROW(reversingModel()->makeState(), MLModelError);
    EXPECT_THROW(state->withMultiArray("other", [](MLMultiArray&) {}), MLModelError);
}

TEST(MLModel, AsyncPredictionHonoursCancellation) {
    auto model = reversingModel();
    foundation::CancellationToken token;
    // Makes the token the current one for this block; asyncPrediction takes no token argument and
    // looks it up by itself.
    foundation::CancellationScope scope(token);
    auto result = model->asyncPrediction(inputs("x", vector({1, 2, 3, 4})));
    EXPECT_EQ(result->featureValue("y")->multiArrayValue()->value(0), 4.0);
    token.cancel();
    // The token was cancelled beforehand, so the check ahead of the run throws and the model is
    // not run.
    EXPECT_THROW(model->asyncPrediction(inputs("x", vector({1, 2, 3, 4}))),
                 foundation::CancellationError);
}

TEST_F(MLModelBundle, TestBundleLoadsDescribesAndPredicts) {
    MLTestBundleManifest manifest;
    manifest.behaviour = "affine";
    // The two inputs differ in length, 3 for b and 2 for a, as do the outputs meant for them, so a
    // crossed pairing could not give the expected values.
    manifest.description.inputDescriptionsByName["b"] = multiArrayFeature("b", {1, 3}, f32);
    manifest.description.inputDescriptionsByName["a"] = multiArrayFeature("a", {1, 2}, f32);
    manifest.description.outputDescriptionsByName["doubledB"] =
        multiArrayFeature("doubledB", {3}, MLMultiArrayDataType::float16);
    manifest.description.outputDescriptionsByName["doubledA"] =
        multiArrayFeature("doubledA", {2}, f32);
    manifest.inputOrder = {"b", "a"};  // not the sorted order: pairing follows the manifest
    manifest.outputOrder = {"doubledB", "doubledA"};
    // Each output element is 2 * x + 0.5, so a's 1 and 2 become 2.5 and 4.5.
    manifest.parameters = {{"scale", 2.0}, {"offset", 0.5}};
    const auto bundle = root / "Affine.mlmodelc";
    writeTestBundle(bundle, manifest);

    MLModelConfiguration configuration;
    configuration.computeUnits = MLComputeUnits::cpuOnly;
    auto model = MLModel::load(bundle, configuration);
    // The description was written to disk and read back, so this compares the whole round trip.
    EXPECT_EQ(model->modelDescription(), manifest.description);
    EXPECT_EQ(model->name(), "Affine.mlmodelc");
    EXPECT_EQ(model->configuration(), configuration);
    MLDictionaryFeatureProvider input({{"a", MLFeatureValue(vector({1, 2}))},
                                       {"b", MLFeatureValue(vector({0.1, 3, -1}))}});
    auto result = model->prediction(input);
    EXPECT_EQ(valuesOf(*result->featureValue("doubledA")->multiArrayValue()),
              (std::vector<double>{2.5, 4.5}));
    // b's 0.1 becomes 0.7, which float16 cannot hold exactly, so the expected value is rounded
    // through the same type. 6.5 and -1.5 are exact in float16.
    EXPECT_EQ(valuesOf(*result->featureValue("doubledB")->multiArrayValue()),
              (std::vector<double>{static_cast<double>(static_cast<_Float16>(0.7)), 6.5, -1.5}));
}

// The first three bundles are stopped by load's own checks: existence, being a folder, holding a
// marker file. The other three have coremldata.bin and get as far as a bundle kind, which reports
// what is wrong inside.
TEST_F(MLModelBundle, LoaderChecksTheBundle) {
    fs::create_directories(root / "Empty.mlmodelc");
    foundation::writeFileAtomically(root / "file.mlmodelc", std::string_view("x"));
    // load itself asks only that this marker be a regular file, so a single byte is enough to get
    // past it.
    foundation::writeFileAtomically(root / "Program.mlmodelc/coremldata.bin",
                                    std::string_view("x"));
    foundation::writeFileAtomically(root / "Program.mlmodelc/model.mil", std::string_view("x"));
    foundation::writeFileAtomically(root / "Broken.mlmodelc/coremldata.bin", std::string_view("x"));
    // Cut off after the opening brace, so it cannot be parsed.
    foundation::writeFileAtomically(root / "Broken.mlmodelc/testmodel.json", std::string_view("{"));
    foundation::writeFileAtomically(root / "Unknown.mlmodelc/coremldata.bin",
                                    std::string_view("x"));
    // Well-formed JSON that names a behaviour nobody provides, which has to be told apart from a
    // damaged file.
    foundation::writeFileAtomically(root / "Unknown.mlmodelc/testmodel.json",
                                    std::string_view(R"({"behaviour": "sing"})"));
    // A damaged or missing bundle is an io failure; a whole bundle this build cannot run is
    // unsupported, so loaders can keep it instead of downloading it again.
    using Code = MLModelError::Code;
    struct Case {
        const char* bundle;
        const char* textPart;
        Code code;
    };
    for (const Case& c : {Case{"Missing.mlmodelc", "no such folder", Code::io},
                          Case{"file.mlmodelc", "not a compiled model folder", Code::io},
                          Case{"Empty.mlmodelc", "coremldata.bin is missing", Code::io},
                          Case{"Program.mlmodelc", "metadata.json is invalid", Code::io},
                          Case{"Broken.mlmodelc", "testmodel.json is invalid", Code::io},
                          Case{"Unknown.mlmodelc", "no behaviour named \"sing\"", Code::unsupported}})
        expectModelError([&] { MLModel::load(root / c.bundle); }, c.code, c.textPart, c.bundle);
}

// Shows that load picks a kind by its recognizes function and hands it the caller's configuration.
// The coremldata.bin is still needed, because load looks for a marker file before it asks any
// kind.
TEST_F(MLModelBundle, RegisteredBundleKindsArePluggedIn) {
    foundation::writeFileAtomically(root / "Custom.mlmodelc/coremldata.bin", std::string_view("x"));
    foundation::writeFileAtomically(root / "Custom.mlmodelc/custom.txt", std::string_view("x"));
    MLModelConfiguration seen;
    registerBundleKind({"custom-for-test",
                        [](const fs::path& bundle) { return fs::exists(bundle / "custom.txt"); },
                        [&](const fs::path&, const MLModelConfiguration& configuration) {
                            // Copies what the loader received, so the test can look for the
                            // function name after load returns.
                            seen = configuration;
                            // An empty description is enough, as the test loads the model without
                            // predicting.
                            return makeFunctionBackend({}, [](const MLFeatureProvider&, MLState*) {
                                return std::map<std::string, MLFeatureValue>{};
                            });
                        }});
    MLModelConfiguration configuration;
    configuration.functionName = "prefill";
    MLModel::load(root / "Custom.mlmodelc", configuration);
    EXPECT_EQ(seen.functionName, "prefill");
}

TEST(MLModel, CompilingAMissingPackageNamesIt) {
    // The folder test in compileModel fails before any package is read, and its message carries
    // the path as given.
    expectModelError([] { MLModel::compileModel("/models/Encoder.mlpackage"); },
                     MLModelError::Code::io, "/models/Encoder.mlpackage", "package");
}

// Fixes the number of each choice, so reordering the enumerators would be caught.
TEST(MLModelConfiguration, ComputeUnitRawValues) {
    EXPECT_EQ(rawValue(MLComputeUnits::cpuOnly), 0);
    EXPECT_EQ(rawValue(MLComputeUnits::cpuAndGPU), 1);
    EXPECT_EQ(rawValue(MLComputeUnits::all), 2);
    EXPECT_EQ(rawValue(MLComputeUnits::cpuAndNeuralEngine), 3);
    EXPECT_EQ(computeUnitsFromRawValue(3), MLComputeUnits::cpuAndNeuralEngine);
    // 4 and -1 lie just outside the range 0 to 3; they yield an empty optional instead of an
    // enumerator that does not exist.
    EXPECT_EQ(computeUnitsFromRawValue(4), std::nullopt);
    EXPECT_EQ(computeUnitsFromRawValue(-1), std::nullopt);
}

}  // namespace
}  // namespace coreml
