// The StyleTTS2 engine on the generated set served by a test hub: initialize and its log lines,
// text spoken at two frames a token, the cache found again, long phonemes in chunks, token
// buckets fetched on first need, compute units, failing stages and recordings, and the lexicon's
// fallbacks.
#include "Velomir/TTS/StyleTTS2/StyleTTS2Manager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Audio/AudioWAV.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2Error.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2FrontEndAssets.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2TextCleaner.hpp"
#include "Velomir/TTS/StyleTTS2/StyleTTS2ModelStore.hpp"
#include "tools/mlbundle/GeneratedSets.hpp"
#include "tools/mlbundle/StyleTTS2Bundles.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using coreml::MLComputeUnits;

// Returns the message of the StyleTTS2Error that the call throws, so a test can compare the whole
// text; an exception of another type passes through and fails the test.
std::string styleFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const StyleTTS2Error& error) {
        return error.what();
    }
    return "no error";
}

// Each test starts with the generated set written anew into the hub folder, while the paths below
// point at the local cache that the downloads fill.
class StyleTTS2ManagerTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        mlbundle::findGeneratedSet("styletts2")->write(folder.path() / "hub");
    }
    // The synthesis engines' models root below the test's HOME.
    static fs::path models() { return StyleTTS2ResourceDownloader::defaultModelsDirectory(); }
    static fs::path repository() { return models() / "styletts2"; }
    static fs::path lexicon() { return models() / "kokoro" / "us_lexicon_cache.json"; }
    // Writes a 180 Hz tone at 24 kHz and returns its path. The default 12000 samples last half a
    // second and give 12000 / 300 + 1 = 41 mel frames; zero samples still write a file, one
    // without audio in it.
    fs::path reference(std::size_t samples = 12000, const std::string& name = "ref.wav") const {
        std::vector<float> tone(samples);
        for (std::size_t n = 0; n < samples; ++n) tone[n] = 0.4f * float(std::sin(2 * std::numbers::pi * 180.0 * double(n) / 24000.0));
        const auto file = folder.path() / name;
        foundation::writeFileAtomically(file, AudioWAV::pcm16Data(tone, 24000, false));
        return file;
    }
    std::size_t requestsFor(const std::string& fragment) const {
        const auto all = hub.requests();
        return std::size_t(std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path.find(fragment) != std::string::npos; }));
    }
};

TEST_F(StyleTTS2ManagerTest, SpeaksTextAtTwoFramesATokenAndFindsTheCacheAgain) {
    StyleTTS2Manager manager;
    const auto ref = reference();
    EXPECT_EQ(styleFailure([&] { manager.synthesize("Hello there.", ref); }),
              "StyleTTS2 manager has not been initialized. Call initialize() first.");
    EXPECT_EQ(styleFailure([&] { manager.referenceMel(ref); }),
              "StyleTTS2 manager has not been initialized. Call initialize() first.");
    manager.initialize();
    manager.initialize();
    const auto lines = log.messages("StyleTTS2Manager");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "StyleTTS2 ready (compute units: all)"), 1);
    EXPECT_THAT(lines, Contains("Loaded Misaki lexicon cache: 4 lower entries, 9 case-sensitive entries"));

    const auto samples = manager.synthesize("Hello there.", ref, 42);
    // The phonemes expected for the sentence give the token count. Each token lasts two frames of
    // 300 samples, so the length must be exactly 600 times that count.
    const auto ids = StyleTTS2TextCleaner::encode("h\u0259lo\u028A \u00F0\u025B\u0279 .", true);
    EXPECT_EQ(samples.size(), 600 * ids.size());
    // The same seed repeats the samples exactly and another one changes them. Seed 0 is a seed
    // like the others: two runs with it agree.
    EXPECT_EQ(manager.synthesize("Hello there.", ref, 42), samples);
    EXPECT_NE(manager.synthesize("Hello there.", ref, 43), samples);
    EXPECT_EQ(manager.synthesize("Hello there.", ref, 0), manager.synthesize("Hello there.", ref, 0));
    const auto mel = manager.referenceMel(ref);
    EXPECT_EQ(mel.frames, 41);
    // Token ids with a mel computed earlier must equal the text call sample for sample, which ties
    // the phonemizer, the encoder and the recording's mel to the values spelled out here.
    EXPECT_EQ(manager.synthesize(ids, mel.values, mel.frames, 42), samples);

    const std::size_t before = fileRequests();
    StyleTTS2Manager again;
    again.initialize();
    EXPECT_EQ(fileRequests(), before);
    EXPECT_THAT(log.messages("StyleTTS2ResourceDownloader"),
                Contains("StyleTTS2 default models found in cache at " + repository().string()));
    EXPECT_EQ(again.synthesize("Hello there.", ref, 42), samples);

    manager.unload();
    EXPECT_FALSE(manager.isInitialized());
    EXPECT_EQ(styleFailure([&] { manager.synthesizeIPA("h\u025B", ref); }),
              "StyleTTS2 manager has not been initialized. Call initialize() first.");
}

TEST_F(StyleTTS2ManagerTest, LongPhonemesGoInChunksAndLongIPAIsRefused) {
    auto manager = StyleTTS2Manager::make();
    const auto ref = reference();
    std::string text;
    for (int i = 0; i < 30; ++i) text += "hello there, ";
    const auto samples = manager->synthesize(text, ref, 5);
    // One pass holds 256 tokens, or 256 * 600 = 153600 samples, so a longer result proves that
    // several chunks were joined. The zero remainder shows that the join adds or drops nothing but
    // whole tokens' lengths.
    EXPECT_GT(samples.size(), 600u * 256);  // more than one pass can hold
    EXPECT_EQ(samples.size() % 600, 0u);

    // IPA is not cut into chunks. Encoding adds one token to the 300 letters, and 301 is over the
    // largest bucket.
    std::string ipa(300, 'a');
    EXPECT_EQ(styleFailure([&] { manager->synthesizeIPA(ipa, ref); }),
              "No StyleTTS2 token-axis bucket fits 301 tokens (max bucket = 256).");
}

TEST_F(StyleTTS2ManagerTest, FetchesABucketOnFirstNeed) {
    auto manager = StyleTTS2Manager::make();
    const auto ref = reference();
    EXPECT_FALSE(fs::exists(repository() / "bert_fp16_t64.mlmodelc"));
    // 58 tokens round up to the bucket of 64, yet the result must have 58 * 600 = 34800 samples
    // and not 64 * 600 = 38400: the padding up to the bucket's size may not reach the output.
    const std::vector<std::int32_t> tokens(58, 43);
    EXPECT_EQ(manager->synthesize(tokens, ref).size(), 600u * 58);
    EXPECT_THAT(log.messages("StyleTTS2ResourceDownloader"), Contains("Fetching StyleTTS2 bucket T=64 (2 bundles)"));
    // Asking for one size brings both of its bundles, bert and sampler, and leaves the next size
    // on the hub.
    EXPECT_TRUE(fs::exists(repository() / "fused_diffusion_sampler_fp16_t64.mlmodelc"));
    EXPECT_FALSE(fs::exists(repository() / "bert_fp16_t128.mlmodelc"));
    const std::size_t before = fileRequests();
    EXPECT_EQ(manager->synthesize(std::vector<std::int32_t>(64, 43), ref).size(), 600u * 64);
    EXPECT_EQ(fileRequests(), before);
    EXPECT_EQ(manager->synthesize(std::vector<std::int32_t>(57, 43), ref).size(), 600u * 57);
}

TEST_F(StyleTTS2ManagerTest, CpuOnlyKeepsEveryModelOnTheCpu) {
    StyleTTS2ModelStore store(std::nullopt, MLComputeUnits::cpuOnly);
    // 100 tokens need a bucket model, and that needs the repository path stored by loadIfNeeded(),
    // so the call stops before any download.
    EXPECT_EQ(styleFailure([&] { store.bert(100); }), "StyleTTS2 manager has not been initialized. Call initialize() first.");
    store.loadIfNeeded();
    // Eight default models and two bucket ones: the bucket models are loaded later, by a different
    // path, and must follow the same choice.
    for (const auto& model : {store.textEncoder(), store.bert(), store.refEncoder(), store.fusedDiffusionSampler(),
                              store.durationPredictor(), store.fusedF0nHarSource(), store.decoderPre(),
                              store.decoderUpsample(), store.bert(58), store.fusedDiffusionSampler(200)})
        EXPECT_EQ(model->configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(styleFailure([&] { store.bert(257); }), "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256).");
    store.unload();
    EXPECT_THROW(store.textEncoder(), StyleTTS2Error);

    // Every row is asked with cpuAndGPU, yet only the reference encoder gets it: a choice other
    // than cpuOnly leaves the units to the file name. The t128 row checks that a bucket bundle is
    // matched by the start of its name.
    const struct {
        const char* file;
        MLComputeUnits units;
    } table[] = {{"text_encoder_fp16.mlmodelc", MLComputeUnits::cpuOnly},
                 {"bert_fp16_t128.mlmodelc", MLComputeUnits::all},
                 {"ref_encoder_fp16.mlmodelc", MLComputeUnits::cpuAndGPU},
                 {"fused_diffusion_sampler_fp16.mlmodelc", MLComputeUnits::all},
                 {"decoder_pre_fp16.mlmodelc", MLComputeUnits::cpuAndNeuralEngine},
                 {"decoder_upsample_fp16.mlmodelc", MLComputeUnits::cpuOnly}};
    for (const auto& row : table)
        EXPECT_EQ(StyleTTS2ModelStore::computeUnits(row.file, MLComputeUnits::cpuAndGPU), row.units) << row.file;
    EXPECT_EQ(coreml::computeUnitsName(MLComputeUnits(9)), "unknown");  // the ready line's name
}

TEST_F(StyleTTS2ManagerTest, FailingStagesRecordingsAndDownloadsNameTheirCause) {
    // This temporary store fills the cache first. The altered model then replaces one bundle, and
    // the manager made next finds every required path present, so it loads the altered file
    // instead of downloading.
    StyleTTS2ModelStore(std::nullopt, MLComputeUnits::all).loadIfNeeded();
    mlbundle::writeStyleTTS2F0nHarSource(repository(), {.f0nHarSourceOutputs = 2});
    auto manager = StyleTTS2Manager::make();
    const auto ref = reference();
    EXPECT_EQ(styleFailure([&] { manager->synthesizeIPA("h\u025B", ref); }),
              "StyleTTS2 fused_f0n_har_source inference failed: expected 3 outputs, got 2");
    mlbundle::writeStyleTTS2F0nHarSource(repository(), {});
    mlbundle::writeStyleTTS2DecoderUpsample(repository(), {.tailOnlyDecoder = true});
    auto trimmed = StyleTTS2Manager::make();
    EXPECT_TRUE(trimmed->synthesizeIPA("h\u025B", ref).empty());  // 50 samples, all of them cut
    foundation::writeFileAtomically(folder.path() / "noise.wav", "not audio");
    // This manager was made with the two-output model, yet the error names the recording: the
    // recording is read before that stage runs.
    EXPECT_THAT(styleFailure([&] { manager->synthesizeIPA("h\u025B", folder.path() / "noise.wav"); }),
                HasSubstr("StyleTTS2 reference audio could not be loaded: "));
    const auto empty = reference(0, "empty.wav");
    EXPECT_EQ(manager->referenceMel(empty).frames, 1);

    // The lexicon has to be gone for ensureLexicon() to need a URL, and the space in the host
    // makes that URL invalid.
    ModelRegistry::setBaseURL("http://bad host");
    fs::remove(lexicon());
    EXPECT_EQ(styleFailure([] { StyleTTS2ResourceDownloader::ensureLexicon(); }),
              "StyleTTS2 download failed: us_lexicon_cache.json: Invalid URL construction: "
              "http://bad host/Tessolin/kokoro-82m-coreml/resolve/main/us_lexicon_cache.json");
}

TEST_F(StyleTTS2ManagerTest, AnUnreadableLexiconLeavesTheG2PModelAlone) {
    // The file exists, so it is not fetched again, and its content is what makes the load fail.
    foundation::writeFileAtomically(lexicon(), "{not json");
    StyleTTS2Manager manager;
    manager.initialize();
    const auto lines = log.messages("StyleTTS2Manager");
    // Only the start and the end of the warning are compared, as the text in the brackets comes
    // from the failed load.
    const auto warning = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("Lexicon cache load failed (", 0) == 0 &&
               line.find("); falling back to G2P-only path") != std::string::npos;
    });
    ASSERT_NE(warning, lines.end());
    EXPECT_NE(std::find(warning, lines.end(), "StyleTTS2 ready (compute units: all)"), lines.end());
    EXPECT_FALSE(manager.synthesize("cat", reference()).empty());  // spoken through the G2P model's letters
}

}  // namespace
}  // namespace velomir
