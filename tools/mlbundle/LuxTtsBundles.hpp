#pragma once
// The LuxTTS repository as tiny real bundles (ios17), laid out as "Tessolin/luxtts-coreml":
// gpu/ and ane/ each with TextEncoder.mlmodelc and FmDecoder.mlmodelc, vocoder/Vocoder282 and
// Vocoder555.mlmodelc, tokens.txt and config.json. Their outputs follow simple formulas:
//   TextEncoder: "tokens" int32 [1, 256], "padding_mask" [1, 256] -> "token_embeds"
//     [1, 256, 100] = token × 0.01 (c + 1) in column c.
//   FmDecoder: "t" [1], "x", "text_condition", "speech_condition" [1, 1024, 100],
//     "guidance_scale" [1], "padding_mask" [1, 1024] -> "v" = (target − x) / (1 − t), which one
//     Euler step takes all the way to the fixed mel `target` (the last step lands on it); with
//     `noisyDecoder` v = target − x, which leaves some of the noise in the result.
//   Vocoder<B>: "mel" [1, 100, B] -> "audio" [1, 512 B]: frame j sounds five periods of a tone
//     (468.75 Hz at 48 kHz) of amplitude `toneAmplitude` when its band 0 is above −10 (the
//     generated frames, 10 × target), silence for the padded frames (ln 1e-7), each sample
//     offset by 0.001 × the frame's band 1 (so the audio follows the decoder's result).
// tokens.txt maps "_" (the pad) to 0, the space and the seven pause marks, a–z and the IPA
// symbols of the package's English G2P to ids from 1 (tools/luxttsdata/LuxTtsSymbols.hpp).
#include <filesystem>
#include <string>
#include <vector>

namespace mlbundle {

struct LuxTtsBundles {
    double target = 0.1;
    double toneAmplitude = 0.4;
    bool noisyDecoder = false;
};

// The tokens of tokens.txt in id order (index 0 is "_").
std::vector<std::string> luxTtsTokens();

void writeLuxTtsBundles(const std::filesystem::path& repositoryFolder, const LuxTtsBundles& layout = {});

}  // namespace mlbundle
