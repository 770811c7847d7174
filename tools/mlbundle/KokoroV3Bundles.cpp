/*
 * Builds a small synthetic Kokoro repository: model graphs whose outputs follow simple formulas,
 * the JSON files beside them, and manifests with sizes and digests. Token ids travel through the
 * graphs as plain values: the text encoder spreads an id over its width, PostAlbert averages it
 * back, and prosody turns it into pitch. The vocoder and the source generator take just a frame
 * count from their inputs and add a fixed tone. The order of writing matters: a language folder
 * must be complete before its manifest is computed, and the returned pins hash the manifest texts.
 */
#include "tools/mlbundle/KokoroV3Bundles.hpp"

#include "Platform/CryptoKit/Digest.hpp"
#include "tools/mlbundle/G2PBundles.hpp"
#include "tools/mlbundle/KokoroStages.hpp"
#include "tools/mlbundle/PackageWriter.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace mlbundle {

namespace fs = std::filesystem;

namespace kokorov3 {
namespace {

using namespace kokorostages;

// kHalfFrame is half of kKokoroSamplesPerFrame. The decoder buckets emit two feature frames per
// frame and the source generator 300 samples per feature frame, so 2 × 300 matches the vocoder's
// 600.
constexpr std::int64_t kBert = 768, kSpectrumRows = 22, kHalfFrame = 300;
// Goes verbatim into each manifest, so changing it changes all the manifest digests and the pins
// returned with them.
constexpr const char* kRevisionBase = "006395f65025af251858b1ab0a7178a6a1e73f9f";
// With an empty legacyStages no stage name is found in it, so every Stage built from this layout
// has flexible inputs, whatever name it is given.
const KokoroBundles kFlexibleStages{};

// A tone of `length` samples, `periods` whole periods of it.
std::vector<float> tone(std::size_t length, int periods) {
    std::vector<float> values(length);
    // Dividing by the length, not length - 1, makes sample `length` equal sample 0, so repeated
    // frames join without a click. Five periods in 600 samples and three in 300 give 120 and 100
    // samples per period, so the two audio paths differ in pitch.
    for (std::size_t n = 0; n < length; ++n)
        values[n] = float(0.3 * std::sin(2 * std::numbers::pi * periods * double(n) / double(length)));
    return values;
}

// `name` fp16 [1, F, length]: the tone in each of the F frames of fp16 [1, C, F] `channels`.
std::string toneFrames(BundleBuilder& b, const std::string& channels, const std::string& name, std::int64_t length,
                       int periods) {
    // Averaging over axis 1 removes the channels whatever their number, leaving one value per
    // frame. That value is discarded below; just the row's length matters.
    const auto row = b.op("reduce_mean", {{"x", channels}, {"axes", b.integers(name + "_channels", {1})},
                                          {"keep_dims", b.flag(name + "_drop_channels", false)}},
                          {name + "_row", DataType::float16, {1, F}});
    const auto column = b.op("expand_dims", {{"x", row}, {"axes", b.integers(name + "_axis", {-1})}},
                             {name + "_column", DataType::float16, {1, F, 1}});
    // Multiplying by zero keeps a tensor with the run-time frame count, which a constant could not
    // have. It needs finite input, since infinity or NaN times zero is NaN.
    const auto zeros = b.op("mul", {{"x", column}, {"y", b.real(name + "_silence", 0, DataType::float16)}},
                            {name + "_zeros", DataType::float16, {1, F, 1}});
    const auto toneWeight = b.weight(name + "_tone", DataType::float16, {1, 1, length}, tone(std::size_t(length), periods));
    // Broadcasting [1, F, 1] against [1, 1, length] copies the tone into each frame.
    return b.op("add", {{"x", zeros}, {"y", toneWeight}}, {name, DataType::float16, {1, F, length}});
}

// "bert_dur" [1, N, 768]: every value the token's id.
BundleBuilder textEncoder(std::int64_t bucket) {
    Stage s(kFlexibleStages, "albert");
    auto& b = s.b;
    // A bucket of 0 stands for the flexible model; any other value fixes both inputs to that many
    // tokens.
    const bool flexible = bucket == 0;
    const std::int64_t n = flexible ? F : bucket;
    // Stage::tokens would declare a range of 1 to 512 here, so a fixed bucket goes to the builder
    // directly.
    const auto ids = flexible ? s.tokens("input_ids") : b.input("input_ids", DataType::int32, {1, bucket});
    // The mask is declared so that callers can pass it, but no operation reads it: padding tokens
    // get their own id as output too.
    if (flexible)
        s.tokens("attention_mask");
    else
        b.input("attention_mask", DataType::int32, {1, bucket});
    // fp16 holds whole numbers exactly up to 2048, which bounds the ids that come through
    // unchanged.
    const auto half = s.cast(ids, DataType::float16, "fp16", "ids_fp16", {1, n});
    const auto column = b.op("expand_dims", {{"x", half}, {"axes", b.integers("column_axes", {-1})}},
                             {"id_column", DataType::float16, {1, n, 1}});
    const auto out = b.op("tile", {{"x", column}, {"reps", b.integers("width_reps", {1, 1, kBert})}},
                          {"bert_dur", DataType::float16, {1, n, kBert}});
    // The operations carry the flexible marker in their shapes; the output is described with a
    // concrete size instead, 8 tokens for the flexible model.
    b.output(out, {1, flexible ? kDescribedTokens : bucket, kBert});
    // A member of a local object is not moved implicitly on return, so without std::move the
    // builder would be copied.
    return std::move(s.b);
}

// Durations come from "input_ids", while "d" and "t_en" come from "bert_dur", so the two inputs
// must describe the same tokens. Id 5 at speed 2 gives (1 + 5 mod 3) / 2 = 1.5 frames; speed must
// not be zero. The style and the mask are accepted but do not affect the outputs.
BundleBuilder postAlbert() {
    Stage s(kFlexibleStages, "postAlbert");
    auto& b = s.b;
    const auto bert = s.input("bert_dur", DataType::float16, {1, F, kBert}, {1, kDescribedTokens, kBert}, 512);
    const auto ids = s.tokens("input_ids");
    b.input("style_s", DataType::float16, {1, kStyle});
    const auto speed = b.input("speed", DataType::float16, {1});
    s.tokens("attention_mask");
    const auto duration = s.cycleDurations(ids, speed);
    // All 768 values of a token are its id, so their mean gives the id back.
    const auto id = b.op("reduce_mean", {{"x", bert}, {"axes", b.integers("bert_axis", {-1})},
                                         {"keep_dims", b.flag("keep_bert", true)}},
                         {"token_id", DataType::float16, {1, F, 1}});
    const auto d = b.op("tile", {{"x", id}, {"reps", b.integers("d_reps", {1, 1, kWidth})}},
                        {"d", DataType::float16, {1, F, kWidth}});
    const auto tEn = b.op("transpose", {{"x", d}, {"perm", b.integers("channels_first", {0, 2, 1})}},
                          {"t_en", DataType::float16, {1, kWidth, F}});
    b.output(duration, {1, kDescribedTokens});
    b.output(d, {1, kDescribedTokens, kWidth});
    b.output(tEn, {1, kWidth, kDescribedTokens});
    return std::move(s.b);
}

// A [1, F] row twice per frame: [1, 2F].
std::string doubled(BundleBuilder& b, const std::string& row, DataType type, const std::string& name) {
    // The copies are made along a new last axis so that they stay neighbours when flattened: a, b
    // becomes a, a, b, b. Tiling the row itself would give a, b, a, b. The result is still
    // declared [1, F], as F marks a flexible size and not one particular length.
    const auto column = b.op("expand_dims", {{"x", row}, {"axes", b.integers(name + "_axes", {-1})}},
                             {name + "_column", type, {1, F, 1}});
    const auto pairs = b.op("tile", {{"x", column}, {"reps", b.integers(name + "_reps", {1, 1, 2})}},
                            {name + "_pairs", type, {1, F, 2}});
    return b.op("reshape", {{"x", pairs}, {"shape", b.integers(name + "_shape", {1, -1})}}, {name, type, {1, F}});
}

// A frame whose channels all hold id 7 gives 7 × 20 = 140 in "F0" and 70 in "N", each twice. The
// style has no influence.
BundleBuilder prosody() {
    Stage s(kFlexibleStages, "prosody");
    auto& b = s.b;
    const auto en = s.frames("en", DataType::float16, {1, kWidth, F});
    b.input("style_s", DataType::float16, {1, kStyle});
    const auto id = b.op("reduce_mean", {{"x", en}, {"axes", b.integers("channels", {1})},
                                         {"keep_dims", b.flag("drop_channels", false)}},
                         {"frame_id", DataType::float16, {1, F}});
    const auto pitch = b.op("mul", {{"x", id}, {"y", b.real("hertz_per_id", 20, DataType::float16)}},
                            {"frame_pitch", DataType::float16, {1, F}});
    const auto f0 = doubled(b, pitch, DataType::float16, "F0");
    const auto n = b.op("mul", {{"x", f0}, {"y", b.real("half", 0.5, DataType::float16)}}, {"N", DataType::float16, {1, F}});
    b.output(f0, {1, 2 * kDescribedFrames});
    b.output(n, {1, 2 * kDescribedFrames});
    return std::move(s.b);
}

// x_pre [1, F, 600] of the frames of `asr`: the tone in every frame.
BundleBuilder vocoder() {
    Stage s(kFlexibleStages, "vocoder");
    auto& b = s.b;
    const auto asr = s.frames("asr", DataType::float16, {1, kWidth, F});
    // Together with the style, these inputs are declared for their names and types alone; the
    // output's length follows "asr".
    s.frames("F0_curve", DataType::float16, {1, F});
    s.frames("N_pred", DataType::float16, {1, F});
    s.frames("x_source_0", DataType::float16, {1, 1, F});
    s.frames("x_source_1", DataType::float16, {1, 1, F});
    b.input("style_timbre", DataType::float16, {1, kStyle});
    const auto out = toneFrames(b, asr, "x_pre", kKokoroSamplesPerFrame, 5);
    b.output(out, {1, kDescribedFrames, kKokoroSamplesPerFrame});
    return std::move(s.b);
}

// "features" [1, 4, 2D]: the masked frames of "asr", twice each.
BundleBuilder decoderBucket(std::int64_t bucket) {
    BundleBuilder b("main", "ios17");
    const auto asr = b.input("asr", DataType::float16, {1, kWidth, bucket});
    b.input("F0_curve", DataType::float16, {1, 2 * bucket});
    b.input("N_pred", DataType::float16, {1, 2 * bucket});
    b.input("style_timbre", DataType::float16, {1, kStyle});
    // One mask value per frame broadcasts over the four channels, so a frame masked with 0 becomes
    // 0 in both of its copies.
    const auto mask = b.input("mask", DataType::float16, {1, 1, bucket});
    const auto masked = b.op("mul", {{"x", asr}, {"y", mask}}, {"masked_asr", DataType::float16, {1, kWidth, bucket}});
    const auto column = b.op("expand_dims", {{"x", masked}, {"axes", b.integers("pair_axis", {-1})}},
                             {"asr_column", DataType::float16, {1, kWidth, bucket, 1}});
    // Pairs on a new last axis and then a flattening, as in doubled(), but with the channel axis
    // kept: [1, 4, 120] becomes [1, 4, 240].
    const auto pairs = b.op("tile", {{"x", column}, {"reps", b.integers("pair_reps", {1, 1, 1, 2})}},
                            {"asr_pairs", DataType::float16, {1, kWidth, bucket, 2}});
    const auto features = b.op("reshape", {{"x", pairs}, {"shape", b.integers("features_shape", {1, kWidth, -1})}},
                               {"features", DataType::float16, {1, kWidth, 2 * bucket}});
    b.output(features);
    return b;
}

// 300 samples of tone per feature frame (two a frame), plus nothing of the harmonic spectrum.
BundleBuilder sourceGenerator(const KokoroV3Bundles& layout) {
    // The audio's length depends on the feature frames alone. Frames the decoder masked to zero
    // still sound, so the 120 bucket's 240 feature frames give 72000 samples however many were
    // masked.
    Stage s(kFlexibleStages, "generator");
    auto& b = s.b;
    const bool reference = layout.referenceStyleGenerator;
    const auto features = s.frames(reference ? "x_pre" : "features", DataType::float16, {1, kWidth, F});
    const auto har = s.frames("har", DataType::float32, {1, kSpectrumRows, F});
    if (reference) {
        b.input("ref_s", DataType::float32, {1, 2 * kStyle});
        // The masks are fp32 but the weights fp16, and each is flexible along its last axis. None
        // of them, nor "ref_s", feeds an operation.
        for (const char* mask : {"mask", "mask_x10", "mask_x60"}) s.frames(mask, DataType::float32, {1, 1, F});
        for (const char* weights : {"weights_x10", "weights_x60"}) s.frames(weights, DataType::float16, {1, 1, F});
    } else {
        b.input("style_timbre", DataType::float16, {1, kStyle});
    }
    const auto frames = toneFrames(b, features, "tone_frames", kHalfFrame, 3);
    const auto wide = s.cast(frames, DataType::float32, "fp32", "tone_frames_fp32", {1, F, kHalfFrame});
    // Averaging over rows and frames leaves a single value, so "har" may have a different frame
    // count from the features and still broadcast.
    const auto spectrum = b.op("reduce_mean", {{"x", har}, {"axes", b.integers("spectrum_axes", {1, 2})},
                                               {"keep_dims", b.flag("keep_spectrum", true)}},
                               {"spectrum_mean", DataType::float32, {1, 1, 1}});
    // This keeps "har" connected to the output while adding nothing to the tone, as long as its
    // values are finite.
    const auto unused = b.op("mul", {{"x", spectrum}, {"y", b.real("unheard", 0)}}, {"spectrum_zero", DataType::float32, {1, 1, 1}});
    const auto joined = b.op("add", {{"x", wide}, {"y", unused}}, {"audio_frames", DataType::float32, {1, F, kHalfFrame}});
    const auto audio = b.op("reshape", {{"x", joined}, {"shape", b.integers("audio_shape", {1, -1})}},
                            {"audio", DataType::float32, {1, F}});
    b.output(audio, {1, kDescribedFrames * kHalfFrame});
    return std::move(s.b);
}

// The two bases are flat arrays of 11 × 20 = 220 values, row by row: bin k, sample n is at k × 20
// + n. A reader has to know both sizes, as the JSON does not give them.
std::string nativeSourceJSON() {
    nlohmann::ordered_json source = nlohmann::ordered_json::object();
    source["linear_weights"] = {0.6, 0.3, 0.2, 0.15, 0.1, 0.08, 0.06, 0.04, 0.02};
    source["linear_bias"] = 0.01;
    auto real = nlohmann::ordered_json::array(), imag = nlohmann::ordered_json::array();
    for (int k = 0; k < 11; ++k)
        for (int n = 0; n < 20; ++n) {
            // A periodic Hann window: dividing by 20 and not 19 gives 0 at n = 0 and the peak of 1
            // at n = 10, with no second zero at n = 19.
            const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / 20);
            real.push_back(float(window * std::cos(2 * std::numbers::pi * k * n / 20)));
            // The minus sign follows the forward Fourier transform, whose kernel is cos - i sin.
            imag.push_back(float(-window * std::sin(2 * std::numbers::pi * k * n / 20)));
        }
    source["real_basis"] = std::move(real);
    source["imag_basis"] = std::move(imag);
    return source.dump();
}

// Binary mode keeps line endings untranslated, so size and digest match the file on disk. A file
// that cannot be opened yields an empty string, not an error.
std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string vocabularyJSON() {
    nlohmann::ordered_json vocab = nlohmann::ordered_json::object();
    const auto phonemes = kokoroPhonemes();
    // The vector counts from 0 and the ids from 1. The ordered JSON keeps the phonemes in id
    // order, so repeated calls give the same text, which the vocabulary's pin relies on.
    for (std::size_t id = 0; id < phonemes.size(); ++id) vocab[phonemes[id]] = id + 1;
    return vocab.dump(1);
}

}  // namespace
}  // namespace kokorov3

void writeKokoroV3LanguageFolder(const fs::path& folder, const KokoroV3Bundles& layout, bool vocabulary) {
    using namespace kokorov3;
    // Each bucket is a separate model with a fixed token count; the count in the file name is the
    // one its inputs accept.
    for (const std::int64_t bucket : {32, 64})
        writePackage(textEncoder(bucket), folder / "fast" / ("KokoroAlbert_" + std::to_string(bucket) + ".mlpackage"));
    writePackage(sourceGenerator(layout), folder / "fast" / "KokoroSourceGenerator.mlpackage");
    writeTextFile(folder / "fast" / "native-source.json", nativeSourceJSON());
    for (const std::int64_t bucket : {120, 200})
        writePackage(decoderBucket(bucket),
                     folder / "decoder" / ("KokoroDecoderPre_" + std::to_string(bucket) + ".mlpackage"));
    if (vocabulary) writeTextFile(folder / "vocab.json", vocabularyJSON());
    writeTextFile(folder / "README.md", "The ANE-v3 Kokoro set (generated).\n");
}

void writeKokoroV3BaseModels(const fs::path& folder, bool compiledNoise) {
    using namespace kokorov3;
    using namespace kokorostages;
    // Bucket 0 asks for the flexible encoder, where the language folders get the fixed sizes.
    writePackage(textEncoder(0), folder / "KokoroAlbert.mlpackage");
    writePackage(postAlbert(), folder / "KokoroPostAlbert.mlpackage");
    writePackage(alignmentStage(kFlexibleStages), folder / "KokoroAlignment.mlpackage");
    prosody().write(folder / "KokoroProsody_v2.mlmodelc");
    // The same graph either way; the flag changes just the form on disk and the extension.
    if (compiledNoise)
        noiseStage(kFlexibleStages).write(folder / "KokoroNoise_v2.mlmodelc");
    else
        writePackage(noiseStage(kFlexibleStages), folder / "KokoroNoise_v2.mlpackage");
    writePackage(vocoder(), folder / "KokoroVocoder.mlpackage");
    tailStage(kFlexibleStages).write(folder / "KokoroTail_v2.mlmodelc");
}

// Reads the folder as it stands, so call it once the models, JSON and README are written. Later
// changes to a listed file make its size or digest stale.
std::string kokoroV3Manifest(const fs::path& folder, const std::string& language, const std::string& baseDirectory) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            const auto relative = fs::relative(entry.path(), folder);
            const std::string first = relative.begin()->string();
            // The English folder contains zh/ and ja/, which have manifests of their own.
            // "fast/native-source.json" passes by its first component and "README.md" because it
            // is its own file name, while "zh/README.md" meets neither condition.
            if (first == "fast" || first == "decoder" || relative.filename() == relative) files.push_back(relative);
        }
    // Directory iteration has no specified order; sorting keeps the manifest's text, and so its
    // digest, the same for the same files.
    std::sort(files.begin(), files.end());
    nlohmann::ordered_json manifest = nlohmann::ordered_json::object();
    manifest["schema_version"] = 1;
    manifest["language"] = language;
    manifest["base"] = {{"repo_id", "Tessolin/kokoro-82m-coreml"},
                        {"revision", kokorov3::kRevisionBase},
                        {"directory", baseDirectory},
                        {"models", {"KokoroAlbert", "KokoroPostAlbert", "KokoroAlignment", "KokoroProsody",
                                    "KokoroNoise_v2", "KokoroVocoder", "KokoroTail"}}};
    auto list = nlohmann::ordered_json::array();
    for (const auto& relative : files) {
        // A manifest cannot hold its own digest. One left from an earlier run into the same folder
        // is skipped here.
        if (relative == "manifest.json") continue;
        const auto bytes = kokorov3::fileBytes(folder / relative);
        list.push_back({{"path", relative.generic_string()}, {"bytes", bytes.size()}, {"sha256", cryptokit::sha256Hex(bytes)}});
    }
    manifest["files"] = std::move(list);
    return manifest.dump(1);
}

std::string writeKokoroV3Repository(const fs::path& repositoryFolder, const KokoroV3Bundles& layout) {
    struct Language {
        const char* code;
        fs::path folder;
        const char* baseDirectory;
        const char* voiceFile;
    };
    const fs::path english = repositoryFolder / "ANE-v3";
    // Japanese shares the English base models in ANE/ but has its voice under ANE-ja/; Mandarin
    // has its own base folder.
    const Language languages[] = {{"en", english, "ANE", "ANE/af_heart.bin"},
                                  {"zh", english / "zh", "ANE-zh", "ANE-zh/voices/zf_001.bin"},
                                  {"ja", english / "ja", "ANE", "ANE-ja/voices/jf_alpha.bin"}};
    const auto voice = kokoroVoicePackBytes(1.0f);
    nlohmann::ordered_json digests = nlohmann::ordered_json::object();
    for (const auto& language : languages) {
        // English gets no vocab.json in its folder; its vocabulary goes into ANE/ below and is
        // pinned separately.
        writeKokoroV3LanguageFolder(language.folder, layout, language.folder != english);
        const auto manifest = kokoroV3Manifest(language.folder, language.code, language.baseDirectory);
        writeTextFile(language.folder / "manifest.json", manifest);
        // The digest is taken from the text in memory, so the file must hold exactly these bytes.
        digests[language.code] = cryptokit::sha256Hex(manifest);
        const fs::path voiceFile = repositoryFolder / language.voiceFile;
        // The voices come before the base models, so in an empty repository ANE/ does not exist
        // yet at this point.
        fs::create_directories(voiceFile.parent_path());
        writeFile(voiceFile, voice.data(), voice.size());
    }
    writeKokoroV3BaseModels(repositoryFolder / "ANE");
    writeKokoroV3BaseModels(repositoryFolder / "ANE-zh", true);
    // One string serves both the file and its pin, so the size and digest returned describe what
    // was written.
    const auto vocab = kokorov3::vocabularyJSON();
    writeTextFile(repositoryFolder / "ANE" / "vocab.json", vocab);
    fs::create_directories(repositoryFolder / "voices");
    writeTextFile(repositoryFolder / "voices" / "am_adam.json", kokoroVoicePackJSON(0.5f));
    writeKokoroFrontEndFiles(repositoryFolder);

    // Each inner list is a pair starting with a string, which nlohmann::json reads as an object's
    // key and value, not as an array.
    nlohmann::ordered_json pins = {
        {"manifests", digests}, {"english_vocab", {{"bytes", vocab.size()}, {"sha256", cryptokit::sha256Hex(vocab)}}}};
    return pins.dump(1);
}

}  // namespace mlbundle
