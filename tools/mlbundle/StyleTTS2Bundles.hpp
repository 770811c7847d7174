#pragma once
// The StyleTTS2 set as tiny real ios17 bundles, laid out as the hub's iteration_3/compiled
// folder holds them: the eight default stages (BERT and the diffusion sampler at 57 tokens) and
// the BERT and sampler buckets of 64, 128 and 256 tokens, with the engine's feature names,
// flexible token and frame axes, and multi-output stages whose outputs sort as the synthesizer
// takes them. Their arithmetic makes the result predictable:
//
//   text_encoder   tokens [1, n] -> t_en [1, 4, n] (each id times 0.01 ... 0.04)
//   bert_fp16*     tokens [1, B] -> bert_hidden [1, B, 8], d_en [1, 8, B] (the ids scaled)
//   ref_encoder    mel [1, 1, 80, F] -> style [1, 256] (0.5 + 0.01 the mel's mean)
//   fused_diffusion_sampler*  features + 0.1 noise_init -> style [1, 256]
//   duration_predictor  d_en [1, 8, n] -> features [1, n, 8], logits [1, n, 8] (each sigmoid
//                  0.25, so every token lasts 2 frames)
//   fused_f0n_har_source  en [1, 8, T] -> F0_pred, N_pred [1, T], har_source [1, 1, T]
//   decoder_pre    asr [1, 4, T] -> x [1, 512, 2T]
//   decoder_upsample  x_pre [1, 512, 2T] -> waveform [1, 300 T + 50]: a sine of
//                  200 + 100 ref[0] Hz at 24 kHz, amplitude 0.3
#include <filesystem>

namespace mlbundle {

// What a test may change: the number of outputs of fused_f0n_har_source (3, or 2 without the
// harmonic source), and a decoder_upsample that gives only the 50 samples the synthesizer cuts.
struct StyleTTS2Bundles {
    int f0nHarSourceOutputs = 3;
    bool tailOnlyDecoder = false;
};

void writeStyleTTS2Bundles(const std::filesystem::path& compiledFolder, const StyleTTS2Bundles& layout = {});
// fused_f0n_har_source.mlmodelc and decoder_upsample_fp16.mlmodelc alone, into `compiledFolder`.
void writeStyleTTS2F0nHarSource(const std::filesystem::path& compiledFolder, const StyleTTS2Bundles& layout);
void writeStyleTTS2DecoderUpsample(const std::filesystem::path& compiledFolder, const StyleTTS2Bundles& layout);
// The English lexicon the StyleTTS2 set is spoken with ("hello", "there", "nasa", the capital
// letters' names), as us_lexicon_cache.json.
void writeStyleTTS2Lexicon(const std::filesystem::path& file);

}  // namespace mlbundle
