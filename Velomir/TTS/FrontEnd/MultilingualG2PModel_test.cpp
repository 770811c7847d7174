/*
 * Checks the language table, the two byte conversions and the full decode, first with scripted
 * models held in memory and then with bundles written to a temporary folder. The scripted models
 * record their inputs, which lets the tests assert what the encoder and decoder runs were given.
 * The last test changes the process environment and deletes a bundle between calls, so its steps
 * depend on their order.
 */
#include "Velomir/TTS/FrontEnd/MultilingualG2PModel.hpp"

#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/TTS/FrontEnd/testdata/ScriptedG2PModels.hpp"
#include "tools/mlbundle/G2PBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using L = MultilingualG2PLanguage;
using Ids = std::vector<std::int32_t>;
using Characters = std::vector<std::string>;
using Steps = std::shared_ptr<std::vector<testing::RecordedStep>>;
const std::vector<std::string> kByteEncoderInputs{"input_ids", "attention_mask"};
const std::vector<std::string> kByteDecoderInputs{"decoder_input_ids", "encoder_hidden_states", "encoder_attention_mask"};

TEST(MultilingualG2PLanguage, TagsPrefixesAndVoices) {
    EXPECT_EQ(allCases<L>().size(), 9u);
    EXPECT_EQ(allCases<L>().front(), L::americanEnglish);
    EXPECT_EQ(allCases<L>().back(), L::mandarinChinese);
    EXPECT_EQ(charsiuCode(L::brazilianPortuguese), "por-bz");
    EXPECT_EQ(prefix(L::french), "<fra>: ");
    EXPECT_EQ(fromRawValue<L>("fra"), L::french);
    EXPECT_EQ(fromRawValue<L>("FRA"), std::nullopt);
    // Only the first two characters count, so "zmanything" is accepted, and case counts, so
    // "AF_heart" is not.
    const std::vector<std::pair<const char*, std::optional<L>>> voices = {
        {"zf_001", L::mandarinChinese}, {"zmanything", L::mandarinChinese}, {"af_heart", L::americanEnglish},
        {"af", L::americanEnglish},     {"bm_george", L::britishEnglish},    {"a", std::nullopt},
        {"AF_heart", std::nullopt},     {"xx_voice", std::nullopt},          {"", std::nullopt}};
    for (const auto& [voice, language] : voices) EXPECT_EQ(languageFromKokoroVoice(voice), language) << voice;
}

TEST(MultilingualG2PModel, SendsThePrefixAndTheWordsBytesEachPlusThree) {
    // The bytes of "<fra>: " are 60, 102, 114, 97, 62, 58 and 32; each goes up by 3.
    EXPECT_EQ(MultilingualG2PModel::inputIds("", L::french), (Ids{63, 105, 117, 100, 65, 61, 35}));
    const auto accented = MultilingualG2PModel::inputIds("é", L::french);
    // Skips the seven prefix ids; the accented letter is two UTF-8 bytes and so two ids.
    EXPECT_EQ(Ids(accented.begin() + 7, accented.end()), (Ids{0xC3 + 3, 0xA9 + 3}));
}

TEST(MultilingualG2PModel, DecodesBytesLeavingOutSpecialIdsAndBlanks) {
    const auto bytes = [](std::string_view text) {
        Ids ids;
        for (const auto byte : text) ids.push_back(std::int32_t(static_cast<unsigned char>(byte)) + 3);
        return ids;
    };
    auto ids = bytes("ab c");
    // Placed after "a", these lie outside 3 to 258: 0 and 2 are below, 259 is the first above.
    ids.insert(ids.begin() + 1, {0, 2, 259, 1000});
    EXPECT_EQ(MultilingualG2PModel::phonemeCharacters(ids), (Characters{"a", "b", "c"}));
    // The letter and its combining accent stay one character; the tab and the no-break space are
    // dropped, the line break is kept.
    EXPECT_EQ(MultilingualG2PModel::phonemeCharacters(bytes("e\u0301\t\u00A0\n")), (Characters{"e\u0301", "\n"}));
    EXPECT_EQ(MultilingualG2PModel::phonemeCharacters(bytes("  ")), Characters{});  // blanks only: empty, not absent
    EXPECT_EQ(MultilingualG2PModel::phonemeCharacters(bytes("\xC3")), std::nullopt);  // half a character
    EXPECT_EQ(MultilingualG2PModel::phonemeCharacters({0, 2}), std::nullopt);
}

TEST(MultilingualG2PModel, FeedsTheDecoderThePadThenTheGeneratedIdsAndEndsAfter128) {
    const Steps encoderSteps = std::make_shared<std::vector<testing::RecordedStep>>(), decoderSteps = std::make_shared<std::vector<testing::RecordedStep>>();
    MultilingualG2PModel model(testing::recordingEncoder(kByteEncoderInputs, "last_hidden_state", encoderSteps),
                               testing::scriptedDecoder(kByteDecoderInputs, {'o' + 3, 'k' + 3}, 1, 300, decoderSteps));
    EXPECT_EQ(model.phonemize("ok", L::spanish), (Characters{"o", "k"}));
    ASSERT_EQ(encoderSteps->size(), 1u);
    // Nine ones: seven for the bytes of "<spa>: " and two for "ok".
    EXPECT_EQ(encoderSteps->at(0).values.at("attention_mask"), std::vector<double>(9, 1.0));
    // Two runs give the letters and the third gives the end id.
    ASSERT_EQ(decoderSteps->size(), 3u);
    EXPECT_EQ(decoderSteps->at(2).values.at("decoder_input_ids"), (std::vector<double>{0, 'o' + 3, 'k' + 3}));
    EXPECT_EQ(decoderSteps->at(2).arrays.at("encoder_attention_mask"), encoderSteps->at(0).arrays.at("attention_mask"));

    // Records into the same step lists, so the counts above have to be checked before this model
    // runs.
    MultilingualG2PModel endless(testing::recordingEncoder(kByteEncoderInputs, "last_hidden_state", encoderSteps),
                                 testing::scriptedDecoder(kByteDecoderInputs, {'a' + 3}, -1, 300, decoderSteps));
    EXPECT_EQ(endless.phonemize("a", L::italian), Characters(128, "a"));

    MultilingualG2PModel broken(testing::failingModel(kByteEncoderInputs, false), testing::failingModel(kByteDecoderInputs, true));
    EXPECT_THROW(
        {
            try {
                broken.phonemize("a", L::italian);
            } catch (const MultilingualG2PError& error) {
                EXPECT_EQ(std::string(error.what()), "Multilingual G2P encoder prediction failed.");
                // The inner catch checks the text; rethrowing lets EXPECT_THROW check the type.
                throw;
            }
        },
        MultilingualG2PError);
}

TEST(MultilingualG2PModel, ReadsTheGeneratedBundlesAndFailsSoftlyOnlyInCI) {
    testhub::TemporaryFolder folder;
    testhub::ScopedEnvironment environment;
    // Where the tests themselves run in CI, the load failure below would otherwise come back as
    // absent, not as an exception.
    environment.set("CI", std::nullopt);
    mlbundle::writeMultilingualG2PBundles(folder.path());
    const auto at = [path = folder.path()] { return path; };
    MultilingualG2PModel model(at);
    EXPECT_EQ(model.phonemize("été", L::french), (Characters{"é", "t", "é"}));
    EXPECT_EQ(model.phonemize("", L::french), std::nullopt);

    fs::remove_all(folder.path() / "MultilingualG2PDecoder.mlmodelc");
    // A new object is needed: the first one holds both models and would not look in the folder
    // again.
    MultilingualG2PModel missing(at);
    try {
        missing.phonemize("été", L::french);
        // Without this, a call that throws nothing would pass unnoticed.
        ADD_FAILURE() << "loaded without a decoder";
    } catch (const MultilingualG2PError& error) {
        EXPECT_EQ(std::string(error.what()), "Failed to load multilingual G2P CoreML model: MultilingualG2PDecoder.mlmodelc not found at " +
                                                 (folder.path() / "MultilingualG2PDecoder.mlmodelc").string());
    }
    environment.set("CI", "true");
    testing::LogCapture log("MultilingualG2PModel");
    // The same object tries the load again, since the earlier failure came before either model was
    // stored.
    EXPECT_EQ(missing.phonemize("été", L::french), std::nullopt);
    EXPECT_EQ(log.messages(), (Characters{"Multilingual G2P unavailable in CI, returning nil for word: été"}));
}

}  // namespace
}  // namespace velomir
