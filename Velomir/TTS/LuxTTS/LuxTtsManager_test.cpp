// The LuxTTS manager: its lifecycle on the generated set, the span plan and its plausibility
// check, re-draws of spans that pause too often, and the stitching of spans, with the passes
// scripted where their pauses matter.
#include "Velomir/TTS/LuxTTS/LuxTtsManager.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsTokenizer.hpp"
#include "Velomir/TTS/LuxTTS/testdata/LuxTtsTestSet.hpp"
#include "Velomir/TTS/LuxTTS/testdata/LuxTtsTestSignals.hpp"

#include <gmock/gmock.h>


namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::letterTokens;
using testing::luxTtsFailure;
using testing::toneBursts;

struct RecordedPass {
    std::vector<std::int32_t> promptTokens, textTokens;
    std::size_t promptSamples;
    std::uint64_t seed;
    float speed;
};

class LuxTtsManagerTest : public testing::LuxTtsSetTest {
protected:
    // A manager whose passes `script` makes (by pass number, from 0), recorded in `passes`.
    std::unique_ptr<LuxTtsManager> scripted(std::function<std::vector<float>(std::size_t pass)> script) {
        auto manager = std::make_unique<LuxTtsManager>(
            models(), "gpu", std::nullopt,
            [this, script](std::span<const std::int32_t> promptTokens, std::span<const std::int32_t> textTokens,
                           std::span<const float> promptSamples, std::uint64_t seed, float speed) {
                passes.push_back({{promptTokens.begin(), promptTokens.end()}, {textTokens.begin(), textTokens.end()},
                                  promptSamples.size(), seed, speed});
                LuxTtsSynthesisResult result;
                result.samples = script(passes.size() - 1);
                result.promptFrames = int(promptSamples.size() / 256);
                result.generatedFrames = int(result.samples.size() / 512) + 1;
                result.featuresLength = result.promptFrames + result.generatedFrames;
                return result;
            });
        manager->initialize();
        return manager;
    }
    std::vector<RecordedPass> passes;
};

TEST_F(LuxTtsManagerTest, SpeaksTheTextOnTheGeneratedSetAfterInitialize) {
    LuxTtsManager manager(models(), "gpu");
    const auto prompt = promptFile(tone(48000));
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(luxTtsFailure([&] { manager.synthesize("Good morning.", prompt, "This is my voice.", 1, 3, 1); }),
              "LuxTTS is not initialized. Call initialize() first.");
    manager.initialize();
    manager.initialize();
    EXPECT_TRUE(manager.isAvailable());
    const auto ready = log.messages("LuxTtsManager");
    EXPECT_EQ(std::count(ready.begin(), ready.end(), "LuxTTS ready (variant: gpu)"), 1);

    const auto result = manager.synthesize("Good morning to you.", prompt, "This is my voice.", 42, 3, 1);
    EXPECT_EQ(result.sampleRate, 48000);
    EXPECT_EQ(result.promptFrames, 188);
    EXPECT_GT(result.generatedFrames, 1);
    EXPECT_EQ(result.samples.size(), std::size_t(result.generatedFrames - 1) * 512);
    EXPECT_EQ(result.redraws, 0);
    EXPECT_EQ(result.residualPauses, 0);

    manager.unload();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(luxTtsFailure([&] { manager.synthesizePhonemes("ab", prompt, "ab", 1, 0, 1, 0); }),
              "LuxTTS is not initialized. Call initialize() first.");
    EXPECT_THAT(luxTtsFailure([&] { manager.synthesizeTokenIds(letterTokens(3), prompt, letterTokens(3), 1, 0, 1, 0); }),
                "LuxTTS is not initialized. Call initialize() first.");
}

TEST_F(LuxTtsManagerTest, APromptThatCannotBeReadOrLastsTooLong) {
    auto manager = scripted([](std::size_t) { return toneBursts(300, {{0, 300}}); });
    const fs::path missing = folder.path() / "missing.wav";
    EXPECT_THAT(luxTtsFailure([&] { manager->synthesizeTokenIds(letterTokens(3), missing, letterTokens(3), 1, 0, 1, 0); }),
                HasSubstr("LuxTTS prompt audio invalid: cannot load " + missing.string() + ": "));
    manager->synthesizeTokenIds(letterTokens(3), promptFile(tone(120000)), letterTokens(3), 1, 0, 1, 0);
    EXPECT_THAT(log.messages("LuxTtsManager"), Not(Contains(HasSubstr("LuxTTS prompt is"))));
    manager->synthesizeTokenIds(letterTokens(3), promptFile(tone(120001)), letterTokens(3), 1, 0, 1, 0);
    EXPECT_THAT(log.messages("LuxTtsManager"),
                Contains("LuxTTS prompt is 5.0 s; only the first 5.0 s condition the model while the whole transcript "
                         "sets the duration ratio — trim the clip and transcript to match"));
    EXPECT_EQ(passes.back().promptSamples, 120001u);  // the synthesizer cuts it
}

TEST_F(LuxTtsManagerTest, LongTextsBecomeBalancedSpansEachContinuingTheOneBefore) {
    auto manager = scripted([](std::size_t) { return toneBursts(600, {{0, 600}}); });
    const auto prompt = promptFile(tone(51200));  // 200 frames
    const auto one = manager->synthesizeTokenIds(letterTokens(50), prompt, letterTokens(20), 9, 0, 1, 0);
    ASSERT_EQ(passes.size(), 1u);  // 500 frames fit: one span, the pass as it came
    EXPECT_EQ(one.samples, toneBursts(600, {{0, 600}}));
    EXPECT_EQ(one.generatedFrames, 57);

    passes.clear();
    const auto two = manager->synthesizeTokenIds(letterTokens(60), prompt, letterTokens(20), 9, 0, 1, 0);
    EXPECT_THAT(log.messages("LuxTtsManager"),
                Contains("LuxTTS continuation synthesis: 60 target tokens in 2 balanced spans (≤ 46 tokens each)"));
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].seed, 9u);
    EXPECT_EQ(passes[1].seed, 9u + 64);
    EXPECT_EQ(passes[0].promptTokens, letterTokens(20));
    EXPECT_EQ(passes[1].promptTokens, passes[0].textTokens);  // the span before is the next prompt
    EXPECT_EQ(passes[0].textTokens.size() + passes[1].textTokens.size(), 60u);
    EXPECT_EQ(passes[1].promptSamples, 57u * 256);  // the previous pass at 24 kHz, fitted to its frames
    EXPECT_EQ(two.sampleRate, 48000);
    EXPECT_EQ(two.generatedFrames, 2 * 57);
    EXPECT_EQ(two.featuresLength, two.promptFrames + two.generatedFrames);

    // Seeds wrap around; only the first span takes the caller's speed.
    passes.clear();
    manager->synthesizeTokenIds(letterTokens(60), prompt, letterTokens(20), std::uint64_t(-10), 0, 1.05f, 0);
    EXPECT_THAT(log.messages("LuxTtsManager"),
                Contains("LuxTTS continuation synthesis: 60 target tokens in 2 balanced spans (≤ 49 tokens each)"));
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[1].seed, 54u);
    EXPECT_EQ(passes[0].speed, 1.05f);
    EXPECT_EQ(passes[1].speed, 1.0f);
}

TEST_F(LuxTtsManagerTest, AnImplausiblePromptIsRefusedOnlyWhenTheTextNeedsSpans) {
    auto manager = scripted([](std::size_t) { return toneBursts(300, {{0, 300}}); });
    const auto prompt = promptFile(tone(120000));  // 469 frames
    EXPECT_EQ(luxTtsFailure([&] { manager->synthesizeTokenIds(letterTokens(103), prompt, letterTokens(30), 1, 0, 1, 0); }),
              "LuxTTS input exceeds the fixed CoreML shape bucket: prompt yields 15.6 mel frames per token (plausible ≤ "
              "12) at speed 1.0, leaving spans of 29 tokens (minimum 8); trim prompt silence or check that the "
              "transcript matches the clip");
    EXPECT_TRUE(passes.empty());
    manager->synthesizeTokenIds(letterTokens(10), prompt, letterTokens(30), 1, 0, 1, 0);
    EXPECT_EQ(passes.size(), 1u);
}

TEST_F(LuxTtsManagerTest, SpansThatPauseTooOftenAreDrawnAgain) {
    const auto pauses = [](int count) {
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        for (int k = 0; k <= count; ++k) runs.emplace_back(200 * std::size_t(k), 200 * std::size_t(k) + 100);
        return toneBursts(200 * std::size_t(count) + 100, runs);
    };
    const auto prompt = promptFile(tone(24000));
    // Two pauses, then one, one and none: the first re-draw with one is kept until none comes.
    const std::vector<int> script{2, 1, 1, 0};
    auto manager = scripted([&](std::size_t pass) { return pauses(script[pass % script.size()]); });
    const auto redrawn = manager->synthesizeTokenIds(letterTokens(10), prompt, letterTokens(10), 100, 3, 1, 0);
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ((std::vector<std::uint64_t>{passes[0].seed, passes[1].seed, passes[2].seed, passes[3].seed}),
              (std::vector<std::uint64_t>{100, 101, 102, 103}));
    EXPECT_EQ(redrawn.redraws, 3);
    EXPECT_EQ(redrawn.residualPauses, 0);
    EXPECT_EQ(redrawn.samples, pauses(0));
    EXPECT_THAT(log.messages("LuxTtsManager"),
                Contains("LuxTTS span 1/1: 2 spurious pause(s) beyond the 0 the text allows; re-drawing (attempt 1)"));
    EXPECT_THAT(log.messages("LuxTtsManager"),
                Contains("LuxTTS span 1/1: 1 spurious pause(s) beyond the 0 the text allows; re-drawing (attempt 2)"));

    // Two re-draws at most: the first pass with one pause stays, and is reported.
    passes.clear();
    const auto kept = manager->synthesizeTokenIds(letterTokens(10), prompt, letterTokens(10), 100, 2, 1, 0);
    EXPECT_EQ(passes.size(), 3u);
    EXPECT_EQ(kept.redraws, 2);
    EXPECT_EQ(kept.residualPauses, 1);
    EXPECT_EQ(kept.samples, pauses(1));
    EXPECT_THAT(log.messages("LuxTtsManager"),
                Contains("LuxTTS span 1/1: 1 spurious pause(s) remain after 2 re-draws; keeping the cleanest pass"));

    // No re-draws allowed: the pauses are counted; two allowed pauses make them no excess.
    passes.clear();
    const auto counted = manager->synthesizeTokenIds(letterTokens(10), prompt, letterTokens(10), 100, 0, 1, 0);
    EXPECT_EQ(passes.size(), 1u);
    EXPECT_EQ(counted.residualPauses, 2);
    EXPECT_EQ(counted.redraws, 0);
    passes.clear();
    const auto allowed = manager->synthesizeTokenIds(letterTokens(10), prompt, letterTokens(10), 100, 3, 1, 2);
    EXPECT_EQ(passes.size(), 1u);
    EXPECT_EQ(allowed.residualPauses, 0);
}

TEST_F(LuxTtsManagerTest, SpansAreTrimmedToTheirSpeechAndCrossfaded) {
    // 200 ms of silence, 300 ms of speech, 200 ms of silence in every pass.
    auto manager = scripted([](std::size_t) { return toneBursts(700, {{200, 500}}); });
    const auto prompt = promptFile(tone(51200));
    auto target = letterTokens(60);
    const auto result = manager->synthesizeTokenIds(target, prompt, letterTokens(20), 1, 0, 1, 0);
    ASSERT_EQ(passes.size(), 2u);
    // The first keeps its leading silence and 30 ms after its speech; the last keeps its end
    // and 30 ms before its speech; 1440 samples overlap.
    const std::size_t first = 500 * 48 + 1440, second = 700 * 48 - (200 * 48 - 1440);
    EXPECT_EQ(result.samples.size(), first + second - 1440);
    EXPECT_EQ(result.samples[100], 0.0f);

    // A span that ends at a pause keeps its trailing silence.
    constexpr std::int32_t space = 1, stop = 3;  // in the generated tokens.txt
    target = letterTokens(60);
    passes.clear();
    const std::size_t cut = 30;  // the plan cuts after the break before token 30
    target[cut - 2] = stop;
    target[cut - 1] = space;
    const auto paused = manager->synthesizeTokenIds(target, prompt, letterTokens(20), 1, 0, 1, 1);
    ASSERT_EQ(passes.size(), 2u);
    ASSERT_EQ(passes[0].textTokens.size(), cut);
    EXPECT_EQ(paused.samples.size(), 700 * 48 + second - 1440);
}

TEST_F(LuxTtsManagerTest, AnOrdinarySentenceIsSpokenWithATokenForEveryPhonemeTheLexiconGives) {
    auto manager = scripted([](std::size_t) { return toneBursts(1500, {{0, 1500}}); });
    const std::string sentence = "The quick brown fox reads a book it read yesterday.";
    const auto phonemes = manager->ensureG2p()->phonemize(sentence);
    const auto prompt = promptFile(tone(48000));
    manager->synthesize(sentence, prompt, "This is my voice.", 7, 0, 1);
    std::vector<std::int32_t> spoken;
    for (const auto& pass : passes) spoken.insert(spoken.end(), pass.textTokens.begin(), pass.textTokens.end());
    // Every phoneme symbol the lexicon gives is a token of the voice's vocabulary, and only those
    // are spoken: no word was spelled out letter by letter.
    const LuxTtsTokenizer tokenizer(repository() / "tokens.txt");
    EXPECT_EQ(spoken, tokenizer.encode(phonemes));
    EXPECT_EQ(spoken.size(), unicode::codePoints(phonemes).size());
    EXPECT_EQ(phonemes.find("ˌ"), phonemes.rfind("ˌ")) << phonemes;  // only "yesterday" has one
}

}  // namespace
}  // namespace velomir
