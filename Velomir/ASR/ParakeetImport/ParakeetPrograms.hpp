#pragma once
// The four programs of the transducer recognizer's set made from a Parakeet TDT checkpoint,
// each written as the compiled bundle the interpreter loads (model.mil, weights/weight.bin,
// metadata.json, coremldata.bin). Their inputs and outputs are those of the v3 set:
//
//   Preprocessor   "audio_signal" [1, n ≤ 240000] fp32, "audio_length" [1] int32
//                  -> "mel" [1, M, n / 160 + 1] fp32, "mel_length" [1] int32
//   Encoder        "mel", "mel_length" -> "encoder" [1, D, T ≤ 188] fp32, "encoder_length" [1]
//   Decoder        "targets" [1, 1], "target_length" [1] int32, "h_in", "c_in" [L, 1, W] fp32
//                  -> "decoder" [1, W, 1], "h_out", "c_out" [L, 1, W]
//   JointDecisionv3  "encoder_step" [1, D, 1], "decoder_step" [1, W, 1] -> "token_id",
//                  "token_prob", "duration" [1, 1, 1], "top_k_ids", "top_k_logits" [1, 1, 64]
//
// The mel front follows the checkpoint's feature extractor: pre-emphasis 0.97 over the valid
// samples, a centred 512-point power spectrum of a 400-sample symmetric Hann window every 160
// samples (zeros padded at both ends), M Slaney mel bands, ln(x + 2^-24), then each band
// normalized by its mean and standard deviation (n − 1) over the audio_length / 160 valid
// frames, 1e-5 added to the deviation, frames past them zero. The encoder is the checkpoint's
// FastConformer: the 8× subsampling front and its blocks with relative positions, the frames past
// mel_length masked in the subsampling, the attention and the convolution modules as the
// checkpoint's own code masks them, so a window padded with silence encodes its audio as the
// clip alone would; its position keys (the projected encodings of the window's 2T − 1 relative
// positions) are worked out here and the middle 2t − 1 taken for t frames. Both read every size
// along the samples and frames off their values when they run, so a short dictation runs at its
// own length. The decoder is the checkpoint's embedding, stacked LSTM (gates i, f, g, o) and
// projection; the joint adds the projected encoder frame to the decoder's output, relu, and the
// head's logits split into the tokens with the blank and the durations.
#include "Velomir/ASR/ParakeetImport/ParakeetCheckpoint.hpp"
#include "Velomir/ModelHub/ParakeetEncoderPrecision.hpp"

#include <filesystem>
#include <functional>
#include <string>

namespace velomir::ParakeetPrograms {

// The logits the joint's "top_k_ids" and "top_k_logits" keep (all, for fewer tokens).
inline constexpr std::int64_t kJointTopK = 64;

// The silence the preprocessor asks the recognizer to hear before every recording
// (ASRConstants::leadingSilenceMetadataKey), in encoder frames: the checkpoint (and its maker's
// own inference) appends a word (", and", ", but") after speech that begins at the very start of
// its audio. Cut at its first sample above 1 % of its peak, a clip still got one after 0.30 s of
// silence and none after 0.35 s; six frames (0.48 s) leave room for other voices, and whole
// frames keep the recognizer's frames on the recording's own.
inline constexpr int kLeadingSilenceFrames = 6;
// kLeadingSilenceFrames in seconds, as the metadata entry is read (the C locale, no exponent).
std::string leadingSilenceSeconds();

void writePreprocessor(const std::filesystem::path& bundle, std::int64_t melBands);
// `precision` int8 (the products' weights int8 per output channel, the rest fp16) or fp16
// (std::invalid_argument for another); `tensorRead` is called after each tensor is read.
void writeEncoder(const std::filesystem::path& bundle, const ParakeetCheckpoint& checkpoint,
                  ParakeetEncoderPrecision precision, const std::function<void()>& tensorRead = {});
// The decoder and the joint in fp32; beside an int8 encoder (`precision` int8) their products'
// weights int8 per output channel.
void writeDecoder(const std::filesystem::path& bundle, const ParakeetCheckpoint& checkpoint,
                  ParakeetEncoderPrecision precision);
void writeJoint(const std::filesystem::path& bundle, const ParakeetCheckpoint& checkpoint,
                ParakeetEncoderPrecision precision);

// The tensors writeEncoder reads: for the progress of a set's making.
std::int64_t encoderTensorCount(const ParakeetCheckpointSizes& sizes);

}  // namespace velomir::ParakeetPrograms
