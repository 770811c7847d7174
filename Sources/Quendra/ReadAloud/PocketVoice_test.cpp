/*
 * Exercises PocketVoice against a local test hub: which repository paths belong to a pack, how
 * compute units are parsed and printed, and how a pack is downloaded, loaded, unloaded and
 * deleted. The first two tests work on plain values. The fixture writes bundles into a temporary
 * folder, starts a hub over them and points the environment at that folder. The download test is
 * one long sequence in which each step relies on the state left by the one before.
 */
#include "Sources/Quendra/ReadAloud/PocketVoice.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"
#include "tools/mlbundle/PocketBundles.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace quendra {
namespace {

namespace fs = std::filesystem;
using coreml::MLComputeUnits;
using velomir::PocketTtsLanguage;

TEST(PocketVoicePacks, OnlyTheFourBundlesAndTheVoicesConstantsBelongToAPack) {
    struct Case {
        const char* path;
        bool belongs;
    };
    // Matching goes by whole path components and exact place. "v2.1/englishish" merely starts with
    // the language name and is refused, and tokenizer.model one folder too deep is refused
    // although its file name is right. The pack folder and constants_bin count as belonging
    // themselves, while another voice's safetensors file does not.
    for (const auto& [path, belongs] :
         std::vector<Case>{{"v2.1/english/constants_bin/azelma.safetensors", true},
                           {"v2.1/english/constants_bin/other.safetensors", false},
                           {"v2.1/english/cond_prefill.mlmodelc/weights/weight.bin", true},
                           {"v2.1/english", true},
                           {"v2.1/english/constants_bin", true},
                           {"v2.1/english/constants_bin/deeper/tokenizer.model", false},
                           {"v2.1/english/flowlm_stepv2.mlmodelc/model.mil", false},
                           {"v2.1/englishish/tokenizer.model", false},
                           {"v2.1/french_24l/tokenizer.model", false}})
        EXPECT_EQ(PocketVoice::isPackFile(path, PocketTtsLanguage::english, "azelma"), belongs) << path;
    // A bundle is listed as one folder rather than by the files inside it. The count, the first
    // entry and the last entry are all checked, so adding a required file or changing the order
    // shows up here.
    const auto files = PocketVoice::requiredFiles("/r", PocketTtsLanguage::english, "azelma");
    ASSERT_EQ(files.size(), 9u);
    EXPECT_EQ(files.front(), fs::path("/r/Models/pocket-tts/v2.1/english/cond_prefill.mlmodelc"));
    EXPECT_EQ(files.back(), fs::path("/r/Models/pocket-tts/v2.1/english/constants_bin/tokenizer.model"));
}

TEST(PocketVoicePacks, UnitsParseFromFourNamesOnlyAndTheDefaultReadsGpuGpuGpuCpu) {
    // Upper case and spaces around a name are accepted. The third name goes to flowDecoder and the
    // fourth to mimiDecoder, while mimiEncoder stays unset because four names don't cover it.
    const auto parsed = PocketVoice::parseUnits("GPU, gpu,ane , cpu");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->conditioner, MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(parsed->flowDecoder, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(parsed->mimiDecoder, MLComputeUnits::cpuOnly);
    EXPECT_FALSE(parsed->mimiEncoder);
    // Three names, five names, one unknown name and empty text each give no value, so a bad
    // setting is never applied in part.
    for (const char* bad : {"gpu,gpu,gpu", "gpu,gpu,gpu,cpu,cpu", "gpu,gpu,fast,cpu", ""})
        EXPECT_FALSE(PocketVoice::parseUnits(bad)) << bad;
    EXPECT_EQ(PocketVoice::unitsText(velomir::PocketTtsComputeUnits::gpuPreferred), "gpu,gpu,gpu,cpu");
    // With nothing set, the last unit still prints as cpu while the other three print as all.
    EXPECT_EQ(PocketVoice::unitsText({}), "all,all,all,cpu");
}

class PocketVoiceDownload : public ::testing::Test {
protected:
    // The bundles are written at the repository's remote path under the folder the hub is given,
    // so this comes before the hub is created.
    void SetUp() override {
        mlbundle::writePocketBundles(folder.path() / "hub" / velomir::remotePath(velomir::Repo::pocketTts));
        hub = std::make_unique<testhub::TestHub>(folder.path() / "hub");
        // Both variables lead into the temporary folder, to subfolders separate from the hub's own
        // files.
        environment.set("QUENDRA_POCKET_DIR", (folder.path() / "packs").string());
        environment.set("HOME", (folder.path() / "home").string());
    }
    ModelSources sources() const { return {hub->baseURL(), hub->baseURL()}; }
    // Members are destroyed in reverse order, so the hub goes first, then the environment changes,
    // and the folder both depend on goes last.
    testhub::TemporaryFolder folder;
    testhub::ScopedEnvironment environment;
    std::unique_ptr<testhub::TestHub> hub;
};

TEST_F(PocketVoiceDownload, ACheckedDownloadMarksThePackAndItsEngineLoadsOnceForConcurrentCallers) {
    const auto& pack = PocketVoice::english();
    EXPECT_FALSE(PocketVoice::isInstalled(pack));
    // Asking for the manager of a pack that isn't installed throws, and the failed attempt must
    // leave no key among the loaded ones.
    EXPECT_THROW(PocketVoice::shared().manager(pack), velomir::PocketTTSError);
    EXPECT_TRUE(PocketVoice::shared().loadedKeys().empty());

    std::vector<double> progress;
    PocketVoice::download(pack, [&](double fraction) { progress.push_back(fraction); }, sources());
    EXPECT_TRUE(PocketVoice::isInstalled(pack));
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_TRUE(fs::exists(PocketVoice::completionMarker(PocketVoice::packsFolder(), pack)));
    // This bundle is not part of the pack, so it must be absent after the download, in line with
    // what isPackFile answers for it above.
    EXPECT_FALSE(fs::exists(PocketVoice::folder(pack, PocketVoice::packsFolder()) / "flowlm_stepv2.mlmodelc"));
    EXPECT_GT(PocketVoice::locatePack(pack), 0);

    // A second download of an installed pack must not reach the hub at all, so the request count
    // stays the same. It also passes an empty progress callback, which has to be accepted.
    const auto requests = hub->requests().size();
    PocketVoice::download(pack, {}, sources());
    EXPECT_EQ(hub->requests().size(), requests);

    // Two threads ask for the same pack at once and must get the same object, not two loaded
    // copies. The join comes before the comparison because `second` is written by the other
    // thread.
    std::shared_ptr<velomir::PocketTtsManager> first, second;
    std::thread other([&] { second = PocketVoice::shared().manager(pack); });
    first = PocketVoice::shared().manager(pack);
    other.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(PocketVoice::shared().loadedKeys(), std::vector<std::string>{"en"});
    // The shared instance outlives this test, so the engine is unloaded here. The key disappears
    // even though `first` and `second` still hold the manager.
    PocketVoice::shared().unload("en", "test");
    EXPECT_TRUE(PocketVoice::shared().loadedKeys().empty());

    // A required file gone makes the pack not installed again.
    fs::remove(PocketVoice::folder(pack, PocketVoice::packsFolder()) / "constants_bin" / "tokenizer.model");
    EXPECT_FALSE(PocketVoice::isInstalled(pack));
}

TEST_F(PocketVoiceDownload, DeletingRemovesOnlyThePackFolderAndAMissingOneIsNoError) {
    // The folder is made by hand with no files and no completion marker, so deletion must also
    // work on a pack that was never finished.
    const auto pack = PocketVoice::folder(PocketVoice::english(), PocketVoice::packsFolder());
    fs::create_directories(pack / "constants_bin");
    PocketVoice::deletePack(PocketTtsLanguage::english);
    EXPECT_FALSE(fs::exists(pack));
    EXPECT_TRUE(fs::exists(pack.parent_path()));
    PocketVoice::deletePack(PocketTtsLanguage::english);  // a missing folder is no error
}

}  // namespace
}  // namespace quendra
