/*
 * Covers the path from vocabulary JSON to phonemes in two stages. The first tests hand G2PModel
 * scripted in-memory models that record every input, so the prefix, positions and mask of a step
 * can be compared number by number. The G2PModelFolder tests then let the model load generated
 * bundles from a temporary folder, and rename or delete files there to provoke each load failure.
 * Whether such a failure is thrown or only logged depends on the CI environment variable, which
 * the fixture therefore controls.
 */
#include "Velomir/TTS/FrontEnd/G2PModel.hpp"

#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/TTS/FrontEnd/testdata/ScriptedG2PModels.hpp"
#include "tools/mlbundle/G2PBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using Error = G2PModel::G2PModelError;
using Steps = std::shared_ptr<std::vector<testing::RecordedStep>>;
using Symbols = std::vector<std::string>;
const std::vector<std::string> kG2PDecoderInputs{"decoder_input_ids", "encoder_hidden_states", "position_ids", "causal_mask"};

// Holds entries that decode must drop next to ones it must keep: "th" has two characters and "7a"
// is no decimal id, while "05" and "+6" are read as 5 and 6.
G2PVocabulary smallVocabulary() {
    return G2PVocabulary::decode(R"({"grapheme_to_id": {"c": 4, "a": 5, "t": 6, "th": 9},
                                     "id_to_phoneme": {"4": "k", "05": "æ", "+6": "t", "7a": "x", "9": "θ"}})");
}

TEST(G2PVocabulary, KeepsSingleCharactersAndDecimalIdsAndTheSpecialIdsItIsGiven) {
    const auto vocabulary = smallVocabulary();
    EXPECT_EQ(vocabulary.graphemeToId.size(), 3u);  // the digraph is dropped
    // Phoneme 9 stays although its digraph "th" was dropped: the two maps are filtered
    // independently of each other.
    EXPECT_EQ(vocabulary.idToPhoneme, (std::map<std::int64_t, std::string>{{4, "k"}, {5, "æ"}, {6, "t"}, {9, "θ"}}));
    EXPECT_EQ(decimalIdKey("07"), 7);
    EXPECT_EQ(decimalIdKey("+7"), 7);
    EXPECT_EQ(decimalIdKey("-7"), -7);
    // The last key, twenty nines, is made of digits only but exceeds 64 bits (the largest value
    // has 19 digits), so overflow gives no id instead of a wrapped one.
    for (const auto key : {"7a", "", "+", "+-7", " 7", "99999999999999999999"}) EXPECT_EQ(decimalIdKey(key), std::nullopt) << key;

    G2PVocabulary earlier;
    // These differ from the built-in 2 and 3, so the checks below can tell a value kept from
    // `earlier` from one that fell back to the struct's defaults.
    earlier.eosTokenId = 20;
    earlier.unkTokenId = 30;
    const auto special = G2PVocabulary::decode(
        R"({"grapheme_to_id": {}, "id_to_phoneme": {}, "bos_token_id": 10, "eos_token_id": "11", "unk_token_id": 12.5})",
        earlier);
    EXPECT_EQ(special.bosTokenId, 10);
    EXPECT_EQ(special.eosTokenId, 20);  // not an integer: the earlier value stays
    EXPECT_EQ(special.unkTokenId, 30);

    EXPECT_EQ(vocabulary.inputIds(""), (std::vector<std::int32_t>{1, 2}));
    // Lookup does not fold case: "C" is as unknown as "!", and both become 3, while "a" and "t"
    // give 5 and 6.
    EXPECT_EQ(vocabulary.inputIds("Cat!"), (std::vector<std::int32_t>{1, 3, 5, 6, 3, 2}));
}

TEST(G2PVocabulary, RefusesAnotherShapeAsInvalidStructure) {
    // One fault each: an array at the top, a missing grapheme map, an id given as text, a phoneme
    // given as a number, and 4294967296, which is 2^32 and does not fit 32 bits.
    for (const auto* document : {R"([])", R"({"id_to_phoneme": {}})", R"({"grapheme_to_id": {"a": "4"}, "id_to_phoneme": {}})",
                                 R"({"grapheme_to_id": {"a": 4}, "id_to_phoneme": {"4": 4}})",
                                 R"({"grapheme_to_id": {"a": 4294967296}, "id_to_phoneme": {}})"}) {
        try {
            G2PVocabulary::decode(document);
            // Reached only if decode returned. An exception of another type is not caught below
            // and fails the test as well.
            ADD_FAILURE() << document;
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), "Failed to load G2P g2p_vocab.json: invalid JSON structure") << document;
        }
    }
    // Text that is no JSON at all keeps the parser's own exception type, so callers have two types
    // to handle.
    EXPECT_THROW(G2PVocabulary::decode("{not json"), nlohmann::json::parse_error);
}

TEST(G2PModel, FeedsTheDecoderItsWholePrefixWithPositionsAndACausalMask) {
    const Steps encoderSteps = std::make_shared<std::vector<testing::RecordedStep>>(), decoderSteps = std::make_shared<std::vector<testing::RecordedStep>>();
    // 4 and 6 have phonemes; 0, the special ids and 8 (none) are left out.
    G2PModel model(smallVocabulary(), testing::recordingEncoder({"input_ids"}, "encoder_hidden_states", encoderSteps),
                   testing::scriptedDecoder(kG2PDecoderInputs, {4, 0, 3, 8, 6}, 2, 10, decoderSteps));
    EXPECT_EQ(model.phonemize("cat"), (Symbols{"k", "t"}));

    ASSERT_EQ(encoderSteps->size(), 1u);
    EXPECT_EQ(encoderSteps->at(0).values.at("input_ids"), (std::vector<double>{1, 4, 5, 6, 2}));
    EXPECT_EQ(encoderSteps->at(0).arrays.at("input_ids")->dataType(), coreml::MLMultiArrayDataType::int32);
    ASSERT_EQ(decoderSteps->size(), 6u);  // five ids, then the end id
    // By the third step the prefix is the begin id 1 followed by the first two scripted ids, 4 and
    // 0.
    const auto& third = decoderSteps->at(2);
    EXPECT_EQ(third.values.at("decoder_input_ids"), (std::vector<double>{1, 4, 0}));
    // Positions start at 2, not 0, so a prefix of three ids gets 2, 3, 4.
    EXPECT_EQ(third.values.at("position_ids"), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(third.arrays.at("position_ids")->dataType(), coreml::MLMultiArrayDataType::int32);
    // Read row by row: row i has 0 up to column i and -10000 after it, so a position sees itself
    // and what precedes it. Row 0 is 0, -10000, -10000 and row 2 is all zeros.
    EXPECT_EQ(third.values.at("causal_mask"), (std::vector<double>{0, -10000, -10000, 0, 0, -10000, 0, 0, 0}));
    EXPECT_EQ(third.arrays.at("causal_mask")->shape(), (coreml::MLShape{1, 3, 3}));
    EXPECT_EQ(third.arrays.at("causal_mask")->dataType(), coreml::MLMultiArrayDataType::float32);
    // Ids that yield no phoneme (0, 3 and 8) are still fed back. Filtering happens only once
    // decoding is over; dropping them earlier would change what the decoder sees.
    EXPECT_EQ(decoderSteps->back().values.at("decoder_input_ids"), (std::vector<double>{1, 4, 0, 3, 8, 6}));
}

TEST(G2PModel, EndsAtTheEndIdOrAfterSixtyFourIds) {
    const Steps steps = std::make_shared<std::vector<testing::RecordedStep>>();
    G2PModel endsAtOnce(smallVocabulary(), testing::recordingEncoder({"input_ids"}, "encoder_hidden_states", steps),
                        testing::scriptedDecoder(kG2PDecoderInputs, {}, 2, 10, steps));
    EXPECT_EQ(endsAtOnce.phonemize(""), std::nullopt);  // absent, not an empty list

    // With -1 as the script's end id, the vocabulary's end id 2 never turns up, so only the limit
    // of 64 ids stops the loop. Id 5 is "æ", hence 64 of them.
    G2PModel endless(smallVocabulary(), testing::recordingEncoder({"input_ids"}, "encoder_hidden_states", steps),
                     testing::scriptedDecoder(kG2PDecoderInputs, {5}, -1, 10, steps));
    EXPECT_EQ(endless.phonemize("a"), Symbols(64, "æ"));
}

TEST(G2PModel, APredictionThatFailsOrLacksItsOutputIsReportedAsSuch) {
    const Steps steps = std::make_shared<std::vector<testing::RecordedStep>>();
    const auto encoder = testing::recordingEncoder({"input_ids"}, "encoder_hidden_states", steps);
    const auto decoder = testing::scriptedDecoder(kG2PDecoderInputs, {4}, 2, 10, steps);
    struct Case {
        std::shared_ptr<const coreml::MLModel> encoder, decoder;
        Error::Case expected;
        const char* description;
    };
    // A model that runs but answers under another name counts as a failed prediction too: the
    // second encoder gives "last_hidden_state" where "encoder_hidden_states" is wanted.
    for (const auto& c : std::vector<Case>{
             {testing::failingModel({"input_ids"}, true), decoder, Error::Case::encoderPredictionFailed, "G2P encoder prediction failed."},
             {testing::recordingEncoder({"input_ids"}, "last_hidden_state", steps), decoder, Error::Case::encoderPredictionFailed,
              "G2P encoder prediction failed."},
             {encoder, testing::failingModel(kG2PDecoderInputs, true), Error::Case::decoderPredictionFailed, "G2P decoder prediction failed."},
             {encoder, testing::failingModel(kG2PDecoderInputs, false), Error::Case::decoderPredictionFailed, "G2P decoder prediction failed."},
         }) {
        G2PModel model(smallVocabulary(), c.encoder, c.decoder);
        try {
            model.phonemize("cat");
            ADD_FAILURE() << c.description;
        } catch (const Error& error) {
            EXPECT_EQ(error.errorCase(), c.expected);
            EXPECT_EQ(std::string(error.what()), c.description);
        }
    }
}

TEST(G2PModel, SerializesItsCallsFromSeveralThreads) {
    // The backend below captures both counters by reference, so they are declared before the model
    // and the threads that use them.
    std::atomic<int> inside{0}, most{0};
    auto decoder = coreml::MLModel::make(coreml::makeFunctionBackend(
        testing::describing(kG2PDecoderInputs, {"logits"}), [&](const coreml::MLFeatureProvider&, coreml::MLState*) {
            most = std::max(most.load(), ++inside);
            // Keeps each prediction open for a while, so that calls running side by side would
            // overlap here and raise `most` above 1.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --inside;
            auto logits = coreml::MLMultiArray::make({1, 1, 10}, coreml::MLMultiArrayDataType::float32);
            logits->setValue(2, 1.0);  // the end id at once
            return std::map<std::string, coreml::MLFeatureValue>{{"logits", coreml::MLFeatureValue(logits)}};
        }));
    const Steps steps = std::make_shared<std::vector<testing::RecordedStep>>();
    G2PModel model(smallVocabulary(), testing::recordingEncoder({"input_ids"}, "encoder_hidden_states", steps), decoder);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int word = 0; word < 5; ++word) model.phonemize("cat");
        });
    // Joining comes before the checks, since until then the threads may still be changing the
    // counter and the recorded steps.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(most.load(), 1);
    // This decoder records nothing, so `steps` holds the encoder runs alone: 4 threads times 5
    // words, one run per word.
    EXPECT_EQ(steps->size(), 20u);
}

// The generated bundles, read from a folder as the shared model reads the cache's.
class G2PModelFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // While CI is set, phonemize answers a load failure with nothing, and the tests that wait
        // for an exception would not see one.
        environment_.set("CI", std::nullopt);
        mlbundle::writeG2PBundles(folder_.path());
    }
    // Each call makes a model that has loaded nothing yet. The path is captured by value, so the
    // callback does not refer back to the fixture.
    G2PModel model() { return G2PModel([path = folder_.path()] { return path; }); }
    // Turns the outcome of a load into text, so a test can compare the whole message, path
    // included.
    std::string loadFailure(G2PModel& model) {
        try {
            model.loadModels();
            return "";
        } catch (const std::exception& error) {
            return error.what();
        }
    }
    testhub::TemporaryFolder folder_;
    testhub::ScopedEnvironment environment_;
};

TEST_F(G2PModelFolder, DecodesAWordToItsLettersPhonemesThroughTheGeneratedBundles) {
    testing::LogCapture log("G2PModel");
    auto g2p = model();
    EXPECT_EQ(g2p.phonemize("cat"), (Symbols{"k", "æ", "t"}));
    EXPECT_EQ(g2p.phonemize("c-t"), (Symbols{"k", "t"}));  // the hyphen is unknown: its id has no phoneme
    // Two words were phonemized but the messages appear once: the first call loads, the second
    // uses what is loaded.
    EXPECT_EQ(log.messages(), (Symbols{"Loaded G2P vocab (26 graphemes, 30 phonemes)", "Loaded G2P CoreML models"}));

    // The old bundle has to go first, because fs::copy without an overwrite option fails on files
    // that already exist.
    fs::remove_all(folder_.path() / "G2PDecoder.mlmodelc");
    fs::copy(folder_.path() / "endless" / "G2PDecoder.mlmodelc", folder_.path() / "G2PDecoder.mlmodelc",
             fs::copy_options::recursive);
    // `g2p` already holds the earlier decoder, so a new model is needed to pick up the exchanged
    // bundle.
    auto endless = model();
    EXPECT_EQ(endless.phonemize("cat"), Symbols(64, "k"));
}

TEST_F(G2PModelFolder, NamesTheMissingFileAndKeepsTheVocabularyWhenOnlyTheModelsAreMissing) {
    // One model object goes through every failure below. A failed load does not stick: the next
    // call tries again and reports what is wrong by then.
    auto g2p = model();
    const auto vocabulary = folder_.path() / "g2p_vocab.json";
    fs::rename(vocabulary, folder_.path() / "kept.json");
    EXPECT_EQ(loadFailure(g2p), "Failed to load G2P g2p_vocab.json: g2p_vocab.json not found at " + vocabulary.string());
    fs::rename(folder_.path() / "kept.json", vocabulary);

    // The vocabulary is back in place, so the load now gets as far as the models.
    fs::rename(folder_.path() / "G2PEncoder.mlmodelc", folder_.path() / "Encoder.kept");
    EXPECT_EQ(loadFailure(g2p), "Failed to load G2P CoreML model: G2PEncoder.mlmodelc not found at " +
                                    (folder_.path() / "G2PEncoder.mlmodelc").string());
    fs::remove_all(folder_.path() / "G2PDecoder.mlmodelc");
    fs::rename(folder_.path() / "Encoder.kept", folder_.path() / "G2PEncoder.mlmodelc");
    EXPECT_EQ(loadFailure(g2p), "Failed to load G2P CoreML model: G2PDecoder.mlmodelc not found at " +
                                    (folder_.path() / "G2PDecoder.mlmodelc").string());
    // phonemize loads on demand, so the same failure reaches its caller, here checked by its case
    // and not its text.
    try {
        g2p.phonemize("cat");
        ADD_FAILURE() << "loaded without a decoder";
    } catch (const Error& error) {
        EXPECT_EQ(error.errorCase(), Error::Case::modelLoadFailed);
    }

    // The temporary stream is closed at the end of this statement, so the text is written out
    // before the load reads it.
    std::ofstream(vocabulary) << "[]";
    EXPECT_EQ(loadFailure(g2p), "Failed to load G2P g2p_vocab.json: invalid JSON structure");
}

TEST_F(G2PModelFolder, InCIALoadFailureIsLoggedAndAnsweredWithNothing) {
    fs::remove_all(folder_.path() / "G2PEncoder.mlmodelc");
    // Undoes what SetUp arranged. The missing encoder now ends in an absent result and one logged
    // error that names the word, not in an exception.
    environment_.set("CI", "");
    testing::LogCapture log("G2PModel");
    auto g2p = model();
    EXPECT_EQ(g2p.phonemize("cat"), std::nullopt);
    EXPECT_EQ(log.messages(foundation::SystemLogType::error), (Symbols{"G2P unavailable in CI, returning nil for word: cat"}));
}

}  // namespace
}  // namespace velomir
