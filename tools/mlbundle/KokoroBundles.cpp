/*
 * Builds seven small Core ML stage bundles whose outputs can be worked out by hand, and writes
 * them with the vocabulary, voice packs and lexicons of a Kokoro repository. Token ids run through
 * the chain: the first stage spreads each id over a feature row, the second adds durations,
 * alignment repeats the rows per frame, and prosody averages them back to one number per frame.
 * Noise and vocoder take that curve, and the tail flattens the vocoder's frames into audio. Tensor
 * names and element types are the contract between stages, so a renamed output needs the matching
 * input renamed too.
 */
#include "tools/mlbundle/KokoroBundles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/G2PBundles.hpp"
#include "tools/mlbundle/KokoroStages.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace mlbundle {

namespace fs = std::filesystem;

namespace kokorostages {

// Each token's id becomes its whole feature row: id 16 gives kWidth copies of 16.0. Later stages
// can therefore be checked by looking for the id. The attention mask is declared as an input but
// feeds no operation.
BundleBuilder albertStage(const KokoroBundles& layout) {
    Stage s(layout, "albert");
    auto& b = s.b;
    const auto ids = s.tokens("input_ids");
    s.tokens("attention_mask");
    const auto half = s.cast(ids, DataType::float16, "fp16", "ids_fp16", {1, F});
    const auto column = b.op("expand_dims", {{"x", half}, {"axes", b.integers("column_axes", {-1})}},
                             {"id_column", DataType::float16, {1, F, 1}});
    const auto out = b.op("tile", {{"x", column}, {"reps", b.integers("width_reps", {1, 1, kWidth})}},
                          {"bert_dur", DataType::float16, {1, F, kWidth}});
    b.output(out, {1, kDescribedTokens, kWidth});
    // The builder is a member of the local stage, so a plain return would copy it; the move hands
    // it over, and neither s nor b may be used afterwards.
    return std::move(s.b);
}

// Durations come from the ids and speed alone, through cycleDurations. The features pass through
// unchanged, once with tokens first as d and once with channels first as t_en, the layout that
// alignment gathers from. The style input takes no part in the result.
BundleBuilder postAlbertStage(const KokoroBundles& layout) {
    Stage s(layout, "postAlbert");
    auto& b = s.b;
    const auto bert = s.input("bert_dur", DataType::float16, {1, F, kWidth}, {1, kDescribedTokens, kWidth}, 512);
    const auto ids = s.tokens("input_ids");
    b.input("style_s", DataType::float16, {1, kStyle});
    const auto speed = b.input("speed", DataType::float16, {1});
    s.tokens("attention_mask");
    const auto duration = s.cycleDurations(ids, speed);
    // The identity exists to give the unchanged input an output name of its own.
    const auto d = b.op("identity", {{"x", bert}}, {"d", DataType::float16, {1, F, kWidth}});
    const auto tEn = b.op("transpose", {{"x", bert}, {"perm", b.integers("channels_first", {0, 2, 1})}},
                          {"t_en", DataType::float16, {1, kWidth, F}});
    b.output(duration, {1, kDescribedTokens});
    b.output(d, {1, kDescribedTokens, kWidth});
    b.output(tEn, {1, kWidth, kDescribedTokens});
    return std::move(s.b);
}

// Turns durations per token into a token index per frame, then copies that token's column of t_en.
// Durations 2, 1, 3 give ends 2, 3, 6 and frames 0 to 5, which map to tokens 0, 0, 1, 2, 2, 2. The
// input d is declared but not read.
BundleBuilder alignmentStage(const KokoroBundles& layout) {
    Stage s(layout, "alignment");
    auto& b = s.b;
    const auto durations = s.tokens("pred_dur");
    s.input("d", DataType::float16, {1, F, kWidth}, {1, kDescribedTokens, kWidth}, 512);
    const auto tEn = s.input("t_en", DataType::float16, {1, kWidth, F}, {1, kWidth, kDescribedTokens}, 512);
    const auto row = b.op("squeeze", {{"x", durations}, {"axes", b.integers("batch_axis", {0})}},
                          {"duration_row", DataType::int32, {F}});
    const auto ends = b.op("cumsum", {{"x", row}, {"axis", b.integer("token_axis", 0)}}, {"token_ends", DataType::int32, {F}});
    const auto total = b.op("reduce_sum", {{"x", row}, {"axes", b.integers("all_tokens", {0})},
                                           {"keep_dims", b.flag("keep_total", true)}},
                            {"frame_total", DataType::int32, {1}});
    const auto frames = b.op("range_1d", {{"start", b.integer("first_frame", 0)}, {"end", total},
                                          {"step", b.integer("frame_step", 1)}},
                             {"frame_indices", DataType::int32, {F}});
    const auto column = b.op("expand_dims", {{"x", frames}, {"axes", b.integers("frame_column", {-1})}},
                             {"frame_column_indices", DataType::int32, {F, 1}});
    // Broadcasting the row of ends against the column of frames gives one row per frame and one
    // column per token. The comparison must include equality: an end is exclusive, so with a first
    // end of 2, frame 2 already belongs to the next token.
    const auto passed = b.op("less_equal", {{"x", ends}, {"y", column}}, {"tokens_passed", DataType::boolean, {F, F}});
    const auto counted = s.cast(passed, DataType::int32, "int32", "tokens_passed_count", {F, F});
    // The number of tokens already ended is the index of the current one. A token of duration 0
    // shares its predecessor's end and is skipped. The index stays in range because the last end
    // equals the frame total, which no frame reaches.
    const auto token = b.op("reduce_sum", {{"x", counted}, {"axes", b.integers("per_frame", {1})},
                                           {"keep_dims", b.flag("drop_tokens", false)}},
                            {"frame_token", DataType::int32, {F}});
    // Both outputs hold the same gathered values under two names. The axis constant takes the
    // output's name as a prefix so that the two constants stay distinct.
    for (const char* name : {"en", "asr"}) {
        const auto out = b.op("gather", {{"x", tEn}, {"indices", token}, {"axis", b.integer(std::string(name) + "_axis", 2)}},
                              {name, DataType::float16, {1, kWidth, F}});
        b.output(out, {1, kWidth, kDescribedFrames});
    }
    return std::move(s.b);
}

// All channels of a frame hold the same id when the input comes from the stages above, so their
// mean is that id: a frame of token 16 gives F0 16 and N 8. The style input does not affect
// either.
BundleBuilder prosodyStage(const KokoroBundles& layout) {
    Stage s(layout, "prosody");
    auto& b = s.b;
    const auto en = s.frames("en", DataType::float16, {1, kWidth, F});
    b.input("style_s", DataType::float16, {1, kStyle});
    const auto f0 = b.op("reduce_mean", {{"x", en}, {"axes", b.integers("channels", {1})},
                                         {"keep_dims", b.flag("drop_channels", false)}},
                         {"F0", DataType::float16, {1, F}});
    const auto n = b.op("mul", {{"x", f0}, {"y", b.real("half", 0.5, DataType::float16)}}, {"N", DataType::float16, {1, F}});
    b.output(f0, {1, kDescribedFrames});
    b.output(n, {1, kDescribedFrames});
    return std::move(s.b);
}

// The curve arrives as float32 although prosody emits float16, so the caller converts between the
// two stages. The first source is the curve itself in half precision and the second is half of it:
// 16 gives 16 and 8.
BundleBuilder noiseStage(const KokoroBundles& layout) {
    Stage s(layout, "noise");
    auto& b = s.b;
    const auto curve = s.frames("F0_curve", DataType::float32, {1, F});
    b.input("style_timbre", DataType::float32, {1, kStyle});
    const auto column = b.op("expand_dims", {{"x", curve}, {"axes", b.integers("source_axis", {1})}},
                             {"source_curve", DataType::float32, {1, 1, F}});
    const auto first = s.cast(column, DataType::float16, "fp16", "x_source_0", {1, 1, F});
    const auto second = b.op("mul", {{"x", first}, {"y", b.real("second_scale", 0.5, DataType::float16)}},
                             {"x_source_1", DataType::float16, {1, 1, F}});
    b.output(first, {1, 1, kDescribedFrames});
    b.output(second, {1, 1, kDescribedFrames});
    return std::move(s.b);
}

// Every frame gets the same tone, whatever the inputs hold, as long as the curve is finite. Only
// the curve is read, and only for its number of frames.
BundleBuilder vocoderStage(const KokoroBundles& layout) {
    Stage s(layout, "vocoder");
    auto& b = s.b;
    s.frames("asr", DataType::float16, {1, kWidth, F});
    const auto curve = s.frames("F0_curve", DataType::float16, {1, F});
    s.frames("N_pred", DataType::float16, {1, F});
    s.frames("x_source_0", DataType::float16, {1, 1, F});
    s.frames("x_source_1", DataType::float16, {1, 1, F});
    b.input("style_timbre", DataType::float16, {1, kStyle});
    const auto column = b.op("expand_dims", {{"x", curve}, {"axes", b.integers("frame_axis", {-1})}},
                             {"frame_curve", DataType::float16, {1, F, 1}});
    // Multiplying by 0 keeps the frame count but drops the values; adding the tone then broadcasts
    // {1, F, 1} with {1, 1, samples} to one tone per frame. An infinite or NaN curve value would
    // turn its frame into NaN.
    const auto zeros = b.op("mul", {{"x", column}, {"y", b.real("silence", 0, DataType::float16)}},
                            {"frame_zeros", DataType::float16, {1, F, 1}});
    // Five whole sine cycles at amplitude 0.3 fill one frame, so each frame starts at zero phase
    // and repeats join without a jump.
    std::vector<float> tone(kKokoroSamplesPerFrame);
    for (std::size_t n = 0; n < tone.size(); ++n)
        tone[n] = float(0.3 * std::sin(2 * std::numbers::pi * 5.0 * double(n) / double(tone.size())));
    const auto toneWeight = b.weight("frame_tone", DataType::float16, {1, 1, kKokoroSamplesPerFrame}, tone);
    const auto out = b.op("add", {{"x", zeros}, {"y", toneWeight}}, {"x_pre", DataType::float16, {1, F, kKokoroSamplesPerFrame}});
    b.output(out, {1, kDescribedFrames, kKokoroSamplesPerFrame});
    return std::move(s.b);
}

// Joins the frames end to end: 3 frames give 3 * kKokoroSamplesPerFrame samples. Input is float32
// while the vocoder emits float16, so the caller converts here as well. The misnamedTail layout
// changes only the output's name.
BundleBuilder tailStage(const KokoroBundles& layout) {
    Stage s(layout, "tail");
    auto& b = s.b;
    const auto x = s.frames("x_pre", DataType::float32, {1, F, kKokoroSamplesPerFrame});
    const auto out = b.op("reshape", {{"x", x}, {"shape", b.integers("audio_shape", {1, -1})}},
                          {layout.misnamedTail ? "waveform" : "audio", DataType::float32, {1, F}});
    b.output(out, {1, kDescribedFrames * kKokoroSamplesPerFrame});
    return std::move(s.b);
}

}  // namespace kokorostages

namespace {
// Depends only on the column, since the index wraps at 256, so all rows of a pack are equal.
// Values run from 0 to scale * 255/256; column 128 at scale 1 gives 0.5.
float voiceValue(std::size_t index, float scale) { return scale * float(index % 256) / 256.0f; }
}  // namespace

// The order is part of the data: writeKokoroVocabulary derives ids from positions, so inserting a
// symbol shifts the id of each one after it. Append new symbols at the end, and keep them unique.
std::vector<std::string> kokoroPhonemes() {
    std::vector<std::string> phonemes{";", ":", ",", ".", "!", "?", "—", "…", "\"", "(", ")", "“", "”", " ", "T"};
    for (char letter = 'a'; letter <= 'z'; ++letter) phonemes.emplace_back(1, letter);
    for (const char* symbol : {"ɑ", "æ", "ʌ", "ɔ", "ə", "ɚ", "ɛ", "ɜ", "ɪ", "ʊ", "ʃ", "ʒ", "θ", "ð", "ŋ", "ɹ", "ɾ",
                               "ʔ", "ɡ", "ˈ", "ˌ", "ː", "ᵻ", "ɐ", "ʤ", "ʧ", "ɒ"})
        phonemes.emplace_back(symbol);
    return phonemes;
}

void writeKokoroStageBundles(const fs::path& folder, const KokoroBundles& layout) {
    using namespace kokorostages;
    albertStage(layout).write(folder / "KokoroAlbert.mlmodelc");
    postAlbertStage(layout).write(folder / "KokoroPostAlbert.mlmodelc");
    alignmentStage(layout).write(folder / "KokoroAlignment.mlmodelc");
    prosodyStage(layout).write(folder / "KokoroProsody_v2.mlmodelc");
    noiseStage(layout).write(folder / "KokoroNoise_v2.mlmodelc");
    vocoderStage(layout).write(folder / "KokoroVocoder.mlmodelc");
    tailStage(layout).write(folder / "KokoroTail_v2.mlmodelc");
}

// Packs 510 rows of 256 floats, 522240 bytes, with no header.
std::vector<unsigned char> kokoroVoicePackBytes(float scale) {
    std::vector<unsigned char> bytes;
    bytes.reserve(510 * 256 * 4);
    for (std::size_t i = 0; i < 510 * 256; ++i) {
        const auto bits = std::bit_cast<std::uint32_t>(voiceValue(i, scale));
        // Shifting out the low byte first makes the file little-endian on any host: 0.5 is
        // 0x3F000000 and is stored as 00 00 00 3F.
        for (int b = 0; b < 4; ++b) bytes.push_back((unsigned char)(bits >> (8 * b)));
    }
    return bytes;
}

// Same table as the binary pack, but as an object keyed by row number from "1" to "510", so key
// "1" holds the binary pack's row 0.
std::string kokoroVoicePackJSON(float scale) {
    nlohmann::ordered_json pack = nlohmann::ordered_json::object();
    for (std::size_t row = 0; row < 510; ++row) {
        auto values = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < 256; ++i) values.push_back(voiceValue(row * 256 + i, scale));
        pack[std::to_string(row + 1)] = std::move(values);
    }
    return pack.dump();
}

void writeKokoroVocabulary(const fs::path& file) {
    nlohmann::ordered_json vocab = nlohmann::ordered_json::object();
    const auto phonemes = kokoroPhonemes();
    // Ids start at 1, leaving 0 without a phoneme: ";" is 1, "a" is 16 and "ɑ" is 42. A repeated
    // phoneme would keep only its later id.
    for (std::size_t id = 0; id < phonemes.size(); ++id) vocab[phonemes[id]] = id + 1;
    writeTextFile(file, vocab.dump(1));
}

// Stress marks and both halves of a diphthong are separate entries here, and each entry is a key
// that kokoroPhonemes lists. Keep that true for new words, or their symbols have no id.
void writeKokoroEnglishLexicon(const fs::path& file) {
    nlohmann::ordered_json lexicon = {
        {"version", 2},
        {"lower",
         {{"hello", {"h", "ə", "l", "ˈ", "o", "ʊ"}},
          {"there", {"ð", "ˈ", "ɛ", "ɹ"}},
          {"better", {"b", "ˈ", "ɛ", "ɾ", "ɚ"}},
          {"button", {"b", "ˈ", "ʌ", "ʔ", "n"}}}},
        {"caseSensitive", {{"A", {"ˈ", "e", "ɪ"}}, {"I", {"ˈ", "a", "ɪ"}}}},
    };
    writeTextFile(file, lexicon.dump(1));
}

namespace {

// The stage bundles, vocab.json and one voice pack at `voice` inside `folder`.
void writeKokoroModelFolder(const fs::path& folder, const std::string& voice) {
    writeKokoroStageBundles(folder);
    writeKokoroVocabulary(folder / "vocab.json");
    const auto pack = kokoroVoicePackBytes(1.0f);
    // The voice may name a subfolder, as in voices/jf_alpha.bin, which has to exist before the
    // file is written. For a bare file name the parent is the model folder itself.
    fs::create_directories((folder / voice).parent_path());
    writeFile(folder / voice, pack.data(), pack.size());
}

}  // namespace

// Adds the Japanese and Chinese model folders, two more voices and the Spanish and French
// lexicons. It creates no ANE folder; writeKokoroRepository does, through writeKokoroModelFolder.
void writeKokoroLanguageAssets(const fs::path& repositoryFolder) {
    const fs::path ja = repositoryFolder / "ANE-ja";
    writeKokoroModelFolder(ja, "voices/jf_alpha.bin");
    fs::create_directories(ja / "assets");
    writeTextFile(ja / "assets" / "ja_words.txt", "東京\n新聞\n");
    writeKokoroModelFolder(repositoryFolder / "ANE-zh", "voices/zf_001.bin");
    const auto pack = kokoroVoicePackBytes(1.0f);
    for (const char* voice : {"ef_dora.bin", "ff_siwis.bin"})
        writeFile(repositoryFolder / "ANE" / voice, pack.data(), pack.size());
    // Unlike the English lexicon, stress is joined to its vowel here, so "ˈo" is one entry
    // although the vocabulary lists the mark and the vowel separately.
    const nlohmann::ordered_json spanish = {
        {"version", 3},
        {"lower", {{"hola", {"ˈo", "l", "a"}}, {"tal", {"t", "ˈa", "l"}}}},
        {"caseSensitive", {{"Madrid", {"m", "a", "ð", "ɾ", "ˈi", "ð"}}}},
    };
    writeTextFile(repositoryFolder / "es_lexicon_cache.json", spanish.dump(1));
    const nlohmann::ordered_json french = {
        {"lower", {{"bonjour", {"b", "ɔ̃", "ʒ", "u", "ʁ"}}, {"les", {"l", "e"}}, {"amis", {"a", "m", "i"}}}},
        {"caseSensitive", {{"Paris", {"p", "a", "ʁ", "i"}}}},
        {"hAspire", {"héros"}},
    };
    writeTextFile(repositoryFolder / "fr_lexicon_cache.json", french.dump(1));
}

// The JSON voice uses scale 0.5 and the binary one 1.0, which tells them apart: column 128 reads
// 0.25 in the first and 0.5 in the second.
void writeKokoroRepository(const fs::path& repositoryFolder, const std::string& jsonVoice) {
    writeKokoroModelFolder(repositoryFolder / "ANE", "af_heart.bin");
    fs::create_directories(repositoryFolder / "voices");
    writeTextFile(repositoryFolder / "voices" / (jsonVoice + ".json"), kokoroVoicePackJSON(0.5f));
    writeKokoroFrontEndFiles(repositoryFolder);
    writeMultilingualG2PBundles(repositoryFolder);
}

// Callable without the rest of the repository, for text processing that needs no stage bundles,
// vocabulary or voices.
void writeKokoroFrontEndFiles(const fs::path& repositoryFolder) {
    writeG2PBundles(repositoryFolder);
    writeKokoroEnglishLexicon(repositoryFolder / "us_lexicon_cache.json");
}

}  // namespace mlbundle
