/*
 * Checks prompt assembly, quote normalization, refusals, the mapping of ids to codes and the
 * reading of speaker references. A tiny tokenizer with hand-picked ids stands in for the real
 * vocabulary, so each expected sequence can be worked out by hand. No model is loaded; the last
 * test alone writes files, in a temporary folder.
 */
#include "Velomir/TTS/NeuTTS/NeuTtsPrompt.hpp"

#include "Velomir/Foundation/testdata/HostileFiles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velomir {
namespace {

using namespace NeuTtsPrompt;
using Json = nlohmann::json;

// Letters, the blank symbol and the markers; "<|ANGRY|>" only when asked.
NeuTtsBpeTokenizer tokenizer(bool withAngry = true) {
    Json json = {{"model",
                  {{"vocab", {{"a", 1}, {"b", 2}, {"'", 3}, {"\"", 4}, {"\u0120", 5}, {"<|TEXT_PROMPT_END|>", 11}}},
                   {"merges", Json::array()}}}};
    Json added = Json::array();
    const std::pair<const char*, int> markers[] = {
        {"<|TEXT_PROMPT_START|>", 10}, {"<|SPEECH_GENERATION_START|>", 12}, {"<|SPEECH_GENERATION_END|>", 13},
        {"<|HAPPY|>", 20},             {"<|speech_0|>", 1000},
    };
    for (const auto& [content, id] : markers) added.push_back({{"content", content}, {"id", id}});
    if (withAngry) added.push_back({{"content", "<|ANGRY|>"}, {"id", 21}});
    json["added_tokens"] = added;
    return NeuTtsBpeTokenizer::fromJSON(json.dump());
}

TEST(NeuTtsPrompt, AssemblesMarkersTextAndReferenceSpeech) {
    const auto tokens = tokenizer();
    const SpeakerReference reference{{0, 7}, "a"};
    // Start marker 10, "a" 1, blank 5, "b" 2, end marker 11, generation marker 12, then codes 0
    // and 7 as 1000 + 0 and 1000 + 7.
    EXPECT_EQ(buildInputIds(tokens, "b", reference, "neutral"), (std::vector<int>{10, 1, 5, 2, 11, 12, 1000, 1007}));
    // The emotion id 20 stands where the neutral prompt has the blank's 5, so both prompts are
    // equally long.
    EXPECT_EQ(buildInputIds(tokens, "b", reference, "happy"), (std::vector<int>{10, 1, 20, 2, 11, 12, 1000, 1007}));
    // curly quotes and full-width letters read as their plain forms
    EXPECT_EQ(buildInputIds(tokens, "\u2018\uFF42\u201D", reference, "neutral"),
              buildInputIds(tokens, "'b\"", reference, "neutral"));
}

TEST(NeuTtsPrompt, NormalizesEveryCurlyQuoteAndKeepsTheRest) {
    EXPECT_EQ(normalizeText("\u201Ca\u2019s\u2019\u2018\u201D b\u2019"), "\"a's''\" b'");
    EXPECT_EQ(normalizeText("plain"), "plain");
}

TEST(NeuTtsPrompt, RefusesEmotionsMissingTokensAndLongPrompts) {
    const SpeakerReference reference{{}, "a"};
    // Turns the outcome into a string to compare. Only PromptError is caught, so an exception of
    // another type fails the test.
    const auto message = [&](const NeuTtsBpeTokenizer& tokens, const SpeakerReference& ref, const char* emotion) {
        try {
            buildInputIds(tokens, "b", ref, emotion);
        } catch (const PromptError& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(message(tokenizer(), reference, "Happy"),
              "Unknown emotion 'Happy'. Available: angry, disgusted, fearful, happy, neutral, sad, surprised");
    // An emotion token is looked up only when its emotion is used, so a tokenizer without
    // "<|ANGRY|>" still serves neutral prompts.
    EXPECT_EQ(message(tokenizer(false), reference, "neutral"), "accepted");
    EXPECT_EQ(message(tokenizer(false), reference, "angry"),
              "Special token <|ANGRY|> missing from tokenizer vocabulary");
    // 3 markers and the transcript's 3 ids ("a", blank, "b") leave 762 speech tokens for 768
    SpeakerReference full{std::vector<int>(762, 0), "a"};
    EXPECT_EQ(message(tokenizer(), full, "neutral"), "accepted");
    // One code more makes 3 + 3 + 763 = 769 ids, the first length refused.
    full.codes.push_back(0);
    EXPECT_EQ(message(tokenizer(), full, "neutral"), "Prompt is 769 tokens; prefill window is 768. Use shorter text.");
    EXPECT_EQ(std::string(PromptError::unknownSpeaker("robot").what()),
              "Unknown speaker 'robot'. Available: vexa, tarno, lumin, orbek");
}

TEST(NeuTtsPrompt, MapsSpeechTokensToCodesAndDropsTheRest) {
    // Covers both edges of the speech range: 999 maps to -1 and 1000 + 65536 to 65536, both
    // outside, while 1000 and 1000 + 65535 are the first and last kept. The end marker 13 falls
    // out like any other id below 1000.
    EXPECT_EQ(speechCodes({1000, 13, 999, 1000 + 65535, 1000 + 65536, 1003}, tokenizer()),
              (std::vector<int>{0, 65535, 3}));
}

TEST(NeuTtsPrompt, SpeakerReferencesReadTheirTwoKeys) {
    const SpeakerReference reference{{1, 2}, "Hi."};
    EXPECT_EQ(SpeakerReference::fromJSON(reference.json()), reference);
    EXPECT_EQ(SpeakerReference::fromJSON(R"({"codes": [5], "text": "x", "extra": 1})"), (SpeakerReference{{5}, "x"}));
    // A missing key and a key of the wrong type both surface as the JSON library's own exception.
    EXPECT_THROW(SpeakerReference::fromJSON(R"({"codes": [5]})"), nlohmann::json::exception);
    EXPECT_THROW(SpeakerReference::fromJSON(R"({"codes": "5", "text": "x"})"), nlohmann::json::exception);
    testhub::TemporaryFolder folder;
    // The size matches the byte limit in SpeakerReference::read(), so the two have to change
    // together.
    const auto files = testing::hostileFiles(folder.path(), "ref.json", 4u << 20, "{");
    EXPECT_EQ(testing::unrefusedHostileFiles(files, [](const auto& file) { SpeakerReference::read(file); }),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace velomir
