// The multilingual recognizer over generated model folders: its stream state, the language and
// forced prefix, which models a folder's files load and which lines say so, compute-unit
// overrides, first-run compilation of packages, and the warm-up.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/testdata/MultilingualTestSupport.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using Manager = StreamingNemotronMultilingualAsrManager;
using testing::hasLine;
using testing::mentions;
using testing::ScopedVariable;
using testing::ScratchFolder;
constexpr const char* kCategory = testing::kMultilingualLogCategory;

// Reads the array by flat index and widens each element to double, so arrays of different shape or
// element type compare against plain lists.
std::vector<double> values(const coreml::MLMultiArray& array) {
    std::vector<double> out;
    for (std::size_t i = 0; i < array.count(); ++i) out.push_back(array.value(i));
    return out;
}

// The default layout writes every model of the ordinary set in compiled form. Tests pass a layout
// to drop models or outputs, or to write packages instead.
fs::path writeFolder(const fs::path& folder, const mlbundle::NemotronMultilingualBundles& layout = {}) {
    mlbundle::writeNemotronMultilingualBundles(folder, layout);
    return folder;
}

// For tests that think in terms of the models that stay, whereas the layout's field names those
// that go.
std::set<std::string> allBut(const std::set<std::string>& kept) { return testing::modelsAllBut(kept); }

TEST(StreamingNemotronMultilingualAsrManager, StartsFromTheDefaultConfigurationAndChoosesPromptsByLanguage) {
    LogCapture log(kCategory);
    Manager manager;
    EXPECT_EQ(manager.promptId(), 101);
    EXPECT_FALSE(manager.forcedPrefixEnabled());
    EXPECT_EQ(manager.detectedLanguage(), std::nullopt);
    // This starting token belongs to the built-in configuration. Once a generated folder is
    // loaded, its own blank, 12, takes over.
    EXPECT_EQ(manager.streamState().lastToken, 13087);
    // One sum stands for five checks: counts do not go below zero, so a total of zero means each
    // of them is zero.
    EXPECT_EQ(manager.chunkCount() + manager.vadSkipCount() + manager.specWindowsTotal() +
                  manager.detectedBlankSpanCount() + manager.blankRescueCount(),
              0);
    EXPECT_EQ(manager.prepNanos() + manager.encNanos() + manager.decNanos(), 0u);
    EXPECT_EQ(manager.mlConfiguration().computeUnits, coreml::MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(manager.mlConfiguration().allowLowPrecisionAccumulationOnGPU);
    EXPECT_TRUE(log.messages().empty());  // creation logs nothing

    // No language is treated as "auto" in the log and selects the default prompt, 101. The number
    // set directly on the next line then replaces it without logging anything, which the exact log
    // comparison further down confirms.
    manager.setLanguage(std::nullopt);
    manager.setPromptId(7);
    EXPECT_EQ(manager.promptId(), 7);
    EXPECT_EQ(manager.currentLanguageCode(), std::nullopt);
    // Prompt ids go to the encoder as 32-bit integers, and 2 to the power 40 does not fit. The
    // call throws instead of truncating, and the earlier id 7 is kept.
    EXPECT_THROW(manager.setPromptId(std::int64_t(1) << 40), std::out_of_range);
    EXPECT_EQ(manager.promptId(), 7);
    // Switched on before any model: nothing to seed.
    manager.setUseForcedPrefix(true);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Prompt id set to 101 for language auto", "Forced prefix enabled"}));
    EXPECT_EQ(manager.streamState().lastToken, 13087);
    EXPECT_EQ(manager.detectedLanguage(), std::nullopt);
}

TEST(StreamingNemotronMultilingualAsrManager, LoadsEveryPathOfAFullFolderAndStartsAFreshStream) {
    ScratchFolder scratch;
    const auto folder = writeFolder(scratch.path() / "full");
    LogCapture log(kCategory);
    Manager manager;
    manager.loadModels(folder);

    // The whole log is compared, order included, so adding, removing or moving a line in the load
    // path means changing this list. The capture begins before the manager is made.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Loading Nemotron multilingual CoreML models from " + folder.string() + "...",
                                  "Loaded multilingual config: 1120ms chunks, vocab=12, 128 prompts, default=101",
                                  "Loaded decoder_joint_argmax \u2014 using triple-fusion inner-loop path",
                                  "Loaded joint_noencproj_batched \u2014 smart speculative-blank path available",
                                  "Smart-spec K = 4 (from joint_noencproj_batched encoder_proj input shape)",
                                  "Smart-spec: enabled (default-on; assets present; K=4)",
                                  "Model warm-up complete",
                                  "Nemotron multilingual models loaded successfully (1120ms chunks).",
                              }));
    const auto loaded = manager.loadedModels();
    EXPECT_TRUE(loaded.encoder && loaded.decoder && loaded.joint && loaded.decoderJointArgmax &&
                loaded.jointNoEncProjBatched && loaded.tokenizer);
    // B2 found first: B3 and B1 are never probed.
    EXPECT_FALSE(loaded.decoderJointNoEncProj || loaded.decoderJoint || loaded.statefulEncoder);
    // The batch size comes from the model's encoder_proj input shape, not from a constant. The
    // warm-up uses the same value to shape its zero input.
    EXPECT_EQ(loaded.jointNoEncProjBatchedK, 4);
    EXPECT_EQ(manager.modelDirectory(), folder);

    // The warm-up ran on the fresh state and left it as the first chunk expects.
    const auto state = manager.streamState();
    EXPECT_EQ(state.cacheChannel->shape(), (coreml::MLShape{1, 2, 8, 16}));
    EXPECT_EQ(state.cacheTime->shape(), (coreml::MLShape{1, 2, 16, 4}));
    // The cache length is a single element that starts at 1 in this set, so a fresh stream is not
    // simply all zeros.
    EXPECT_EQ(values(*state.cacheLen), std::vector<double>{1});
    EXPECT_EQ(state.hState->shape(), (coreml::MLShape{2, 1, 640}));
    // 2 x 1 x 640 = 1280 values. They must still be zero here: the warm-up feeds these very arrays
    // to the decoder and drops what it returns.
    EXPECT_EQ(values(*state.hState), std::vector<double>(1280, 0.0));
    EXPECT_EQ(values(*state.cState), std::vector<double>(1280, 0.0));
    // The blank of a 12-token vocabulary, which is where decoding starts when nothing has been
    // seeded.
    EXPECT_EQ(state.lastToken, 12);
    EXPECT_EQ(manager.promptId(), 101);
}

TEST(StreamingNemotronMultilingualAsrManager, SeedsTheDecoderWithTheLanguageTagWhenTheForcedPrefixIsOn) {
    ScratchFolder scratch;
    const auto folder = writeFolder(scratch.path() / "full");
    Manager manager;
    manager.setUseForcedPrefix(true);
    manager.loadModels(folder);  // loading never seeds
    EXPECT_EQ(manager.streamState().lastToken, 12);

    LogCapture log(kCategory);
    // Setting a language on a loaded manager does two things: it picks the prompt, here 1, and it
    // runs the decoder on the language's tag token, here 8. The second needs the forced prefix and
    // a loaded decoder.
    manager.setLanguage("en");
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"Prompt id set to 1 for language en",
                                                        "Forced prefix: seeded decoder with lang-tag token id 8 for en"}));
    auto seeded = manager.streamState();
    EXPECT_EQ(seeded.lastToken, 8);
    // The state has moved away from zero, which shows that the tag went through the decoder and
    // was not merely noted as the last token.
    EXPECT_NE(values(*seeded.hState), std::vector<double>(1280, 0.0));
    EXPECT_EQ(manager.detectedLanguage(), "en");  // before any audio

    // No tag for the code as given (the prompt lookup's looser forms do not apply): nothing moves.
    for (const char* code : {"xx", "en_US"}) {
        manager.setLanguage(code);
        EXPECT_TRUE(hasLine(log.messages(), std::string("Forced prefix: no lang-tag token for ") + code + "; skipping seed"));
        // This compares pointers, so the state array must be the very same object as before, not a
        // new one with equal contents.
        EXPECT_EQ(manager.streamState().hState, seeded.hState);
        EXPECT_EQ(manager.streamState().lastToken, 8);
    }
    EXPECT_EQ(manager.promptId(), 1);  // en_US reaches "en" through its looser forms
    EXPECT_EQ(manager.detectedLanguage(), "en");

    // A new stream seeds again; with the prefix off it starts from the blank.
    manager.setLanguage("fr");
    // The reset seeds again from the language still in force. The tag of "fr" is token 10, so the
    // stream starts there and not from the blank.
    manager.reset();
    EXPECT_EQ(manager.streamState().lastToken, 10);
    EXPECT_EQ(manager.detectedLanguage(), "fr");
    manager.setUseForcedPrefix(false);
    manager.reset();
    // With the prefix off, a reset restores all three parts together: the blank as last token, no
    // detected language, and zeroed decoder state. Stale state left beside a fresh token would
    // carry the old prefix into the new stream.
    EXPECT_EQ(manager.streamState().lastToken, 12);
    EXPECT_EQ(manager.detectedLanguage(), std::nullopt);
    EXPECT_EQ(values(*manager.streamState().hState), std::vector<double>(1280, 0.0));

    manager.cleanup();
    EXPECT_FALSE(manager.loadedModels().encoder || manager.loadedModels().decoder || manager.loadedModels().tokenizer);
    // After cleanup the state arrays are gone, not zeroed. Code that runs models has to allow for
    // null here, as the warm-up does by returning early.
    EXPECT_EQ(manager.streamState().hState, nullptr);
}

TEST(StreamingNemotronMultilingualAsrManager, ADecoderWithoutItsStateOutputsIsNotSeeded) {
    ScratchFolder scratch;
    // Only c_out is taken away while h_out stays, so this checks that one output alone is not
    // enough to seed from.
    const auto folder = writeFolder(scratch.path() / "no-c-out", {.droppedOutputs = {{"decoder", {"c_out"}}}});
    Manager manager;
    manager.loadModels(folder);
    manager.setUseForcedPrefix(true);
    LogCapture log(kCategory);
    manager.setLanguage("zh");
    EXPECT_TRUE(hasLine(log.messages(foundation::SystemLogType::error),
                    "Forced prefix: decoder did not return h_out/c_out; skipping"));
    // A failed seed changes nothing: the last token is still the blank, and no language is
    // reported as detected although "zh" was requested.
    EXPECT_EQ(manager.streamState().lastToken, 12);
    EXPECT_EQ(manager.detectedLanguage(), std::nullopt);
}

// Which models a folder's files load, and the path lines the load writes.
TEST(StreamingNemotronMultilingualAsrManager, TheFilesOfAFolderDecideItsDecodePaths) {
    struct Case {
        const char* name;
        std::set<std::string> dropped;
        std::set<std::string> loaded;
        std::vector<std::string> lines;
    };
    // Each row gives the models left out of the folder, the models expected to load besides the
    // encoder, and the lines expected in the log. In the second row decoder_joint is on disk but
    // not expected: probing stops at the first step decoder found, and B3 comes before B1.
    const Case cases[] = {
        {"encoder only", allBut({"encoder"}), {},
         {"Smart-spec: assets missing (joint_noencproj_batched.mlpackage); falling back to legacy inner loop"}},
        {"B3 without B2", {"decoder_joint_argmax"}, {"decoder", "joint", "decoder_joint_noencproj", "joint_noencproj_batched"},
         {"Loaded decoder_joint_noencproj \u2014 using B3+B1 inner-loop path"}},
        {"B1 alone", allBut({"encoder", "decoder_joint"}), {"decoder_joint"},
         {"Loaded decoder_joint \u2014 using merged inner-loop path"}},
        {"bare pair", allBut({"encoder", "decoder", "joint"}), {"decoder", "joint"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        const auto folder = writeFolder(scratch.path() / "set", {.droppedModels = c.dropped});
        LogCapture log(kCategory);
        Manager manager;
        manager.loadModels(folder);
        const auto loaded = manager.loadedModels();
        const std::map<std::string, bool> fields{{"decoder", loaded.decoder},
                                                 {"joint", loaded.joint},
                                                 {"decoder_joint_argmax", loaded.decoderJointArgmax},
                                                 {"decoder_joint_noencproj", loaded.decoderJointNoEncProj},
                                                 {"decoder_joint", loaded.decoderJoint},
                                                 {"joint_noencproj_batched", loaded.jointNoEncProjBatched}};
        // Checks both directions: a listed model must be loaded, and one that is not listed must
        // be absent.
        for (const auto& [stem, present] : fields) EXPECT_EQ(present, c.loaded.contains(stem)) << stem;
        for (const auto& line : c.lines) EXPECT_TRUE(hasLine(log.messages(), line)) << line;
        // A folder with just the encoder logs the fallback to the "legacy inner loop", which is
        // different wording and must not match. The bare pair logs no path line at all. The
        // std::string makes the name comparison one of text instead of pointers.
        EXPECT_EQ(mentions(log.messages(), "inner-loop path"), !c.lines.empty() && c.name != std::string("encoder only"));
        // Even a folder with no decoder counts as a successful load, so success says nothing about
        // which decode path is available.
        EXPECT_TRUE(hasLine(log.messages(), "Nemotron multilingual models loaded successfully (1120ms chunks)."));
    }
}

TEST(StreamingNemotronMultilingualAsrManager, RefusesABatchedJointWithoutBothBareModels) {
    ScratchFolder scratch;
    // The fused step decoder is still in this folder and could decode by itself. The load is
    // refused all the same, because the batched joint depends on the bare decoder and joint.
    const auto folder = writeFolder(scratch.path() / "set", {.droppedModels = {"joint"}});
    Manager manager;
    try {
        manager.loadModels(folder);
        // Reached only if loading did not throw; without it the test would pass silently.
        FAIL() << "loaded";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(),
                     "ASR processing failed: Smart-spec asset joint_noencproj_batched present but bare decoder/joint "
                     "missing \u2014 K=4 needs both. Either add them or remove the smart-spec asset.");
    }
}

TEST(StreamingNemotronMultilingualAsrManager, NamesTheMissingFilesOfAFolder) {
    ScratchFolder scratch;
    const auto empty = scratch.path() / "empty";
    fs::create_directories(empty);
    const auto noEncoder = writeFolder(scratch.path() / "no-encoder", {.droppedModels = {"encoder"}});
    const auto noTokenizer = writeFolder(scratch.path() / "no-tokenizer");
    fs::remove(noTokenizer / "tokenizer.json");
    const auto hugeCache = writeFolder(scratch.path() / "huge-cache", {.droppedModels = allBut({"encoder"})});
    // Replaces the metadata with a cache shape of 1 x 24 x 70 x 10^12, about 1.7 x 10^15 elements,
    // far more than can be allocated. The encoder itself is intact, so the metadata alone causes
    // the failure.
    std::ofstream(hugeCache / "metadata.json") << R"({"cache_channel_shape": [1, 24, 70, 1000000000000]})";

    // Returns the error text along with what the manager still holds after the throw. A load that
    // succeeds returns "loaded", so an unexpected success shows up in the comparison.
    const auto failure = [](const fs::path& folder) {
        Manager manager;
        try {
            manager.loadModels(folder);
        } catch (const std::exception& error) {
            return std::pair(std::string(error.what()), manager.loadedModels());
        }
        return std::pair(std::string("loaded"), manager.loadedModels());
    };
    EXPECT_EQ(failure(empty).first, "ASR processing failed: metadata.json not found at " + (empty / "metadata.json").string() +
                                        ". The multilingual variant requires it for prompt_dictionary and lang_tag_token_ids.");
    EXPECT_EQ(failure(noEncoder).first,
              "ASR processing failed: Could not find encoder.mlmodelc or encoder.mlpackage in " + noEncoder.string());
    // The tokenizer is read after every model: those stay loaded.
    const auto [tokenizerError, kept] = failure(noTokenizer);
    EXPECT_NE(tokenizerError, "loaded");
    EXPECT_TRUE(kept.encoder && kept.decoderJointArgmax && !kept.tokenizer);
    // The error has to name the metadata key at fault. The rest of its text is left open.
    EXPECT_NE(failure(hugeCache).first.find("cache_channel_shape"), std::string::npos);
    // The oversized shape is refused before the encoder is loaded, unlike a missing tokenizer,
    // which is noticed after the models are in place.
    EXPECT_FALSE(failure(hugeCache).second.encoder);
}

TEST(StreamingNemotronMultilingualAsrManager, AnOverrideVariableSetsTheComputeUnitsOfItsModelAlone) {
    ScratchFolder scratch;
    const auto full = writeFolder(scratch.path() / "full");
    const auto mergedOnly = writeFolder(scratch.path() / "merged", {.droppedModels = allBut({"encoder", "decoder_joint"})});
    // The configuration models get without an override, taken from a manager that has loaded
    // nothing. The checks below compare against it.
    const auto base = Manager().mlConfiguration();
    {
        // The value is given in lower case and logged in upper case, so case does not matter in
        // these names.
        ScopedVariable units("VELOMIR_ENCODER_CU", "cpu_and_gpu");
        LogCapture log(kCategory);
        Manager manager;
        manager.loadModels(full);
        EXPECT_TRUE(hasLine(log.messages(), "VELOMIR_ENCODER_CU=CPU_AND_GPU \u2192 MLComputeUnits.1"));
        // The expected configuration is built from scratch with one field changed. The override
        // does not start from the manager's own configuration, which allows low-precision
        // accumulation.
        coreml::MLModelConfiguration cpuAndGpu;
        cpuAndGpu.computeUnits = coreml::MLComputeUnits::cpuAndGPU;
        EXPECT_EQ(manager.modelConfiguration("encoder"), cpuAndGpu);  // no low-precision accumulation
        EXPECT_EQ(manager.modelConfiguration("decoder"), base);
    }
    // "GPU" is not one of the accepted names. An empty value counts as an unknown name, not as an
    // unset variable, and a leading space is not forgiven. Each of them logs an error and leaves
    // the encoder with the base configuration.
    for (const char* value : {"GPU", "", " CPU"}) {
        ScopedVariable units("VELOMIR_ENCODER_CU", value);
        LogCapture log(kCategory);
        Manager manager;
        manager.loadModels(full);
        EXPECT_TRUE(hasLine(log.messages(foundation::SystemLogType::error),
                        std::string("Unknown value for VELOMIR_ENCODER_CU: ") + value + "; ignoring"));
        EXPECT_EQ(manager.modelConfiguration("encoder"), base);
    }
    {
        // The fused-argmax variable does not act on decoder_joint, and an absent joint reads none.
        ScopedVariable fused("VELOMIR_DECODERJOINT_CU", "CPU");
        ScopedVariable joint("VELOMIR_JOINT_CU", "CPU");
        LogCapture log(kCategory);
        Manager manager;
        manager.loadModels(mergedOnly);
        EXPECT_FALSE(mentions(log.messages(), "VELOMIR_"));
        EXPECT_EQ(manager.modelConfiguration("decoder_joint"), base);
    }
}

TEST(StreamingNemotronMultilingualAsrManager, TheSmartSpeculativeLineFollowsItsVariableAndAssets) {
    ScratchFolder scratch;
    const auto full = writeFolder(scratch.path() / "full");
    const auto lean = writeFolder(scratch.path() / "lean", {.droppedModels = allBut({"encoder", "decoder_joint"})});
    const std::string missing = "Smart-spec: assets missing (joint_noencproj_batched.mlpackage); falling back to legacy inner loop";
    struct Case {
        const char* value;
        fs::path folder;
        std::string line;
        foundation::SystemLogType level;
    };
    // The level shows whether anyone asked for the feature. With assets absent, a variable that is
    // set makes the line an error, and an unset one makes it plain information. "off" does not
    // count as false, so it requests the feature just as "1" does. "No" disables it and is logged
    // in its original spelling.
    const Case cases[] = {
        {"No", full, "Smart-spec: explicitly disabled via VELOMIR_ENABLE_SMART_SPECULATIVE=No", foundation::SystemLogType::info},
        {"1", lean, missing, foundation::SystemLogType::error},
        {"off", lean, missing, foundation::SystemLogType::error},
        {nullptr, lean, missing, foundation::SystemLogType::info},
        {"off", full, "Smart-spec: enabled (default-on; assets present; K=4)", foundation::SystemLogType::info},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        ScopedVariable variable("VELOMIR_ENABLE_SMART_SPECULATIVE", c.value);
        LogCapture log(kCategory);
        Manager().loadModels(c.folder);
        // Reads only the messages of the expected level, so the right text at the wrong level
        // fails.
        EXPECT_TRUE(hasLine(log.messages(c.level), c.line));
        const auto lines = log.messages();
        // Counts over all levels that exactly one outcome line was written. The colon in the
        // prefix matters: a full folder also logs "Smart-spec K = 4", which is a detail and not an
        // outcome.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const auto& line) { return line.starts_with("Smart-spec:"); }),
                  1);
    }
}

TEST(StreamingNemotronMultilingualAsrManager, ExplicitlyFalseIsZeroFalseOrNoInAnyCase) {
    for (const char* value : {"0", "false", "FALSE", "No", "no"}) EXPECT_TRUE(Manager::isExplicitlyFalse(value)) << value;
    // Everything outside the three accepted words means "not false", including an empty value and
    // words with stray spaces. A feature that is on by default therefore stays on after a mistyped
    // value.
    for (const char* value : {"", "off", "1", "false ", " no"}) EXPECT_FALSE(Manager::isExplicitlyFalse(value)) << value;
    EXPECT_FALSE(Manager::isExplicitlyFalse(std::nullopt));
}

TEST(StreamingNemotronMultilingualAsrManager, BacksEveryOutputButTheStateOnes) {
    ScratchFolder scratch;
    const auto folder = writeFolder(scratch.path() / "full");
    // Collects the names into a set so the comparison does not depend on the order of the
    // backings.
    const auto keys = [](const coreml::MLPredictionOptions& options) {
        std::set<std::string> names;
        for (const auto& [name, array] : options.outputBackings) names.insert(name);
        return names;
    };
    const auto encoder = coreml::MLModel::load(folder / "encoder.mlmodelc");
    const auto decoder = coreml::MLModel::load(folder / "decoder.mlmodelc");
    // A backing array is written again by each prediction that uses the same options. Outputs that
    // become the next call's input must not share such an array, or they would be overwritten
    // while still needed. The encoder's cache outputs and the decoder's h_out and c_out are
    // therefore left out.
    EXPECT_EQ(keys(*Manager::makeOutputBackingOptions(encoder.get())), (std::set<std::string>{"encoded", "encoder_proj"}));
    EXPECT_EQ(keys(*Manager::makeOutputBackingOptions(decoder.get())), (std::set<std::string>{"decoder_out"}));
    EXPECT_EQ(Manager::makeOutputBackingOptions(nullptr), std::nullopt);
    // A model whose only outputs are state outputs gets no options.
    const auto stateOnly = writeFolder(scratch.path() / "state-only", {.droppedOutputs = {{"decoder", {"decoder_out"}}}});
    // With nothing to back, the result is no options at all, not an empty set, so callers need a
    // default, as the warm-up has with value_or. The loaded model is a temporary that lives until
    // the end of this expression, which is long enough for the raw pointer.
    EXPECT_EQ(Manager::makeOutputBackingOptions(coreml::MLModel::load(stateOnly / "decoder.mlmodelc").get()), std::nullopt);
}

TEST(StreamingNemotronMultilingualAsrManager, CompilesAPackageOnceAndKeepsItBesideIt) {
    ScratchFolder scratch;
    const auto folder = writeFolder(scratch.path() / "packages", {.packages = true});
    {
        // Each load has a capture in its own block, so the lines of the first cannot satisfy or
        // spoil the checks on the second.
        LogCapture log(kCategory);
        Manager().loadModels(folder);
        EXPECT_TRUE(hasLine(log.messages(), "Compiling encoder.mlpackage to .mlmodelc (first run only)..."));
        EXPECT_TRUE(hasLine(log.messages(), "Compiling decoder_joint_argmax.mlpackage to .mlmodelc (first run only)..."));
        // B2 found: the packages of B3 and B1 are never compiled.
        EXPECT_FALSE(mentions(log.messages(), "Compiling decoder_joint.mlpackage"));
        // Looks for a file inside the compiled folder and not just for the folder, so an empty
        // directory would not pass.
        EXPECT_TRUE(fs::exists(folder / "encoder.mlmodelc" / "coremldata.bin"));
        EXPECT_FALSE(fs::exists(folder / "decoder_joint.mlmodelc"));
    }
    {
        LogCapture log(kCategory);
        // The second manager shares nothing with the first except the disk, so the absence of
        // compile lines shows that the compiled folders were found and reused.
        Manager().loadModels(folder);
        EXPECT_FALSE(mentions(log.messages(), "Compiling"));
    }
    // A package that does not read: the compiler's error, naming it, and no compiled folder.
    const auto broken = writeFolder(scratch.path() / "broken", {.packages = true, .droppedModels = allBut({"encoder"})});
    // A lone brace is not valid JSON, so the package is present but its manifest cannot be read.
    std::ofstream(broken / "encoder.mlpackage" / "Manifest.json", std::ios::trunc) << "{";
    try {
        Manager().loadModels(broken);
        FAIL() << "loaded";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("encoder.mlpackage"), std::string::npos) << error.what();
    }
    // A compiled folder beside the package is used in preference to it, as the second load above
    // shows. A half-written one left here would be picked up by the next load.
    EXPECT_FALSE(fs::exists(broken / "encoder.mlmodelc"));
}

TEST(StreamingNemotronMultilingualAsrManager, AReadOnlyFolderCompilesToTheTemporaryFolderEachTime) {
    ScratchFolder scratch;
    const auto folder = writeFolder(scratch.path() / "read-only", {.packages = true, .droppedModels = allBut({"encoder"})});
    // Takes away only the write permissions of the folder itself. The packages inside can still be
    // read, so compiling works and just storing the result fails.
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // A superuser is not held back by permission bits. The folder would then accept the compiled
    // model and the fallback would never run, so the test is skipped.
    if (::access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "this user writes into read-only folders";
    ScratchFolder temporary;
    // Sends temporary files to a folder that nothing else uses, so finding it empty later proves
    // that the compiled copies were removed.
    ScopedVariable temporaryFolder("TMPDIR", temporary.path().c_str());
    // Two loads show that the fallback stores nothing: the second has to compile again and gives
    // the same warning.
    for (int load = 0; load < 2; ++load) {
        LogCapture log(kCategory);
        Manager().loadModels(folder);
        // The reason in brackets depends on the system, so the fixed text before and after it is
        // checked separately. The warning is captured under the error type.
        EXPECT_TRUE(mentions(log.messages(foundation::SystemLogType::error), "Could not cache compiled model next to .mlpackage ("));
        EXPECT_TRUE(mentions(log.messages(), "); using temp path."));
        EXPECT_TRUE(fs::is_empty(temporary.path()));  // each compiled copy removed once loaded
    }
    EXPECT_FALSE(fs::exists(folder / "encoder.mlmodelc"));
}

TEST(StreamingNemotronMultilingualAsrManager, AStatefulEncoderGetsItsStateWhereThePlatformRunsThem) {
    ScratchFolder scratch;
    const auto folder = writeFolder(scratch.path() / "stateful", {.statefulEncoder = true});
    const std::string line = "Loaded stateful encoder (MLState cache) \u2014 using ANE-resident cache path";
    {
        LogCapture log(kCategory);
        Manager manager;
        manager.loadModels(folder);
        EXPECT_TRUE(hasLine(log.messages(), line));
        // The stream must hold an encoder state as well as the loaded model. The log line alone
        // would not show that one was made.
        EXPECT_TRUE(manager.streamState().hasEncoderState);
        EXPECT_TRUE(hasLine(log.messages(), "Model warm-up complete"));
    }
    {
        LogCapture log(kCategory);
        // The same folder with the second constructor argument false, which stands for a platform
        // that does not run stateful models. The load still succeeds, but without the stateful
        // line and without an encoder state.
        Manager manager(std::nullopt, false);
        manager.loadModels(folder);
        EXPECT_FALSE(hasLine(log.messages(), line));
        EXPECT_FALSE(manager.streamState().hasEncoderState);
    }
}

}  // namespace
}  // namespace velomir
