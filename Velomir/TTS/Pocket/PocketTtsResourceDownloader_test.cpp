/*
 * Runs the downloader against the fixture's hub and judges it by what lands on disk, which
 * requests were made and what was logged. Several tests ensure a pack first, then change files
 * locally or in the tree the hub serves and call again, which leads them into the backfills and
 * the error paths. The last test needs no hub and puts a table of paths through the skip rule.
 */
#include "Velomir/TTS/Pocket/PocketTtsResourceDownloader.hpp"

#include "Velomir/ModelHub/AssetDownloader.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/testdata/PocketPackHub.hpp"
#include "tools/mlbundle/Safetensors.hpp"

#include <gmock/gmock.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
namespace Downloader = PocketTtsResourceDownloader;
using ::testing::Contains;
using ::testing::HasSubstr;

class PocketTtsResourceDownloaderTest : public testing::PocketPackHubTest {
protected:
    // Calling this again on the same root takes the cached path, which is how the tests below
    // reach the backfill code.
    fs::path ensureEnglish() {
        return Downloader::ensureLanguagePack(PocketTtsLanguage::english, root(), PocketTtsPrecision::fp16,
                                              PocketTtsModelPlacement::gpu);
    }
    std::vector<std::string> lines() const { return log.messages("PocketTtsResourceDownloader"); }
};

TEST_F(PocketTtsResourceDownloaderTest, AFreshRootGetsOnlyWhatThePlacementOpensAndACachedPackAsksNothing) {
    EXPECT_EQ(ensureEnglish(), pack());
    // One file from each required bundle, some of them nested, shows that whole trees arrive and
    // not just top-level files.
    for (const char* present : {"cond_prefill.mlmodelc/model.mil", "flowlm_step.mlmodelc/coremldata.bin",
                                "flow_decoder_fused.mlmodelc/metadata.json", "mimi_decoder.mlmodelc/weights/weight.bin",
                                "constants_bin/tokenizer.model", "constants_bin/azelma.safetensors",
                                "constants_bin/mimi_init_state/attn0_offset.bin"})
        EXPECT_TRUE(fs::exists(pack() / present)) << present;
    // Requests are checked as well as the disk, so a file that was fetched and then deleted would
    // still fail the test. The slashes around "constants" keep constants_bin from matching.
    for (const char* skipped : {"flowlm_stepv2.mlmodelc", "mimi_encoderv3.mlmodelc", "pocket_state.mlmodelc",
                                "/constants/", ".mlpackage", ".DS_Store", "verify.wav"})
        EXPECT_EQ(requestsNaming(skipped), 0u) << skipped;
    for (const char* absent : {"flowlm_stepv2.mlmodelc", "mimi_encoderv3.mlmodelc", "constants", "model.mlpackage",
                               ".DS_Store", "verify.wav"})
        EXPECT_FALSE(fs::exists(pack() / absent)) << absent;
    EXPECT_THAT(lines(), Contains("Downloading PocketTTS english (fp16) language pack from HuggingFace (v2.1/english)..."));

    const auto before = hub.requests().size();
    // An empty folder is enough to play the leftover int8 variant, as the clean-up goes by name
    // alone. It has to vanish without a request to the hub.
    fs::create_directories(pack() / "flowlm_stepv2.mlmodelc");
    EXPECT_EQ(ensureEnglish(), pack());
    // No backfill is due either: bos_before_voice.bin came with the pack, and English with its 6
    // layers needs none of the files for 24-layer packs.
    EXPECT_EQ(hub.requests().size(), before);
    EXPECT_THAT(lines(), Contains("PocketTTS english (fp16) models found in cache"));
    EXPECT_THAT(lines(), Contains("Removed unused PocketTTS variant on disk: flowlm_stepv2.mlmodelc"));
    EXPECT_FALSE(fs::exists(pack() / "flowlm_stepv2.mlmodelc"));
}

TEST_F(PocketTtsResourceDownloaderTest, ACachedPackRegainsBosBeforeVoiceAndSurvivesItsAbsenceUpstream) {
    ensureEnglish();
    const fs::path bos = pack() / "constants_bin/bos_before_voice.bin";
    // With only this file gone the pack still counts as cached, because the file is not among the
    // required models. The next call must therefore fetch it alone.
    fs::remove(bos);
    ensureEnglish();
    EXPECT_EQ(fs::file_size(bos), 4096u);
    EXPECT_THAT(lines(), Contains("Backfilling bos_before_voice.bin for cached english pack..."));
    EXPECT_THAT(lines(), Contains("Wrote bos_before_voice.bin (4096 bytes)"));

    fs::remove(bos);
    // Gone from the hub as well, so the backfill gets a 404. The pack must be returned all the
    // same, with the reason in the log.
    fs::remove(served(Repo::pocketTts, "v2.1/english/constants_bin/bos_before_voice.bin"));
    EXPECT_EQ(ensureEnglish(), pack());
    EXPECT_THAT(lines(), Contains("Failed to backfill bos_before_voice.bin for english: Unexpected response (status "
                                  "404) while downloading bos_before_voice.bin (english). Cloned-voice v1 prefill will "
                                  "fail until this file is available; shipped snapshot voices are unaffected."));
}

TEST_F(PocketTtsResourceDownloaderTest, TheStatefulPlacementNamesTheMissingBundle) {
    fs::remove_all(served(Repo::pocketTts, "v2.1/english/pocket_state.mlmodelc"));  // as upstream publishes it
    try {
        Downloader::ensureLanguagePack(PocketTtsLanguage::english, root(), PocketTtsPrecision::fp16,
                                       PocketTtsModelPlacement::aneState);
        ADD_FAILURE() << "no error";
    } catch (const PocketTTSError& error) {
        EXPECT_EQ(error.errorCase(), PocketTTSError::Case::modelNotFound);
        EXPECT_EQ(error.message(), "pocket_state.mlmodelc is required for the `.aneState` placement but is not "
                                   "published upstream. Install the Trial 23 multifunction artifact "
                                   "(pocket_flowlm_mf_state.mlmodelc) at " + pack().string() + ".");
    }
    // The missing bundle is noticed after the download, so the rest of the pack is already on
    // disk.
    EXPECT_TRUE(fs::exists(pack() / "mimi_decoder.mlmodelc"));
}

TEST_F(PocketTtsResourceDownloaderTest, VoicesComeOneFileEachByTheirCleanName) {
    ensureEnglish();
    // The voice is put on the hub after the pack was fetched, so it is not on disk yet and has to
    // come by its own request.
    serve(Repo::pocketTts, "v2.1/english/constants_bin/myvoice2.safetensors", mlbundle::pocketVoiceFile({3, 3, 3, 3, 3, 3}, 3));
    const auto voice = Downloader::ensureVoice("my voice-2", PocketTtsLanguage::english, pack());
    ASSERT_TRUE(voice.cacheSnapshot);
    EXPECT_EQ(voice.cacheSnapshot->layers.size(), 6u);
    const auto fetched = hub.requests("/Tessolin/pocket-tts-coreml/resolve/main/v2.1/english/constants_bin/myvoice2.safetensors");
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_FALSE(fetched.front().authorization);
    // The clean spelling leads to the file already fetched for "my voice-2", so the request count
    // stays at one.
    Downloader::ensureVoice("myvoice2", PocketTtsLanguage::english, pack());
    EXPECT_EQ(requestsNaming("myvoice2"), 1u);

    try {
        Downloader::ensureVoice("nobody", PocketTtsLanguage::english, pack());
        ADD_FAILURE() << "no error";
    } catch (const AssetDownloader::Error& error) {
        // The hub's error arrives unchanged; its description is the text that ensureVoice() passed
        // along with the request.
        EXPECT_EQ(error.description(), "nobody voice prompt (english)");
        EXPECT_EQ(error.statusCode(), 404);
    }
    // A failed fetch must leave nothing behind, or the next call would take the remains for a
    // cached voice and try to read them.
    EXPECT_FALSE(fs::exists(pack() / "constants_bin/nobody.safetensors"));
    try {
        Downloader::ensureVoice(" - ", PocketTtsLanguage::english, pack());
        ADD_FAILURE() << "no error";
    } catch (const PocketTTSError& error) {
        // The message quotes the name as given, not its cleaned form, which is empty here; hence
        // the two spaces after the colon.
        EXPECT_STREQ(error.what(), "Processing failed: Invalid voice name:  - ");
    }
}

TEST_F(PocketTtsResourceDownloaderTest, TheFetchLogsItsAddressWithoutTheUsersPassword) {
    ensureEnglish();
    const std::string base = hub.baseURL();
    // Rebuilds the hub's address with a user name and password in it. The scheme is cut off first
    // so that both can go between it and the host.
    ModelRegistry::setBaseURL("http://reader:secret@" + base.substr(std::string("http://").size()));
    Downloader::fetchRepoFile("v2.1/english/constants_bin/bos_emb.bin", folder.path() / "bos.bin", "bos_emb.bin");
    EXPECT_EQ(fs::file_size(folder.path() / "bos.bin"), 128u);
    // `base` was saved before the change, so the expected line has the address without user name
    // and password, although the fetch itself used them.
    EXPECT_THAT(lines(), Contains("Fetching bos_emb.bin from " + base +
                                  "/Tessolin/pocket-tts-coreml/resolve/main/v2.1/english/constants_bin/bos_emb.bin"));
}

TEST_F(PocketTtsResourceDownloaderTest, TheSharedEncoderIsFetchedOnceAndAPackEncoderThatCannotBeHadGivesNothing) {
    const fs::path encoder = Downloader::ensureMimiEncoder(root());
    EXPECT_TRUE(fs::exists(encoder / "model.mil"));
    // The second call finds the bundle on disk, which the log line below confirms.
    Downloader::ensureMimiEncoder(root());
    EXPECT_THAT(lines(), Contains("Mimi encoder found in cache"));

    // Without the bundle on the hub the download throws, and the function has to turn that into an
    // empty result. Only the start of the warning is compared, since the rest quotes the
    // underlying error.
    fs::remove_all(served(Repo::pocketTts, "v2.1/english/mimi_encoderv3.mlmodelc"));
    EXPECT_EQ(Downloader::ensurePackMimiEncoder(PocketTtsLanguage::english, root()), std::nullopt);
    EXPECT_THAT(lines(), Contains(HasSubstr("Failed to fetch per-language Mimi encoder for english: ")));
}

TEST(PocketTtsRepoFiles, TheSkipRuleLeavesOutStrayFilesSourcesOtherBundlesAndTheOldConstants) {
    // With this choice flowlm_step is required and flowlm_stepv2 is not, which is what tells the
    // bundle rows below apart.
    const auto required = ModelNames::PocketTTS::requiredModels(PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu);
    // Some rows differ in a single component: "constants" is left out and "constants_bin" kept. A
    // file that matches no rule, such as readme.md, is kept.
    const struct {
        const char* path;
        bool skipped;
    } cases[] = {
        {"v2.1/english/.DS_Store", true},
        {"v2.1/english/constants_bin/verify.wav", true},
        {"v2.1/english/model.mlpackage", true},
        {"v2.1/english/model.mlpackage/Data/x", true},
        {"v2.1/english/flowlm_stepv2.mlmodelc/weights/weight.bin", true},
        {"v2.1/english/mimi_encoderv3.mlmodelc", true},
        {"v2.1/english/flowlm_step.mlmodelc/weights/weight.bin", false},
        {"v2.1/english/flowlm_step.mlmodelc/constants/x.bin", true},
        {"v2.1/english/constants/bos_emb.bin", true},
        {"v2.1/english/constants_bin/bos_emb.bin", false},
        {"v2.1/english/readme.md", false},
    };
    // The path is printed on failure, since the row could not be told from the compared values
    // alone.
    for (const auto& row : cases) EXPECT_EQ(Downloader::skipsRepoFile(row.path, required), row.skipped) << row.path;
}

}  // namespace
}  // namespace velomir
