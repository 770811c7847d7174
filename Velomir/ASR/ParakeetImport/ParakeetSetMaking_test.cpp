/*
 * Makes sets from a tiny generated checkpoint in a temporary folder, loads the bundles through
 * coreml::MLModel and compares their predictions with the same formulas worked out here in plain
 * double arithmetic. Inputs go in through multiArray and outputs come back through predict as flat
 * arrays with a shape, which the checks index with Array::at. A test writes its checkpoint first,
 * then makes one or two sets from it, and only then loads bundles. The other tests look at what a
 * making leaves on disk: the vocabulary, the other precision's bundles, an older set after a
 * refusal, and the errors that damaged files may raise.
 */
#include "Velomir/ASR/ParakeetImport/ParakeetSetMaking.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/ProgramWriter/Quantization.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ASR/ASRConstants.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetPrograms.hpp"
#include "Velomir/ASR/ParakeetImport/testdata/TinyParakeetCheckpoint.hpp"
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "tools/fuzz/Fuzz.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using coreml::MLMultiArray;
using Shape = std::vector<std::int64_t>;

// A model output copied out as doubles, row-major: the last axis varies fastest.
struct Array {
    Shape shape;
    std::vector<double> values;
    // Folds the index axis by axis: in shape [1, 16, 19] the index {0, 2, 3} lands at (0 · 16 + 2)
    // · 19 + 3 = 41. The caller gives one index per axis, each below that axis's size.
    double at(std::initializer_list<std::int64_t> index) const {
        std::int64_t offset = 0;
        std::size_t k = 0;
        for (auto i : index) offset = offset * shape[k++] + i;
        return values[std::size_t(offset)];
    }
};

// The values are given in row-major order and number no more than the shape holds. Lengths and
// token ids pass `integers`, because the programs take them as int32 while the tests keep
// everything in doubles.
std::shared_ptr<MLMultiArray> multiArray(const Shape& shape, const std::vector<double>& values, bool integers = false) {
    auto array = MLMultiArray::make(shape, integers ? coreml::MLMultiArrayDataType::int32 : coreml::MLMultiArrayDataType::float32);
    for (std::size_t i = 0; i < values.size(); ++i) array->setValue(i, values[i]);
    return array;
}

// Loads the bundle afresh on each call, so no state carries over from one prediction to the next.
// The output names come from the model's own description, so a name the program does not declare
// makes the test's later .at(name) throw.
std::map<std::string, Array> predict(const fs::path& bundle, const std::map<std::string, std::shared_ptr<MLMultiArray>>& inputs) {
    const auto model = coreml::MLModel::load(bundle);
    std::map<std::string, coreml::MLFeatureValue> features;
    for (const auto& [name, array] : inputs) features.emplace(name, coreml::MLFeatureValue(array));
    const auto outputs = model->prediction(coreml::MLDictionaryFeatureProvider(features));
    std::map<std::string, Array> arrays;
    for (const auto& [name, description] : model->modelDescription().outputDescriptionsByName) {
        const auto array = outputs->featureValue(name)->multiArrayValue();
        Array values{array->shape(), {}};
        for (std::size_t i = 0; i < array->count(); ++i) values.values.push_back(array->value(i));
        arrays[name] = values;
    }
    return arrays;
}

double sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

// A drawn recording: a chirp under a little noise.
std::vector<double> recording(std::size_t samples) {
    // The fixed seed gives the same noise on each call, so a failing comparison can be repeated.
    // The phase grows with i², so the frequency rises steadily: its slope is 2.5e-6 · i radians
    // per sample, 0.04 at sample 16000.
    SplitMix64 random(3);
    std::vector<double> values(samples);
    for (std::size_t i = 0; i < samples; ++i)
        values[i] = 0.3 * std::sin(0.002 * double(i) * double(i) / 1600.0) + 0.02 * (2 * random.nextUniform53() - 1);
    return values;
}

// Both paths hang from `folder`, and gtest builds a new fixture for each test, so no test sees
// another's checkpoint or set. Nothing here creates the two folders; the paths are only names
// until a test writes to them.
class ParakeetSetMakingTest : public ::testing::Test {
protected:
    fs::path checkpoint() const { return folder.path() / "checkpoint"; }
    fs::path set() const { return folder.path() / "Models" / "parakeet-tdt-0.6b-v3"; }
    testhub::TemporaryFolder folder;
};

// The mel front against the package's own feature extractor, with the normalization over the
// valid frames worked out here.
TEST_F(ParakeetSetMakingTest, ThePreprocessorIsTheCheckpointsMelFront) {
    testing::writeTinyParakeetCheckpoint(checkpoint());
    makeParakeetSet(checkpoint(), set(), ParakeetEncoderPrecision::fp16);
    // 77 samples more than a hundred hops of 160: 16077 / 160 gives 100 valid frames, while the
    // centred transform yields 101. The last frame therefore shows whether frames past the valid
    // ones come out as zero.
    const std::int64_t samples = 16000 + 77, bands = testing::tinyParakeetSizes().melBands;
    const auto audio = recording(std::size_t(samples));
    const auto out = predict(set() / "Preprocessor.mlmodelc",
                             {{"audio_signal", multiArray({1, samples}, audio)}, {"audio_length", multiArray({1}, {double(samples)}, true)}});
    const std::int64_t frames = samples / 160 + 1, valid = samples / 160;
    // Asserted rather than expected, since the loops below index by these sizes.
    ASSERT_EQ(out.at("mel").shape, (Shape{1, bands, frames}));
    EXPECT_EQ(out.at("mel_length").values, std::vector<double>{double(valid)});

    AudioMelSpectrogram::Configuration configuration;
    configuration.nMels = int(bands);
    AudioMelSpectrogram front(configuration);
    const std::vector<float> floats(audio.begin(), audio.end());
    const auto reference = front.compute(floats, 0, int(frames));
    double worst = 0;
    for (std::int64_t b = 0; b < bands; ++b) {
        // The reference's bands lie paddedFrameCount values apart, which need not be `frames`, so
        // the row offset must use the reference's own count.
        const auto row = [&](std::int64_t f) { return double(reference.values[std::size_t(b * reference.paddedFrameCount + f)]); };
        double mean = 0, squares = 0;
        for (std::int64_t f = 0; f < valid; ++f) mean += row(f) / double(valid);
        for (std::int64_t f = 0; f < valid; ++f) squares += (row(f) - mean) * (row(f) - mean);
        // The divisor is valid − 1, here 99, and the 1e-5 is added after the square root. Both
        // must match the program's band_variance and band_deviation, or the two sides drift apart
        // by more than the bound.
        const double deviation = std::sqrt(squares / double(valid - 1)) + 1e-5;
        for (std::int64_t f = 0; f < frames; ++f) {
            // Frame 100 must be zero and not merely small, because the program multiplies by its
            // mask last.
            const double expected = f < valid ? (row(f) - mean) / deviation : 0.0;
            worst = std::max(worst, std::abs(out.at("mel").at({0, b, f}) - expected));
        }
    }
    EXPECT_LT(worst, 2e-3);
}

// The set asks the recognizer to hear whole encoder frames of silence before every recording,
// enough that speech from the first sample gets no word appended (ParakeetPrograms.hpp).
TEST_F(ParakeetSetMakingTest, ThePreprocessorAsksForWholeFramesOfSilenceFirst) {
    testing::writeTinyParakeetCheckpoint(checkpoint());
    makeParakeetSet(checkpoint(), set(), ParakeetEncoderPrecision::int8);
    const auto preprocessor = coreml::MLModel::load(set() / "Preprocessor.mlmodelc");
    // Reads the metadata back with the reader in ASRConstants, so the text leadingSilenceSeconds
    // writes and the parsing of it are checked together.
    const std::int64_t silence =
        ASRConstants::leadingSilenceSamples(preprocessor->modelDescription().creatorDefinedMetadata);
    EXPECT_EQ(silence, std::int64_t(ParakeetPrograms::kLeadingSilenceFrames) * ASRConstants::samplesPerEncoderFrame);
    // At least 0.35 seconds; multiplying before dividing keeps the integer arithmetic from
    // dropping the fraction.
    EXPECT_GE(silence, ASRConstants::sampleRate * 35 / 100);
}

// A clip at its own length encodes as the window padded with silence after it does (the masks),
// and the int8 encoder stays near the fp16 one.
TEST_F(ParakeetSetMakingTest, TheEncoderRunsAtAClipsOwnLengthAndInBothPrecisions) {
    testing::writeTinyParakeetCheckpoint(checkpoint());
    makeParakeetSet(checkpoint(), set(), ParakeetEncoderPrecision::fp16);
    makeParakeetSet(checkpoint(), set(), ParakeetEncoderPrecision::int8);
    const std::int64_t samples = 24000, window = 240000, D = testing::tinyParakeetSizes().model;
    auto audio = recording(std::size_t(samples));
    // The lambda grows the shared `audio` with zeros and never restores it, so the own-length call
    // has to come before the window's. The audio_length stays `samples` either way: the padded run
    // must learn from it alone where the recording ends.
    const auto mel = [&](std::int64_t length) {
        audio.resize(std::size_t(length), 0.0);
        return predict(set() / "Preprocessor.mlmodelc", {{"audio_signal", multiArray({1, length}, audio)},
                                                         {"audio_length", multiArray({1}, {double(samples)}, true)}});
    };
    // Passes the front's mel and mel_length on to the encoder; the length was read out as a double
    // and goes back in as int32.
    const auto encode = [&](const std::string& encoder, const std::map<std::string, Array>& features) {
        return predict(set() / encoder, {{"mel", multiArray(features.at("mel").shape, features.at("mel").values)},
                                         {"mel_length", multiArray({1}, features.at("mel_length").values, true)}});
    };
    const auto own = encode("EncoderFp16.mlmodelc", mel(samples));
    const auto padded = encode("EncoderFp16.mlmodelc", mel(window));
    // Takes the same padded features as `padded`, so the two outputs differ by the encoder's
    // precision alone.
    const auto int8 = encode("Encoder.mlmodelc", mel(window));
    const std::int64_t frames = own.at("encoder_length").values.at(0);
    // Each halving rounds up: 150, 75, 38, 19. The whole window has 1501 mel frames, which go to
    // 751, 376 and 188, and only the first 19 of those are compared below.
    ASSERT_EQ(frames, 19);  // 150 mel frames halved three times
    ASSERT_EQ(own.at("encoder").shape, (Shape{1, D, frames}));
    ASSERT_EQ(padded.at("encoder").shape, (Shape{1, D, 188}));
    double worstPadding = 0, squares = 0, differences = 0;
    for (std::int64_t d = 0; d < D; ++d)
        for (std::int64_t t = 0; t < frames; ++t) {
            const double value = padded.at("encoder").at({0, d, t});
            // An absolute difference between the two fp16 runs, while the int8 comparison gathers
            // squares for a relative one.
            worstPadding = std::max(worstPadding, std::abs(own.at("encoder").at({0, d, t}) - value));
            squares += value * value;
            differences += std::pow(int8.at("encoder").at({0, d, t}) - value, 2);
        }
    EXPECT_LT(worstPadding, 0.02);
    // The size of the whole difference against the size of the whole fp16 output, at most 5
    // percent, so a single small value that rounds badly does not decide it.
    EXPECT_LT(std::sqrt(differences / squares), 0.05);
}

// The checkpoint's tensors as a set of `precision` holds them: beside an int8 encoder the
// decoder's and the joint's products' weights (per output channel) and the embedding (per token)
// in int8, dequantized; the rest as they are.
std::map<std::string, std::vector<float>> heldAs(std::map<std::string, std::vector<float>> tensors, ParakeetEncoderPrecision precision,
                                                  const ParakeetCheckpointSizes& s) {
    if (precision != ParakeetEncoderPrecision::int8) return tensors;
    // Replaces a tensor by its quantized and dequantized self, in the copy this function owns. The
    // quantizer gets one scale per row, so i / columns finds the scale: with 8 columns, value 19
    // belongs to row 2 and takes scales[2]. Being symmetric, it needs no zero point.
    const auto held = [&](const std::string& name, std::int64_t columns) {
        std::vector<float>& values = tensors.at(name);
        const auto q = coreml::programwriter::quantizeSymmetric({std::int64_t(values.size()) / columns, columns}, values, 0,
                                                                coreml::mlprogram::DType::float32);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(q.scales[i / std::size_t(columns)] * q.quantized[i]);
    };
    // The column count is the width of what each product multiplies: the decoder's width
    // throughout, except for encoder_projector, whose input is an encoder frame of s.model values.
    // Biases are left alone.
    held("decoder.embedding.weight", s.decoderWidth);
    for (std::int64_t l = 0; l < s.decoderLayers; ++l) {
        held("decoder.lstm.weight_ih_l" + std::to_string(l), s.decoderWidth);
        held("decoder.lstm.weight_hh_l" + std::to_string(l), s.decoderWidth);
    }
    held("decoder.decoder_projector.weight", s.decoderWidth);
    held("encoder_projector.weight", s.model);
    held("joint.head.weight", s.decoderWidth);
    return tensors;
}

// One decoder step and one joint step against the checkpoint's formulas, in both precisions.
class ParakeetDecoderMakingTest : public ParakeetSetMakingTest,
                                  public ::testing::WithParamInterface<ParakeetEncoderPrecision> {};

TEST_P(ParakeetDecoderMakingTest, TheDecoderAndTheJointAreTheCheckpoints) {
    const auto s = testing::tinyParakeetSizes();
    // Writing the checkpoint also returns its tensors, so the expected values come from the source
    // and not from the set being tested.
    const auto tensors = heldAs(testing::writeTinyParakeetCheckpoint(checkpoint()), GetParam(), s);
    makeParakeetSet(checkpoint(), set(), GetParam());
    const std::int64_t W = s.decoderWidth, L = s.decoderLayers, token = 5;
    std::vector<double> h0(static_cast<std::size_t>(L * W)), c0(std::size_t(L * W));
    // States other than zero make the recurrent weights and the forget gate count; from an
    // all-zero state, errors in either would go unseen.
    for (std::size_t i = 0; i < h0.size(); ++i) h0[i] = 0.1 * std::sin(double(i)), c0[i] = 0.2 * std::cos(double(i));
    const auto out = predict(set() / std::string(decoderFileName(GetParam())), {{"targets", multiArray({1, 1}, {double(token)}, true)},
                                                          {"target_length", multiArray({1}, {1}, true)},
                                                          {"h_in", multiArray({L, 1, W}, h0)},
                                                          {"c_in", multiArray({L, 1, W}, c0)}});
    const auto matrix = [&](const std::string& name, std::int64_t row, std::int64_t column, std::int64_t columns) {
        return double(tensors.at(name)[std::size_t(row * columns + column)]);
    };
    // Holds the current layer's input: first the token's embedding row, then each layer's output,
    // and after the loop what the projector multiplies.
    std::vector<double> x(static_cast<std::size_t>(W));
    for (std::int64_t k = 0; k < W; ++k) x[std::size_t(k)] = matrix("decoder.embedding.weight", token, k, W);
    double worst = 0;
    for (std::int64_t l = 0; l < L; ++l) {
        const std::string layer = std::to_string(l);
        // All 4 · W gate sums are finished before the next loop overwrites x, since each of them
        // reads the whole of the layer's input.
        std::vector<double> gates(static_cast<std::size_t>(4 * W));
        for (std::int64_t g = 0; g < 4 * W; ++g) {
            // The checkpoint keeps two biases per layer, one for the input and one for the
            // recurrent product, and both are added.
            double sum = tensors.at("decoder.lstm.bias_ih_l" + layer)[std::size_t(g)] + tensors.at("decoder.lstm.bias_hh_l" + layer)[std::size_t(g)];
            for (std::int64_t k = 0; k < W; ++k)
                sum += matrix("decoder.lstm.weight_ih_l" + layer, g, k, W) * x[std::size_t(k)] +
                       matrix("decoder.lstm.weight_hh_l" + layer, g, k, W) * h0[std::size_t(l * W + k)];
            gates[std::size_t(g)] = sum;
        }
        for (std::int64_t k = 0; k < W; ++k) {  // gates i, f, g, o
            const auto gate = [&](int which) { return gates[std::size_t(which * W + k)]; };
            // The new cell keeps the old one by the forget gate and adds the candidate by the
            // input gate; the output gate then scales its tanh.
            const double cell = sigmoid(gate(1)) * c0[std::size_t(l * W + k)] + sigmoid(gate(0)) * std::tanh(gate(2));
            x[std::size_t(k)] = sigmoid(gate(3)) * std::tanh(cell);
            worst = std::max(worst, std::abs(out.at("c_out").at({l, 0, k}) - cell));
            worst = std::max(worst, std::abs(out.at("h_out").at({l, 0, k}) - x[std::size_t(k)]));
        }
    }
    std::vector<double> decoded(static_cast<std::size_t>(W));
    for (std::int64_t o = 0; o < W; ++o) {
        double sum = tensors.at("decoder.decoder_projector.bias")[std::size_t(o)];
        for (std::int64_t k = 0; k < W; ++k) sum += matrix("decoder.decoder_projector.weight", o, k, W) * x[std::size_t(k)];
        decoded[std::size_t(o)] = sum;
        worst = std::max(worst, std::abs(out.at("decoder").at({0, o, 0}) - sum));
    }
    // One bound over the cell states, the hidden states of each layer and the projected output.
    EXPECT_LT(worst, 1e-5);

    // The joint's head gives one logit per token id, the blank's being the last of them, followed
    // by five for the durations.
    const std::int64_t D = s.model, tokens = s.blank + 1, outputs = tokens + 5;
    std::vector<double> frame(static_cast<std::size_t>(D));
    for (std::int64_t k = 0; k < D; ++k) frame[std::size_t(k)] = std::cos(0.7 * double(k));
    // Feeds the decoder output worked out here, not the one the bundle predicted, so an error in
    // the decoder cannot show up as one in the joint.
    const auto joint = predict(set() / std::string(jointDecisionV3FileName(GetParam())),
                               {{"encoder_step", multiArray({1, D, 1}, frame)}, {"decoder_step", multiArray({1, W, 1}, decoded)}});
    std::vector<double> hidden(static_cast<std::size_t>(W)), logits(static_cast<std::size_t>(outputs));
    for (std::int64_t o = 0; o < W; ++o) {
        // The decoder side is already projected, so it is simply added to the projected encoder
        // frame before the rectifier.
        double sum = tensors.at("encoder_projector.bias")[std::size_t(o)] + decoded[std::size_t(o)];
        for (std::int64_t k = 0; k < D; ++k) sum += matrix("encoder_projector.weight", o, k, D) * frame[std::size_t(k)];
        hidden[std::size_t(o)] = std::max(sum, 0.0);
    }
    for (std::int64_t o = 0; o < outputs; ++o) {
        double sum = tensors.at("joint.head.bias")[std::size_t(o)];
        for (std::int64_t k = 0; k < W; ++k) sum += matrix("joint.head.weight", o, k, W) * hidden[std::size_t(k)];
        logits[std::size_t(o)] = sum;
    }
    // The position of the largest logit in [from, to), counted from `from`: a duration comes out
    // as 0 to 4 and not as an offset into all the logits. A tie goes to the first.
    const auto best = [&](std::int64_t from, std::int64_t to) {
        return double(std::max_element(logits.begin() + from, logits.begin() + to) - logits.begin() - from);
    };
    // The probability is a softmax over the tokens alone; including the five duration logits would
    // make it too small.
    double normalizer = 0;
    for (std::int64_t t = 0; t < tokens; ++t) normalizer += std::exp(logits[std::size_t(t)]);
    EXPECT_EQ(joint.at("token_id").values.at(0), best(0, tokens));
    EXPECT_EQ(joint.at("duration").values.at(0), best(tokens, outputs));
    EXPECT_NEAR(joint.at("token_prob").values.at(0), std::exp(logits[std::size_t(best(0, tokens))]) / normalizer, 1e-5);
    ASSERT_EQ(joint.at("top_k_ids").shape, (Shape{1, 1, tokens}));  // all of them, fewer than 64
    EXPECT_EQ(joint.at("top_k_ids").values.at(0), best(0, tokens));
    // The top-k output carries raw logits, unlike token_prob.
    EXPECT_NEAR(joint.at("top_k_logits").values.at(0), logits[std::size_t(best(0, tokens))], 1e-5);
}

INSTANTIATE_TEST_SUITE_P(BothPrecisions, ParakeetDecoderMakingTest,
                         ::testing::Values(ParakeetEncoderPrecision::int8, ParakeetEncoderPrecision::fp16));

// The int8 making runs second and writes only its own names, so the fp16 bundles can be there at
// the end only if keepTheRest carried them over. The preprocessor and the vocabulary have one name
// for both precisions and are written again.
TEST_F(ParakeetSetMakingTest, TheVocabularyHoldsEveryPieceBelowTheBlankAndTheOtherPrecisionStays) {
    testing::writeTinyParakeetCheckpoint(checkpoint());
    makeParakeetSet(checkpoint(), set(), ParakeetEncoderPrecision::fp16);
    makeParakeetSet(checkpoint(), set(), ParakeetEncoderPrecision::int8);
    const auto pieces = readTokenVocabulary(set() / "parakeet_vocab.json");
    EXPECT_EQ(pieces.size(), 12u);
    EXPECT_EQ(pieces.at(0), "<unk>");
    // A piece beginning with a character outside ASCII, which must survive being written to JSON
    // and read back.
    EXPECT_EQ(pieces.at(11), "\u2581w11");
    // Looks for the weights inside each bundle, since a folder carried over without its contents
    // would still exist by name.
    for (const char* name : {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "EncoderFp16.mlmodelc", "Decoder.mlmodelc",
                             "DecoderFp16.mlmodelc", "JointDecisionv3.mlmodelc", "JointDecisionv3Fp16.mlmodelc"})
        EXPECT_TRUE(fs::exists(set() / name / "weights" / "weight.bin")) << name;
    EXPECT_EQ(testing::stagingFoldersBeside(set()), 0);
}

// Each checkpoint that does not fit is refused by name, and the set folder is left as it was.
TEST_F(ParakeetSetMakingTest, ACheckpointThatDoesNotFitIsRefusedAndNothingIsWritten) {
    using Json = nlohmann::json;
    // Each case changes one thing in an otherwise good checkpoint. `message` need only occur
    // within the error, which leaves room for text around it, such as the upper limit after "not a
    // size from 1 to".
    struct Case {
        const char* name;
        testing::TinyCheckpointChanges changes;
        std::string message;
    } cases[] = {
        {"another model", {.config = [](Json& c) { c["model_type"] = "whisper"; }},
         "config.json: model_type is \"whisper\"; the recognizer's set is made with \"parakeet_tdt\""},
        {"a scaled input", {.config = [](Json& c) { c["encoder_config"]["scale_input"] = true; }},
         "config.json: encoder_config.scale_input is true"},
        {"a size that is no size", {.config = [](Json& c) { c["encoder_config"]["hidden_size"] = -16; }},
         "config.json: encoder_config.hidden_size is -16, not a size from 1 to"},
        {"no vocabulary size", {.config = [](Json& c) { c.erase("vocab_size"); }}, "config.json: vocab_size is missing"},
        {"a tensor of another shape", {.shapes = {{"encoder.layers.1.self_attn.q_proj.weight", {16, 8}}}},
         "model.safetensors: tensor 'encoder.layers.1.self_attn.q_proj.weight' is [16, 8], not the [16, 16] config.json gives it"},
        {"a value that is no number", {.nonFinite = {"decoder.lstm.weight_hh_l1"}},
         "model.safetensors: tensor 'decoder.lstm.weight_hh_l1' holds a value that is not a finite number"},
        {"a cut file", {.cutWeightsTo = 40000}, "runs past the file"},
    };
    // An older set of a single bundle, under the very name an int8 making would replace, so that a
    // set committed in spite of the error would change the text read back below.
    fs::create_directories(set() / "Encoder.mlmodelc");
    foundation::writeFileAtomically(set() / "Encoder.mlmodelc" / "model.mil", "an older encoder");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from an empty checkpoint folder, so that nothing of the previous case's files
        // remains.
        fs::remove_all(checkpoint());
        testing::writeTinyParakeetCheckpoint(checkpoint(), c.changes);
        const std::string error = testhub::errorOf([&] { makeParakeetSet(checkpoint(), set(), ParakeetEncoderPrecision::int8); });
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(foundation::readFileText(set() / "Encoder.mlmodelc" / "model.mil"), "an older encoder");
        // Counts the set folder's direct entries: the old encoder and no newly written bundle or
        // vocabulary beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(set()), fs::directory_iterator()), 1);
        EXPECT_EQ(testing::stagingFoldersBeside(set()), 0);
    }
}

// The checkpoint's three files are outside input: damaged ones are refused as checkpoint, header
// or file errors and nothing else escapes.
TEST_F(ParakeetSetMakingTest, DamagedCheckpointFilesAreRefused) {
    // Damages one of the three files at a time while the other two stay good, so each file's
    // reader is reached with sound neighbours.
    testing::writeTinyParakeetCheckpoint(checkpoint());
    fuzz::Options options;
    options.runs = 300;
    for (const char* file : {ParakeetCheckpoint::configFile, ParakeetCheckpoint::tokenizerFile, ParakeetCheckpoint::weightsFile}) {
        SCOPED_TRACE(file);
        const fs::path path = checkpoint() / file;
        const std::string good = foundation::readFileText(path);
        fuzz::run({good}, [&](const std::string& bytes) {
            foundation::writeFileAtomically(path, bytes);
            try {
                const ParakeetCheckpoint opened(checkpoint());
                // Goes on to read each tensor the sizes call for, so that damage the opening
                // accepts also meets the reading. An input that passes both is no failure; an
                // exception of a type not caught below is.
                for (const auto& [name, shape] : ParakeetCheckpoint::tensorShapes(opened.sizes())) opened.tensor(name);
            } catch (const ParakeetCheckpointError&) {
            } catch (const SafetensorsDefect&) {
            } catch (const foundation::Error&) {
            }
        }, options);
        // Puts the good bytes back before the next file's turn; otherwise its runs would stop at
        // this file's last damaged contents.
        foundation::writeFileAtomically(path, good);
    }
}

}  // namespace
}  // namespace velomir
