#pragma once
// The Kokoro repository as tiny real bundles (ios17), laid out as "Tessolin/kokoro-82m-coreml":
// ANE/ holds the seven stage bundles, vocab.json and af_heart.bin; voices/ one voice only as a
// JSON pack; the root the G2P files (English and multilingual) and an English lexicon. The stages
// keep the real feature names and element types, token inputs flexible ([1, 1...512]); their
// outputs follow formulas:
//   KokoroAlbert: "input_ids", "attention_mask" int32 [1, N] -> "bert_dur" fp16 [1, N, 4], the id.
//   KokoroPostAlbert: "bert_dur", "input_ids", "style_s" fp16 [1, 128], "speed" fp16 [1],
//     "attention_mask" -> "duration" fp32 [1, N] = (1 + id mod 3) / speed, "d" fp16 [1, N, 4],
//     "t_en" fp16 [1, 4, N].
//   KokoroAlignment: "pred_dur" int32 [1, N], "d", "t_en" -> "en", "asr" fp16 [1, 4, F]: each
//     token's column repeated for its frames, F the durations' sum.
//   KokoroProsody_v2: "en", "style_s" -> "F0" fp16 [1, F] (the frame's id), "N" fp16 [1, F] (half).
//   KokoroNoise_v2: "F0_curve" fp32 [1, F], "style_timbre" fp32 [1, 128] -> "x_source_0",
//     "x_source_1" fp16 [1, 1, F].
//   KokoroVocoder: "asr", "F0_curve", "N_pred", "x_source_0", "x_source_1", "style_timbre" fp16
//     -> "x_pre" fp16 [1, F, 600]: every frame five periods of a 200 Hz tone.
//   KokoroTail_v2: "x_pre" fp32 [1, F, 600] -> "audio" fp32 [1, 600 F].
// So a pass of N ids yields 600 × Σ(1 + id mod 3) samples at speed 1.
#include <filesystem>
#include <string>
#include <vector>

namespace mlbundle {

inline constexpr int kKokoroSamplesPerFrame = 600;

struct KokoroBundles {
    // Without the flexible-shape attribute (fixed [1, 8] token inputs), as bundles exported
    // before it existed; only these stages.
    std::vector<std::string> legacyStages = {};
    // The tail names its output "waveform" instead of "audio".
    bool misnamedTail = false;
};

// The phonemes of vocab.json in id order, ids from 1.
std::vector<std::string> kokoroPhonemes();

// The seven stage bundles into `folder`.
void writeKokoroStageBundles(const std::filesystem::path& folder, const KokoroBundles& layout = {});
// vocab.json of kokoroPhonemes().
void writeKokoroVocabulary(const std::filesystem::path& file);
// us_lexicon_cache.json with a few words: "hello", "there", "better" (with a flap "ɾ"), "button"
// (with a glottal stop "ʔ"), and the capital letters A and I.
void writeKokoroEnglishLexicon(const std::filesystem::path& file);
// The whole repository: ANE/ (stages, vocab.json, af_heart.bin), voices/<jsonVoice>.json, and at
// the root the G2P files (G2PBundles.hpp) and us_lexicon_cache.json.
void writeKokoroRepository(const std::filesystem::path& repositoryFolder, const std::string& jsonVoice = "af_x");
// The English front end's files at the repository's root: the English G2P files and
// us_lexicon_cache.json.
void writeKokoroFrontEndFiles(const std::filesystem::path& repositoryFolder);
// The other languages' part of the repository: ANE-ja/ (stages, vocab.json, voices/jf_alpha.bin,
// assets/ja_words.txt; the MeCab dictionary files beside it are compiled by the caller), ANE-zh/
// (stages, vocab.json, voices/zf_001.bin; the g2pW folder and the pinyin and jieba files are the
// Mandarin writers' own, G2pwBundles.hpp and MandarinFixture.hpp), the
// Spanish and French default voices in ANE/ (ef_dora.bin, ff_siwis.bin) and at the root
// es_lexicon_cache.json and fr_lexicon_cache.json.
void writeKokoroLanguageAssets(const std::filesystem::path& repositoryFolder);
// The bytes of a voice pack (510 rows of 256 little-endian floats) and its JSON form.
std::vector<unsigned char> kokoroVoicePackBytes(float scale);
std::string kokoroVoicePackJSON(float scale);

}  // namespace mlbundle
