#pragma once
// The ANE-v3 Kokoro set as tiny real models, laid out as "Tessolin/kokoro-82m-coreml" at its two
// pinned revisions (the test hub serves any revision from the one folder):
//   ANE-v3/manifest.json (English), ANE-v3/zh/ and ANE-v3/ja/manifest.json (Mandarin, Japanese),
//     each listing its folder's files with sizes and SHA-256 (README.md among them, which a
//     store drops):
//     fast/KokoroAlbert_32, _64 and fast/KokoroSourceGenerator as .mlpackage folders,
//     fast/native-source.json, decoder/KokoroDecoderPre_120, _200 as .mlpackage, and for Japanese
//     vocab.json (English takes the base revision's pinned one);
//   ANE/ the base models: KokoroAlbert, KokoroPostAlbert, KokoroAlignment, KokoroNoise_v2,
//     KokoroVocoder as .mlpackage, KokoroProsody_v2 and KokoroTail_v2 compiled; vocab.json;
//     af_heart.bin; ANE-zh/ the same models with KokoroNoise_v2 compiled too;
//   voices/am_adam.json (an English voice in JSON form), ANE-zh/voices/zf_001.bin,
//     ANE-ja/voices/jf_alpha.bin;
//   at the root the G2P files and the English lexicon (KokoroBundles.hpp).
// The models keep the real feature names and element types; their values follow formulas:
//   text encoders: "bert_dur" fp16 [1, N, 768], every value the token's id (N the bucket, or
//     flexible up to 512 for the base one); PostAlbert: "duration" (1 + id mod 3) / speed, "d"
//     and "t_en" the id in 4 channels; the seven-stage set's alignment; prosody: "F0" [1, 2F]
//     the frame's id × 20 Hz twice, "N" half of it; decoder buckets: "features" [1, 4, 2D], the
//     masked frames twice each; the source generator (and the vocoder with the tail): a tone,
//     600 samples per frame.
// So a pass of ids yields 600 × Σ(1 + id mod 3) samples at speed 1 on either path.
#include <filesystem>
#include <string>

namespace mlbundle {

struct KokoroV3Bundles {
    // The source generator takes "x_pre", "har", "ref_s", three masks and the two weight arrays
    // (shaped [1, 1, n]) instead of "features", "har" and "style_timbre".
    bool referenceStyleGenerator = false;
};

// The repository into `repositoryFolder`; returns the pins that trust it: {"manifests": {"en":
// ..., "zh": ..., "ja": ...}, "english_vocab": {"bytes": ..., "sha256": ...}}.
std::string writeKokoroV3Repository(const std::filesystem::path& repositoryFolder, const KokoroV3Bundles& layout = {});

// The fast and decoder packages, native-source.json and (`vocabulary`) vocab.json of one language
// folder.
void writeKokoroV3LanguageFolder(const std::filesystem::path& folder, const KokoroV3Bundles& layout = {},
                                 bool vocabulary = true);
// The seven base models into `folder` (packages, Prosody and Tail compiled, and Noise with
// `compiledNoise`).
void writeKokoroV3BaseModels(const std::filesystem::path& folder, bool compiledNoise = false);
// The manifest of a language folder as the repository publishes it.
std::string kokoroV3Manifest(const std::filesystem::path& folder, const std::string& language,
                             const std::string& baseDirectory);

}  // namespace mlbundle
