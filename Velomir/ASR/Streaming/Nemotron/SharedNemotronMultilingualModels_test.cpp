// The shared multilingual model set over generated folders: what a preload loads, logs and
// refuses, recognizers built from one set (shared models, own state, side by side on two
// threads), the variant name, the duplicate-blank test, and the variant cache without a network.
#include "Velomir/ASR/Streaming/Nemotron/SharedNemotronMultilingualModels.hpp"

#include "Velomir/ASR/Streaming/Nemotron/NemotronMultilingualTokenizer.hpp"
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"
#include "Velomir/ASR/Streaming/Nemotron/testdata/MultilingualTestSupport.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"

#include <gtest/gtest.h>

#include <thread>

// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::sharedtest {
namespace {

namespace fs = std::filesystem;
using Manager = StreamingNemotronMultilingualAsrManager;
using Shared = SharedNemotronMultilingualModels;
using testing::hasLine;
using testing::LogCapture;
using testing::ScopedVariable;
using testing::ScratchFolder;
// Generates small model folders in scratch directories, runs the preload or the variant download
// over them, and compares log lines, error texts and returned fields with exact expectations.
// Audio is scripted so that the generated models emit chosen token ids, which makes transcripts
// predictable when recognizers are run over it. Environment variables and offline mode are
// switched through scoped objects, so that one test's settings do not reach the next. The last
// test runs on a hub fixture that serves files, and so covers tokenizer repairs that succeed as
// well as those that fail.
constexpr const char* kCategory = testing::kMultilingualLogCategory;
constexpr std::size_t kChunk = 17920;

// A folder of the encoder and the models `kept`.
fs::path writeFolder(const fs::path& folder, std::set<std::string> kept, mlbundle::NemotronMultilingualBundles layout = {}) {
    // The encoder is always kept because a preload refuses any folder without it. The writer takes
    // the models to drop, not those to keep, so the set is inverted, and a droppedModels list
    // already in `layout` is overwritten.
    kept.insert("encoder");
    layout.droppedModels = testing::modelsAllBut(kept);
    mlbundle::writeNemotronMultilingualBundles(folder, layout);
    return folder;
}

// Returns the exception's text, or the marker "no failure" when the preload succeeds, so that an
// unexpected success shows up as a readable mismatch in the comparison.
std::string preloadFailure(const fs::path& folder) {
    try {
        Shared::preload(folder);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

std::vector<float> tokens(const std::vector<std::pair<std::int64_t, std::size_t>>& cellsAndIds) {
    std::vector<mlbundle::EouCell> cells;
    for (const auto& [cell, id] : cellsAndIds) cells.push_back({cell, id});
    // The length is fixed at 17920 * 5 / 2 = 44800 samples, two and a half times kChunk, however
    // many cells are scripted. The half left over means finish() still has audio to work through.
    return mlbundle::eouScriptedAudio(cells, kChunk * 5 / 2);
}

std::string decode(Manager& manager, const std::vector<float>& audio) {
    // Slices of 1600 samples do not divide kChunk evenly (17920 / 1600 = 11.2), so a chunk fills
    // up in the middle of a slice. The minimum keeps a shorter last slice inside the audio; 44800
    // samples make exactly 28 slices.
    for (std::size_t start = 0; start < audio.size(); start += 1600)
        manager.processAudio(std::span(audio).subspan(start, std::min<std::size_t>(1600, audio.size() - start)));
    return manager.finish();
}

TEST(SharedNemotronMultilingualModels, PreloadsWhatTheFolderHoldsAndReportsEachModel) {
    ScratchFolder scratch;
    // Set to a value that differs from the default units, so the computeUnits check further down
    // would notice a preload that obeyed it.
    ScopedVariable encoderUnits("VELOMIR_ENCODER_CU", "CPU");
    ScopedVariable batchedUnits("VELOMIR_JOINT_BATCHED_CU", nullptr);
    const auto folder = writeFolder(scratch.path() / "full", {"decoder", "joint", "decoder_joint_argmax",
                                                              "decoder_joint_noencproj", "decoder_joint",
                                                              "joint_noencproj_batched"});
    // Capturing starts after the folder is written, so the exact list below holds the preload's
    // own lines only.
    LogCapture log(kCategory);
    const auto shared = Shared::preload(folder);
    // The whole list is compared, so order and absence count too. No line names the encoder, and
    // decoder_joint_noencproj and decoder_joint are missing although the folder holds both,
    // because probing stops at the argmax model.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Preloading shared Nemotron multilingual models from " + folder.string() + "...",
                                  "Loaded multilingual config: 1120ms chunks, vocab=12, 128 prompts",
                                  "Loaded shared decoder.mlmodelc",
                                  "Loaded shared joint.mlmodelc",
                                  "Loaded shared decoder_joint_argmax.mlmodelc",
                                  "Loaded shared joint_noencproj_batched.mlmodelc",
                                  "Shared models preload complete \u2014 ready for N consumers",
                              }));
    // The first fused model found is the only one; the encoder's variable does not act here.
    EXPECT_TRUE(shared.decoderJointArgmax && shared.decoder && shared.joint && shared.jointNoEncProjBatched);
    EXPECT_FALSE(shared.decoderJointNoEncProj || shared.decoderJoint);
    EXPECT_EQ(shared.mlConfiguration.computeUnits, coreml::MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(shared.mlConfiguration.allowLowPrecisionAccumulationOnGPU);
    EXPECT_FALSE(shared.encoderIsStateful);
    EXPECT_EQ(shared.tokenizer->langTagTokenIds(), shared.config.langTagTokenIds);

    // A given configuration is used as it is.
    coreml::MLModelConfiguration cpu;
    cpu.computeUnits = coreml::MLComputeUnits::cpuOnly;
    EXPECT_EQ(Shared::preload(folder, cpu).mlConfiguration.computeUnits, coreml::MLComputeUnits::cpuOnly);
}

// Each folder breaks one requirement, and the full message is compared so that a refusal by the
// wrong check would not pass.
TEST(SharedNemotronMultilingualModels, RefusesFoldersWithoutADecodePathOrTheirRequiredFiles) {
    ScratchFolder scratch;
    const auto root = scratch.path();
    const auto noMetadata = writeFolder(root / "no-metadata", {"decoder_joint"});
    fs::remove(noMetadata / "metadata.json");
    const auto noEncoder = writeFolder(root / "no-encoder", {"decoder_joint"});
    // A compiled model is a directory, hence remove_all; the metadata and tokenizer are plain
    // files.
    fs::remove_all(noEncoder / "encoder.mlmodelc");
    const auto noTokenizer = writeFolder(root / "no-tokenizer", {"decoder_joint"});
    fs::remove(noTokenizer / "tokenizer.json");
    // The first folder has no decode path at all. The second has one through its fused model and
    // gets as far as the separate rule that a batched joint needs both bare models.
    const std::vector<std::pair<fs::path, std::string>> cases{
        {writeFolder(root / "decoder-only", {"decoder"}),
         "ASR processing failed: No decode path in " + (root / "decoder-only").string() +
             ": provide a fused decoder_joint (B1/B3) or both bare decoder.mlmodelc + joint.mlmodelc."},
        {writeFolder(root / "b3-batched", {"decoder_joint_noencproj", "joint_noencproj_batched"}),
         "ASR processing failed: Smart-spec asset joint_noencproj_batched present but bare decoder/joint missing "
         "\u2014 K=4 needs both. Either add them or remove the smart-spec asset."},
        {noMetadata, "ASR processing failed: metadata.json not found at " + (noMetadata / "metadata.json").string() + "."},
        {noEncoder, "ASR processing failed: Neither encoder.mlmodelc nor encoder.mlpackage found in " + noEncoder.string()},
    };
    for (const auto& [folder, message] : cases) EXPECT_EQ(preloadFailure(folder), message) << folder;
    // A batched joint's window is a size read from its file: past a chunk's longest it is refused,
    // by the preload and by a recognizer loading the folder itself.
    const auto wide = writeFolder(root / "wide-window", {"decoder", "joint", "joint_noencproj_batched"},
                                  {.batchedWindow = 6001});
    const std::string tooWide = "ASR processing failed: joint_noencproj_batched takes windows of 6001 frames (its "
                                "encoder_proj input); at most 6000 are read: rebuild it with a smaller window or remove it";
    EXPECT_EQ(preloadFailure(wide), tooWide);
    EXPECT_EQ(testhub::errorOf([&] { Manager().loadModels(wide); }), tooWide);
    // The tokenizer is read last, after every model loaded.
    LogCapture log(kCategory);
    // The message is left open and only the failure is required. The log line checked next proves
    // that the models had loaded before the tokenizer was missed.
    EXPECT_NE(preloadFailure(noTokenizer), "no failure");
    EXPECT_TRUE(hasLine(log.messages(), "Loaded shared decoder_joint.mlmodelc"));
}

TEST(SharedNemotronMultilingualModels, LogsTheLeanFusedSetTheBatchedOverrideAndAStatefulEncoder) {
    ScratchFolder scratch;
    // The value is reported in upper case, which is why the expected line below says BOGUS.
    ScopedVariable batchedUnits("VELOMIR_JOINT_BATCHED_CU", "bogus");
    {
        LogCapture log(kCategory);
        const auto shared = Shared::preload(writeFolder(scratch.path() / "b1", {"decoder_joint"}));
        EXPECT_TRUE(hasLine(log.messages(), "Lean B1 ship: bare decoder/joint omitted; using fused decode path only."));
        // The rule's line even without a batched joint.
        EXPECT_TRUE(hasLine(log.messages(), "Unknown value for VELOMIR_JOINT_BATCHED_CU: BOGUS; ignoring"));
        EXPECT_FALSE(shared.decoder || shared.joint);
    }
    {
        LogCapture log(kCategory);
        const auto shared = Shared::preload(writeFolder(scratch.path() / "bare", {"decoder", "joint"}));
        // The bare pair is a complete decode path by itself, so this preload succeeds with all
        // three fused references null and without the line about omitted models.
        EXPECT_FALSE(testing::mentions(log.messages(), "Lean B1"));
        EXPECT_FALSE(shared.decoderJoint || shared.decoderJointArgmax || shared.decoderJointNoEncProj);
    }
    const auto stateful = writeFolder(scratch.path() / "stateful", {"decoder_joint"}, {.statefulEncoder = true});
    const std::string line = "Encoder has MLState \u2014 per-stream state will be allocated on consumer init";
    // The same folder is preloaded twice and only the flag differs. With false, a stateful encoder
    // is reported as not stateful and its log line is left out, so the result depends on the
    // argument and not on the machine running the test.
    for (const bool supported : {true, false}) {
        LogCapture log(kCategory);
        EXPECT_EQ(Shared::preload(stateful, std::nullopt, supported).encoderIsStateful, supported);
        EXPECT_EQ(hasLine(log.messages(), line), supported);
    }
}

// Covers folders that hold packages instead of compiled models.
TEST(SharedNemotronMultilingualModels, CompilesPackagesAtEveryPreloadAndKeepsNothingBesideThem) {
    ScratchFolder scratch;
    const auto folder = writeFolder(scratch.path() / "packages", {"decoder_joint"}, {.packages = true});
    // The second run matters: had the first left a compiled copy in the folder, the second would
    // log "Loaded shared decoder_joint.mlmodelc" instead.
    for (int run = 0; run < 2; ++run) {
        LogCapture log(kCategory);
        Shared::preload(folder);
        EXPECT_TRUE(hasLine(log.messages(), "Compiled + loaded shared decoder_joint.mlpackage")) << run;
    }
    EXPECT_FALSE(fs::exists(folder / "encoder.mlmodelc"));
    EXPECT_FALSE(fs::exists(folder / "decoder_joint.mlmodelc"));
}

// First decodes each stream alone for a reference, then checks which objects two recognizers
// share, and last decodes both streams at the same time and expects the reference texts again.
TEST(SharedNemotronMultilingualModels, RecognizersShareTheModelsAndDecodeSideBySideOnTheirOwnState) {
    ScratchFolder scratch;
    // Both encoder kinds are run because they keep stream state differently: a stateful one has an
    // extra state object for each recognizer.
    for (const bool stateful : {false, true}) {
        const auto folder = writeFolder(scratch.path() / (stateful ? "stateful" : "plain"),
                                        {"decoder", "joint", "decoder_joint", "joint_noencproj_batched"},
                                        {.statefulEncoder = stateful});
        const auto shared = Shared::preload(folder);
        // <en> ▁Hello ▁world, and <zh> ▁你好 ".", each alone first.
        const auto first = tokens({{2, 8}, {5, 0}, {17, 1}}), second = tokens({{3, 9}, {6, 11}, {20, 3}});
        std::string alone[2];
        for (int i = 0; i < 2; ++i) {
            // A fresh recognizer for each stream, so the second reference cannot be coloured by
            // state left from the first.
            Manager manager;
            manager.loadModels(shared);
            alone[i] = decode(manager, i == 0 ? first : second);
        }
        // Ids 8, 0 and 1 were scripted: the language tag is left out of the text, and the word
        // marks become spaces, with none at the front.
        EXPECT_EQ(alone[0], "Hello world");
        // The references have to differ, or the comparison at the end could not tell when the two
        // recognizers had swapped or mixed their streams.
        EXPECT_NE(alone[0], alone[1]);

        // Created after the reference recognizers are done, so the count of initialization lines
        // below covers a and b only.
        LogCapture log(kCategory);
        Manager a, b;
        a.setLanguage("zh");
        a.loadModels(shared);
        b.loadModels(shared);
        EXPECT_EQ(a.promptId(), 101);  // the default again; the language stays chosen
        EXPECT_EQ(a.currentLanguageCode(), "zh");
        // A recognizer built from a set was given no folder, so it has none to report.
        EXPECT_EQ(a.modelDirectory(), std::nullopt);
        EXPECT_EQ(a.loadedModels().jointNoEncProjBatchedK, 4);
        // These comparisons are about identity, not content: the encoder and tokenizer must be the
        // same objects, while the step buffers, encoder states and caches must be separate, since
        // two threads are about to use them at once.
        const auto heldA = a.heldObjects(), heldB = b.heldObjects();
        EXPECT_EQ(heldA.encoder, shared.encoder);
        EXPECT_EQ(heldA.encoder, heldB.encoder);
        EXPECT_EQ(heldA.tokenizer, heldB.tokenizer);
        EXPECT_NE(heldA.encoderStepBuf, heldB.encoderStepBuf);
        // A state object needs both a stateful model and a platform that supports it. Where
        // support is missing, the test still runs through the stateless path.
        EXPECT_EQ(bool(heldA.encoderState), stateful && coreml::statefulModelsSupported());
        // Without this condition two null states would compare equal and fail the check on
        // platforms without state support.
        if (heldA.encoderState) {
            EXPECT_NE(heldA.encoderState, heldB.encoderState);
        }
        EXPECT_NE(a.streamState().cacheChannel, b.streamState().cacheChannel);
        EXPECT_NE(a.streamState().hState, b.streamState().hState);
        const auto lines = log.messages();
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "Nemotron multilingual manager initialized from shared models (1120ms chunks)."),
                  2);

        std::string together[2];
        // Each thread uses its own recognizer and writes its own array element, and join() comes
        // before either result is read, so the test adds no race of its own.
        std::thread other([&] { together[1] = decode(b, second); });
        together[0] = decode(a, first);
        other.join();
        EXPECT_EQ(together[0], alone[0]) << stateful;
        EXPECT_EQ(together[1], alone[1]) << stateful;
    }
}

// Terms given before loading are not applied afterwards by loadModels(shared). Only a second
// setVocabularyTerms, made once the tokenizer is there, yields candidates.
TEST(SharedNemotronMultilingualModels, ABuiltRecognizerKeepsItsVocabularyUntilTheTermsAreSetAgain) {
    ScratchFolder scratch;
    const auto shared = Shared::preload(writeFolder(scratch.path() / "bare", {"decoder", "joint"}));
    Manager manager;
    manager.setVocabularyTerms({CustomVocabularyTerm("Torvik")});  // no tokenizer yet: no bias
    manager.loadModels(shared);
    EXPECT_FALSE(manager.vocabularyCandidates());
    manager.setVocabularyTerms({CustomVocabularyTerm("Torvik")});
    EXPECT_TRUE(manager.vocabularyCandidates());
}

TEST(SharedNemotronMultilingualModels, NamesTheVariantByTheCodesPrefix) {
    // Case is ignored and only the beginning counts: "EN", "english" and "pt-BR" all give latin. A
    // full language name works only if it starts like its code, as "deutsch" does with "de";
    // "spanish" starts with "sp" and falls back to multilingual, as does an empty code.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"EN", "latin"},       {"english", "latin"},       {"pt-BR", "latin"}, {"deutsch", "latin"},
        {"ko", "multilingual"}, {"spanish", "multilingual"}, {"", "multilingual"}, {"ja", "multilingual"}};
    for (const auto& [code, name] : cases) EXPECT_EQ(Shared::variantName(code), name) << code;
}

TEST(SharedNemotronMultilingualModels, FindsADuplicateBlankOnlyUnderAnotherDecimalId) {
    ScratchFolder scratch;
    // The set's metadata: blank 12.
    mlbundle::writeNemotronMultilingualBundles(scratch.path(), {.droppedModels = testing::modelsAllBut({})});
    const auto metadata = scratch.path() / "metadata.json", tokenizer = scratch.path() / "tokenizer.json";
    // An entry is a duplicate when its whole key reads as an integer other than 12 and its value
    // is exactly "<blank>". So "+11" and "-1" count, "07a" and "blank" do not, and neither do
    // values with a space or other letter case. A nested object, a top-level array and JSON cut
    // short all give false rather than an error.
    const std::vector<std::pair<std::string, bool>> cases{
        {R"({"12": "<blank>", "0": "a"})", false},
        {R"({"12": "<blank>", "11": "<blank>"})", true},
        {R"({"12": "<blank>", "blank": "<blank>"})", false},
        {R"({"12": "<blank>", "07a": "<blank>"})", false},
        {R"({"+12": "<blank>"})", false},  // +12 is the blank itself
        {R"({"+11": "<blank>"})", true},
        {R"({"-1": "<blank>"})", true},
        {R"({"11": " <blank>", "10": "<BLANK>"})", false},
        {R"({"11": "<blank>", "nested": {"a": "b"}})", false},
        {R"(["<blank>"])", false},
        {R"({"11": "<blank>")", false},
    };
    for (const auto& [text, defective] : cases) {
        foundation::writeFileAtomically(tokenizer, text);
        EXPECT_EQ(Shared::tokenizerHasDuplicateBlank(tokenizer, metadata), defective) << text;
    }
    // This text is a duplicate by the rules above, so the first result below can be false only
    // because the metadata, and with it the blank's id, is missing.
    foundation::writeFileAtomically(tokenizer, R"({"11": "<blank>"})");
    EXPECT_FALSE(Shared::tokenizerHasDuplicateBlank(tokenizer, scratch.path() / "missing.json"));
    EXPECT_FALSE(Shared::tokenizerHasDuplicateBlank(scratch.path() / "missing.json", metadata));
}

// Offline mode switched on for a test's length.
class Offline {
public:
    // The switch is static and so reaches beyond this object. The destructor turns it off again
    // even when a test leaves early through a failed ASSERT or an exception, and it sets false
    // whatever the value was before.
    Offline() { ModelHub::setOfflineMode(true); }
    ~Offline() { ModelHub::setOfflineMode(false); }
};

TEST(SharedNemotronMultilingualModels, UsesACachedVariantAndKeepsATokenizerItCannotRepair) {
    ScratchFolder scratch;
    const Offline offline;
    const auto root = scratch.path();
    // A try block instead of EXPECT_THROW, since both the error's kind and its text are checked.
    // The text must name the variant path, which shows that "EN" with 1120 was resolved to
    // latin/1120ms.
    try {
        Shared::downloadVariant("EN", 1120, root);
        ADD_FAILURE() << "an offline download succeeded";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Case::networkDisabled);
        EXPECT_NE(std::string(error.what()).find("download(nemotron-multilingual/latin/1120ms)"), std::string::npos)
            << error.what();
    }
    // A refused download leaves no empty folder behind that a later call might come across.
    EXPECT_FALSE(fs::exists(root / "nemotron-multilingual"));

    // A folder whose encoder lacks its data is an interrupted download, fetched again (offline: refused).
    const auto variant = root / "nemotron-multilingual" / "multilingual" / "560ms";
    mlbundle::writeNemotronMultilingualBundles(variant, {.droppedModels = testing::modelsAllBut({"encoder"})});
    // The encoder.mlmodelc directory itself stays, so this fails unless the cache check looks
    // inside it.
    fs::remove(variant / "encoder.mlmodelc" / "coremldata.bin");
    EXPECT_THROW(Shared::downloadVariant("ko", 560, root), DownloadError);
    // With its metadata, tokenizer and whole encoder it counts as cached.
    mlbundle::writeNemotronMultilingualBundles(variant, {.droppedModels = testing::modelsAllBut({"encoder"})});
    {
        // Exactly one line is expected: for a sound tokenizer no repair is attempted, so nothing
        // is logged after the cache hit.
        LogCapture log(kCategory);
        EXPECT_EQ(Shared::downloadVariant("ko", 560, root), variant);
        EXPECT_EQ(log.messages(), (std::vector<std::string>{"Using cached multilingual variant at " + variant.string()}));
    }

    // A defective tokenizer that cannot be fetched again stays, and the stale set-aside copy goes.
    const auto tokenizer = variant / "tokenizer.json";
    // The generated metadata names 12 as the blank, which makes key 11 the duplicate.
    const std::string defective = R"({"12": "<blank>", "11": "<blank>"})";
    foundation::writeFileAtomically(tokenizer, defective);
    // Stands for a set-aside copy left by an earlier repair. Its content differs from the
    // tokenizer's, so the check below would show if it had been put back in place of the cached
    // file.
    foundation::writeFileAtomically(variant / "tokenizer.json.corrupt", "stale");
    LogCapture log(kCategory);
    // Offline mode is still on, so the repair must fail. The call returns the variant all the
    // same, because a defective tokenizer does not make the cached folder unusable.
    EXPECT_EQ(Shared::downloadVariant("ja", 560, root), variant);
    EXPECT_EQ(foundation::readFileText(tokenizer), defective);
    EXPECT_FALSE(fs::exists(variant / "tokenizer.json.corrupt"));
    const auto lines = log.messages();
    // ASSERT rather than EXPECT, because the lines are indexed next and a shorter list would be
    // read out of bounds.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Cached tokenizer.json at " + tokenizer.string() +
                            " has a corrupt duplicate '<blank>' entry \u2014 re-downloading the fixed file");
    // Only the two ends are compared, as the middle carries the text of the download error.
    EXPECT_TRUE(lines[1].starts_with("Could not re-download tokenizer.json (")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("); keeping the cached copy")) << lines[1];
}

// A cached 560 ms multilingual variant with a defective tokenizer, and a hub serving its metadata.
class SharedNemotronMultilingualRepairTest : public testing::ModelHubTest {
protected:
    void SetUp() override {
        // The base set-up comes first, before cached() and serve() are used. The hub then gets the
        // same metadata as the cached variant, while the tokenizer is left for each case to serve.
        ModelHubTest::SetUp();
        mlbundle::writeNemotronMultilingualBundles(variant(), {.droppedModels = testing::modelsAllBut({"encoder"})});
        foundation::writeFileAtomically(tokenizer(), defective);
        serve(Repo::nemotronMultilingual, "multilingual/560ms/metadata.json",
              foundation::readFileText(variant() / "metadata.json"));
    }
    fs::path variant() const { return cached(Repo::nemotronMultilingual, "multilingual/560ms"); }
    fs::path tokenizer() const { return variant() / "tokenizer.json"; }
    // Set by its initializer when the fixture is constructed, so SetUp can already write it to
    // disk.
    const std::string defective = R"({"12": "<blank>", "11": "<blank>"})";
};

TEST_F(SharedNemotronMultilingualRepairTest, TheCachedTokenizerStaysUnlessTheNewOneIsSound) {
    // The order matters. The first two cases leave the defective file in place, so the next one
    // again starts with something to repair; after the sound copy is in, no further repair would
    // be tried.
    const std::vector<std::pair<std::optional<std::string>, std::string>> served{
        {std::nullopt, defective},                                       // the download brings none
        {R"({"12": "<blank>", "10": "<blank>"})", defective},            // ...or one defective too
        {R"({"12": "<blank>", "0": "a"})", R"({"12": "<blank>", "0": "a"})"},  // a sound one replaces it
    };
    for (const auto& [hubCopy, kept] : served) {
        // Nothing in the loop withdraws a served file, so the case without a hub copy has to be
        // the first.
        if (hubCopy) serve(Repo::nemotronMultilingual, "multilingual/560ms/tokenizer.json", *hubCopy);
        // No root is passed, so the default cache location is used, and it has to match the folder
        // that cached() names.
        EXPECT_EQ(Shared::downloadVariant("ja", 560), variant());
        EXPECT_EQ(foundation::readFileText(tokenizer()), kept) << hubCopy.value_or("none");
        // The set-aside copy must be gone after failure and success alike.
        EXPECT_FALSE(fs::exists(variant() / "tokenizer.json.corrupt"));
    }
}

}  // namespace
}  // namespace velomir::sharedtest
