/*
 * Checks VadManager from single chunks up to loading its model. The chunk tests put a scripted
 * model behind the manager, so the samples that reach the model and the state that comes back can
 * be compared exactly, with the state of one call fed into the next. The loader test swaps the hub
 * loader for a lambda that records its arguments. The remaining tests work on the hub fixture: a
 * bundle is served, the manager's constructor downloads it into a cache, and the request counter
 * shows whether a later manager used the cache or the hub.
 */
#include "Velomir/VAD/VadManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/testdata/ProcessLocale.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/VAD/ScriptedVadModel.hpp"
#include "Velomir/VAD/VadError.hpp"
#include "tools/mlbundle/TinyBundles.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace velomir {
namespace {

using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

// Neighbouring samples differ, so a chunk cut at the wrong offset or a context taken from the
// wrong place fails the comparison; a constant signal would hide both.
std::vector<float> ramp(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(i) / 10000.0f;
    return samples;
}

// Records every chunk the model saw.
struct ChunkLog {
    std::vector<std::vector<float>> chunks;
    // The returned function keeps a pointer to this log, so the log has to be declared before the
    // manager that uses it and must not be moved meanwhile.
    ChunkScore score() {
        return [this](std::span<const float> chunk) {
            // The span is copied, since the log is read after the call that supplied the samples
            // has returned.
            chunks.emplace_back(chunk.begin(), chunk.end());
            return 0.25f;
        };
    }
};

TEST(VadManager, ChunksAreCutPaddedAndCarryTheirState) {
    ChunkLog log;
    VadManager manager({0.5f}, makeScriptedVadModel(log.score()));
    // Two full chunks and a single sample, 8193 in all, so the third chunk consists almost wholly
    // of padding.
    const auto samples = ramp(4096 * 2 + 1);
    const auto results = manager.processChunks(samples);

    ASSERT_EQ(results.size(), 3u);
    ASSERT_EQ(log.chunks.size(), 3u);
    // The short chunk is filled up by repeating its last sample, not with zeros: sample 8192
    // appears 4096 times.
    EXPECT_EQ(log.chunks[2], std::vector<float>(4096, samples.back()));
    // The hidden state counts the calls; the context is the previous chunk's last 64 samples.
    EXPECT_EQ(results[2].outputState.hiddenState, std::vector<float>(128, 3.0f));
    EXPECT_EQ(std::vector<float>(results[1].outputState.cellState.begin(),
                                 results[1].outputState.cellState.begin() + 64),
              std::vector<float>(samples.begin() + 4032, samples.begin() + 4096));

    // Chunk by chunk with the returned state gives the same results.
    std::optional<VadState> state;
    // The pieces start at 0, 4096 and 8192, and the last one holds min(4096, 1) = 1 sample. The
    // state is absent on the first call and afterwards is the previous output, which is the chain
    // processChunks has to follow inside.
    for (std::size_t k = 0; k < 3; ++k) {
        const std::span<const float> all(samples);
        auto piece = all.subspan(k * 4096, std::min<std::size_t>(4096, samples.size() - k * 4096));
        auto result = manager.processChunk(piece, state);
        EXPECT_EQ(result.outputState, results[k].outputState);
        state = result.outputState;
    }
}

TEST(VadManager, LongChunksAreCutAndEmptyOnesAreSilence) {
    ChunkLog log;
    VadManager manager({}, makeScriptedVadModel(log.score()));
    const auto samples = ramp(5000);
    const auto cut = manager.processChunk(samples);
    EXPECT_EQ(log.chunks.back(), std::vector<float>(samples.begin(), samples.begin() + 4096));
    // The context comes from the end of the part that was used, samples 4032 to 4095, and not from
    // the end of the 5000 samples passed in.
    EXPECT_EQ(cut.outputState.context, std::vector<float>(samples.begin() + 4032, samples.begin() + 4096));

    // An empty chunk still runs the model, on 4096 zeros, while an empty buffer given to
    // processChunks has no chunks and so yields no results.
    manager.processChunk({});
    EXPECT_EQ(log.chunks.back(), std::vector<float>(4096, 0.0f));
    EXPECT_TRUE(manager.processChunks({}).empty());
}

TEST(VadManager, VoiceIsActiveFromTheThresholdOn) {
    VadManager manager({0.5f}, makeScriptedVadModel());
    // The comparison is inclusive: a probability of exactly 0.5 counts as voice and 0.49 does not.
    // Filling the whole chunk with p makes the scripted model answer p.
    for (auto [p, active] : {std::pair{0.5f, true}, {0.49f, false}, {0.9f, true}}) {
        const std::vector<float> chunk(4096, p);
        const auto result = manager.processChunk(chunk);
        EXPECT_FLOAT_EQ(result.probability, p);
        EXPECT_EQ(result.isVoiceActive, active) << p;
        EXPECT_GE(result.processingTime, 0.0);
    }
}

// Builds a model that ignores its input and returns one array per given name, so a test can choose
// which outputs the manager will find. Every array starts with 0.75, which is the value read back
// as the probability.
std::shared_ptr<coreml::MLModel> modelWithOutputs(std::vector<std::string> names) {
    coreml::MLModelDescription description;
    // The names are captured by value because the backend calls this function long after
    // modelWithOutputs has returned.
    auto function = [names](const coreml::MLFeatureProvider&, coreml::MLState*) {
        std::map<std::string, coreml::MLFeatureValue> outputs;
        for (const auto& name : names) {
            auto array = MLMultiArray::make({1, 128}, MLMultiArrayDataType::float32);
            array->data<float>()[0] = 0.75f;
            outputs[name] = coreml::MLFeatureValue(array);
        }
        return outputs;
    };
    return coreml::MLModel::make(coreml::makeFunctionBackend(description, function));
}

TEST(VadManager, OutputsAreFoundByNameOrByLooseName) {
    // Letter case, prefixes such as "x_" and suffixes such as ":0" must not prevent a match.
    VadManager loose({}, modelWithOutputs({"Model_VAD_OUTPUT_0", "x_New_Hidden_State", "NEW_CELL_STATE:0"}));
    EXPECT_FLOAT_EQ(loose.processChunk({}).probability, 0.75f);

    // The cell state is the one output left out, so the error has to name it. Construction
    // succeeds all the same; the outputs are only looked up when a chunk is processed.
    VadManager missing({}, modelWithOutputs({"vad_output", "new_hidden_state"}));
    try {
        missing.processChunk({});
        FAIL() << "expected an error";
    } catch (const VadError& error) {
        EXPECT_EQ(error.errorCase(), VadError::Case::modelProcessingFailed);
        EXPECT_STREQ(error.what(), "Model processing failed: Model processing failed: No new cell state output");
    }
}

TEST(VadManager, RefusesWorkWithoutAModel) {
    // A null model is accepted by the constructor and shows up in isAvailable(); the error comes
    // with the first chunk.
    VadManager manager({}, nullptr);
    EXPECT_FALSE(manager.isAvailable());
    try {
        manager.processChunk({});
        FAIL() << "expected an error";
    } catch (const VadError& error) {
        EXPECT_STREQ(error.what(), "VAD system not initialized");
    }
}

TEST(VadManager, LoadsItsModelThroughTheHubLoader) {
    // Holds copies of what the loader was given, since the lambda receives the request and the
    // names by reference.
    struct Seen {
        ModelHub::LoadRequest request;
        std::vector<std::string> names;
        coreml::MLComputeUnits computeUnits;
    };
    std::optional<Seen> seen;
    auto model = makeScriptedVadModel();
    VadConfig config{0.5f, false, coreml::MLComputeUnits::cpuOnly};
    VadManager manager(config, std::filesystem::path("/base"), {},
                       [&](const ModelHub::LoadRequest& request, const std::vector<std::string>& names,
                           coreml::MLComputeUnits units) {
                           seen = Seen{request, names, units};
                           return ModelHub::LoadedModels{{testing::kVadBundle, model}};
                       });
    // The loader runs inside the constructor, so the record is already filled here.
    EXPECT_TRUE(manager.isAvailable());
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->request.repo, Repo::vad);
    EXPECT_EQ(seen->names, std::vector<std::string>{testing::kVadBundle});
    // The manager appends "Models" to the base directory it was given.
    EXPECT_EQ(seen->request.directory, std::filesystem::path("/base/Models"));
    EXPECT_EQ(seen->computeUnits, coreml::MLComputeUnits::cpuOnly);
    EXPECT_FALSE(seen->request.variant);

    auto emptyHub = [](const ModelHub::LoadRequest&, const std::vector<std::string>&,
                       coreml::MLComputeUnits) { return ModelHub::LoadedModels{}; };
    // A loader that returns no model makes the constructor throw, unlike the null model above,
    // which leaves a manager that is merely unavailable.
    EXPECT_THROW(VadManager(config, std::nullopt, {}, emptyHub), VadError);
}

using VadManagerHubTest = testing::ModelHubTest;

TEST_F(VadManagerHubTest, DownloadsItsModelOnceAndScoresWithIt) {
    mlbundle::writeVoiceActivityBundle(served(Repo::vad, testing::kVadBundle));
    const VadConfig config{0.5f, false, coreml::MLComputeUnits::cpuOnly};
    VadManager manager(config);
    EXPECT_TRUE(std::filesystem::exists(cached(Repo::vad, testing::kVadBundle)));
    // These bounds are loose because a real bundle is evaluated here instead of a scripted score.
    EXPECT_GT(manager.processChunk(std::vector<float>(4096, 0.5f)).probability, 0.9f);
    EXPECT_LT(manager.processChunk(std::vector<float>(4096, 0.0f)).probability, 0.5f);

    const size_t requests = fileRequests();
    // Without this check the equality below would also hold if the counter had never moved.
    ASSERT_GT(requests, 0u);
    EXPECT_TRUE(VadManager(config).isAvailable());
    EXPECT_EQ(fileRequests(), requests);
}

// A desktop application sets its national locale at start: the cached model still loads, and
// the recovery neither deletes nor downloads it again.
class VadManagerHubUnderLocale : public testing::ModelHubTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VadManagerHubUnderLocale, ACachedModelLoadsAndStays) {
    mlbundle::writeVoiceActivityBundle(served(Repo::vad, testing::kVadBundle));
    const VadConfig config{0.5f, false, coreml::MLComputeUnits::cpuOnly};
    // This temporary manager fills the cache and gives the reference score. It has to run before
    // the locale changes, or both scores could be wrong in the same way.
    const float loud = VadManager(config).processChunk(std::vector<float>(4096, 0.5f)).probability;
    const auto program = cached(Repo::vad, testing::kVadBundle) / "model.mil";
    const std::string programBytes = foundation::readFileText(program);
    const size_t requests = fileRequests();

    QUENDRA_UNDER_LOCALE(locale, GetParam());
    VadManager manager(config);
    // Compared exactly: the same model on the same samples must not depend on the locale, for
    // example through a different decimal separator when numbers are read.
    EXPECT_EQ(manager.processChunk(std::vector<float>(4096, 0.5f)).probability, loud);
    EXPECT_EQ(fileRequests(), requests);
    ASSERT_TRUE(std::filesystem::exists(program));
    EXPECT_EQ(foundation::readFileText(program), programBytes);
    // A deletion followed by a new download would leave the same bytes on disk, so the request
    // count and this log are what would reveal it.
    for (const auto& line : log.messages("DownloadUtils")) EXPECT_EQ(line.find("Deleting cache"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(NationalLocales, VadManagerHubUnderLocale,
                         ::testing::ValuesIn(foundation::testing::kNationalLocales),
                         foundation::testing::localeTestName);

}  // namespace
}  // namespace velomir
