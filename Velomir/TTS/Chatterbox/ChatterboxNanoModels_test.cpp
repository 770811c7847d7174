/*
 * Checks the loading of the model set, and the manager on top of it, against a served hub, and the
 * shape checks on tables built in memory. The fixture serves the bundles of both capacities and
 * the five auxiliary files. The tests then look at the cache folder, the requests the hub saw and
 * the log lines. Request counts tell whether a load went to the hub or was answered from the
 * cache.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxNanoModels.hpp"

#include "Velomir/ModelHub/AssetDownloader.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxNanoManager.hpp"
#include "Velomir/TTS/Chatterbox/testdata/ChatterboxFailures.hpp"
#include "tools/mlbundle/ChatterboxNanoBundles.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
namespace NanoNames = ModelNames::ChatterboxNano;
using ::testing::Contains;

class ChatterboxNanoModelsTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        // Prefill and decode are in both name lists, so the loop serves those two twice.
        for (const auto capacity : {ChatterboxNanoOutputCapacity::standard, ChatterboxNanoOutputCapacity::extended})
            for (const auto bundle : ChatterboxNanoModels::bundleNames(capacity))
                serveBundle(Repo::chatterboxNano, std::string(bundle));
        serve(Repo::chatterboxNano, "tables/tables.safetensors", mlbundle::chatterboxNanoTables());
        serve(Repo::chatterboxNano, "tables/voice-default.safetensors", mlbundle::chatterboxNanoVoiceFile());
        serve(Repo::chatterboxNano, "tokenizer/vocab.json", mlbundle::chatterboxNanoVocabJSON());
        serve(Repo::chatterboxNano, "tokenizer/merges.txt", mlbundle::chatterboxNanoMerges());
        serve(Repo::chatterboxNano, "tokenizer/added_tokens.json", mlbundle::chatterboxNanoAddedTokensJSON());
    }
    fs::path root() const { return folder.path() / "root"; }
    // The repository gets its own folder below the cache root that download is given.
    fs::path repo() const { return root() / "chatterbox-nano"; }
    ChatterboxNanoModels download(ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard) {
        return ChatterboxNanoModels::download(root(), capacity);
    }
    // Builds the hub path under which a single file is requested, so that fetches can be counted
    // file by file.
    std::size_t requestsFor(const std::string& file) const {
        return hub.requests("/" + remotePath(Repo::chatterboxNano) + "/resolve/main/" + file).size();
    }
    std::vector<std::string> lines() const { return log.messages("ChatterboxNanoModels"); }
};

TEST_F(ChatterboxNanoModelsTest, AStandardCacheIsFilledReadAndRepairedWhenDamaged) {
    const auto models = download();
    EXPECT_EQ(models.repoDir, repo());
    EXPECT_EQ(models.capacity, ChatterboxNanoOutputCapacity::standard);
    EXPECT_EQ(models.voice->promptTokens.size(), 4u);
    EXPECT_EQ(models.tables->textEmb.rows, 50276);
    EXPECT_TRUE(fs::exists(repo() / NanoNames::flowFile));
    EXPECT_FALSE(fs::exists(repo() / NanoNames::extendedFlowFile));
    EXPECT_THAT(lines(), Contains("Downloading Chatterbox Nano CoreML assets from HuggingFace\u2026"));

    // With a full cache the second load must not send a single request, so the total has to stay
    // where it was.
    const auto before = hub.requests().size();
    download();
    EXPECT_EQ(hub.requests().size(), before);
    EXPECT_THAT(lines(), Contains("Chatterbox Nano assets found in cache at " + repo().string()));

    // Seven bytes are one fewer than the length field of eight bytes that opens a safetensors
    // file. The file is still there, so the damage shows only when the reader opens it.
    foundation::writeFileAtomically(repo() / "tables/tables.safetensors", "1234567");
    download();
    EXPECT_THAT(lines(), Contains("Aux assets failed to load (Chatterbox asset "
                                  "is malformed: tables.safetensors: "
                                  "safetensors file shorter than its header length); re-fetching"));
    // One request from the first load and one from the repair: all five files are fetched again,
    // not just the damaged one.
    for (const auto file : NanoNames::auxiliaryFiles) EXPECT_EQ(requestsFor(std::string(file)), 2u) << file;
}

TEST_F(ChatterboxNanoModelsTest, AnExtendedSetOverAStandardCacheDownloadsTheExtendedBundles) {
    download();
    const auto models = download(ChatterboxNanoOutputCapacity::extended);
    EXPECT_EQ(models.capacity, ChatterboxNanoOutputCapacity::extended);
    const auto downloading = lines();
    // One line for the standard load and one for the extended load, whose flow and vocoder bundles
    // were not in the cache yet.
    EXPECT_EQ(std::count(downloading.begin(), downloading.end(),
                         "Downloading Chatterbox Nano CoreML assets from HuggingFace\u2026"),
              2);
    EXPECT_TRUE(fs::exists(repo() / NanoNames::extendedFlowFile));
    EXPECT_TRUE(fs::exists(repo() / NanoNames::extendedVocoderFile));
    // Still one request each, so the extended load reused the auxiliary files that the standard
    // one had fetched.
    for (const auto file : NanoNames::auxiliaryFiles) EXPECT_EQ(requestsFor(std::string(file)), 1u) << file;
}

TEST(ChatterboxNanoTables, TheShapeChecksNameTheTablesOrTheVoice) {
    // The values stay empty, as the checks tested here are about rows and columns.
    const auto shaped = [](std::int64_t rows, std::int64_t cols) { return ChatterboxTable{rows, cols, {}}; };
    ChatterboxTables::Nano tables;
    tables.textEmb = shaped(50276, 768);
    tables.speechEmb = shaped(6563, 768);
    ChatterboxTables::Voice voice;
    voice.condEmb = shaped(8, 768);
    // 500 prompt tokens go with 1000 feature rows, two rows a token. This voice sits at the
    // accepted limit, and each case below departs from it.
    voice.promptTokens.assign(500, 1);
    voice.promptFeat = shaped(1000, 80);
    voice.embedding.assign(192, 0.0f);
    EXPECT_NO_THROW(tables.validate(voice));

    const auto malformed = [&](const ChatterboxTables::Nano& checked, const ChatterboxTables::Voice& against) {
        return testing::malformedText([&] { checked.validate(against); });
    };
    // The two rows a token still hold here, so it is the length alone that is refused.
    auto tooLong = voice;  // 501 prompt tokens: 1002 rows
    tooLong.promptTokens.push_back(1);
    tooLong.promptFeat = shaped(1002, 80);
    EXPECT_EQ(malformed(tables, tooLong), "Chatterbox asset is malformed: voice dimensions mismatch");
    // 499 tokens against 1000 rows: short enough, but no longer two rows a token.
    auto uneven = voice;
    uneven.promptTokens.pop_back();
    EXPECT_EQ(malformed(tables, uneven), "Chatterbox asset is malformed: voice dimensions mismatch");
    // One speech row is missing, and the voice passed along is the one that fails too. Getting the
    // tables' message shows that the tables are checked before the voice.
    auto shortSpeech = tables;
    shortSpeech.speechEmb.rows = 6562;
    EXPECT_EQ(malformed(shortSpeech, tooLong), "Chatterbox asset is malformed: tables dimensions mismatch");
}

TEST_F(ChatterboxNanoModelsTest, TheManagerLoadsOnceAndAFailedLoadLeavesItToTryAgain) {
    // With this file moved away the hub cannot serve it, so the first load fails part of the way
    // through.
    fs::rename(served(Repo::chatterboxNano, "tokenizer/merges.txt"), folder.path() / "merges");
    ChatterboxNanoManager manager(ChatterboxNanoOutputCapacity::standard);
    EXPECT_THROW(manager.initialize(), AssetDownloader::Error);
    EXPECT_FALSE(manager.isLoaded());
    // Once the file is back, the same manager object must succeed; a failed load may not leave a
    // state that blocks the next one.
    fs::rename(folder.path() / "merges", served(Repo::chatterboxNano, "tokenizer/merges.txt"));
    manager.initialize();
    EXPECT_TRUE(manager.isLoaded());
    int progressCalls = 0;
    const auto before = hub.requests().size();
    // The set is loaded by now, so the call returns before the download and the handler is not
    // called.
    manager.initialize([&](const DownloadProgress&) { ++progressCalls; });
    EXPECT_EQ(hub.requests().size(), before);
    EXPECT_EQ(progressCalls, 0);
    // Three calls give one line: neither the failed load nor the repeated one logs it.
    EXPECT_EQ(log.messages("ChatterboxNanoManager"),
              std::vector<std::string>{"Chatterbox Nano models ready (standard capacity)"});
}

}  // namespace
}  // namespace velomir
