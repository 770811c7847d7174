/*
 * Drives the enhancer with a scripted delay-line model whose output is microphone minus reference,
 * 256 samples late, so the right answer is known for every sample. Pieces go through process(),
 * finish() collects what is still owed, and the two together must line up with the input. The
 * error cases check what survives a throw: a length mismatch keeps the pending samples, while a
 * failed or cancelled model call clears them. An empty result from finish() is the sign of a
 * reset, since it returns whatever the stream still owes.
 */
#include "Velomir/VAD/Enhancement/LocalVqeStream.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Velomir/VAD/Enhancement/DelayLineModel.hpp"
#include "Velomir/VAD/Enhancement/LocalVqeError.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace velomir {
namespace {

using testing::DelayLineOptions;
using testing::delayLine;
using testing::makeDelayLineModel;

// Steps through the thousandths in a scrambled order: 0, 0.919, 0.838 and so on. Values repeat
// only after 1000 samples, so output that is shifted by one chunk or by the 256-sample delay
// cannot match by chance.
std::vector<float> signal(std::size_t count, float scale = 1.0f) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) samples[i] = scale * static_cast<float>((i * 7919) % 1000) / 1000.0f;
    return samples;
}

// The backend returns no features, which is enough here because the contract is checked in the
// stream's constructor from the description alone.
std::shared_ptr<coreml::MLModel> modelWith(coreml::MLModelDescription description) {
    return coreml::MLModel::make(coreml::makeFunctionBackend(
        std::move(description), [](const coreml::MLFeatureProvider&, coreml::MLState*) {
            return std::map<std::string, coreml::MLFeatureValue>{};
        }));
}

TEST(LocalVqeStream, RefusesModelsOutsideTheContract) {
    const auto f32 = coreml::MLMultiArrayDataType::float32;
    auto described = [&](std::vector<coreml::MLFeatureDescription> inputs,
                         std::vector<std::string> outputs) {
        coreml::MLModelDescription description;
        for (auto& input : inputs) description.inputDescriptionsByName[input.name] = input;
        for (auto& output : outputs)
            description.outputDescriptionsByName[output] = coreml::multiArrayFeature(output, {1}, f32);
        return description;
    };
    auto mic = coreml::multiArrayFeature("mic", {1, 256}, f32);
    auto ref = coreml::multiArrayFeature("ref", {1, 256}, f32);
    auto state = coreml::multiArrayFeature("in_x", {4}, f32);
    // Each row breaks one rule and keeps the others, so the message shows which check fired. A mic
    // of {2, 256} holds 512 samples against the expected 256. A ref of {256, 1} holds 256 samples
    // but is still refused, so matching the count is not enough.
    const std::pair<coreml::MLModelDescription, const char*> cases[] = {
        {described({ref, state}, {"out_x"}), "Failed to load LocalVQE model: model lacks 'mic'/'ref' inputs"},
        {described({coreml::multiArrayFeature("mic", {2, 256}, f32), coreml::multiArrayFeature("ref", {2, 256}, f32), state},
                   {"out_x"}),
         "Failed to load LocalVQE model: model consumes 512 samples per call, expected 256"},
        {described({mic, coreml::multiArrayFeature("ref", {256, 1}, f32), state}, {"out_x"}),
         "Failed to load LocalVQE model: model consumes 256 samples per call, expected 256"},
        {described({mic, ref, state}, {"out_y"}),
         "Failed to load LocalVQE model: state 'x' has no matching output"},
        {described({mic, ref}, {"enhanced"}),
         "Failed to load LocalVQE model: model exposes no in_*/out_* state tensors"},
    };
    for (const auto& [description, message] : cases) {
        try {
            LocalVqeStream(modelWith(description), 256);
            ADD_FAILURE() << message;
        } catch (const LocalVqeError& error) {
            EXPECT_EQ(error.errorCase(), LocalVqeError::Case::modelLoadingFailed);
            EXPECT_STREQ(error.what(), message);
        }
    }
    // The states are declared as b, a and must come back as a, b. Names are reported without their
    // in_ and out_ prefixes.
    auto b = coreml::multiArrayFeature("in_b", {2}, f32);
    auto a = coreml::multiArrayFeature("in_a", {3}, f32);
    LocalVqeStream sorted(modelWith(described({mic, ref, b, a}, {"out_b", "out_a"})), 256);
    EXPECT_EQ(sorted.stateNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(sorted.stateCount(), 2u);
}

TEST(LocalVqeStream, CarriesStateCompensatesTheDelayAndFlushesTheTail) {
    struct Case {
        std::int64_t samplesPerCall;
        std::vector<std::size_t> pieces;
        std::vector<std::size_t> returned;  // per piece
        std::size_t flushed;
        int modelCalls;
    };
    // Output is ready once whole chunks have run, less the 256 delay samples. With 4096 per call
    // and 10000 samples in, two chunks give 8192 - 256 = 7936, and finish() owes 10000 - 7936 =
    // 2064. The 1808 waiting samples plus the delay fit one padded chunk, so there are 3 calls.
    // With 100 samples at 256 per call, 100 + 256 = 356 samples must be pushed, which takes two
    // chunks.
    const Case cases[] = {
        {256, {256, 256}, {0, 256}, 256, 3},
        {256, {100}, {0}, 100, 2},            // padded to 512: two chunks
        {4096, {10000}, {7936}, 2064, 3},     // 1808 wait, padded to 4096
        {4096, {1000, 3096, 5000}, {0, 3840, 4096}, 1160, 3},
        {256, {}, {}, 0, 0},                  // nothing owed: no model call
    };
    for (const auto& c : cases) {
        auto calls = std::make_shared<std::atomic<int>>(0);
        LocalVqeStream stream(makeDelayLineModel(delayLine(c.samplesPerCall), calls), c.samplesPerCall);
        std::size_t total = 0;
        for (auto size : c.pieces) total += size;
        // One signal is cut into the pieces, so a state lost between two chunks would show as a
        // break in the joined output.
        const auto mic = signal(total);
        const auto ref = signal(total, 0.25f);
        std::vector<float> out;
        std::size_t offset = 0;
        for (std::size_t k = 0; k < c.pieces.size(); ++k) {
            const auto piece = stream.process(std::span(mic).subspan(offset, c.pieces[k]),
                                              std::span(ref).subspan(offset, c.pieces[k]));
            offset += c.pieces[k];
            EXPECT_EQ(piece.size(), c.returned[k]) << c.samplesPerCall << " piece " << k;
            out.insert(out.end(), piece.begin(), piece.end());
        }
        const auto tail = stream.finish();
        EXPECT_EQ(tail.size(), c.flushed);
        EXPECT_EQ(*calls, c.modelCalls);
        out.insert(out.end(), tail.begin(), tail.end());
        ASSERT_EQ(out.size(), total);
        // The reference is a quarter of the microphone signal, so sample i must be 0.75 of mic[i]
        // at the very same index, with no trace of the delay.
        for (std::size_t i = 0; i < total; ++i) ASSERT_FLOAT_EQ(out[i], mic[i] - ref[i]) << "sample " << i;
    }
}

TEST(LocalVqeStream, MismatchedPiecesChangeNothing) {
    LocalVqeStream stream(makeDelayLineModel(), 256);
    const auto mic = signal(300);
    stream.process(std::span(mic).first(100), std::span(mic).first(100));
    try {
        stream.process(std::span(mic).first(3), std::span(mic).first(2));
        FAIL();
    } catch (const LocalVqeError& error) {
        EXPECT_EQ(error.mic(), 3);
        EXPECT_EQ(error.reference(), 2);
        EXPECT_STREQ(error.what(), "LocalVQE mic (3) and reference (2) sample counts differ");
    }
    // Exactly the first 100 samples are owed: the refused call neither added its 3 samples nor
    // dropped those already waiting.
    EXPECT_EQ(stream.finish().size(), 100u);
}

TEST(LocalVqeStream, ShortOutputsArePaddedAndFailuresResetTheStream) {
    // The model returns 300 samples for a 256-sample chunk; the surplus must be cut, or later
    // chunks would slide out of place.
    LocalVqeStream shortOutput(makeDelayLineModel(delayLine([](auto& o) { o.enhancedLength = 300; })), 256);
    const auto mic = signal(512);
    const std::vector<float> silence(512, 0.0f);
    EXPECT_EQ(shortOutput.process(mic, silence), std::vector<float>(mic.begin(), mic.begin() + 256));
    // Here each chunk yields 200 samples and is filled up to 256 with zeros. The filling has to
    // happen per chunk: the first chunk then covers the whole 256-sample delay, and the second
    // keeps its 200 real samples followed by 56 zeros.
    LocalVqeStream shorter(makeDelayLineModel(delayLine([](auto& o) { o.enhancedLength = 200; })), 256);
    auto out = shorter.process(mic, silence);
    ASSERT_EQ(out.size(), 256u);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 200), std::vector<float>(mic.begin(), mic.begin() + 200));
    EXPECT_EQ(std::vector<float>(out.begin() + 200, out.end()), std::vector<float>(56, 0.0f));

    // The platform refuses a prediction that lacks a declared output; the stream reports it.
    for (auto [options, message] :
         {std::pair{delayLine([](auto& o) { o.stateOutput = false; }),
                    "LocalVQE processing failed: The model delay line produced no output out_delay."},
          {delayLine([](auto& o) { o.enhancedOutput = false; }),
           "LocalVQE processing failed: The model delay line produced no output enhanced."},
          {delayLine([](auto& o) { o.beforeEachCall = [] { throw std::runtime_error("device lost"); }; }),
           "LocalVQE processing failed: device lost"}}) {
        LocalVqeStream stream(makeDelayLineModel(options), 256);
        try {
            stream.process(mic, silence);
            ADD_FAILURE() << message;
        } catch (const LocalVqeError& error) {
            EXPECT_STREQ(error.what(), message);
        }
        // 512 samples went in before the failure, so without a reset finish() would still owe
        // output.
        EXPECT_TRUE(stream.finish().empty()) << "the failure reset the stream";
    }
}

TEST(LocalVqeStream, CancellationDuringAModelCallResetsTheStream) {
    foundation::CancellationToken token;
    // The hook cancels the token from inside the model call, after process() has already started,
    // so the check made on entry cannot be what throws.
    LocalVqeStream stream(makeDelayLineModel(delayLine([token](auto& o) { o.beforeEachCall = [token] { token.cancel(); }; })), 256);
    const auto mic = signal(256);
    {
        foundation::CancellationScope scope(token);
        EXPECT_THROW(stream.process(mic, mic), foundation::CancellationError);
    }
    // Called outside the scope on purpose: with the cancelled token still current, the gate would
    // refuse finish() as well.
    EXPECT_TRUE(stream.finish().empty());
}

}  // namespace
}  // namespace velomir
