// One chunk of the English Nemotron recognizer: mel features behind the carried frames, the
// encoder on the caches, the greedy RNN-T search over its frames, and the stream's tokens.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"

#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/FeatureArrays.hpp"
#include "Velomir/Foundation/RowSearch.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace velomir {
namespace {

using coreml::MLFeatureValue;
using coreml::MLMultiArray;
using coreml::MLMultiArrayDataType;

// Turns one chunk of samples into tokens with stream times. processChunkLocked builds the mel
// input, runs the encoder and passes its frames to decodeFrames, which works on a state of its own
// and returns a ChunkResult; the members are updated after that, so an error thrown on the way
// leaves the stream where it was. The caller holds the lock. This cap bounds the search: a joint
// that never chose the blank would otherwise keep it on one frame without end.
constexpr int kMaxSymbolsPerFrame = 10;
constexpr double kFrameSeconds = 0.08;

// Elements (0, i, column) of a [1, N, columns] array for i in 0..N-1, as a [1, N, 1] array.
std::shared_ptr<MLMultiArray> column(const MLMultiArray& source, std::int64_t index) {
    const auto rows = source.shape()[1];
    auto vector = MLMultiArray::make({1, rows, 1}, MLMultiArrayDataType::float32);
    float* out = vector->data<float>();
    std::vector<std::int64_t> at{0, 0, index};
    for (std::int64_t i = 0; i < rows; ++i) {
        at[1] = i;
        out[i] = float(source.value(at));
    }
    return vector;
}

// Writes element 0 alone, so it suits shapes with a single element, such as the {1, 1} and {1}
// used here.
std::shared_ptr<MLMultiArray> int32Array(coreml::MLShape shape, std::int32_t value) {
    auto array = MLMultiArray::make(std::move(shape), MLMultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

// The first index of the largest of all the logits.
std::int64_t argMax(const MLMultiArray& logits) { return std::int64_t(argmaxOfAll(logits)); }

}  // namespace

// tokenIds and frames run in parallel, one entry per token. The frames count from the start of the
// chunk; the stream's offset is added when the chunk is kept.
struct StreamingNemotronAsrManager::ChunkResult {
    std::vector<std::int64_t> tokenIds;
    std::vector<std::int64_t> frames;  // the chunk's encoder frame of each token
    DecoderState state;
};

void StreamingNemotronAsrManager::processChunkLocked(std::span<const float> samples) {
    requireModelsLocked();
    if (!caches_ || !decoderState_) throw ASRError::notInitialized();

    const auto features = melExtractor_->melFeatures(samples);
    // melCache_ is null for the first chunk after a reset.
    auto mel = nemotronEncoderMel(*features, melCache_.get(), config_.totalMelFrames, config_.preEncodeCache);
    auto step = runNemotronEncoder(*encoder_, std::move(mel), *caches_);
    if (!step.encoded) throw ASRError::processingFailed("Encoder failed to produce output");
    // The code below takes the rows from dimension 1 and the frames from dimension 2 and reads
    // batch 0 alone, so another layout has to be refused here.
    if (step.encoded->shape().size() != 3 || step.encoded->shape()[0] != 1)
        throw ASRError::processingFailed("Encoder output is not [1, D, T]");
    auto carry = nemotronMelCarry(*features, config_.preEncodeCache);
    const auto frames = step.encoded->shape()[2];
    // The state is passed by value: decodeFrames replaces the pointers in its copy, and
    // decoderState_ still describes the previous chunk if it throws.
    auto decoded = decodeFrames(*step.encoded, *decoderState_);

    // The chunk succeeded: everything it carries forward is kept at once.
    caches_ = std::move(step.caches);
    melCache_ = std::move(carry);
    decoderState_ = std::move(decoded.state);
    for (std::size_t i = 0; i < decoded.tokenIds.size(); ++i) {
        const auto id = decoded.tokenIds[i];
        const double start = double(absoluteFrameBase_ + decoded.frames[i]) * kFrameSeconds;
        accumulatedTokenIds_.push_back(id);
        // An id the tokenizer does not know still gets a timing, with an empty token, so ids and
        // timings stay equally long.
        accumulatedTokenTimings_.push_back({tokenizer_ ? tokenizer_->token(id).value_or("") : std::string(), int(id),
                                            start, start + kFrameSeconds, 1.0f});
    }
    // Comes after the loop, which needs the base of the earlier chunks: with base 28, a token on
    // frame 3 starts at 31 × 0.08 = 2.48 s. The step is the encoder's own frame count, not one
    // derived from the configuration.
    absoluteFrameBase_ += frames;
    // Queued, not called, because the lock is still held. The text is taken after the new tokens
    // were stored, so it includes them.
    if (!decoded.tokenIds.empty() && partialCallback_ && tokenizer_) calls_.queue(partialCallback_, transcriptLocked());
    ++processedChunks_;
}

StreamingNemotronAsrManager::ChunkResult StreamingNemotronAsrManager::decodeFrames(const MLMultiArray& encoded,
                                                                                   DecoderState state) const {
    ChunkResult result;
    const auto frames = encoded.shape()[2];
    const auto blank = config_.blankIdx;
    int symbols = 0;
    // The loop has no step of its own: t moves on at a blank or at the tenth token of a frame.
    // Otherwise the same frame is searched again with the token just emitted.
    for (std::int64_t t = 0; t < frames;) {
        const auto frame = column(encoded, t);
        const auto token = int32Array({1, 1}, state.lastToken);
        const auto tokenLength = int32Array({1}, 1);
        std::shared_ptr<MLMultiArray> logits, h, c;
        // The fused model does in one prediction what the other path does in two. Both leave
        // logits, h and c behind, so the choice of token below is shared.
        if (decoderJoint_) {
            const auto out = decoderJoint_->asyncPrediction(coreml::MLDictionaryFeatureProvider(
                {{"token", MLFeatureValue(token)}, {"token_length", MLFeatureValue(tokenLength)},
                 {"h_in", MLFeatureValue(state.h)}, {"c_in", MLFeatureValue(state.c)}, {"encoder", MLFeatureValue(frame)}}));
            logits = multiArrayOutput(*out, "logits"), h = multiArrayOutput(*out, "h_out"), c = multiArrayOutput(*out, "c_out");
            if (!logits || logits->count() == 0 || !h || !c)
                throw ASRError::processingFailed("Fused decoder_joint failed");
        } else {
            const auto out = decoder_->asyncPrediction(coreml::MLDictionaryFeatureProvider(
                {{"token", MLFeatureValue(token)}, {"token_length", MLFeatureValue(tokenLength)},
                 {"h_in", MLFeatureValue(state.h)}, {"c_in", MLFeatureValue(state.c)}}));
            const auto decoderOut = multiArrayOutput(*out, "decoder_out");
            h = multiArrayOutput(*out, "h_out"), c = multiArrayOutput(*out, "c_out");
            // Three dimensions are required because column() reads the rows from dimension 1 and
            // fixes an index in dimension 2; one input token is answered by column 0.
            if (!decoderOut || !h || !c || decoderOut->shape().size() != 3)
                throw ASRError::processingFailed("Decoder failed");
            const auto joint = joint_->asyncPrediction(coreml::MLDictionaryFeatureProvider(
                {{"encoder", MLFeatureValue(frame)}, {"decoder", MLFeatureValue(column(*decoderOut, 0))}}));
            logits = multiArrayOutput(*joint, "logits");
            if (!logits || logits->count() == 0) throw ASRError::processingFailed("Joint failed");
        }
        const auto k = argMax(*logits);
        if (k == blank) {
            // Token and state stay: the next frame runs the prediction network on them again.
            ++t;
            symbols = 0;
            continue;
        }
        result.tokenIds.push_back(k);
        result.frames.push_back(t);
        // h, c and the token belong together and advance only when a token is emitted; after a
        // blank the new h and c are dropped.
        state = {std::move(h), std::move(c), std::int32_t(k)};
        if (++symbols == kMaxSymbolsPerFrame) {
            ++t;
            symbols = 0;
        }
    }
    result.state = std::move(state);
    return result;
}

}  // namespace velomir
