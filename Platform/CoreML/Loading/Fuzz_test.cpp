// Mutated bundles: a damaged model.mil, weight.bin or metadata.json either loads (and then predicts
// on small inputs, or fails to) or fails with MLModelError. Nothing may crash, hang, ask for
// unbounded memory, or let another exception out. Seeds are valid bundles: the tiny speech-model
// bundles (with compressed weights too, in both text forms), one that visits most kernels in each
// form, and one hand-written in the form the compiler writes for program(1.0) (typed-tensor
// literals, a metadata.json with all the compiler's fields). The same seeds written as model
// packages feed the package reader (its model file and its manifest).
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Parsing/ProgramParser.hpp"
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "tools/fuzz/Fuzz.hpp"
#include "tools/mlbundle/PackageWriter.hpp"
#include "tools/mlbundle/TinyBundles.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace coreml::mlprogram {
namespace {

namespace fs = std::filesystem;
using mlbundle::BundleBuilder;
using mlbundle::DataType;

// A small program in the compiler's program(1.0) form: every name and scalar a typed tensor,
// arguments in alphabetical order, casts around an fp16 body.
constexpr const char* kCompilerFormProgram = R"mil(program(1.0)
{
    func main<ios17>(tensor<fp32, [1, 2, 8]> x) {
            tensor<string, []> x_to_fp16_dtype_0 = const()[name = tensor<string, []>("x_to_fp16_dtype_0"), val = tensor<string, []>("fp16")];
            tensor<string, []> var_9_pad_type_0 = const()[name = tensor<string, []>("op_9_pad_type_0"), val = tensor<string, []>("custom")];
            tensor<int32, [2]> var_9_pad_0 = const()[name = tensor<string, []>("op_9_pad_0"), val = tensor<int32, [2]>([1, 1])];
            tensor<int32, [1]> var_9_strides_0 = const()[name = tensor<string, []>("op_9_strides_0"), val = tensor<int32, [1]>([1])];
            tensor<int32, [1]> var_9_dilations_0 = const()[name = tensor<string, []>("op_9_dilations_0"), val = tensor<int32, [1]>([1])];
            tensor<int32, []> var_9_groups_0 = const()[name = tensor<string, []>("op_9_groups_0"), val = tensor<int32, []>(1)];
            tensor<fp16, [3, 2, 3]> conv_weight_to_fp16 = const()[name = tensor<string, []>("conv_weight_to_fp16"), val = tensor<fp16, [3, 2, 3]>([0x1p-1, 0x1p-2, -0x1p-1, 0x1.8p-1, 0x0p+0, 0x1p-3, -0x1p-2, 0x1p+0, 0x1p-1, 0x1p-4, -0x1.8p-1, 0x1p-2, 0x1p-1, 0x1p-1, 0x1p-1, -0x1p-3, 0x1p-2, 0x0p+0])];
            tensor<fp16, [3]> conv_bias_to_fp16 = const()[name = tensor<string, []>("conv_bias_to_fp16"), val = tensor<fp16, [3]>([0x1p-2, 0x0p+0, -0x1p-1])];
            tensor<fp16, [1, 2, 8]> x_to_fp16 = cast(dtype = x_to_fp16_dtype_0, x = x)[name = tensor<string, []>("cast_2")];
            tensor<fp16, [1, 3, 8]> var_9_cast_fp16 = conv(bias = conv_bias_to_fp16, dilations = var_9_dilations_0, groups = var_9_groups_0, pad = var_9_pad_0, pad_type = var_9_pad_type_0, strides = var_9_strides_0, weight = conv_weight_to_fp16, x = x_to_fp16)[name = tensor<string, []>("op_9_cast_fp16")];
            tensor<fp16, [1, 3, 8]> var_11_cast_fp16 = relu(x = var_9_cast_fp16)[name = tensor<string, []>("op_11_cast_fp16")];
            tensor<int32, [1]> var_13_axes_0 = const()[name = tensor<string, []>("op_13_axes_0"), val = tensor<int32, [1]>([-1])];
            tensor<bool, []> var_13_keep_dims_0 = const()[name = tensor<string, []>("op_13_keep_dims_0"), val = tensor<bool, []>(false)];
            tensor<fp16, [1, 3]> var_13_cast_fp16 = reduce_mean(axes = var_13_axes_0, keep_dims = var_13_keep_dims_0, x = var_11_cast_fp16)[name = tensor<string, []>("op_13_cast_fp16")];
            tensor<string, []> var_13_cast_fp16_to_fp32_dtype_0 = const()[name = tensor<string, []>("op_13_cast_fp16_to_fp32_dtype_0"), val = tensor<string, []>("fp32")];
            tensor<fp32, [1, 3]> pooled = cast(dtype = var_13_cast_fp16_to_fp32_dtype_0, x = var_13_cast_fp16)[name = tensor<string, []>("cast_1")];
        } -> (pooled);
}
)mil";

// Its description as the compiler writes it.
constexpr const char* kCompilerFormMetadata = R"json([
  {
    "metadataOutputVersion" : "3.0",
    "storagePrecision" : "Float16",
    "outputSchema" : [
      {
        "hasShapeFlexibility" : "0",
        "isOptional" : "0",
        "dataType" : "Float32",
        "formattedType" : "MultiArray (Float32 1 × 3)",
        "shortDescription" : "",
        "shape" : "[1, 3]",
        "name" : "pooled",
        "type" : "MultiArray"
      }
    ],
    "modelParameters" : [

    ],
    "specificationVersion" : 8,
    "mlProgramOperationTypeHistogram" : {
      "Ios17.reduceMean" : 1,
      "Ios17.conv" : 1,
      "Ios17.cast" : 2,
      "Ios16.relu" : 1
    },
    "computePrecision" : "Mixed (Float16, Float32, Int32)",
    "isUpdatable" : "0",
    "stateSchema" : [

    ],
    "availability" : {
      "macOS" : "14.0",
      "tvOS" : "17.0",
      "visionOS" : "1.0",
      "watchOS" : "10.0",
      "iOS" : "17.0",
      "macCatalyst" : "17.0"
    },
    "modelType" : {
      "name" : "MLModelType_mlProgram"
    },
    "userDefinedMetadata" : {
      "com.github.apple.coremltools.source_dialect" : "TorchScript",
      "com.github.apple.coremltools.source" : "torch==2.4.1",
      "com.github.apple.coremltools.version" : "8.0"
    },
    "inputSchema" : [
      {
        "hasShapeFlexibility" : "0",
        "isOptional" : "0",
        "dataType" : "Float32",
        "formattedType" : "MultiArray (Float32 1 × 2 × 8)",
        "shortDescription" : "",
        "shape" : "[1, 2, 8]",
        "name" : "x",
        "type" : "MultiArray"
      }
    ],
    "generatedClassName" : "Pooled",
    "method" : "predict"
  }
]
)json";

// Most kernels once, with fp16 and fp32 weights in weight.bin: conv, norms, an lstm, matmul,
// softmax, split/concat, slicing, gather, select, topk and reductions.
void writeKernelTour(const fs::path& folder, const std::string& opset) {
    BundleBuilder b("main", opset);
    auto x = b.input("x", DataType::float32, {1, 2, 8});
    std::vector<float> convWeights(24);
    for (std::size_t i = 0; i < convWeights.size(); ++i) convWeights[i] = static_cast<float>(i % 5) * 0.25f - 0.5f;
    auto convWeight = b.weight("conv_w", DataType::float16, {4, 2, 3}, convWeights);
    auto convBias = b.constant("conv_b", DataType::float32, {4}, {0.1, -0.1, 0.2, 0});
    auto same = b.text("same", "same");
    auto conv = b.op("conv", {{"x", x}, {"weight", convWeight}, {"bias", convBias}, {"pad_type", same}},
                     {"conv", DataType::float32, {1, 4, 8}});
    auto gelu = b.op("gelu", {{"x", conv}}, {"gelu", DataType::float32, {1, 4, 8}});
    auto lastAxis = b.integers("last_axis", {-1});
    auto epsilon = b.real("epsilon", 1e-5);
    auto norm = b.op("layer_norm", {{"x", gelu}, {"axes", lastAxis}, {"epsilon", epsilon}}, {"norm", DataType::float32, {1, 4, 8}});
    auto channels = b.constant("channel_mean", DataType::float32, {4}, {0, 0.1, 0.2, 0.3});
    auto variance = b.constant("channel_variance", DataType::float32, {4}, {1, 2, 1, 2});
    auto batch = b.op("batch_norm", {{"x", norm}, {"mean", channels}, {"variance", variance}}, {"batch", DataType::float32, {1, 4, 8}});
    auto perm = b.integers("perm", {2, 0, 1});
    auto steps = b.op("transpose", {{"x", batch}, {"perm", perm}}, {"steps", DataType::float32, {8, 1, 4}});
    std::vector<float> inputWeights(64), hiddenWeights(64);
    for (std::size_t i = 0; i < 64; ++i) {
        inputWeights[i] = static_cast<float>(i % 7) * 0.125f - 0.375f;
        hiddenWeights[i] = static_cast<float>(i % 3) * 0.25f - 0.25f;
    }
    auto weightIn = b.weight("w_ih", DataType::float32, {16, 4}, inputWeights);
    auto weightHidden = b.weight("w_hh", DataType::float16, {16, 4}, hiddenWeights);
    auto h0 = b.constant("h0", DataType::float32, {1, 4}, {0, 0, 0, 0});
    auto c0 = b.constant("c0", DataType::float32, {1, 4}, {0.5, 0, -0.5, 0});
    auto sequence = b.flag("sequence", true);
    auto lstm = b.op("lstm", {{"x", steps}, {"weight_ih", weightIn}, {"weight_hh", weightHidden}, {"initial_h", h0},
                              {"initial_c", c0}, {"output_sequence", sequence}},
                     std::vector<mlbundle::Output>{{"lstm_y", DataType::float32, {8, 1, 4}},
                                                   {"lstm_h", DataType::float32, {1, 4}},
                                                   {"lstm_c", DataType::float32, {1, 4}}});
    auto rows = b.op("squeeze", {{"x", lstm[0]}, {"axes", b.integers("middle", {1})}}, {"rows", DataType::float32, {8, 4}});
    auto projection = b.constant("projection", DataType::float32, {4, 3}, {1, 0, 0.5, 0, 1, 0.5, -1, 0, 0, 0, -1, 1});
    auto product = b.op("matmul", {{"x", rows}, {"y", projection}}, {"product", DataType::float32, {8, 3}});
    auto softmax = b.op("softmax", {{"x", product}, {"axis", b.integer("axis", -1)}}, {"softmax", DataType::float32, {8, 3}});
    auto parts = b.op("split", {{"x", softmax}, {"split_sizes", b.integers("sizes", {3, 5})}, {"axis", b.integer("axis0", 0)}},
                      std::vector<mlbundle::Output>{{"head", DataType::float32, {3, 3}}, {"tail", DataType::float32, {5, 3}}});
    auto joined = b.op("concat", {{"values", std::vector<std::string>{parts[1], parts[0]}}, {"axis", b.integer("axis1", 0)}},
                       {"joined", DataType::float32, {8, 3}});
    auto sliced = b.op("slice_by_index", {{"x", joined}, {"begin", b.integers("begin", {0, 1})}, {"end", b.integers("end", {8, 3})}},
                       {"sliced", DataType::float32, {8, 2}});
    auto picked = b.op("gather", {{"x", sliced}, {"indices", b.integers("indices", {6, -1, 0})}, {"axis", b.integer("axis2", 0)}},
                       {"picked", DataType::float32, {3, 2}});
    auto half = b.real("half", 0.4);
    auto large = b.op("greater", {{"x", picked}, {"y", half}}, {"large", DataType::boolean, {3, 2}});
    auto chosen = b.op("select", {{"cond", large}, {"a", picked}, {"b", half}}, {"chosen", DataType::float32, {3, 2}});
    auto clipped = b.op("clip", {{"x", chosen}, {"alpha", b.real("low", 0.1)}, {"beta", b.real("high", 0.9)}},
                        {"clipped", DataType::float32, {3, 2}});
    auto best = b.op("topk", {{"x", product}, {"k", b.integer("k", 2)}},
                     std::vector<mlbundle::Output>{{"best", DataType::float32, {8, 2}}, {"best_ids", DataType::int32, {8, 2}}});
    auto total = b.op("reduce_sum", {{"x", best[0]}, {"axes", lastAxis}}, {"total", DataType::float32, {8}});
    auto winner = b.op("reduce_argmax", {{"x", total}, {"axis", b.integer("axis3", 0)}}, {"winner", DataType::int32, {}});
    auto halfPrecision = b.op("cast", {{"x", clipped}, {"dtype", b.text("to_half", "fp16")}}, {"clipped16", DataType::float16, {3, 2}});
    b.output(halfPrecision);
    b.output(lstm[1]);
    b.output(best[1]);
    b.output(b.op("expand_dims", {{"x", winner}, {"axes", b.integers("front", {0})}}, {"winner1", DataType::int32, {1}}));
    b.write(folder);
}

// A new file each time: rewriting one in place makes some file systems flush it to disk on close.
void put(const fs::path& path, const std::string& bytes) {
    fs::remove(path);
    mlbundle::writeFile(path, bytes.data(), bytes.size());
}

struct SeedBundle {
    std::string name;
    std::map<std::string, std::string> files;  // by path inside the bundle
};

const char* const kProgram = "model.mil";
const char* const kWeights = "weights/weight.bin";
const char* const kMetadata = "metadata.json";

// Loads the bundle and predicts once on small inputs of its described shapes.
void loadAndPredict(const fs::path& bundle) {
    auto model = MLModel::load(bundle);
    const auto& description = model->modelDescription();
    std::map<std::string, MLFeatureValue> inputs;
    for (const auto& [name, feature] : description.inputDescriptionsByName) {
        if (!feature.multiArrayConstraint) return;
        const auto& constraint = *feature.multiArrayConstraint;
        const auto count = checkedElementCount(constraint.shape);
        if (!count || *count > (1u << 16)) return;  // callers give small inputs here
        auto array = MLMultiArray::make(constraint.shape, constraint.dataType);
        for (std::size_t i = 0; i < array->count(); ++i)
            array->setValue(i, constraint.dataType == MLMultiArrayDataType::int32 ? double(i % 3) : 0.25 * double(i % 5) - 0.5);
        inputs.emplace(name, MLFeatureValue(array));
    }
    const MLDictionaryFeatureProvider provider(std::move(inputs));
    if (description.stateDescriptionsByName.empty()) {
        model->prediction(provider);
    } else {
        auto state = model->makeState();
        model->prediction(provider, *state);
    }
}

class FuzzBundles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/mlprogram-fuzz-XXXXXX";
        folder_ = mkdtemp(pattern);
        // Well below the fuzzer's data-size cap, so a bundle that asks for more is refused by the
        // interpreter rather than by the allocator.
        setTensorByteLimit(64u << 20);
    }
    void TearDown() override {
        setTensorByteLimit(0);
        fs::remove_all(folder_);
    }

    std::vector<SeedBundle> seeds() const {
        const fs::path written = folder_ / "seeds";
        mlbundle::writeAccumulatorBundle(written / "Accumulator.mlmodelc");
        mlbundle::writeVoiceActivityBundle(written / "Vad.mlmodelc", {.samples = 256, .stateSize = 8});
        mlbundle::RecognizerBundles recognizer;
        recognizer.decoderSize = 16;
        mlbundle::writeRecognizerBundles(written, recognizer);
        // Compressed weights in both forms: int8 and palettized in program(1.0), block-wise
        // int8 and 6-bit indices in weight.bin in program(1.3).
        for (const char* opset : {"ios17", "ios18"}) {
            recognizer.opset = opset;
            recognizer.compressedWeights = true;
            recognizer.blankBias = 1.0;
            const fs::path set = folder_ / "compressed" / opset;
            mlbundle::writeRecognizerBundles(set, recognizer);
            for (const char* model : {"Encoder", "Decoder", "JointDecision"})
                fs::rename(set / (std::string(model) + ".mlmodelc"), written / (std::string(model) + "-" + opset + ".mlmodelc"));
        }
        // Declared shapes in program(1.3): an encoder of enumerated lengths and a joint of [1]
        // decisions.
        mlbundle::RecognizerBundles declared;
        declared.decoderSize = 16;
        declared.opset = "ios18";
        declared.encoderLengths = {10, 20};
        declared.jointDecisionShape = {1};
        const fs::path declaredSet = folder_ / "declared";
        mlbundle::writeRecognizerBundles(declaredSet, declared);
        for (const char* model : {"Encoder", "JointDecision"})
            fs::rename(declaredSet / (std::string(model) + ".mlmodelc"), written / (std::string(model) + "-declared.mlmodelc"));
        writeKernelTour(written / "Tour.mlmodelc", "ios18");
        writeKernelTour(written / "Tour-ios17.mlmodelc", "ios17");
        const fs::path compilerForm = written / "CompilerForm.mlmodelc";
        fs::create_directories(compilerForm / "weights");
        put(compilerForm / kProgram, kCompilerFormProgram);
        put(compilerForm / kMetadata, kCompilerFormMetadata);
        // The compiler writes a weight file even when every constant is inline: its header alone.
        std::string header(64, '\0');
        header[4] = 2;
        put(compilerForm / kWeights, header);
        put(compilerForm / "coremldata.bin", "compiled");

        std::vector<SeedBundle> bundles;
        for (const auto& entry : fs::directory_iterator(written)) {
            SeedBundle bundle{entry.path().filename().string(), {}};
            for (const char* file : {kProgram, kWeights, kMetadata, "coremldata.bin"})
                bundle.files[file] = foundation::readFileText(entry.path() / file);
            bundles.push_back(std::move(bundle));
        }
        std::sort(bundles.begin(), bundles.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
        return bundles;
    }

    // Fuzzes one file of every seed bundle, the others left whole; `asPackage`: of each bundle
    // written as a model package (`file` then a path inside the package). The run count (or the
    // time of QUENDRA_FUZZ_SECONDS) is shared among the bundles.
    void fuzzFile(const std::string& file, fuzz::Options defaults, bool asPackage = false) {
        const auto bundles = seeds();
        ASSERT_EQ(bundles.size(), 17u);
        fuzz::Options options = fuzz::fromEnvironment(defaults);
        options.runs = std::max<std::size_t>(options.runs / bundles.size(), 1);
        options.seconds /= static_cast<double>(bundles.size());
        for (std::size_t k = 0; k < bundles.size(); ++k) {
            SCOPED_TRACE(bundles[k].name);
            const fs::path bundle = folder_ / "fuzzed" / bundles[k].name;
            fs::create_directories(bundle / "weights");
            for (const auto& [path, bytes] : bundles[k].files) put(bundle / path, bytes);
            fs::path model = bundle;
            if (asPackage) {
                model = folder_ / "packages" / (bundles[k].name + ".mlpackage");
                mlbundle::writePackageOfBundle(bundle, model);
            }
            const std::string seed = foundation::readFileText(model / file);
            ASSERT_NO_THROW(loadAndPredict(model)) << "the seed itself must load and predict";
            fuzz::Options run = options;
            run.seed = options.seed + k;
            fuzz::run({seed}, [&](const std::string& bytes) {
                put(model / file, bytes);
                try {
                    loadAndPredict(model);
                } catch (const MLModelError&) {
                }
            }, run);
        }
    }

    fs::path folder_;
};

TEST_F(FuzzBundles, DamagedProgramTextsLoadOrFailCleanly) {
    fuzzFile(kProgram, {.runs = 3000, .dictionary = {"tensor<fp32, [", "?", "]>", "[", "(", "BLOBFILE", "state<", "65536",
                                                     "@model_path/", "uint64(", "= const()", "tensor<int32, []>(", "0x1p+0",
                                                     "tensor<uint64, []>(", "string(", "tensor<uint4, [", "uint6", "int8",
                                                     "constexpr_lut_to_dense", "write_state(", "dict<string, string>",
                                                     "tuple<", "vector_axis", "-0x1p+31"}});
    // Nesting is capped, so no text recurses without bound.
    EXPECT_THROW(parseProgram(std::string(100000, '[')), MLModelError);
}

TEST_F(FuzzBundles, DamagedWeightFilesLoadOrFailCleanly) {
    fuzzFile(kWeights, {.runs = 3000, .dictionary = {std::string("\xEF\xBE\xAD\xDE", 4), std::string("\x02\0\0\0", 4),
                                                     std::string("\x01\0\0\0", 4), std::string(8, '\xff'),
                                                     std::string("\x08\0\0\0", 4), std::string("\x0d\0\0\0", 4),
                                                     std::string("\x07\0\0\0\0\0\0\0", 8), std::string("\x0e\0\0\0", 4)}});
}

TEST_F(FuzzBundles, DamagedMetadataLoadsOrFailsCleanly) {
    fuzzFile(kMetadata, {.runs = 2000, .dictionary = {"\"shape\" : \"[", "\"State\"", "\"Int32\"", "\"Float16\"", "[65536, 65536]",
                                                      "\"stateSchema\" : [", "\"hasShapeFlexibility\" : \"1\"", "null", "{}", "[]"}});
}

// The package reader: a damaged model file (protobuf) or manifest loads or fails cleanly.
TEST_F(FuzzBundles, DamagedPackageModelFilesLoadOrFailCleanly) {
    fuzzFile("Data/com.apple.CoreML/model.mlmodel",
             {.runs = 3000, .dictionary = {std::string("\x0a", 1), std::string("\x12", 1), std::string("\xb2\x1f", 2),
                                           std::string("\xff\xff\xff\xff\x0f", 5), "@model_path/", "CoreML8", "const",
                                           std::string("\x08\x0a", 2)}},
             true);
}

TEST_F(FuzzBundles, DamagedPackageManifestsLoadOrFailCleanly) {
    fuzzFile("Manifest.json", {.runs = 600, .dictionary = {"\"path\"", "../", "/", "\"2.0.0\"", "null", "{}", "[]"}}, true);
}

}  // namespace
}  // namespace coreml::mlprogram
