/*
 * Exercises the download, cache and recovery paths against a test hub that serves generated
 * bundles and auxiliary files. The fixture publishes a complete repository; each test then removes
 * or damages something and judges the outcome by request counts, log lines and the files left on
 * disk. The last tests cover the manager's loading and its timing line.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxModels.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"

#include "Velomir/ModelHub/AssetDownloader.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxManager.hpp"
#include "tools/mlbundle/ChatterboxBundles.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
namespace Names = ModelNames::Chatterbox;
using ::testing::Contains;

class ChatterboxModelsTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        // The base fixture goes first, as the serve calls below build on what it sets up.
        ModelHubTest::SetUp();
        for (const auto bundle : {Names::prefillFile, Names::decodeFile, Names::flowFile, Names::vocoderFile})
            serveBundle(Repo::chatterbox, std::string(bundle));
        serve(Repo::chatterbox, "tables/tables.safetensors", tables());
        serve(Repo::chatterbox, "tables/voice-default.safetensors", mlbundle::chatterboxVoiceFile());
        serve(Repo::chatterbox, "tokenizer/grapheme_mtl_merged_expanded_v1.json", mlbundle::chatterboxTokenizerJSON());
    }
    // Kept in a static so that the tables file is generated once for the whole test process, not
    // once for each test.
    static const std::string& tables() {
        static const std::string bytes = mlbundle::chatterboxTablesFile();
        return bytes;
    }
    fs::path root() const { return folder.path() / "root"; }
    fs::path repo() const { return root() / "chatterbox-multilingual"; }
    ChatterboxModels download() { return ChatterboxModels::download(root()); }
    // Counts the requests for one file since the test began, so a first download already
    // contributes 1.
    std::size_t requestsFor(const std::string& file) const {
        return hub.requests("/" + remotePath(Repo::chatterbox) + "/resolve/main/" + file).size();
    }
    // Seven bytes are one short of the 8-byte length field that opens a safetensors file, so the
    // reader fails at its very first check.
    void truncateVoice() const {
        foundation::writeFileAtomically(repo() / "tables/voice-default.safetensors", "1234567");
    }
    std::vector<std::string> lines() const { return log.messages("ChatterboxModels"); }
};

TEST_F(ChatterboxModelsTest, AFreshCacheIsFilledOnceAndThenReadWithoutARequest) {
    const auto models = download();
    EXPECT_EQ(models.repoDir, repo());
    EXPECT_EQ(models.voice->promptTokens.size(), 4u);
    EXPECT_EQ(models.prefill->configuration().computeUnits, coreml::MLComputeUnits::cpuAndGPU);
    EXPECT_THAT(lines(), Contains("Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026"));
    // Taken after the first download, so the comparison shows that the second one sent no request
    // of any kind.
    const auto before = hub.requests().size();
    download();
    EXPECT_EQ(hub.requests().size(), before);
    EXPECT_THAT(lines(), Contains("Chatterbox assets found in cache at " + repo().string()));
}

TEST_F(ChatterboxModelsTest, OnlyTheMissingAuxiliaryFileIsFetched) {
    download();
    fs::remove(repo() / "tokenizer/grapheme_mtl_merged_expanded_v1.json");
    // The total must grow by exactly one, which proves that the bundles and the other two
    // auxiliary files came from the cache.
    const auto filesBefore = fileRequests();
    download();
    EXPECT_EQ(requestsFor("tokenizer/grapheme_mtl_merged_expanded_v1.json"), 2u);  // the first download's and this one
    EXPECT_EQ(fileRequests(), filesBefore + 1);
}

TEST_F(ChatterboxModelsTest, ADamagedVoiceIsFetchedAgainWithTheOtherAuxiliaryFiles) {
    download();
    truncateVoice();
    download();
    EXPECT_THAT(lines(),
                Contains("Aux assets failed to load (Chatterbox asset is malformed: voice-default.safetensors: "
                         "safetensors file shorter than its header length); re-fetching"));
    // One damaged file renews all three: each count is 2, from the first download and the repeat,
    // though the tables and tokenizer were intact.
    for (const auto file : Names::auxiliaryFiles) EXPECT_EQ(requestsFor(std::string(file)), 2u) << file;
}

TEST_F(ChatterboxModelsTest, OfflineADamagedVoiceFailsAndNothingIsDeleted) {
    download();
    truncateVoice();
    // Set after the cache is filled, so the failure comes from the damaged file and not from
    // missing ones.
    ModelHub::setOfflineMode(true);
    EXPECT_THROW(download(), ChatterboxError);
    EXPECT_THAT(lines(), Contains("Offline mode: aux assets failed to load and re-fetch blocked. Chatterbox asset is "
                                  "malformed: voice-default.safetensors: safetensors file shorter than its header length"));
    // Still the seven damaged bytes: offline, the file is neither replaced nor removed.
    EXPECT_EQ(fs::file_size(repo() / "tables/voice-default.safetensors"), 7u);
    EXPECT_TRUE(fs::exists(repo() / "tables/tables.safetensors"));
}

// The tables come before the voice in the auxiliary list, so they are already on disk when the
// voice answers 404, and the failure must not take them away.
TEST_F(ChatterboxModelsTest, AnAuxiliaryFileTheHubLacksFailsWithItsStatusAndKeepsTheOnesBefore) {
    fs::remove(served(Repo::chatterbox, "tables/voice-default.safetensors"));
    // Caught by hand because the message matters as well as the type; ADD_FAILURE covers the case
    // where nothing is thrown.
    try {
        download();
        ADD_FAILURE() << "no error";
    } catch (const AssetDownloader::Error& error) {
        EXPECT_STREQ(error.what(),
                     "Unexpected response (status 404) while downloading chatterbox "
                     "tables/voice-default.safetensors");
    }
    EXPECT_TRUE(fs::exists(repo() / "tables/tables.safetensors"));
}

TEST_F(ChatterboxModelsTest, TheManagerLoadsOnceAndAFailedLoadLeavesItToTryAgain) {
    // Moved aside instead of deleted, so that the same manager can succeed once the file is back.
    fs::rename(served(Repo::chatterbox, "tables/voice-default.safetensors"), folder.path() / "voice");
    ChatterboxManager manager;
    EXPECT_THROW(manager.initialize(), AssetDownloader::Error);
    EXPECT_FALSE(manager.isLoaded());
    fs::rename(folder.path() / "voice", served(Repo::chatterbox, "tables/voice-default.safetensors"));
    int progressCalls = 0;
    manager.initialize([&](const DownloadProgress&) { ++progressCalls; });
    EXPECT_TRUE(manager.isLoaded());
    const auto before = hub.requests().size();
    // The handler of a repeated initialize must stay silent: the manager returns before it reaches
    // the download.
    const int progressBefore = progressCalls;
    manager.initialize([&](const DownloadProgress&) { ++progressCalls; });
    EXPECT_EQ(hub.requests().size(), before);
    EXPECT_EQ(progressCalls, progressBefore);
    // Compares the whole log, so neither the failed attempt nor the repeated call may add a line.
    EXPECT_EQ(log.messages("ChatterboxManager"), std::vector<std::string>{"Chatterbox Multilingual models ready"});
    // The served bundles are not Chatterbox models: the request fails, the manager stays loaded.
    EXPECT_THROW(manager.synthesize("a", "en", 1), std::exception);
    EXPECT_TRUE(manager.isLoaded());
}

TEST(ChatterboxManager, TheTimingLineDividesByTheDrawsAndNeverByZero) {
    // 57600 samples / 24000 are 2.40 s and 1098 ms / 60 draws are 18.3 ms. The stage times lose
    // their fractions: 95.9 becomes 95.
    EXPECT_EQ(ChatterboxManager::synthesizedLine(57600, 60, 0.0959, 1.098, 60, 0.1401, 0.0612),
              "Synthesized 2.40s (60 tokens): prefill 95ms, decode 18.3ms/token, flow 140ms, vocoder 61ms");
    // With no draws the divisor is 1, so the full 500 ms appear as the time for one token.
    EXPECT_EQ(ChatterboxManager::synthesizedLine(0, 0, 0, 0.5, 0, 0, 0),
              "Synthesized 0.00s (0 tokens): prefill 0ms, decode 500.0ms/token, flow 0ms, vocoder 0ms");
}

}  // namespace
}  // namespace velomir
