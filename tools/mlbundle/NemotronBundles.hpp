#pragma once
// The English Nemotron streaming recognizer's model set for one chunk size, tiny but with the
// real interface, whose decoding is scripted by tones in the audio (the end-of-utterance set's
// tones and words, EouBundles.hpp: slot s heard in mel band 60 + 6 s):
//   encoder/encoder_int8.mlmodelc  "mel" [1, M, P + K] fp32, "mel_length" [1] int32,
//       "cache_channel", "cache_time" (the metadata's shapes, fp32), "cache_len" [1] int32 ->
//       "encoded" [1, D, K / 8] and "cache_channel_out", "cache_time_out" (carried unchanged),
//       "cache_len_out" (min(len + K / 8, 70)). It hears the chunk's own K mel frames (the P
//       carried ones in front are not heard), in groups of eight: encoder frame t is the loudest
//       value per band of frames 8t to 8t + 7, and channel s the value in the band of slot s, the
//       other channels 0. The zero variant multiplies everything by 0.
//   decoder.mlmodelc  "token" [1, 1] int32, "token_length" [1] int32, "h_in", "c_in" [L, 1, H]
//       -> "decoder_out" [1, H, 1] (a one-hot of the fed token's word slot; zero for blank),
//       "h_out" = tanh(h_in + decoder_out), "c_out" = c_in + decoder_out.
//   joint.mlmodelc  "encoder" [1, D, 1], "decoder" [1, H, 1] -> "logits" [1, 1, 1, V + 1]: a
//       word's id gets its slot's loudness less 100 when that word was just fed (so a word is
//       emitted once), the blank (id V) blankLogit, every other id -10000.
//   decoder_joint.mlmodelc (optional)  "token", "token_length", "h_in", "c_in", "encoder" ->
//       "logits", "h_out", "c_out": the same decisions in one call.
//   preprocessor.mlmodelc (optional)  "audio" [1, chunk samples] -> "audio_out", the same: the
//       model repositories carry a preprocessor, so their download asks for one; the recognizer
//       computes its own features and never reads it.
//   tokenizer.json  ids 0..V-1: the script's pieces at their ids, "▁t<id>" for the others.
//   metadata.json  the geometry below (left out for a folder of the built-in geometry).
//
// Scripts: the stream is cut into cells of 1280 samples (one encoder frame, 80 ms); a chunk is
// a whole number of cells, so a word scripted in cell c is emitted on stream frame c, at
// c × 0.08 s, under every chunk size.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mlbundle {

struct NemotronBundles {
    std::int64_t chunkMs = 560;
    std::int64_t chunkMelFrames = 56;  // a multiple of 8
    std::int64_t preEncodeCache = 9;
    std::int64_t melFeatures = 128;
    std::int64_t encoderDim = 64;
    std::int64_t decoderHidden = 32;
    std::int64_t decoderLayers = 2;
    std::vector<std::int64_t> cacheChannelShape{1, 2, 70, 64};
    std::vector<std::int64_t> cacheTimeShape{1, 2, 64, 8};
    std::string opset = "ios17";
    bool metadata = true;      // write metadata.json
    bool fused = false;        // also write decoder_joint.mlmodelc
    bool preprocessor = false; // also write preprocessor.mlmodelc
    bool zeroEncoder = false;  // "encoded" all zeros, whatever the input
    // Variants for the recognizer's tests.
    double blankLogit = -4;               // a word louder than this is emitted (silence
                                          // reads -16.6, a word's tone about +1.3)
    bool cacheLengthOutput = true;        // false: the encoder gives no "cache_len_out"
    bool decoderOutput = true;            // false: decoder.mlmodelc gives no "decoder_out"
    bool hearsCarriedFrames = false;      // the encoder hears columns 0 to K - 1 instead: the
                                          // carried frames and the chunk's first K - P

    // The set of one chunk length (2240, 1120 or 560), with small widths and caches.
    static NemotronBundles forChunkMs(std::int64_t chunkMs);
    // The recognizer's built-in 2240 ms geometry at full width, without metadata.json.
    static NemotronBundles builtInGeometry();
};

inline constexpr std::int64_t kNemotronVocabSize = 1024;  // the blank is 1024

// Writes the models, tokenizer.json and (unless left out) metadata.json into `folder`.
// std::invalid_argument for a geometry the encoder cannot group.
void writeNemotronBundles(const std::filesystem::path& folder, const NemotronBundles& layout);

// The "nemotron" recording: "Hello world again." in cells 2, 3, 5, 8 and 9 (0.16 to 0.72 s),
// then silence to `sampleCount` samples.
std::vector<float> nemotronRecording(std::size_t sampleCount);
inline constexpr std::int64_t kNemotronRecordingEndCell = 10;

}  // namespace mlbundle
