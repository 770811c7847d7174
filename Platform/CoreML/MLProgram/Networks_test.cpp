// Whole speech networks (tools/mlbundle/NetworkBundles.hpp) run in both dialects and matched
// against float64 references: testdata/network_reference.py computes each network with numpy
// from its formulas, given the description's settings and weights and the same inputs.
#include "Platform/CoreML/MLProgram/Panels/PanelRoads.hpp"
#include "Platform/CoreML/MLProgram/Storage/StorageRecycler.hpp"
#include "Platform/CoreML/MLProgram/testdata/KernelChecks.hpp"
#include "tools/mlbundle/NetworkBundles.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef NETWORK_REFERENCE_SCRIPT
#error "NETWORK_REFERENCE_SCRIPT names testdata/network_reference.py"
#endif

namespace coreml::mlprogram {
namespace {

using namespace testing;
using mlbundle::BundleBuilder;
using mlbundle::NetworkDescription;

using Arrays = std::map<std::string, Tensor>;

nlohmann::json arrayJson(const Shape& shape, const std::vector<double>& values) {
    return {{"shape", shape}, {"values", values}};
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A temporary folder, removed with its contents.
class ScratchFolder {
public:
    ScratchFolder() {
        char pattern[] = "/tmp/network-reference-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

// The reference's outputs for the network and inputs: the script is given the description and
// the inputs as JSON and writes its outputs as JSON.
std::map<std::string, Tensor> referenceOutputs(const NetworkDescription& network, const Arrays& inputs) {
    nlohmann::json request{{"kind", network.kind}, {"settings", network.settings}};
    request["weights"] = nlohmann::json::object();
    for (const auto& weight : network.weights) request["weights"][weight.name] = arrayJson(weight.shape, weight.values);
    request["inputs"] = nlohmann::json::object();
    for (const auto& [name, tensor] : inputs) request["inputs"][name] = arrayJson(tensor.shape(), elements(tensor));

    const ScratchFolder folder;
    const auto requestPath = folder.path() / "request.json", resultPath = folder.path() / "result.json",
               errorPath = folder.path() / "errors.txt";
    std::ofstream(requestPath) << request.dump();
    const std::string command = "/usr/bin/python3 '" NETWORK_REFERENCE_SCRIPT "' '" + requestPath.string() + "' '" +
                                resultPath.string() + "' 2> '" + errorPath.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("the numpy reference failed (is python3-numpy installed?): " + fileText(errorPath));

    std::map<std::string, Tensor> outputs;
    const auto result = nlohmann::json::parse(fileText(resultPath));
    for (const auto& [name, entry] : result.at("outputs").items())
        outputs.emplace(name, floatTensor(entry.at("shape").get<Shape>(), entry.at("values").get<std::vector<double>>()));
    return outputs;
}

using Writer = std::function<NetworkDescription(BundleBuilder&)>;

struct NetworkCase {
    const char* name;
    Writer write;
    double tolerance;  // relative, and absolute below 1
};

void PrintTo(const NetworkCase& c, std::ostream* out) { *out << c.name; }

// Inputs of the described shapes, spread over [-1, 1).
Arrays sampleInputs(const NetworkDescription& network) {
    Arrays inputs;
    std::uint32_t seed = 100;
    for (const auto& input : network.inputs) {
        const auto count = static_cast<std::size_t>(mlbundle::countOf(input.shape));
        inputs.emplace(input.name, floatTensor(input.shape, sampleValues(count, seed++, DType::float32)));
    }
    return inputs;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A network computed in fp16 declares fp32 values only at the function's edges (its inputs and
// the casts to its outputs); an fp32 network declares no fp16 value.
void expectComputedIn(const NetworkDescription& network, const std::string& programText) {
    if (network.computeType == mlbundle::DataType::float16)
        EXPECT_EQ(occurrences(programText, "tensor<fp32"), network.inputs.size() + network.outputs.size());
    else
        EXPECT_EQ(occurrences(programText, "fp16"), 0u);
}

class Networks : public ::testing::TestWithParam<NetworkCase> {};

TEST_P(Networks, MatchTheirFloat64ReferencesInBothDialects) {
    const NetworkCase& c = GetParam();
    for (const auto& opset : bothOpsets()) {
        SCOPED_TRACE(opset);
        NetworkDescription network;
        const DescribedFunction function([&](BundleBuilder& b) { network = c.write(b); }, opset);
        const Arrays inputs = sampleInputs(network);
        const auto outputs = function.run(inputs);
        const auto expected = referenceOutputs(network, inputs);
        expectComputedIn(network, function.text());
        ASSERT_EQ(outputs.size(), network.outputs.size());
        for (const auto& output : network.outputs) {
            SCOPED_TRACE(output.name);
            const Tensor& got = outputs.at(output.name);
            EXPECT_EQ(got.shape(), output.shape);
            EXPECT_EQ(expected.at(output.name).shape(), output.shape);
            expectElementsNear(got, elements(expected.at(output.name)), c.tolerance);
        }
    }
}

// A whole encoder (its subsampling front and four blocks, intermediates above the recycler's
// smallest kept block) plans its storage once: after its first prediction every later one is
// served from the blocks the first one left, taking none from the system, and gives the same
// output.
TEST(PredictionStorage, AnEncodersLaterPredictionsTakeNoStorageFromTheSystem) {
    const mlbundle::ConformerBlock block{.frames = 48, .model = 64, .heads = 4, .feedForward = 256, .kernel = 9,
                                         .left = 47, .right = 47};
    NetworkDescription network;
    const DescribedFunction function(
        [&](BundleBuilder& b) {
            network = mlbundle::writeConformerEncoder(b, block, 4, mlbundle::EncoderFront{{.bands = 32, .channels = 16}, 381});
        },
        "ios17");
    const Arrays inputs = sampleInputs(network);
    StorageRecycler& recycler = StorageRecycler::shared();
    const auto first = elements(function.run(inputs).at("encoded"));
    for (int prediction = 2; prediction <= 3; ++prediction) {
        SCOPED_TRACE(prediction);
        const std::size_t served = recycler.blocksServed(), fromSystem = recycler.blocksFromSystem();
        const auto again = elements(function.run(inputs).at("encoded"));
        EXPECT_GT(recycler.blocksServed() - served, 0u);
        EXPECT_EQ(recycler.blocksFromSystem() - fromSystem, 0u);
        EXPECT_EQ(again, first);
    }
}

// fp16 rounds every step's result, so a whole block drifts further from float64 than one
// operation does (about 1.5e-3 here), while a position term shifted by one or mirrored, or a
// swapped band or GLU, moves the block's output by about 0.1 or more. The fp32 networks stay
// within 2e-7.
constexpr double kHalfNetworkTolerance = 5e-3, kFloatNetworkTolerance = 1e-5;
// An int8 block whose products quantize their activations to bytes (255 levels a row) drifts
// further: about 6.6e-3 here, still a tenth of what those faults move it by.
// (A width the variable refuses fails the block's load, with its reason, in the test.)
double int8NetworkTolerance() {
    try {
        return chosenActivationBits() == ActivationBits::eight ? 1.5e-2 : kHalfNetworkTolerance;
    } catch (const std::invalid_argument&) {
        return kHalfNetworkTolerance;
    }
}

INSTANTIATE_TEST_SUITE_P(
    SpeechModels, Networks,
    ::testing::Values(
        NetworkCase{"ConformerBlockInFp16", [](BundleBuilder& b) { return mlbundle::writeConformerBlock(b); },
                    kHalfNetworkTolerance},
        // Wide enough that every product but the depthwise one reads its weight as integers (on
        // the int8 panel kernel where it runs, else activations quantized per row to 14 bits),
        // in both dialects' forms of an int8 weight.
        NetworkCase{"ConformerBlockWithInt8Weights",
                    [](BundleBuilder& b) {
                        return mlbundle::writeConformerBlock(b, {.model = 32, .feedForward = 128, .int8Weights = true});
                    },
                    int8NetworkTolerance()},
        NetworkCase{"ConformerEncoderOfThreeLayersInFp16",
                    [](BundleBuilder& b) { return mlbundle::writeConformerEncoder(b, {}, 3); }, kHalfNetworkTolerance},
        // 61 feature frames: each halving keeps a partial frame, to the blocks' 8.
        NetworkCase{"ConformerEncoderWithItsSubsamplingFrontInFp16",
                    [](BundleBuilder& b) {
                        return mlbundle::writeConformerEncoder(b, {}, 2, mlbundle::EncoderFront{{}, 61});
                    },
                    kHalfNetworkTolerance},
        NetworkCase{"SincNetLstmSegmentation", [](BundleBuilder& b) { return mlbundle::writeSegmentationNetwork(b); },
                    kFloatNetworkTolerance},
        NetworkCase{"ResNetSpeakerEmbedding", [](BundleBuilder& b) { return mlbundle::writeSpeakerEmbeddingNetwork(b); },
                    kFloatNetworkTolerance},
        NetworkCase{"LstmVoiceDetectorWithStates", [](BundleBuilder& b) { return mlbundle::writeVoiceDetectorNetwork(b); },
                    kFloatNetworkTolerance}),
    [](const ::testing::TestParamInfo<NetworkCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace coreml::mlprogram
