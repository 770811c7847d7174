/*
 * Checks the token helpers on hand-made values, then runs the whole pipeline on small generated
 * model bundles and scripted audio. A script places words as pairs of cell and slot, and slot n
 * comes out as token 20 + n, so the expected ids can be read from the script. Bundles are written
 * once per name and shared between tests, so a test that alters one works on a copy. Refusals are
 * compared as full message text through errorOf. The decoder step counts are checked beside the
 * tokens, as they show where a decode stopped.
 */
#include "Velomir/ASR/Offline/Cohere/CoherePipeline.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/ASR/Offline/Cohere/CohereAsrError.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/CohereBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <map>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using TokenIds = std::vector<std::int64_t>;
using DecoderVariant = CoherePipeline::DecoderVariant;
using testhub::errorOf;


TEST(CohereAsrConfig, LanguagesAndThePrompt) {
    using CohereAsrConfig::Language;
    // The header promises fourteen languages. The codes are matched by case, so "vi" is found and
    // "EN" is not.
    EXPECT_EQ(allCases<Language>().size(), 14u);
    EXPECT_EQ(fromRawValue<Language>("vi"), Language::vietnamese);
    EXPECT_EQ(fromRawValue<Language>("EN"), std::nullopt);
    EXPECT_EQ(CohereAsrConfig::displayName(Language::greek), "Greek");
    // The array type fixes the length at ten, and the step counts expected further down rest on
    // that length.
    EXPECT_EQ(CohereAsrConfig::prompt(Language::korean),
              (std::array<std::int64_t, 10>{13764, 7, 4, 16, 110, 110, 5, 9, 11, 13}));
}

TEST(CohereTokens, RepetitionPenaltyAndNgramBlocking) {
    // Under a penalty of 2 the 4 is halved and the -4 doubled, so both move down. Dividing a
    // negative score would raise it instead. Ids 2 and 3 are not in the history and stay at 1.
    std::vector<float> scores = {4, -4, 1, 1};
    const TokenIds history = {0, 1, 1, 1, 9};
    CoherePipeline::applyRepetitionPenalty(scores, history, 2);
    EXPECT_EQ(scores, (std::vector<float>{2, -8, 1, 1}));  // id 1 three times: once; 9 is no position
    // A penalty of 1 divides and multiplies by one, so the scores from the first call stay as they
    // are.
    CoherePipeline::applyRepetitionPenalty(scores, history, 1);
    EXPECT_EQ(scores, (std::vector<float>{2, -8, 1, 1}));

    struct Case {
        TokenIds history;
        int size;
        std::vector<std::int64_t> banned;
    };
    // For size 3 the last two ids 5 6 were followed by 7 before, so 7 is banned. A history with no
    // earlier match, or shorter than size - 1, bans nothing. Size 1 has an empty prefix, which
    // matches everywhere, so each id already said is banned.
    const Case cases[] = {
        {{5, 6, 5}, 2, {6}}, {{5, 6}, 2, {}}, {{5}, 3, {}}, {{5, 6, 5}, 0, {}}, {{5, 6, 7, 5, 6}, 3, {7}}, {{2, 7}, 1, {2, 7}},
    };
    for (const Case& c : cases) {
        std::vector<float> ngram(8, 0.0f);
        CoherePipeline::applyNoRepeatNgram(ngram, c.history, c.size);
        std::vector<std::int64_t> banned;
        for (std::size_t id = 0; id < ngram.size(); ++id)
            if (ngram[id] == CoherePipeline::bannedScore) banned.push_back(std::int64_t(id));
        EXPECT_EQ(banned, c.banned) << ::testing::PrintToString(c.history) << " n " << c.size;
    }
}

TEST(CohereTokens, DetokenizeDecodesBytePiecesAndSkipsControls) {
    // The odd entries each aim at one rule: 1 is a known id below 5, 9 looks like a byte piece
    // without hex digits, 10 is a control piece, 12 is empty and 13 has a sign in front of its
    // digit.
    const TokenVocabulary vocabulary = {{1, "one"},       {5, "\u2581Hel"}, {6, "lo"},    {7, "<0xC3>"},  {8, "<0xA9>"},
                                        {9, "<0xZZ>"},   {10, "<|en|>"},  {11, "\u2581w"}, {12, ""},    {13, "<0x+A>"}};
    struct Case {
        TokenIds ids;
        std::string text;
    };
    // C3 A9 together are é, while C3 followed by plain text is an unfinished sequence and becomes
    // U+FFFD. In the fourth case 1, 10, 12 and 99 all vanish, leaving "Hello". "<0x+A>" is read as
    // byte 10, a newline, which stays because only spaces and tabs are trimmed.
    const Case cases[] = {
        {{5, 6, 7, 8}, "Helloé"},
        {{5, 7, 6}, "Hel\uFFFDlo"},
        {{9}, "<0xZZ>"},
        {{1, 10, 5, 12, 99, 6}, "Hello"},
        {{11, 10, 11}, "w w"},
        {{13}, "\n"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CoherePipeline::detokenize(c.ids, vocabulary), c.text) << ::testing::PrintToString(c.ids);
    EXPECT_EQ(CoherePipeline::detokenize(TokenIds{5, 6}, {}), "");
    EXPECT_EQ(CoherePipeline::byteValue("<0xff>"), 255);
    // The closing bracket is part of the form, so a piece without it is no byte.
    EXPECT_EQ(CoherePipeline::byteValue("<0x0A"), std::nullopt);
    EXPECT_EQ(CoherePipeline::byteValue("<0x-1>"), std::nullopt);
    // The first list ends with 6 7 8 9 and the second starts with it: four tokens, just enough to
    // join, so the run appears once.
    EXPECT_EQ(CoherePipeline::mergeTokens({1, 2, 5, 6, 7, 8, 9}, {6, 7, 8, 9, 10, 11}, 32, 4),
              (TokenIds{1, 2, 5, 6, 7, 8, 9, 10, 11}));
    // Here the shared run 7 8 9 has three tokens, one short of the minimum, so the second list is
    // appended whole and the run appears twice.
    EXPECT_EQ(CoherePipeline::mergeTokens({1, 2, 5, 6, 7, 8, 9}, {7, 8, 9, 10}, 32, 4),
              (TokenIds{1, 2, 5, 6, 7, 8, 9, 7, 8, 9, 10}));
}

// The generated set, written once for the whole test program.
const fs::path& cohereSet(const std::string& name, const mlbundle::CohereBundles& layout = {}) {
    static testhub::TemporaryFolder root;
    static std::map<std::string, fs::path> written;
    // The name alone is the key: the layout counts only on the first call for a name, so a
    // different layout needs a name of its own. The returned reference stays valid as sets are
    // added, since std::map does not move its elements.
    auto [at, added] = written.try_emplace(name, root.path() / name);
    if (added) mlbundle::writeCohereBundles(at->second, layout);
    return at->second;
}

// One generated folder holds the encoder, both decoder variants and the vocabulary, so it serves
// as all three directories.
CoherePipeline::LoadedModels modelsOf(const fs::path& folder, DecoderVariant variant = DecoderVariant::v2) {
    return CoherePipeline::loadModels(folder, folder, folder, variant, coreml::MLComputeUnits::cpuOnly);
}

// The pipeline holds a mutex and can be neither copied nor moved. Returning it works because the
// object is built directly in the caller's variable, so this must stay a single return expression.
CoherePipeline standardPipeline() { return CoherePipeline(CohereMelFeatures(CohereMelFeatures::Config::standard())); }

TEST(CohereModels, LoadingChecksTheDecoderAndTheVocabulary) {
    testhub::TemporaryFolder folder;
    // Copied first, because the v1 decoder is deleted next and the shared set must stay whole for
    // the other tests.
    fs::copy(cohereSet("fp16"), folder.path(), fs::copy_options::recursive);
    fs::remove_all(folder.path() / "cohere_decoder_cache_external.mlmodelc");
    const auto decoderPath = (folder.path() / "cohere_decoder_cache_external.mlmodelc").string();
    EXPECT_EQ(errorOf([&] { modelsOf(folder.path(), DecoderVariant::v1); }),
              "Model not found: Decoder not found at " + decoderPath + " (variant: v1).");

    testhub::TemporaryFolder vocabularies;
    const auto& internal = cohereSet("no-k-cache-0", {.withoutKCache0 = true});
    const auto internalPath = (internal / "cohere_decoder_cache_external_v2.mlmodelc").string();
    // Refused before the vocabulary (none in this folder) is read.
    EXPECT_EQ(errorOf([&] {
                  CoherePipeline::loadModels(internal, internal, vocabularies.path(), DecoderVariant::v2, coreml::MLComputeUnits::cpuOnly);
              }),
              "Decoding failed: Decoder at " + internalPath + " is not cache-external (missing k_cache_0).");

    testhub::CapturedLog log;
    struct Case {
        std::string json;
        std::string outcome;
    };
    // "+1" is read as id 1 and "x" is skipped as no number. An empty object is a valid, empty
    // vocabulary, but a piece that is not a string refuses the file.
    const Case cases[] = {
        {R"({"0": "<unk>", "+1": "a", "x": "skipped"})", "ids 0 1"},
        {"{}", "ids"},
        {R"(["not", "an", "object"])", "Model not found: Invalid vocab.json format"},
        {R"({"1": 5})", "Model not found: Invalid vocab.json format"},
    };
    for (const Case& c : cases) {
        mlbundle::writeTextFile(vocabularies.path() / "vocab.json", c.json);
        // A load that succeeds throws its list of ids, so success and failure both arrive as text
        // and one comparison serves for either.
        const auto outcome = errorOf([&] {
            const auto vocabulary = CoherePipeline::loadVocabulary(vocabularies.path());
            std::string ids = "ids";
            for (const std::int64_t id : {0, 1, 2})
                if (vocabulary.contains(id)) ids += " " + std::to_string(id);
            throw std::runtime_error(ids);
        });
        EXPECT_EQ(outcome, c.outcome) << c.json;
    }
    // The last load to succeed was the empty object, so this also shows that the two refused files
    // after it logged nothing further.
    EXPECT_EQ(log.messages("CoherePipeline").back(), "Loaded vocabulary with 0 tokens");
    std::filesystem::remove(vocabularies.path() / "vocab.json");
    std::filesystem::create_symlink("/dev/zero", vocabularies.path() / "vocab.json");  // refused before it is read
    EXPECT_THROW(CoherePipeline::loadVocabulary(vocabularies.path()), foundation::Error);
}

TEST(CoherePipeline, TranscribesTheScriptWithEitherDecoderAndCacheType) {
    const auto script = mlbundle::cohereRecordingScript();
    std::vector<mlbundle::CohereWord> early;
    // Keeps the words that fall within the 20 s clip, which fits one window.
    for (const auto& word : script)
        if (word.cell < 200) early.push_back(word);
    const auto clip = mlbundle::cohereScriptedAudio(early, 16000 * 20);
    const CoherePipeline::Decoding decoding{.language = CohereAsrConfig::Language::english, .maxNewTokens = 200};
    // Two cache types by two decoder variants: four runs that must all give the same text, ids and
    // step count.
    for (const auto& [set, layout] : {std::pair<std::string, mlbundle::CohereBundles>{"fp16", {}},
                                      {"fp32", {.cacheType = mlbundle::DataType::float32}}})
        for (const auto variant : {DecoderVariant::v2, DecoderVariant::v1}) {
            auto pipeline = standardPipeline();
            const auto result = pipeline.transcribe(clip, modelsOf(cohereSet(set, layout), variant), decoding);
            EXPECT_EQ(result.text, "Helloé again") << set << " " << CoherePipeline::name(variant);
            EXPECT_EQ(result.tokenIds, (TokenIds{20, 21, 22, 23, 24}));
            EXPECT_LE(result.encoderSeconds + result.decoderSeconds, result.totalSeconds);
            // The tenth prompt call already yields the first word, so the count is 10 + 4 further
            // words + 1 for the end token, not 16.
            EXPECT_EQ(pipeline.lastDecoderSteps(), 15);  // the prompt, five words, the end token
        }
}

TEST(CoherePipeline, StepBudgetsAndRefusals) {
    const auto models = modelsOf(cohereSet("fp32", {.cacheType = mlbundle::DataType::float32}));
    auto pipeline = standardPipeline();
    const auto clip = mlbundle::cohereScriptedAudio({{25, 0}, {37, 1}, {50, 4}}, 16000 * 10);
    using Language = CohereAsrConfig::Language;
    struct Case {
        int maxNewTokens;
        TokenIds tokens;
        int steps;
    };
    // The clip holds three words. A budget of 0 stops after the prompt with one token, 1 allows
    // one call more, and -10 makes no decoder call at all. With 200 the end token stops the decode
    // at call 13: ten, two further words and the end.
    for (const Case& c : {Case{0, {20}, 10}, Case{1, {20, 21}, 11}, Case{-10, {}, 0}, Case{200, {20, 21, 24}, 13}}) {
        const auto result = pipeline.transcribe(clip, models, {.language = Language::french, .maxNewTokens = c.maxNewTokens});
        EXPECT_EQ(result.tokenIds, c.tokens) << c.maxNewTokens;
        EXPECT_EQ(pipeline.lastDecoderSteps(), c.steps) << c.maxNewTokens;
    }
    // A word every third cell for 35 s: the 108 positions cap the decode at 99 tokens.
    std::vector<mlbundle::CohereWord> busy;
    for (std::int64_t cell = 10; cell < 437; cell += 3) busy.push_back({cell, std::int64_t(busy.size()) % mlbundle::kCohereSlots});
    // The script has 143 words, more than fit. Calls 10 to 108 each yield one token, which makes
    // 99.
    const auto capped = pipeline.transcribe(mlbundle::cohereScriptedAudio(busy, 560000), models, {.maxNewTokens = 200});
    EXPECT_EQ(pipeline.lastDecoderSteps(), 108);
    ASSERT_EQ(capped.tokenIds.size(), 99u);
    // The slots repeat, and here they have come round to the first one again.
    EXPECT_EQ(capped.tokenIds[27], 20);
    // Noise alone: the first generated token is the end token.
    const auto quiet = pipeline.transcribe(mlbundle::cohereScriptedAudio({}, 16000 * 5), models, {.maxNewTokens = 50});
    EXPECT_EQ(quiet.text, "");
    EXPECT_TRUE(quiet.tokenIds.empty());

    // One sample short of a 10 ms frame at 16 kHz. The same pipeline serves all these refusals,
    // which works because the lock is released when a call throws.
    EXPECT_EQ(errorOf([&] { pipeline.transcribe(std::vector<float>(159, 0.1f), models, {.maxNewTokens = 5}); }),
              "Invalid input: Audio too short to extract mel features");
    // An empty clip takes the short path of transcribeLong, so it meets the same check inside
    // transcribe.
    EXPECT_EQ(errorOf([&] { pipeline.transcribeLong(std::vector<float>(0), models, {.maxNewTokens = 5}); }),
              "Invalid input: Audio too short to extract mel features");
    EXPECT_EQ(errorOf([&] { pipeline.transcribe(clip, models, {.maxNewTokens = -11}); }),
              "Invalid input: maxNewTokens must be at least -10, got -11");
    // A penalty of 0 would divide the scores by zero.
    EXPECT_EQ(errorOf([&] { pipeline.transcribeLong(clip, models, {.maxNewTokens = 5, .repetitionPenalty = 0}); }),
              "Invalid input: repetitionPenalty must be a finite number above 0, got 0.0");
    auto narrow = CohereMelFeatures::Config::standard();
    narrow.nMels = 80;
    EXPECT_EQ(errorOf([&] { CoherePipeline{CohereMelFeatures(narrow)}; }),
              "Invalid input: the front end has 80 mel channels; the encoder takes 128");

    const auto noLogits = modelsOf(cohereSet("no-logits", {.omittedOutput = "logits"}));
    EXPECT_EQ(errorOf([&] { pipeline.transcribe(clip, noLogits, {.maxNewTokens = 5}); }),
              "Decoding failed: Decoder output missing 'logits'");
    // Layers are checked in order, so 0 to 2 pass and layer 3 is named, already at the first
    // decoder call.
    const auto noCache = modelsOf(cohereSet("no-v3", {.omittedOutput = "v_cache_3_out"}));
    EXPECT_EQ(errorOf([&] { pipeline.transcribe(clip, noCache, {.maxNewTokens = 5}); }),
              "Decoding failed: Missing updated cache for layer 3");
}

// The blocking acts at the step whose token would complete an n-gram said before: that token
// never comes out, and the end token (the next best score) stops the decode there.
TEST(CoherePipeline, NgramBlockingStopsTheTokenThatWouldRepeatAnNgram) {
    const auto models = modelsOf(cohereSet("fp32", {.cacheType = mlbundle::DataType::float32}));
    auto pipeline = standardPipeline();
    struct Case {
        std::vector<std::int64_t> slots;
        int ngramSize;
        TokenIds tokens;
    };
    // With size 2, once 20 21 20 is out, the last id 20 was followed by 21 before, so 21 is
    // banned. With size 4, the last three ids 22 20 21 have not occurred before, so the repeat
    // comes out in full.
    const Case cases[] = {
        {{0, 1, 0, 1}, 0, {20, 21, 20, 21}},
        {{0, 1, 0, 1}, 2, {20, 21, 20}},
        {{0, 1, 2, 0, 1, 2}, 3, {20, 21, 22, 20, 21}},
        {{0, 1, 2, 0, 1, 2}, 4, {20, 21, 22, 20, 21, 22}},
        {{0, 1, 1}, 1, {20, 21}},
    };
    for (const Case& c : cases) {
        std::vector<mlbundle::CohereWord> words;
        // Twelve cells between words keep them apart, so a repeated slot is heard as a second
        // word.
        for (std::size_t index = 0; index < c.slots.size(); ++index)
            words.push_back({std::int64_t(20 + 12 * index), c.slots[index]});
        const auto result = pipeline.transcribe(mlbundle::cohereScriptedAudio(words, 16000 * 10), models,
                                                {.maxNewTokens = 50, .noRepeatNgramSize = c.ngramSize});
        EXPECT_EQ(result.tokenIds, c.tokens) << ::testing::PrintToString(c.slots) << " n " << c.ngramSize;
    }
}

TEST(CoherePipeline, LongClipsInWindowsEveryThirtySeconds) {
    const auto models = modelsOf(cohereSet("fp32", {.cacheType = mlbundle::DataType::float32}));
    auto pipeline = standardPipeline();
    // Windows start at 0, 30 and 60 s, so speech in the 5 s overlaps is decoded twice.
    const auto result = pipeline.transcribeLong(mlbundle::cohereScriptedAudio(mlbundle::cohereRecordingScript(), 16000 * 70),
                                                models, {.maxNewTokens = 200});
    TokenIds every;
    for (std::int64_t id = 20; id < 42; ++id) every.push_back(id);
    // Each id from 20 to 41 exactly once: no word was lost at a join, and none from an overlap was
    // kept twice.
    EXPECT_EQ(result.tokenIds, every);
    // Sixteen characters but 17 bytes, since é takes two in UTF-8.
    EXPECT_EQ(result.text.substr(0, 17), "Helloé again w25");
    EXPECT_EQ(CoherePipeline::encoderLength(3500, 438, 3500, 438), 438);
    // 438 / 3500 is 0.125, which rounds up to 1, while 0 valid frames reach 1 only through the
    // floor.
    EXPECT_EQ(CoherePipeline::encoderLength(1, 438, 3500, 438), 1);
    EXPECT_EQ(CoherePipeline::encoderLength(0, 438, 3500, 438), 1);
    EXPECT_EQ(CoherePipeline::encoderLength(100, 10, 3500, 438), 10);
}

}  // namespace
}  // namespace velomir
