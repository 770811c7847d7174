/*
 * Exercises the manager from model lookup to enhanced samples, mostly with the delay-line model in
 * place of a real one. Lambdas stand in for the loader to record what fetch() asks for, to return
 * nothing, or to show that they were not reached. The hub fixture serves bundles for the download
 * test. Since the delay-line model subtracts the reference, expected outputs are the microphone
 * itself or a plain difference.
 */
#include "Velomir/VAD/Enhancement/LocalVqeManager.hpp"

#include "Velomir/Foundation/DataFolder.hpp"
#include "Velomir/VAD/VadManager.hpp"

#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Velomir/VAD/Enhancement/DelayLineModel.hpp"
#include "Velomir/VAD/Enhancement/LocalVqeError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using testing::delayLine;
using testing::makeDelayLineModel;
namespace fs = std::filesystem;

// A ramp that repeats every 64 samples, from -level up to 31/32 of level. It depends only on the
// index, so a shorter tone is a prefix of a longer one. At levels 0.5 and 0.25 the values are
// exact in binary floating point.
std::vector<float> tone(std::size_t count, float level) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = level * (static_cast<float>(i % 64) - 32.0f) / 32.0f;
    return samples;
}

void writeWAV(const fs::path& path, const std::vector<float>& samples) {
    avfoundation::WAVFileWriter writer(path, 16000, 1, avfoundation::WAVFileWriter::SampleFormat::float32);
    writer.write(samples);
    writer.close();
}

// Another exception type is not caught here and fails the test on its own.
template <typename Call> void expectNotInitialized(Call call) {
    try {
        call();
        ADD_FAILURE() << "expected notInitialized";
    } catch (const LocalVqeError& error) {
        EXPECT_STREQ(error.what(), "LocalVQE not initialized");
    }
}

TEST(LocalVqeManager, WithoutAModelNothingRuns) {
    LocalVqeManager manager(nullptr);
    EXPECT_FALSE(manager.isAvailable());
    const std::vector<float> samples(10, 0.1f);
    expectNotInitialized([&] { manager.process(samples); });
    expectNotInitialized([&] { manager.process(samples, samples); });
    expectNotInitialized([&] { manager.makeStream(); });

    testhub::TemporaryFolder folder;
    // The file has to exist, because processFiles() reads it before it finds out that there is no
    // model.
    writeWAV(folder.path() / "mic.wav", samples);
    expectNotInitialized([&] { manager.processFiles(folder.path() / "mic.wav", std::nullopt); });
    // Here the failure comes from reading the file, so the exception type is left open.
    EXPECT_ANY_THROW(manager.processFiles(folder.path() / "absent.wav", std::nullopt));
}

TEST(LocalVqeManager, ConfigurationPicksFileVariantAndChunk) {
    struct Case {
        LocalVqeConfig config;
        const char* file;
        const char* variant;
        std::int64_t samplesPerCall;
    };
    const Case cases[] = {
        {{LocalVqeVariant::v12, LocalVqeChunk::realtime16ms}, "localvqe-v1.2-1.3M-16ms.mlmodelc", "v1.2-16ms", 256},
        {{}, "localvqe-v1.3-4.8M-256ms.mlmodelc", "v1.3-256ms", 4096},
    };
    testhub::TemporaryFolder home;
    testhub::ScopedEnvironment environment;
    // Moves the data folder into the temporary one, which makes the request's directory
    // predictable.
    environment.set("XDG_DATA_HOME", home.path().string());
    testhub::CapturedLog log;
    for (const auto& c : cases) {
        std::optional<ModelHub::LoadRequest> seen;
        std::vector<std::string> names;
        std::optional<coreml::MLComputeUnits> units;
        auto manager = LocalVqeManager::fetch(
            c.config, {},
            [&](const ModelHub::LoadRequest& request, const std::vector<std::string>& requested,
                coreml::MLComputeUnits computeUnits) {
                seen = request;
                names = requested;
                units = computeUnits;
                // The model's chunk must equal the configuration's, or the stream's constructor
                // refuses it.
                return ModelHub::LoadedModels{{c.file, makeDelayLineModel(delayLine(c.samplesPerCall))}};
            });
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->repo, Repo::localVqe);
        EXPECT_EQ(names, std::vector<std::string>{c.file});
        EXPECT_EQ(seen->variant, c.variant);
        EXPECT_EQ(seen->directory, home.path() / "Velomir" / "Models");
        EXPECT_EQ(units, c.config.computeUnits);
        EXPECT_TRUE(manager.isAvailable());
        EXPECT_NO_THROW(manager.makeStream());  // the stream's chunk matches the model's
        // Exact equality holds because the reference is zeros and the delay is compensated. At 256
        // samples per call, three chunks run at once and the last 232 samples wait for finish();
        // at 4096, the whole recording waits for it.
        EXPECT_EQ(manager.process(tone(1000, 0.5f)), tone(1000, 0.5f)) << c.file;
        // Nothing went in, so nothing is owed and the stream returns without calling the model.
        EXPECT_TRUE(manager.process(std::vector<float>{}).empty());
    }
    const auto lines = log.messages("LocalVqeManager");
    ASSERT_FALSE(lines.empty());
    // The last message belongs to the second case, v1.3 with 256 ms. Only its start is compared,
    // as the load time varies.
    EXPECT_TRUE(lines.back().starts_with("LocalVQE v1.3/256ms loaded in ")) << lines.back();
}

TEST(LocalVqeManager, WithoutADataFolderNoEngineFindsAPlaceForModels) {
    testhub::ScopedEnvironment environment;
    // A relative HOME is not accepted as a base, and with XDG_DATA_HOME unset there is no other.
    environment.set("HOME", "relative/home");
    environment.set("XDG_DATA_HOME", std::nullopt);
    // One rule for every engine: no folder below the working one, nor the temporary one.
    EXPECT_THROW(LocalVqeManager::supportDirectory(), DataFolderError);
    EXPECT_THROW(VadManager::defaultModelsDirectory(), DataFolderError);
    EXPECT_THROW(MLModelConfigurationUtils::defaultModelsDirectory(Repo::localVqe), DataFolderError);
    // Stays false if fetch() fails while it builds the request, before it calls the loader.
    bool asked = false;
    EXPECT_THROW(LocalVqeManager::fetch({}, {},
                                        [&](const ModelHub::LoadRequest&, const std::vector<std::string>&,
                                            coreml::MLComputeUnits) {
                                            asked = true;
                                            return ModelHub::LoadedModels{};
                                        }),
                 DataFolderError);
    EXPECT_FALSE(asked);
    // An absolute XDG_DATA_HOME is enough, even though HOME is still relative.
    environment.set("XDG_DATA_HOME", "/data");
    EXPECT_EQ(velomirDataFolder(), "/data/Velomir");
    EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(Repo::localVqe).parent_path(), "/data/Velomir/Models");
}

TEST(LocalVqeManager, LoadFailuresSayWhatIsMissing) {
    try {
        // The loader succeeds but returns an empty set, which is a different failure from one it
        // throws itself.
        LocalVqeManager::fetch({}, {},
                               [](const ModelHub::LoadRequest&, const std::vector<std::string>&,
                                  coreml::MLComputeUnits) { return ModelHub::LoadedModels{}; });
        FAIL();
    } catch (const LocalVqeError& error) {
        EXPECT_STREQ(error.what(),
                     "Failed to load LocalVQE model: localvqe-v1.3-4.8M-256ms.mlmodelc missing after download");
    }
    testhub::TemporaryFolder folder;
    try {
        // The folder is empty, so loading fails. The text after the path comes from the platform
        // layer, hence the comparison of the prefix alone.
        LocalVqeManager::fromDirectory({}, folder.path());
        FAIL();
    } catch (const LocalVqeError& error) {
        const std::string prefix = "Failed to load LocalVQE model: " +
                                   (folder.path() / "localvqe-v1.3-4.8M-256ms.mlmodelc").string() + ": ";
        EXPECT_TRUE(std::string(error.what()).starts_with(prefix)) << error.what();
    }
}

TEST(LocalVqeManager, FilesGetAReferenceOfTheMicrophonesLength) {
    // 5000 samples at 4096 per call cover both paths: one whole chunk in process() and 904 samples
    // left for finish().
    LocalVqeManager manager(makeDelayLineModel(delayLine(4096)));
    testhub::TemporaryFolder folder;
    const auto mic = tone(5000, 0.5f);
    writeWAV(folder.path() / "mic.wav", mic);
    writeWAV(folder.path() / "short.wav", tone(3000, 0.25f));
    writeWAV(folder.path() / "long.wav", tone(7000, 0.25f));

    // Subtracts the reference only where it has samples: nothing for 0, the first 3000 for the
    // short file, and all 5000 for the long one. The full-length tone serves for each, since the
    // shorter file holds its beginning.
    auto expected = [&](std::size_t referenceLength) {
        auto out = mic;
        const auto ref = tone(5000, 0.25f);
        for (std::size_t i = 0; i < std::min<std::size_t>(referenceLength, 5000); ++i) out[i] -= ref[i];
        return out;
    };
    // A failed ASSERT leaves only this lambda, so the comparisons after it still run.
    auto near = [](const std::vector<float>& got, const std::vector<float>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-6) << i;
    };
    near(manager.processFiles(folder.path() / "mic.wav", std::nullopt), expected(0));
    near(manager.processFiles(folder.path() / "mic.wav", folder.path() / "short.wav"), expected(3000));
    near(manager.processFiles(folder.path() / "mic.wav", folder.path() / "long.wav"), expected(7000));
}

using LocalVqeManagerHubTest = testing::ModelHubTest;

TEST_F(LocalVqeManagerHubTest, DownloadsTheConfiguredModelOnly) {
    const std::string file = LocalVqeManager::modelFileName({});
    const std::string other =
        LocalVqeManager::modelFileName({LocalVqeVariant::v12, LocalVqeChunk::realtime16ms});
    // Both bundles are on offer, so the other one stays out of the cache only if it was not
    // requested.
    serveBundle(Repo::localVqe, file);
    serveBundle(Repo::localVqe, other);
    EXPECT_TRUE(LocalVqeManager::fetch().isAvailable());
    EXPECT_TRUE(fs::exists(cached(Repo::localVqe, file)));
    EXPECT_FALSE(fs::exists(cached(Repo::localVqe, other)));

    const size_t requests = fileRequests();
    // Without this, the comparison below would also pass if requests were not counted at all.
    ASSERT_GT(requests, 0u);
    EXPECT_TRUE(LocalVqeManager::fetch().isAvailable());
    // The second fetch is served from the cache, so the count of file requests does not move.
    EXPECT_EQ(fileRequests(), requests);
}

}  // namespace
}  // namespace velomir
