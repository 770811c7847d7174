#pragma once
// Ready-made tiny bundles with the interfaces of the speech package's models, whose outputs are
// easy to compute by hand. Each writer returns nothing and throws on a write failure.
#include "tools/mlbundle/NetworkBundles.hpp"

namespace mlbundle {

// Bundles are written in the operation set the layout names (ios17, the form of the real
// bundles, unless said otherwise; see BundleBuilder for the two text forms).

// Stateful, so always ios18: state "total" [1, width] (fp16); input "x" [1, width]; output
// "total_out" = total + x, stored back into the state (write_state, then read_state).
void writeAccumulatorBundle(const std::filesystem::path& folder, std::int64_t width = 4);

// Voice activity: inputs "audio_input" [1, samples], "hidden_state" and "cell_state"
// [1, stateSize]; outputs "vad_output" [1, 1] = sigmoid(gain × (mean(x²) − threshold)),
// "new_cell_state" = cell_state + mean(x²), "new_hidden_state" = tanh(new_cell_state).
struct VoiceActivityBundle {
    std::int64_t samples = 4160;
    std::int64_t stateSize = 128;
    double threshold = 0.01;
    double gain = 100.0;
    std::string opset = "ios17";
};
void writeVoiceActivityBundle(const std::filesystem::path& folder, const VoiceActivityBundle& layout = {});

// A recognizer model set whose decoding is scripted by the audio itself. Audio is cut into
// frames of `frameSamples`; in each frame, sample `token` and sample `vocabularySize + 1 +
// durationBin` are 1 (see scriptedAudio), the rest 0.
//   Preprocessor: "audio_signal" [1, ?] fp32, "audio_length" [1] int32 -> "mel" [1, F, T]
//                 (F = frameSamples, T = frames) and "mel_length" [1] = min(⌈audio_length / F⌉, T)
//                 (a last partial frame counts, as a real encoder keeps one).
//   Encoder: "mel", "mel_length" -> "encoder" [1, H, T] (the frame's first H samples, through
//            an identity weight in weight.bin) and "encoder_length" [1].
//   Decoder: "targets" [1, 1] int32, "target_length" [1], "h_in"/"c_in" [L, 1, D] -> "decoder"
//            [1, D, 1] = embedding row of the target, "h_out" = tanh(h_in + row),
//            "c_out" = c_in + row (row broadcast over layers); with `tokenIds` the target id is
//            first looked up in the table and its slot's row is taken.
//   JointDecision: "encoder_step" [1, H, 1], "decoder_step" [1, D, 1] -> "token_id",
//            "token_prob", "duration" [1, 1, 1] and "top_k_ids", "top_k_logits" [1, 1, K]:
//            argmax and softmax maximum of scale × the first V + 1 encoder values (blank = V),
//            argmax of the next `durationBins`. The decoder step does not change the decision.
//            `blankBias` is added to the blank's logit, so a silent (all-zero) frame decodes as
//            blank; with `tokenIds`, slot k of the argmax and of the top-K is reported as
//            tokenIds[k] (V + 1 entries, the last one the blank's id), so a tiny set can speak a
//            real vocabulary's ids.
// With `compressedWeights` (ios16 or later) the two weights are stored compressed and still
// decompress to exactly the values above, so the scripted decoding is unchanged: the encoder's
// identity is int8 quantized per row (scale = fp16(1/127), q = 127 on the diagonal, and 127 ×
// scale = 0.99994 rounds back to 1 in fp16), the decoder's embedding is palettized with 6-bit
// indices (decoderEmbedding takes 17 distinct values k/16, all in the 64-entry table), and a
// non-zero `blankBias` is a plain fp16 weight in weight.bin.
// A `defaultSamples` that is not a whole number of frames (a 15 s window of 1280-sample frames)
// makes the preprocessor drop the last partial frame of that many samples. `lengthHop` divides
// audio_length into mel_length, dropping the rest (0: frameSamples, rounding up); a huge hop
// scripts an encoder that is told the audio is empty unless its mel_length is overridden.
// `jointDecisionShape` is the shape the joint declares for "token_id", "token_prob" and
// "duration" (a reshape of the [1, 1, 1] decision; real joints declare [1], [1, 1] or
// [1, 1, 1]). With `encoderLengths` the encoder's "mel" declares those frame counts as its
// enumerated shapes [1, F, length] (the first one the default) and refuses any other; "encoder"
// then describes the first length. With `encoderFrameRange` it declares that range of frame
// counts instead (lower, upper; -1 for none), its default T within it; with
// `fixedEncoderLength` it takes [1, F, T] alone. Without any of them its frame count is open.
// With `encoderLayers` the encoder is a network of a recognizer's shape with drawn weights (as
// NetworkBundles.hpp draws them) instead of the identity, for measuring the whole road at a real
// model's cost. The preprocessor then frames the audio by feature frames of F / 8 samples (10 ms
// at 1280) and keeps the first `encoderFront.bands` samples of each: "mel" [1, M, N], mel_length
// = audio_length / (F / 8). The encoder takes "mel" of one whole window [1, M, N] (N =
// defaultSamples · 8 / F, declared fixed), cast to fp16, through the 8× convolutional subsampling
// front `encoderFront` to [1, T, H] (T = ⌈N / 8⌉), `encoderLayers` Conformer blocks of
// `encoderBlock` (its frames T, its model H), cast to fp32 and transposed to "encoder" [1, H, T];
// "encoder_length" = ⌈min(mel_length, N) / 8⌉. Every size along the frames is read off "mel"
// when it runs and the frames past mel_length are masked (the front's stages, attention, the
// depthwise convolution), so it also runs at fewer frames, giving the frames before the length
// what the whole window gives them. Its output no longer scripts the decode: the joint reads
// what the drawn network gives. With `encoderBlock.int8Weights` the front's and the blocks'
// product weights are int8 per output channel (constexpr_blockwise_shift_scale; that encoder is
// written in ios18 whatever `opset` says). Not with `compressedWeights`.
struct RecognizerBundles {
    std::int64_t frameSamples = 16;
    std::int64_t defaultSamples = 160;  // audio_signal's described length
    std::int64_t hiddenSize = 16;       // H, at most frameSamples
    std::int64_t vocabularySize = 8;    // V tokens 0..V-1, blank V
    std::int64_t durationBins = 5;
    std::int64_t decoderSize = 640;     // D
    std::int64_t decoderLayers = 2;     // L
    std::int64_t topK = 2;
    double scale = 10.0;
    double blankBias = 0.0;
    std::vector<std::int64_t> tokenIds;
    std::int64_t lengthHop = 0;
    std::string opset = "ios17";
    bool compressedWeights = false;
    Shape jointDecisionShape = {1, 1, 1};
    std::vector<std::int64_t> encoderLengths;
    std::optional<std::pair<std::int64_t, std::int64_t>> encoderFrameRange;
    bool fixedEncoderLength = false;
    // With fixedEncoderLength: the encoder's frames pass a reshape that spells their count out, as
    // a converter tracing one length writes it, so its program runs at that length alone.
    bool encoderSpellsOutFrames = false;
    std::int64_t encoderLayers = 0;
    ConformerBlock encoderBlock = {};
    ConvolutionSubsampling encoderFront = {};
    // Cycles per frame of each hidden row's tone: with any, the encoder gives each row the
    // frame's energy at its tone (an amplitude A whole-frame tone reads A squared, whatever its
    // phase) in place of the frame's own samples; a row of 0 reads nothing. The joint then
    // moves a blank on by one frame whatever the duration rows hear.
    std::vector<std::int64_t> tones;
};
struct ScriptedFrame {
    std::int64_t token;        // 0..V (V = blank)
    std::int64_t durationBin;  // 0..durationBins-1
};
// Writes Preprocessor.mlmodelc, Encoder.mlmodelc, Decoder.mlmodelc and JointDecision.mlmodelc.
void writeRecognizerBundles(const std::filesystem::path& folder, const RecognizerBundles& layout = {});
std::vector<float> scriptedAudio(const RecognizerBundles& layout, const std::vector<ScriptedFrame>& frames);
// Audio for a tone encoder, heard the same from any starting sample: each scripted frame as
// `spanFrames` frames of its token's and its duration bin's tones (`amplitude` each), then
// `gapFrames` frames of silence.
std::vector<float> scriptedToneAudio(const RecognizerBundles& layout, const std::vector<ScriptedFrame>& frames,
                                     std::int64_t spanFrames, std::int64_t gapFrames, double amplitude);
// The decoder's embedding value for token `token` at position `index`.
float decoderEmbedding(std::int64_t token, std::int64_t index);

}  // namespace mlbundle
