/*
 * Catalogues the model sets that can be generated, each with a name, a description, the
 * repositories it fills and a function that writes it below a hub folder. findGeneratedSet() picks
 * an entry by name from the table in generatedSets(), and the entry's function then needs only the
 * hub folder. Folders come from repositoryFolder(), with a repository's sub-path added where its
 * models lie deeper. Several sets fill the same repository, the Kokoro one above all, so sets
 * written to one hub share folders.
 */
#include "tools/mlbundle/GeneratedSets.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronChunkSize.hpp"
#include "Velomir/ASR/Streaming/StreamingChunkSize.hpp"
#include "Velomir/ASR/Streaming/StreamingEouModels.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/TTS/Japanese/testdata/MecabFixture.hpp"
#include "Velomir/TTS/Mandarin/testdata/MandarinFixture.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/CampPlusBundles.hpp"
#include "tools/mlbundle/LSEENDBundle.hpp"
#include "tools/mlbundle/LorimelBundles.hpp"
#include "tools/mlbundle/LuxTtsBundles.hpp"
#include "tools/mlbundle/StyleTTS2Bundles.hpp"
#include "tools/mlbundle/CanaryBundles.hpp"
#include "tools/mlbundle/ChatterboxBundles.hpp"
#include "tools/mlbundle/ChatterboxNanoBundles.hpp"
#include "tools/mlbundle/NeuTtsBundles.hpp"
#include "tools/mlbundle/OstrelBundles.hpp"
#include "tools/mlbundle/CohereBundles.hpp"
#include "tools/mlbundle/CtcBundles.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/DorvexFormsBundles.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/G2PBundles.hpp"
#include "tools/mlbundle/G2pwBundles.hpp"
#include "tools/mlbundle/KokoroBundles.hpp"
#include "tools/mlbundle/KokoroV3Bundles.hpp"
#include "tools/mlbundle/Nemotron3Bundles.hpp"
#include "tools/mlbundle/NemotronBundles.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"
#include "tools/mlbundle/PackageWriter.hpp"
#include "tools/mlbundle/ParaformerBundles.hpp"
#include "tools/mlbundle/PocketBundles.hpp"
#include "tools/mlbundle/ScriptedRecordings.hpp"
#include "tools/mlbundle/SenseVoiceBundles.hpp"
#include "tools/mlbundle/SortformerBundle.hpp"
#include "tools/mlbundle/SupertonicBundles.hpp"
#include "tools/mlbundle/TinyBundles.hpp"
#include "tools/mlbundle/UnifiedBundles.hpp"

#include <string>

namespace mlbundle {
namespace fs = std::filesystem;
using velomir::Repo;

// The folder depends only on the hub and the remote path, so repository values with the same
// remote path share it. The writers below append subPath() where such values must be told apart.
fs::path repositoryFolder(const fs::path& hubFolder, Repo repo) { return hubFolder / velomir::remotePath(repo); }

namespace {

// The end-of-utterance sets of the three chunk sizes, each in its folder of the one repository.
void writeNemotronMultilingualRepository(const fs::path& hub) {
    // Writes two folders of one repository: the multilingual one with the default options and the
    // latin one with a stateful encoder. The faults set calls this as well, so that its broken
    // folders lie beside working ones.
    const auto repository = repositoryFolder(hub, Repo::nemotronMultilingual);
    writeNemotronMultilingualBundles(repository / "multilingual" / "1120ms");
    writeNemotronMultilingualBundles(repository / "latin" / "1120ms", {.statefulEncoder = true});
}

void writeEouRepositories(const fs::path& hub) {
    // Walks the enumeration itself, so a new chunk size gets its set here without a change. The
    // set's list of repositories in the table is written by hand and has to follow.
    for (const auto size : velomir::allCases<velomir::StreamingChunkSize>()) {
        const auto shape = velomir::geometry(size);
        const auto repo = velomir::StreamingEouModels::repo(size);
        // A repository without a sub-path adds an empty path, which leaves the folder as it is.
        // The opset and the fused flag keep their defaults, so each size gets all five bundles. A
        // geometry that does not divide into whole groups makes writeEouBundles() throw, which
        // ends the loop with the earlier sizes already written.
        writeEouBundles(repositoryFolder(hub, repo) / velomir::subPath(repo).value_or(""),
                        {.windowSamples = shape.windowSamples, .shiftSamples = shape.shiftSamples,
                         .melFrames = shape.melFrames, .encoderFrames = shape.encoderFrames,
                         .preCacheFrames = shape.preCacheFrames});
    }
}

// The English Nemotron sets of the three chunk sizes, each in its folder of the one repository,
// with every file the repository's download asks for.
template <bool zeroEncoder>
void writeNemotronRepositories(const fs::path& hub) {
    // zeroEncoder is a template parameter rather than an argument so that both instantiations take
    // just the hub folder, the signature the table's entries share. Both write to the same
    // repositories, so the ordinary and the zero-encoder set need separate hubs to exist side by
    // side.
    for (const auto size : velomir::kAllNemotronChunkSizes) {
        // The chunk's length in milliseconds selects the base layout; the lines after it only
        // switch on the optional models and choose the encoder.
        auto layout = NemotronBundles::forChunkMs(velomir::rawValue(size));
        layout.fused = true;
        layout.preprocessor = true;
        layout.zeroEncoder = zeroEncoder;
        const auto repo = velomir::repo(size);
        writeNemotronBundles(repositoryFolder(hub, repo) / velomir::subPath(repo).value_or(""), layout);
    }
}

// The recognizer that mishears "Kubernetes rocks" and the CTC set that hears it, with the
// recording (boost.wav) and the one-term vocabulary (kube.txt) beside the repositories.
void writeBoostingSet(const fs::path& hub) {
    // Both recognizer versions get the same scripted layout and vocabulary, so they mishear the
    // recording alike; the version decides the folder and is passed on to the writer. Only one CTC
    // set is needed, as it is a repository of its own.
    for (const auto version : {velomir::AsrModelVersion::ultra, velomir::AsrModelVersion::v3})
        velomir::testing::writeRepository(repositoryFolder(hub, velomir::repo(version)), version,
                                          velomir::testing::scriptedLayout(), velomir::testing::boostingVocabulary());
    writeCtcBundles(repositoryFolder(hub, Repo::parakeetCtc110m));
    // The recording and the term list go to the hub's root, not into a repository, so they are no
    // part of any model's files.
    writeScriptedRecording(*findScriptedRecording("boost"), hub / "boost.wav");
    writeTextFile(hub / "kube.txt", "Kubernetes\n");
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references and
// pointers to its entries stay valid. Names must be unique, since the lookup returns the first
// match. A new set needs an entry here and nothing else, as long as its function accepts the hub
// folder alone.
const std::vector<GeneratedSet>& generatedSets() {
    static const std::vector<GeneratedSet> sets = {
        {"parakeet", "the recognizer as Parakeet Ultra; hears the talk recording as \"Hello world again.\"", true,
         {Repo::parakeetUltra},
         [](const fs::path& hub) {
             // The repository and the version are given separately and must name the same model:
             // the first decides where the files go, the second which version's set is written.
             // The v3 entry below follows the same pattern.
             velomir::testing::writeScriptedRepository(repositoryFolder(hub, Repo::parakeetUltra),
                                                       velomir::AsrModelVersion::ultra);
         }},
        {"parakeet-v3", "the same recognizer as Parakeet v3", false, {Repo::parakeetV3},
         [](const fs::path& hub) {
             velomir::testing::writeScriptedRepository(repositoryFolder(hub, Repo::parakeetV3),
                                                       velomir::AsrModelVersion::v3);
         }},
        {"diarizer",
         "the offline and the streaming speaker diarizers; tell the two voices of the two-voices recording apart",
         true,
         {Repo::diarizer}, [](const fs::path& hub) { writeDiarizerBundles(repositoryFolder(hub, Repo::diarizer)); }},
        {"vad", "the voice-activity detector; hears the voice of the silence-then-voice recording", false,
         {Repo::vad},
         [](const fs::path& hub) {
             // This writer takes the path of the bundle itself, not of the repository, so the
             // model's file name is appended here. It comes from the shared model names, which
             // keeps the generated file in step with the name used elsewhere.
             writeVoiceActivityBundle(repositoryFolder(hub, Repo::vad) /
                                      std::string(velomir::ModelNames::VAD::modelFile));
         }},
        {"dictation",
         "both recognizer versions in tones and the voice-activity detector, for a spoken desktop dictation; "
         "hears the dictation recording, from its file or played into a microphone, as \"Hello world again.\"",
         false, {Repo::parakeetUltra, Repo::parakeetV3, Repo::vad},
         [](const fs::path& hub) { velomir::testing::writeDictationRepositories(hub); }},
        {"eou",
         "the end-of-utterance streaming recognizer at 160, 320 and 1280 ms chunks (with the optional fused "
         "decoder); hears the eou recording as \"Hello world again.\", then its end",
         false, {Repo::parakeetEou160, Repo::parakeetEou320, Repo::parakeetEou1280}, writeEouRepositories},
        {"nemotron",
         "the English Nemotron streaming recognizer at 2240, 1120 and 560 ms chunks (with the optional fused "
         "decoder_joint); hears the nemotron recording as \"Hello world again.\"",
         false, {Repo::nemotronStreaming2240, Repo::nemotronStreaming1120, Repo::nemotronStreaming560},
         writeNemotronRepositories<false>},
        {"nemotron-zero-encoder", "the nemotron set whose encoders answer only zeros", false,
         {Repo::nemotronStreaming2240, Repo::nemotronStreaming1120, Repo::nemotronStreaming560},
         writeNemotronRepositories<true>},
        {"nemotron-multilingual",
         "the multilingual Nemotron streaming folder (every decode path's model) as multilingual/1120ms, and "
         "with a stateful encoder as latin/1120ms; a tone in a token's band for one 80 ms frame emits it once",
         false, {Repo::nemotronMultilingual}, writeNemotronMultilingualRepository},
        {"nemotron-multilingual-faults",
         "the nemotron-multilingual set and folders of one fault each as faults/NAME: b3-without-projection (an encoder "
         "without encoder_proj, B3 alone), projection-641 (encoder_proj 641 wide, B3 alone), no-encoded (B1 and an "
         "encoder without encoded), b1-, b2-, b3- and decoder-without-c-out, joint-without-logits, never-blank (B2), no-cache-time-out (B2, an "
         "encoder without cache_time_out); with the batched joint and the bare models: batched-without-projection (an "
         "encoder without encoder_proj), speculative-decoder-without-c-out, batched-without-logits, never-blank-speculative, "
         "blank-above-tones (every model, the blank scored above a tone and below a tone with a term's bonus); never-blank with one "
         "drain step model more: drain-b1-, drain-b2-, drain-b3-without-c-out, drain-joint-without-logits",
         false, {Repo::nemotronMultilingual},
         [](const fs::path& hub) {
             // The intact folders come first and the broken ones go to a folder beside them. A
             // test can therefore load a working set and a faulty one from the same hub.
             writeNemotronMultilingualRepository(hub);
             writeNemotronMultilingualFaultFolders(repositoryFolder(hub, Repo::nemotronMultilingual) / "faults");
         }},
        {"pocket", "the natural voice's english pack (a 440 Hz tone for any text)", true, {Repo::pocketTts},
         [](const fs::path& hub) { writePocketBundles(repositoryFolder(hub, Repo::pocketTts)); }},
        {"chatterbox",
         "the multilingual Chatterbox set at its fixed shapes (two speech tokens per text token, then the stop "
         "token; a constant level from the vocoder)",
         false, {Repo::chatterbox},
         [](const fs::path& hub) { writeChatterboxBundles(repositoryFolder(hub, Repo::chatterbox)); }},
        {"chatterbox-nano",
         "the Chatterbox Nano set, both capacities (two speech tokens per text token, then the stop token; a "
         "constant level from the vocoder)",
         false, {Repo::chatterboxNano},
         [](const fs::path& hub) { writeChatterboxNanoBundles(repositoryFolder(hub, Repo::chatterboxNano)); }},
        {"neutts",
         "the NeuTTS-2E set at its fixed shapes (60 speech codes, then the end marker; 480 samples a code), its "
         "tokenizer and four speaker references",
         false, {Repo::neuTts}, [](const fs::path& hub) { writeNeuTtsBundles(repositoryFolder(hub, Repo::neuTts)); }},
        {"luxtts",
         "the LuxTTS voice-prompted synthesizer (gpu/ and ane/ text encoder and flow-matching decoder, both vocoders, "
         "tokens.txt, config.json); speaks any text as a 468.75 Hz tone at 48 kHz",
         false, {Repo::luxtts}, [](const fs::path& hub) { writeLuxTtsBundles(repositoryFolder(hub, Repo::luxtts)); }},
        {"kokoro",
         "the Kokoro seven-stage synthesizer (ANE/ stages, vocab.json, af_heart.bin; ANE-zh/ the same with "
         "voices/zf_001.bin, the g2pW model and texts and small pinyin and jieba tables; ANE-ja/ the same with "
         "voices/jf_alpha.bin and a small MeCab dictionary; voices/af_x.json; the G2P files and the English, "
         "Spanish and French lexicons at the root); 600 samples of a 200 Hz tone per frame, (1 + id mod 3) frames a token",
         false, {Repo::kokoroAne, Repo::kokoroAneZh, Repo::kokoroAneJa, Repo::kokoro},
         [](const fs::path& hub) {
             // Everything goes below the one Kokoro folder, although the entry lists four
             // repository values. The language folders are spelled out here instead of being taken
             // from subPath(), so these literals have to match the sub-paths of the Chinese and
             // Japanese values.
             const fs::path repository = repositoryFolder(hub, Repo::kokoro);
             writeKokoroRepository(repository);
             writeKokoroLanguageAssets(repository);
             // The default variant: float32 scores under the name "logits". The other variants
             // belong to the g2pw set further down.
             writeG2pwFolder(repository / "ANE-zh" / "g2pw");
             velomir::testing::writeMandarinAssets(repository / "ANE-zh" / "assets");
             // The Japanese dictionary is compiled by an external MeCab tool, so this step depends
             // on the machine. It comes last: when it fails, the exception tells which tool is
             // needed, and the English and Chinese files written before it stay on disk.
             if (!velomir::testing::compileMecabDictionary(QUENDRA_MECAB_FIXTURE_SOURCES, repository / "ANE-ja" / "assets"))
                 throw std::runtime_error("the Japanese dictionary of the kokoro set needs MeCab's compiler " +
                                          std::string(velomir::testing::kMecabDictIndex) + " (Debian's mecab-utils)");
         }},
        {"lorimel",
         "the Lorimel int8/ and fp32/ text and acoustic models with vocab.json (two frames a token, 600 samples a frame at "
         "the token's level plus a tenth of the noise), with the English G2P model and lexicon",
         false, {Repo::lorimelInt8, Repo::lorimelFp32, Repo::kokoro}, [](const fs::path& hub) {
             // Both precisions use the same writer and differ only in the folder their sub-path
             // names.
             for (const auto repo : {Repo::lorimelInt8, Repo::lorimelFp32})
                 writeLorimelBundles(repositoryFolder(hub, repo) / velomir::subPath(repo).value_or(""));
             // Text preparation is shared with Kokoro, so its files go to the Kokoro repository
             // once, after the loop. That is why this entry lists a third repository.
             writeKokoroFrontEndFiles(repositoryFolder(hub, Repo::kokoro));
         }},
        {"kokoro-v3",
         "the Kokoro ANE-v3 set (ANE-v3/, ANE-v3/zh/ and ANE-v3/ja/ manifests, text-encoder buckets 32 and 64, "
         "decoder buckets 120 and 200 as packages, the source generator, native-source.json; the base models in ANE/ "
         "and ANE-zh/; af_heart, voices/am_adam.json, zf_001, jf_alpha; the G2P files); 600 samples a frame; the pins that trust it in "
         "kokoro-v3-pins.json beside the repositories",
         false, {Repo::kokoro}, [](const fs::path& hub) {
             // The inner call writes the whole repository and returns the text of the pins. As an
             // argument it is finished before the outer call starts, so the pins file appears only
             // after the repository it describes, and not at all if writing that throws.
             writeTextFile(hub / "kokoro-v3-pins.json", writeKokoroV3Repository(repositoryFolder(hub, Repo::kokoro)));
         }},
        {"styletts2",
         "the StyleTTS2 English synthesizer (the eight default stages and the t64, t128 and t256 buckets; every token "
         "lasts two frames of 300 samples, a tone set by the style) with the English G2P model and a small "
         "us_lexicon_cache.json",
         false, {Repo::styletts2, Repo::kokoro}, [](const fs::path& hub) {
             // The synthesizer goes to its own repository, below its sub-path if it has one. The
             // two lines after it fill the Kokoro repository with what turns text into phonemes.
             writeStyleTTS2Bundles(repositoryFolder(hub, Repo::styletts2) / velomir::subPath(Repo::styletts2).value_or(""));
             // Writes the full English pair, including the decoder in endless/, into the same
             // folder that the g2p and ostrel sets use.
             writeG2PBundles(repositoryFolder(hub, Repo::kokoro));
             writeStyleTTS2Lexicon(repositoryFolder(hub, Repo::kokoro) / "us_lexicon_cache.json");
         }},
        {"ostrel",
         "the Ostrel English synthesizer, micro/ (192 latent channels) and nano/ (128): the encoder and the eight "
         "frame buckets, every token two frames of 256 samples that carry the sampled latents, with the English G2P "
         "model and a small us_lexicon_cache.json",
         false, {Repo::ostrelMicro, Repo::ostrelNano, Repo::kokoro}, [](const fs::path& hub) {
             // Pairs each repository with its number of latent channels: 192 for micro and 128 for
             // nano. Swapping the numbers would still write two sets, but each with the other's
             // width.
             for (const auto& [repo, channels] : {std::pair{Repo::ostrelMicro, 192}, std::pair{Repo::ostrelNano, 128}})
                 writeOstrelBundles(repositoryFolder(hub, repo) / velomir::subPath(repo).value_or(""), channels);
             // Written once after the loop, because both sizes share the English front end.
             writeG2PBundles(repositoryFolder(hub, Repo::kokoro));
             writeStyleTTS2Lexicon(repositoryFolder(hub, Repo::kokoro) / "us_lexicon_cache.json");
         }},
        {"ctc",
         "both CTC keyword models (110M: fp32 audio [1, 240000], frames first; 0.6B: fp16 audio [240000], "
         "vocabulary first) with their BPE tokenizer; scripted by the samples of each frame past the recognizer's",
         false, {Repo::parakeetCtc110m, Repo::parakeetCtc06b},
         [](const fs::path& hub) {
             // The first model uses the default form, with batched fp32 audio and frames first.
             // The second sets both options, for flat fp16 audio and the vocabulary axis first, so
             // together they cover both input and both output layouts.
             writeCtcBundles(repositoryFolder(hub, Repo::parakeetCtc110m));
             writeCtcBundles(repositoryFolder(hub, Repo::parakeetCtc06b),
                             {.flatHalfAudio = true, .vocabularyMajorOutput = true});
         }},
        {"boosting",
         "the recognizer as Parakeet Ultra and v3 hearing boost.wav as \"cooper netes rocks\", the 110M CTC keyword model "
         "hearing \"kubernetes rocks\", the recording and kube.txt (\"Kubernetes\") beside them",
         false, {Repo::parakeetUltra, Repo::parakeetV3, Repo::parakeetCtc110m}, writeBoostingSet},
        {"ctc-broken-output", "the 110M CTC keyword model with an encoder output of [1, 188], no vocabulary axis", false,
         {Repo::parakeetCtc110m},
         [](const fs::path& hub) { writeCtcBundles(repositoryFolder(hub, Repo::parakeetCtc110m), {.rankTwoOutput = true}); }},
        {"ctc-broken-mel", "the 110M CTC keyword model whose mel model names its features \"mel_features\"", false,
         {Repo::parakeetCtc110m},
         [](const fs::path& hub) { writeCtcBundles(repositoryFolder(hub, Repo::parakeetCtc110m), {.featuresMisnamed = true}); }},
        {"unified",
         "the Parakeet Unified streaming (2080, 1120, 640, 320 ms) and offline encoders, int8 and fp16, with their "
         "decoder and joint; hears the unified recording as \"Hello world again.\"",
         false, {Repo::parakeetUnified},
         [](const fs::path& hub) { writeUnifiedBundles(repositoryFolder(hub, Repo::parakeetUnified)); }},
        {"unified-damaged-int8", "the unified set whose int8 encoders are cut short", false, {Repo::parakeetUnified},
         [](const fs::path& hub) {
             // Goes to the same folder as the unified set, so this one replaces the intact
             // encoders if both are written to one hub. Only the int8 encoders are asked to be
             // damaged; the fp16 ones remain to fall back on.
             writeUnifiedBundles(repositoryFolder(hub, Repo::parakeetUnified), {.damagedInt8Encoders = true});
         }},
        {"campplus", "the CAM++ speaker embedder (192 values); embeds the diarizer set's voices A and B apart", false,
         {Repo::campPlus}, [](const fs::path& hub) { writeCampPlusBundles(repositoryFolder(hub, Repo::campPlus)); }},
        {"canary", "the Canary offline recognizer in its three precisions; hears the canary recording as its words", false,
         {Repo::canary1bV2}, [](const fs::path& hub) { writeCanaryBundles(repositoryFolder(hub, Repo::canary1bV2)); }},
        {"canary-variants",
         "broken and unusual Canary sets side by side: half (fp16 outputs), undeclared-ids (no \"input_ids\" declared), "
         "no-decoder-output (\"hidden_states\" in its place), no-decoder-int4, package-projection (Projection.mlpackage only)",
         false, {Repo::canary1bV2},
         [](const fs::path& hub) {
             // The repository folder itself gets no set here, only the variants in their own
             // folders. Each is written as a complete set with one option changed, so a failure in
             // one of them points at that option alone.
             const auto folder = repositoryFolder(hub, Repo::canary1bV2);
             writeCanaryBundles(folder / "half", {.halfOutputs = true});
             writeCanaryBundles(folder / "undeclared-ids", {.undeclaredInputIds = true});
             writeCanaryBundles(folder / "no-decoder-output", {.decoderOutputMisnamed = true});
             writeCanaryBundles(folder / "no-decoder-int4", {.omittedModel = "DecoderInt4"});
             // No option exists for this form, so it is made from an ordinary set in three steps.
             const auto packaged = folder / "package-projection";
             writeCanaryBundles(packaged);
             // The package is built from the compiled bundle, so the bundle has to be there at
             // this moment and can be removed only afterwards.
             writePackageOfBundle(packaged / "Projection.mlmodelc", packaged / "Projection.mlpackage");
             // A compiled bundle is a directory, hence the recursive removal. If it stayed, the
             // folder would offer both forms of the projection and no longer show what happens
             // with the package alone.
             fs::remove_all(packaged / "Projection.mlmodelc");
         }},
        {"cohere",
         "the Cohere offline recognizer (encoder, both cache-external decoders, fp16 caches; in fp32/ the same with fp32 "
         "caches, in no-k-cache-0/ decoders without \"k_cache_0\", in no-logits/ decoders without \"logits\"); "
         "hears the cohere recording as its words",
         false, {Repo::cohereTranscribeCoreml},
         [](const fs::path& hub) {
             // Unlike the Canary variants, these lie inside the folder of the working set, which
             // is written first at the sub-path.
             const auto folder = repositoryFolder(hub, Repo::cohereTranscribeCoreml) /
                                 velomir::subPath(Repo::cohereTranscribeCoreml).value_or("");
             writeCohereBundles(folder);
             // Only the caches' type changes here. The two folders after it each lack one named
             // tensor, an input in the first and an output in the second.
             writeCohereBundles(folder / "fp32", {.cacheType = DataType::float32});
             writeCohereBundles(folder / "no-k-cache-0", {.withoutKCache0 = true});
             writeCohereBundles(folder / "no-logits", {.omittedOutput = "logits"});
         }},
        {"sortformer",
         "the streaming Sortformer model (fastV2_1, fp16) and the offline one (fp16 and palettized); slots 0 and 1 follow "
         "the diarizer set's voices A and B",
         false, {Repo::sortformer}, [](const fs::path& hub) {
             // These writers take full bundle paths, so the version and precision folders are part
             // of the literals below. The streaming model exists in fp16 alone, the offline one in
             // fp16 and palettized form.
             const auto folder = repositoryFolder(hub, Repo::sortformer);
             writeSortformerBundle(folder / "v3/fp16/Sortformer_v2.1.mlmodelc");
             writeOfflineSortformerBundle(folder / "v3/fp16/SortformerOffline_v2.1.mlmodelc");
             writeOfflineSortformerBundle(folder / "v3/palettized/SortformerOffline_v2.1.mlmodelc", {.palettized = true});
         }},
        {"paraformer", "the Paraformer offline recognizer in both precisions; hears the paraformer recording as its words",
         false, {Repo::paraformerLargeZh},
         [](const fs::path& hub) { writeParaformerBundles(repositoryFolder(hub, Repo::paraformerLargeZh)); }},
        {"paraformer-variants",
         "unusual and broken Paraformer sets side by side: object-vocabulary (vocab.json of decimal keys), half-enc-out "
         "(an fp16 \"enc_out\"), no-features, no-enc_out, no-alphas, no-logits (that output renamed), no-encoder-int8",
         false, {Repo::paraformerLargeZh},
         [](const fs::path& hub) {
             // The intact set is not written here; it belongs to the paraformer entry, which fills
             // the repository folder these variants lie in.
             const auto folder = repositoryFolder(hub, Repo::paraformerLargeZh);
             writeParaformerBundles(folder / "object-vocabulary", {.objectVocabulary = true});
             writeParaformerBundles(folder / "half-enc-out", {.halfEncoderOutput = true});
             // Makes four folders, each a full set in which just that one output has another name:
             // "features" gives no-features, "alphas" gives no-alphas. The folder name and the
             // renamed output come from the same string, so they cannot disagree.
             for (const char* output : {"features", "enc_out", "alphas", "logits"})
                 writeParaformerBundles(folder / ("no-" + std::string(output)), {.renamedOutput = output});
             // Leaves a whole model out instead of renaming an output. The string is the model's
             // name without its file extension.
             writeParaformerBundles(folder / "no-encoder-int8", {.omittedModel = "ParaformerEncoder_int8"});
         }},
        {"nemotron3",
         "the Nemotron 3 diarizer (low, monolithic; fast32-split with its projection; the silence embedding); slots 0 "
         "and 1 follow the diarizer set's voices A and B",
         false, {Repo::nemotron3Diarization},
         [](const fs::path& hub) { writeNemotron3Bundles(repositoryFolder(hub, Repo::nemotron3Diarization)); }},
        {"sensevoice", "the SenseVoice offline recognizer in its three precisions; hears the sensevoice recording as its "
                       "words, with the language and text-norm tags its queries ask for",
         false, {Repo::senseVoiceSmall},
         [](const fs::path& hub) { writeSenseVoiceBundles(repositoryFolder(hub, Repo::senseVoiceSmall)); }},
        {"sensevoice-variants",
         "unusual and broken SenseVoice sets side by side: half-logits (an fp16 \"ctc_logits\"), no-features, "
         "no-ctc_logits (that output renamed)",
         false, {Repo::senseVoiceSmall},
         [](const fs::path& hub) {
             // Follows the Paraformer variants: one folder with another number type, then one
             // folder for each renamed output.
             const auto folder = repositoryFolder(hub, Repo::senseVoiceSmall);
             writeSenseVoiceBundles(folder / "half-logits", {.halfLogits = true});
             // Gives no-features and no-ctc_logits.
             for (const char* output : {"features", "ctc_logits"})
                 writeSenseVoiceBundles(folder / ("no-" + std::string(output)), {.renamedOutput = output});
         }},
        {"g2p",
         "the English and the multilingual G2P models (a word decodes to its letters' sounds, or its own bytes), with "
         "g2p_vocab.json; in each endless/ a decoder that never ends",
         false, {Repo::kokoro, Repo::multilingualG2p},
         [](const fs::path& hub) {
             // The two calls fill separate repositories, and each adds its own endless/ folder
             // with a decoder under the regular file name.
             writeG2PBundles(repositoryFolder(hub, Repo::kokoro));
             writeMultilingualG2PBundles(repositoryFolder(hub, Repo::multilingualG2p));
         }},
        {"lseend", "the LS-EEND model (dih3, 100ms, 8 kHz); slots 0 and 1 follow the diarizer set's voices A and B",
         false, {Repo::lseendDihard3}, [](const fs::path& hub) {
             // The bundle lies four levels down, and its name repeats the variant and step length
             // of its folders. The literal has to agree with the path the model is loaded from.
             writeLSEENDBundle(repositoryFolder(hub, Repo::lseendDihard3) / "optimized/dih3/100ms/ls_eend_dih3_100ms.mlmodelc");
         }},
        {"dorvex-forms",
         "the text option chooser's model; an option's logit is the number of its bytes equal to the context's at "
         "the same place",
         false, {Repo::dorvexForms},
         [](const fs::path& hub) {
             writeDorvexFormsBundle(repositoryFolder(hub, Repo::dorvexForms) /
                                    std::string(velomir::ModelNames::DorvexForms::modelFile));
         }},
        {"dorvex-forms-variants",
         "the dorvex-forms set and the model as variants/NAME: dorvex_forms.mlpackage (a package), four-inputs.mlmodelc, "
         "option-ids-95.mlmodelc (option_ids [1, 32, 95]), leaked-mass.mlmodelc (0.001 on the last slot), "
         "nan-logit.mlmodelc (a NaN logit on the last slot)",
         false, {Repo::dorvexForms},
         [](const fs::path& hub) {
             // The working model comes first, under its regular name, so the set can also be used
             // like dorvex-forms. Each variant then changes one option.
             writeDorvexFormsBundle(repositoryFolder(hub, Repo::dorvexForms) /
                                    std::string(velomir::ModelNames::DorvexForms::modelFile));
             const auto folder = repositoryFolder(hub, Repo::dorvexForms) / "variants";
             // The one variant with a well-formed model: it differs from the first only in being a
             // package instead of a compiled bundle.
             writeDorvexFormsBundle(folder / "dorvex_forms.mlpackage", {.packaged = true});
             writeDorvexFormsBundle(folder / "four-inputs.mlmodelc", {.extraInput = true});
             // Makes the option ids 95 bytes wide in place of the default, which changes an
             // input's shape while its name stays the same.
             writeDorvexFormsBundle(folder / "option-ids-95.mlmodelc", {.optionBytes = 95});
             // The last two variants keep the interface and change the numbers: a small mass on
             // the last slot, and a NaN logit there. A check of shapes and names alone would let
             // them pass.
             writeDorvexFormsBundle(folder / "leaked-mass.mlmodelc", {.leakedMass = 0.001});
             writeDorvexFormsBundle(folder / "nan-logit.mlmodelc", {.nanLogit = true});
         }},
        {"g2pw",
         "the Mandarin front end's files under ANE-zh/: g2pw/ the g2pW polyphone model (行 scores ㄏㄤˊ above "
         "ㄒㄧㄥˊ) with vocab.txt and POLYPHONIC_CHARS.txt, the same with fp16 logits in g2pw-half-logits/ and with the "
         "output named \"scores\" in g2pw-renamed-output/; assets/ the pinyin dictionaries and jieba tables of a small table",
         false, {Repo::kokoroAneZh},
         [](const fs::path& hub) {
             // Here the Chinese folder comes from subPath(), whereas the kokoro set spells it out.
             // Both have to lead to the same place, because the same front end reads the files.
             const auto folder = repositoryFolder(hub, Repo::kokoroAneZh) / velomir::subPath(Repo::kokoroAneZh).value_or("");
             writeG2pwFolder(folder / "g2pw");
             // The two variants test one difference each: the scores' number type with the usual
             // name, and the name with the usual type. Vocabulary and catalogue are the same in
             // all three folders.
             writeG2pwFolder(folder / "g2pw-half-logits", {.halfLogits = true});
             writeG2pwFolder(folder / "g2pw-renamed-output", {.outputName = "scores"});
             // The dictionaries are written once, beside the three model folders, and serve each
             // of them.
             velomir::testing::writeMandarinAssets(folder / "assets");
         }},
        {"supertonic",
         "the Supertonic-3 synthesizer (text encoder, duration predictor, fp16 and int8 dynamic and int4 bucketed vector "
         "estimators, vocoder; the ten voice styles): 0.1 s a token, a 220 Hz tone at the voice's level",
         false, {Repo::supertonic3},
         [](const fs::path& hub) { writeSupertonicBundles(repositoryFolder(hub, Repo::supertonic3)); }},
    };
    return sets;
}

// Compares names exactly, including case, one entry after the other; the table is small enough for
// that. The pointer refers to the static table, so the caller must not free it and may keep it.
const GeneratedSet* findGeneratedSet(std::string_view name) {
    for (const auto& set : generatedSets())
        if (set.name == name) return &set;
    // An unknown name is an expected answer and not an error here, so the caller has to test for
    // null before using the result.
    return nullptr;
}

}  // namespace mlbundle
