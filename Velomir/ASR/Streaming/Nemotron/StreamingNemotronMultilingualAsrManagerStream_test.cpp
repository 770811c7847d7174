// The multilingual recognizer streaming generated folders: what one emitted token commits, the
// step path a vocabulary bias chooses, the reuse of the token inputs, the partial callback, a
// failing chunk that stays pending, and the terminal punctuation of finish.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.hpp"

#include "Velomir/ASR/Streaming/Nemotron/testdata/MultilingualTestSupport.hpp"
#include "Velomir/ASR/Streaming/Nemotron/testdata/RecordedInputs.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include "Platform/CoreML/MLMultiArray.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"

#include <gtest/gtest.h>


// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::streamtest {
namespace {

namespace fs = std::filesystem;
using Manager = StreamingNemotronMultilingualAsrManager;
using testing::ScopedVariable;
using testing::ScratchFolder;

constexpr std::size_t kChunk = 17920;
constexpr std::int64_t kEn = 8, kZh = 9, kHello = 0, kWorld = 1, kTo = 5, kRv = 6, kIk = 7;

// Tokens in 80 ms cells of the set's tone script.
std::vector<float> tokens(const std::vector<std::pair<std::int64_t, std::int64_t>>& cellsAndIds,
                          std::size_t samples = kChunk * 5 / 2) {
    std::vector<mlbundle::EouCell> cells;
    for (const auto& [cell, id] : cellsAndIds) cells.push_back({cell, std::size_t(id)});
    return mlbundle::eouScriptedAudio(cells, samples);
}

// A folder of the encoder and the models `kept`.
fs::path writeFolder(const fs::path& folder, std::set<std::string> kept,
                     std::map<std::string, std::set<std::string>> droppedOutputs = {}) {
    kept.insert("encoder");
    mlbundle::writeNemotronMultilingualBundles(
        folder, {.droppedModels = testing::modelsAllBut(kept), .droppedOutputs = std::move(droppedOutputs)});
    return folder;
}

TEST(StreamingNemotronMultilingualStream, CommitsTokensTagsAndTheFirstLanguage) {
    ScratchFolder scratch;
    Manager manager;
    manager.loadModels(writeFolder(scratch.path() / "b1", {"decoder_joint"}));
    manager.setVocabularyTerms({CustomVocabularyTerm("Torvik")});
    std::vector<std::string> partials;
    manager.setPartialCallback([&](const std::string& text) { partials.push_back(text); });

    // <zh> ▁to rv, then <en> ▁Hello in the second chunk (frame 3: 1.36 s), a silent third chunk.
    const auto audio = tokens({{2, kZh}, {4, kTo}, {5, kRv}, {14, kEn}, {17, kHello}}, 3 * kChunk);
    EXPECT_EQ(manager.processAudio(std::span(audio).first(kChunk)), "");
    // The bias heard "▁to" and "rv": "ik" continues its term, beside the fresh start "▁to".
    const auto candidates = manager.vocabularyCandidates();
    ASSERT_TRUE(candidates);
    EXPECT_EQ(*candidates, (std::vector<NemotronVocabularyBias::Candidate>{{kTo, 4.5f}, {kIk, 4.5f}}));
    EXPECT_EQ(manager.processAudio(std::span(audio).subspan(kChunk)), "");
    EXPECT_EQ(partials, (std::vector<std::string>{"torv", "torv Hello"}));  // once per chunk that emitted
    EXPECT_EQ(manager.detectedLanguage(), "zh");

    const auto [text, timings] = manager.finishWithTokenTimings();
    EXPECT_EQ(text, "torv Hello");
    const std::vector<TokenTiming> expected{{"\u2581to", int(kTo), 0.32, 0.4, 1.0f},
                                            {"rv", int(kRv), 0.4, 0.48, 1.0f},
                                            {"\u2581Hello", int(kHello), 1.36, 1.44, 1.0f}};
    ASSERT_EQ(timings.size(), expected.size());
    for (std::size_t i = 0; i < timings.size(); ++i) {
        EXPECT_EQ(timings[i].token, expected[i].token);
        EXPECT_EQ(timings[i].tokenId, expected[i].tokenId);
        EXPECT_NEAR(timings[i].startTime, expected[i].startTime, 1e-9);
        EXPECT_NEAR(timings[i].endTime, expected[i].endTime, 1e-9);
        EXPECT_EQ(timings[i].confidence, 1.0f);
    }
    EXPECT_EQ(manager.lastFinishSummary(), (Manager::FinishSummary{5, "zh", 3}));
    EXPECT_TRUE(manager.tokenTimings().empty());
    // finish emptied the bias's history: its fresh starts are back.
    EXPECT_NE(manager.vocabularyCandidates()->front().tokenId, kIk);
}

TEST(StreamingNemotronMultilingualStream, ABiasStepsThroughTheMergedModelAndNoBiasThroughTheArgmaxOne) {
    ScratchFolder scratch;
    // The merged model of this folder lacks "c_out": a step through it fails, one through B2 does not.
    const auto folder = writeFolder(scratch.path() / "b2-b1", {"decoder_joint_argmax", "decoder_joint"},
                                    {{"decoder_joint", {"c_out"}}});
    const auto words = tokens({{5, kHello}, {17, kWorld}});
    Manager plain;
    plain.loadModels(folder);
    plain.processAudio(words);
    EXPECT_EQ(plain.finish(), "Hello world");

    Manager biased;
    biased.loadModels(folder);
    biased.setVocabularyTerms({CustomVocabularyTerm("Torvik")});
    ASSERT_TRUE(biased.canApplyVocabularyBias());
    try {
        biased.processAudio(words);
        FAIL() << "the merged model's step was not taken";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: Fused decoder_joint failed");
    }
}

TEST(StreamingNemotronMultilingualStream, ReusesTheTokenInputUnlessPreallocationIsDisabled) {
    ScratchFolder scratch;
    const auto folder = writeFolder(scratch.path() / "b2", {"decoder_joint_argmax"});
    testing::recordInputsOf(folder, "decoder_joint_argmax");
    const auto words = tokens({{5, kHello}}, kChunk);
    struct Case {
        const char* value;
        bool reused;
    };
    for (const auto& c : {Case{nullptr, true}, Case{"", false}, Case{"0", false}, Case{"1", false}}) {
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        const ScopedVariable variable("VELOMIR_DISABLE_TOKEN_PREALLOC", c.value);
        Manager manager;
        manager.loadModels(folder);
        testing::RecordedInputs::shared().take();  // the warm-up's
        manager.processAudio(words);
        std::vector<testing::RecordedInput> fed;
        for (auto& input : testing::RecordedInputs::shared().take())
            if (input.name == "token") fed.push_back(std::move(input));
        // 14 frames, one more step at the frame that emitted; the blank first, then the token.
        ASSERT_EQ(fed.size(), 15u);
        EXPECT_EQ(fed[0].firstValue, 12);
        EXPECT_EQ(fed[5].firstValue, 12);
        EXPECT_EQ(fed[6].firstValue, kHello);
        EXPECT_EQ(fed[14].firstValue, kHello);
        std::set<const coreml::MLMultiArray*> arrays;
        for (const auto& input : fed) arrays.insert(input.array.get());
        EXPECT_EQ(arrays.size(), c.reused ? 1u : fed.size());
    }
}

TEST(StreamingNemotronMultilingualStream, AFailedChunkStaysPendingAndKeepsTheDecoderStateOfItsStart) {
    ScratchFolder scratch;
    Manager manager;
    manager.loadModels(writeFolder(scratch.path() / "b1-without-c-out", {"decoder_joint"}, {{"decoder_joint", {"c_out"}}}));
    const auto before = manager.streamState();
    EXPECT_THROW(manager.processAudio(tokens({{5, kHello}})), ASRError);
    const auto after = manager.streamState();
    EXPECT_EQ(after.hState, before.hState);
    EXPECT_EQ(after.cState, before.cState);
    EXPECT_EQ(after.lastToken, before.lastToken);
    EXPECT_EQ(manager.pendingSampleCount(), kChunk * 5 / 2);
    EXPECT_EQ(manager.processedChunks(), 0);
    EXPECT_EQ(manager.chunkCount(), 1);
    // The cleanup leaves no decode path: nothing more is taken in.
    manager.cleanup();
    EXPECT_THROW(manager.processAudio(tokens({}, 100)), ASRError);
    EXPECT_EQ(manager.pendingSampleCount(), 0u);
}

TEST(StreamingNemotronMultilingualStream, TerminalPunctuationFitsTheLanguage) {
    struct Case {
        const char* text;
        std::optional<std::string> language;
        const char* expected;
    };
    for (const auto& c : {Case{"hello world", std::nullopt, "Hello world."},
                          Case{"hello world", "zh-CN", "Hello world\u3002"},
                          Case{"  hello  ", "ja", "Hello\u3002"},
                          Case{"hello world", "ZH", "Hello world."},
                          Case{"\u00e9t\u00e9", "fr", "\u00c9t\u00e9."},
                          Case{"why\uff1f", "zh", "Why\uff1f"},
                          Case{"so\u2026", std::nullopt, "So\u2026"},
                          Case{"done!", std::nullopt, "Done!"},
                          Case{"", std::nullopt, ""},
                          Case{" \n", "zh", " \n"}}) {
        EXPECT_EQ(Manager::appendingTerminalPunctuation(c.text, c.language), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace velomir::streamtest
