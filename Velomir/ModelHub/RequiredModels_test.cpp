/*
 * Checks which files ModelNames::requiredModels asks for: first per repository with no variant,
 * then with a variant string, then through the functions of single model families. Names shared by
 * several repositories stand as constants at the top, and plus() builds larger sets from them.
 * Where sets are compared they must match as a whole, so a missing, extra or differently cased
 * name fails the case. The LuxTTS default depends on an environment variable, which the fixture
 * clears before each of its cases and one case then sets on purpose.
 */
#include "Velomir/ModelHub/ModelNames.hpp"

#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir::ModelNames {
namespace {

// Shared by the parakeetV3, parakeetRedux, parakeetUltra and tavishe2 rows. parakeetV2 has its own
// list because its joint file is "JointDecision.mlmodelc", without the v3 ending.
const NameSet kParakeetTdt = {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
                              "JointDecisionv3.mlmodelc"};
// Case matters: this set has "decoder.mlmodelc" where the one above has "Decoder.mlmodelc". It
// also requires the vocabulary, which the one above does not.
const NameSet kEou = {"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc",
                      "vocab.json"};
// The encoder lies in a subfolder, so its entry is a path relative to the repository and not a
// bare file name.
const NameSet kNemotron = {"preprocessor.mlmodelc", "encoder/encoder_int8.mlmodelc",
                           "decoder.mlmodelc", "joint.mlmodelc", "decoder_joint.mlmodelc",
                           "tokenizer.json", "metadata.json"};
// Holds no voice file, because the voice differs between the three kokoroAne repositories. Their
// rows add it with plus(): "af_heart.bin" at the root, or "voices/zf_001.bin" and
// "voices/jf_alpha.bin" in a folder.
const NameSet kKokoroAne = {"KokoroAlbert.mlmodelc", "KokoroPostAlbert.mlmodelc",
                            "KokoroAlignment.mlmodelc", "KokoroProsody_v2.mlmodelc",
                            "KokoroNoise_v2.mlmodelc", "KokoroVocoder.mlmodelc",
                            "KokoroTail_v2.mlmodelc", "vocab.json"};
// Five steps times four variants give 20 paths. The step goes in twice, as folder and as file
// ending: "100ms" with "ami" gives "100ms/ls_eend_ami_100ms.mlmodelc". Without a variant, each of
// the four lseend repositories expects all 20, not just the files of its own variant.
const NameSet kLsEend = [] {
    NameSet all;
    for (const char* step : {"100ms", "200ms", "300ms", "400ms", "500ms"})
        for (const char* variant : {"ami", "ch", "dih2", "dih3"})
            all.insert(std::string(step) + "/ls_eend_" + variant + "_" + step + ".mlmodelc");
    return all;
}();
// One encoder and eight synthesizers, whose numbers rise by 128 from 256 to 1024 and then jump to
// 2048.
const NameSet kOstrel = {"encoder.mlmodelc", "synthesizer_f256.mlmodelc",
                         "synthesizer_f384.mlmodelc", "synthesizer_f512.mlmodelc",
                         "synthesizer_f640.mlmodelc", "synthesizer_f768.mlmodelc",
                         "synthesizer_f896.mlmodelc", "synthesizer_f1024.mlmodelc",
                         "synthesizer_f2048.mlmodelc"};
// The int8 and the fp32 repository use the same file names, so the precision shows in the
// repository and not in the file.
const NameSet kLorimel = {"LorimelText.mlmodelc", "LorimelAcoustic.mlmodelc", "vocab.json"};
const NameSet kCtc = {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"};

// Takes the set by value, so the names go into a copy and a shared constant such as kKokoroAne
// stays unchanged for the next row.
NameSet plus(NameSet set, std::initializer_list<const char*> more) {
    for (auto name : more) set.insert(name);
    return set;
}

// The LuxTTS default variant comes from the environment: every case starts without it.
class RequiredModels : public ::testing::Test {
protected:
    void SetUp() override { environment.set("VELOMIR_LUXTTS_VARIANT", std::nullopt); }
    testhub::ScopedEnvironment environment;
};

// The luxtts row expects the "gpu/" files, which holds because the fixture has cleared the
// variable that can switch the default to "ane/".
TEST_F(RequiredModels, EveryRepositoryWithoutVariant) {
    // A vector of pairs and not a map, because the rows must stand in the order of allRepos(): the
    // loop below matches the two by index. A new repository needs its row at the same position.
    const std::vector<std::pair<Repo, NameSet>> table = {
        {Repo::dorvexForms, {"dorvex_forms_fp16_options32.mlmodelc"}},
        {Repo::vad, {"silero-vad-unified-256ms-v6.2.1.mlmodelc"}},
        {Repo::localVqe,
         {"localvqe-v1.3-4.8M-16ms.mlmodelc", "localvqe-v1.3-4.8M-256ms.mlmodelc",
          "localvqe-v1.2-1.3M-16ms.mlmodelc", "localvqe-v1.2-1.3M-256ms.mlmodelc"}},
        {Repo::parakeetV3, kParakeetTdt},
        {Repo::parakeetRedux, kParakeetTdt},
        {Repo::parakeetUltra, kParakeetTdt},
        {Repo::tavishe2, kParakeetTdt},
        {Repo::parakeetV2,
         {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
          "JointDecision.mlmodelc"}},
        {Repo::parakeetCtc110m, kCtc},
        {Repo::parakeetCtc06b, kCtc},
        {Repo::senseVoiceSmall, {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall.mlmodelc"}},
        {Repo::campPlus, {"CamPlusPreprocessor.mlmodelc", "CamPlusPlus.mlmodelc"}},
        {Repo::fsmnVad, {"FsmnVadPreprocessor.mlmodelc", "FsmnVad.mlmodelc"}},
        {Repo::paraformerLargeZh,
         {"ParaformerPreprocessor.mlmodelc", "ParaformerEncoder.mlmodelc",
          "ParaformerEncoder_int8.mlmodelc", "ParaformerCifAlphas.mlmodelc",
          "ParaformerDecoder.mlmodelc", "ParaformerDecoder_int8.mlmodelc"}},
        {Repo::parakeetJa,
         {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"}},
        {Repo::parakeetEou160, kEou},
        {Repo::parakeetEou320, kEou},
        {Repo::parakeetEou1280, kEou},
        {Repo::nemotronStreaming2240, kNemotron},
        {Repo::nemotronStreaming1120, kNemotron},
        {Repo::nemotronStreaming560, kNemotron},
        {Repo::parakeetUnified,
         {"parakeet_unified_decoder.mlmodelc",
          "parakeet_unified_joint_decision_single_step.mlmodelc", "vocab.json", "metadata.json"}},
        {Repo::nemotronMultilingual,
         {"preprocessor.mlmodelc", "encoder.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc",
          "decoder_joint.mlmodelc", "decoder_joint_noencproj.mlmodelc",
          "joint_noencproj_batched.mlmodelc"}},
        {Repo::diarizer, {"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}},
        {Repo::kokoro, {"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc", "g2p_vocab.json"}},
        {Repo::kokoroAne, plus(kKokoroAne, {"af_heart.bin"})},
        {Repo::kokoroAneZh, plus(kKokoroAne, {"voices/zf_001.bin", "g2pw/g2pw.mlmodelc"})},
        {Repo::kokoroAneJa, plus(kKokoroAne, {"voices/jf_alpha.bin"})},
        {Repo::sortformer,
         {"v3/fp16/Sortformer_v2.mlmodelc", "v3/fp16/Sortformer_v2.1.mlmodelc",
          "v3/fp16/SortformerViraziLow_v2.mlmodelc", "v3/fp16/SortformerViraziLow_v2.1.mlmodelc",
          "v3/fp16/SortformerViraziHigh_v2.mlmodelc", "v3/fp16/SortformerViraziHigh_v2.1.mlmodelc",
          "v3/fp16/SortformerEfficient_v2.1.mlmodelc"}},
        {Repo::nemotron3Diarization, {"learnable_sil_emb.bin", "pre_encode_proj_t.bin"}},
        {Repo::lseendAmi, kLsEend},
        {Repo::lseendCallHome, kLsEend},
        {Repo::lseendDihard2, kLsEend},
        {Repo::lseendDihard3, kLsEend},
        {Repo::pocketTts,
         {"cond_prefill.mlmodelc", "flowlm_step.mlmodelc", "flow_decoder_fused.mlmodelc",
          "mimi_decoder.mlmodelc", "constants_bin"}},
        {Repo::multilingualG2p,
         {"MultilingualG2PEncoder.mlmodelc", "MultilingualG2PDecoder.mlmodelc"}},
        {Repo::parakeetTdtCtc110m,
         {"Preprocessor.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}},
        {Repo::cohereTranscribeCoreml,
         {"cohere_encoder.mlmodelc", "cohere_decoder_cache_external_v2.mlmodelc", "vocab.json"}},
        {Repo::canary1bV2,
         {"Preprocessor.mlmodelc", "Projection.mlmodelc", "EncoderInt4.mlmodelc",
          "DecoderInt4.mlmodelc", "vocab.json"}},
        {Repo::styletts2,
         {"text_encoder_fp16.mlmodelc", "bert_fp16.mlmodelc", "ref_encoder_fp16.mlmodelc",
          "fused_diffusion_sampler_fp16.mlmodelc", "duration_predictor_fp16.mlmodelc",
          "fused_f0n_har_source.mlmodelc", "decoder_pre_fp16.mlmodelc",
          "decoder_upsample_fp16.mlmodelc"}},
        {Repo::supertonic3,
         {"TextEncoder.mlmodelc", "DurationPredictor.mlmodelc", "Vocoder.mlmodelc", "tts.json",
          "unicode_indexer.json", "VectorEstimator.mlmodelc"}},
        {Repo::neuTts,
         {"LM-Prefill-T768-M2048-fp16.mlmodelc", "LM-Decode-M2048-fp16-stateful.mlmodelc",
          "NeuCodec-Decoder-fp16.mlmodelc"}},
        {Repo::luxtts,
         {"gpu/TextEncoder.mlmodelc", "gpu/FmDecoder.mlmodelc", "vocoder/Vocoder282.mlmodelc",
          "vocoder/Vocoder555.mlmodelc", "tokens.txt", "config.json"}},
        {Repo::ostrelMicro, kOstrel},
        {Repo::ostrelNano, kOstrel},
        {Repo::lorimelInt8, kLorimel},
        {Repo::lorimelFp32, kLorimel},
        {Repo::chatterbox,
         {"T3-Prefill-T256-M1024-fp16.mlmodelc", "T3-Decode-M1024-fp16-stateful.mlmodelc",
          "Flow-N500-fp16.mlmodelc", "HiFT-T1000-fp16.mlmodelc"}},
        {Repo::chatterboxNano,
         {"T3Nano-Prefill-T512-M1536-fp16.mlmodelc", "T3Nano-Decode-M1536-fp16-stateful.mlmodelc",
          "FlowMean-N500-fp16.mlmodelc", "HiFT-T1000-fp16.mlmodelc"}},
    };
    // Comes before the loop, which uses the table's indices on allRepos(). A repository without a
    // row ends the test here.
    ASSERT_EQ(table.size(), allRepos().size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Fatal as well: one row out of place shifts those behind it, and their mismatches would
        // bury the cause.
        ASSERT_EQ(table[i].first, allRepos()[i]);
        // Not fatal, so a single run reports every repository whose set differs.
        EXPECT_EQ(requiredModels(table[i].first), table[i].second) << rawValue(table[i].first);
    }
}

// A known variant replaces, adds or narrows down files, while an unknown one gives the same set as
// no variant. For some repositories the string is itself the path: lseendAmi gets ".mlmodelc"
// appended, sortformer and nemotron3Diarization return it as it stands. Matching is by case:
// "int4" selects "EncoderInt4.mlmodelc", but "INT4" falls back to the default set.
TEST_F(RequiredModels, VariantsSelectFiles) {
    // Where `expected` is built from requiredModels(repo), the row states a relation to the
    // default set, whose literal names the test above pins.
    struct Case {
        Repo repo;
        const char* variant;
        NameSet expected;
    };
    // Expected for "t32", which selects nothing of its own. "t128" in contrast yields its two
    // bucket files alone, without these eight.
    const NameSet styleBase = requiredModels(Repo::styletts2);
    // The five files both supertonic3 variants keep. "VectorEstimator.mlmodelc" is left out
    // because the variants replace it: "ane-int8" adds three files and makes 8, "dyn-int4" adds
    // one and makes 6.
    const NameSet supertonicBase = {"TextEncoder.mlmodelc", "DurationPredictor.mlmodelc",
                                    "Vocoder.mlmodelc", "tts.json", "unicode_indexer.json"};
    // Variants work in opposite directions here: "v1.3-16ms" cuts the four localVqe files down to
    // one, while "offline" adds an encoder to the parakeetUnified set and "streaming" adds
    // nothing.
    const std::vector<Case> cases = {
        {Repo::parakeetV3,
         "int8-v2",
         {"Preprocessor.mlmodelc", "Encoder_v2.mlmodelc", "Decoder.mlmodelc",
          "JointDecisionv3.mlmodelc"}},
        {Repo::parakeetV3,
         "int4",
         {"Preprocessor.mlmodelc", "EncoderInt4.mlmodelc", "Decoder.mlmodelc",
          "JointDecisionv3.mlmodelc"}},
        {Repo::parakeetV3, "INT4", kParakeetTdt},
        {Repo::canary1bV2,
         "fp16",
         {"Preprocessor.mlmodelc", "Projection.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
          "vocab.json"}},
        {Repo::canary1bV2,
         "int8",
         {"Preprocessor.mlmodelc", "Projection.mlmodelc", "EncoderInt8.mlmodelc",
          "DecoderInt8.mlmodelc", "vocab.json"}},
        {Repo::diarizer,
         "offline",
         {"Segmentation.mlmodelc", "FBank.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc",
          "plda-parameters.json"}},
        {Repo::diarizer, "Offline", {"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}},
        {Repo::senseVoiceSmall,
         "int8",
         {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_int8.mlmodelc"}},
        {Repo::senseVoiceSmall,
         "fp32",
         {"SenseVoicePreprocessor.mlmodelc", "SenseVoiceSmall_fp32.mlmodelc"}},
        {Repo::parakeetUnified, "offline-fp16",
         plus(requiredModels(Repo::parakeetUnified), {"parakeet_unified_encoder.mlmodelc"})},
        {Repo::parakeetUnified, "offline",
         plus(requiredModels(Repo::parakeetUnified), {"parakeet_unified_encoder_int8.mlmodelc"})},
        {Repo::parakeetUnified, "streaming", requiredModels(Repo::parakeetUnified)},
        {Repo::localVqe, "v1.2-256ms", {"localvqe-v1.2-1.3M-256ms.mlmodelc"}},
        {Repo::localVqe, "v1.3-16ms", {"localvqe-v1.3-4.8M-16ms.mlmodelc"}},
        {Repo::localVqe, "v1.2-128ms", requiredModels(Repo::localVqe)},
        {Repo::lseendAmi, "100ms/ls_eend_ami_100ms", {"100ms/ls_eend_ami_100ms.mlmodelc"}},
        {Repo::sortformer,
         "v3/palettized/Sortformer_v2.mlmodelc",
         {"v3/palettized/Sortformer_v2.mlmodelc"}},
        {Repo::nemotron3Diarization, "weights.bin", {"weights.bin"}},
        {Repo::styletts2,
         "t128",
         {"bert_fp16_t128.mlmodelc", "fused_diffusion_sampler_fp16_t128.mlmodelc"}},
        {Repo::styletts2, "t32", styleBase},
        {Repo::supertonic3, "ane-int8",
         plus(supertonicBase, {"VectorEstimatorVariants/VectorEstimator_L128_int8.mlmodelc",
                               "VectorEstimatorVariants/VectorEstimator_L256_int8.mlmodelc",
                               "VectorEstimatorVariants/VectorEstimator_L512_int8.mlmodelc"})},
        {Repo::supertonic3, "dyn-int4",
         plus(supertonicBase, {"VectorEstimatorVariants/VectorEstimator_int4.mlmodelc"})},
        {Repo::luxtts,
         "ane",
         {"ane/TextEncoder.mlmodelc", "ane/FmDecoder.mlmodelc", "vocoder/Vocoder282.mlmodelc",
          "vocoder/Vocoder555.mlmodelc", "tokens.txt", "config.json"}},
        {Repo::chatterboxNano,
         "extended",
         {"T3Nano-Prefill-T512-M1536-fp16.mlmodelc", "T3Nano-Decode-M1536-fp16-stateful.mlmodelc",
          "FlowMean-N1000-fp16.mlmodelc", "HiFT-T2000-fp16.mlmodelc"}},
        {Repo::chatterboxNano, "Extended", requiredModels(Repo::chatterboxNano)},
        {Repo::kokoro, "anything", requiredModels(Repo::kokoro)},
    };
    // The variant is printed with the repository because several rows share one repository.
    for (const auto& c : cases)
        EXPECT_EQ(requiredModels(c.repo, c.variant), c.expected)
            << rawValue(c.repo) << " " << c.variant;
    // Compares the count alone: 14 names for "all", against eight with no variant and two for
    // "t128".
    EXPECT_EQ(requiredModels(Repo::styletts2, "all").size(), 14u);
}

// The variable has to be read anew on each call: the value changes within this case, and a result
// cached from the first read would fail the later lines.
TEST_F(RequiredModels, LuxTtsDefaultFollowsTheEnvironment) {
    // Blanks around the value and its case are ignored here, so this reads as "ane". The variant
    // argument of requiredModels gets no such folding, as the "Offline" and "Extended" rows show.
    environment.set("VELOMIR_LUXTTS_VARIANT", " ANE\n");
    EXPECT_EQ(LuxTts::environmentVariant(), "ane");
    EXPECT_TRUE(requiredModels(Repo::luxtts).contains("ane/TextEncoder.mlmodelc"));
    // An explicit variant wins over the environment, which still says "ane" at this point.
    EXPECT_TRUE(requiredModels(Repo::luxtts, "gpu").contains("gpu/TextEncoder.mlmodelc"));
    // An unknown value counts as no value, so the default drops back to "gpu".
    environment.set("VELOMIR_LUXTTS_VARIANT", "cpu");
    EXPECT_EQ(LuxTts::environmentVariant(), std::nullopt);
    EXPECT_EQ(LuxTts::defaultVariant(), "gpu");
}

// Needs no fixture, as none of these calls asks for LuxTTS. It also needs a suite name of its own,
// because GoogleTest does not let TEST and TEST_F share one.
TEST(FamilySets, ParameterisedFamilies) {
    // With int8 alone, one name differs from the pocketTts row above: "flowlm_stepv2" stands in
    // for "flowlm_step".
    EXPECT_EQ(PocketTTS::requiredModels(PocketTtsPrecision::int8),
              (NameSet{"cond_prefill.mlmodelc", "flowlm_stepv2.mlmodelc",
                       "flow_decoder_fused.mlmodelc", "mimi_decoder.mlmodelc", "constants_bin"}));
    // The placement overrides the int8 name: the step file is "flowlm_step_ane", with no v2 in it,
    // and the prefill file changes too.
    EXPECT_EQ(PocketTTS::requiredModels(PocketTtsPrecision::int8, PocketTtsModelPlacement::ane),
              (NameSet{"cond_prefill_ane.mlmodelc", "flowlm_step_ane.mlmodelc",
                       "flow_decoder_fused.mlmodelc", "mimi_decoder.mlmodelc", "constants_bin"}));
    // One state model takes the place of the prefill, step and flow decoder files, which leaves
    // three names instead of five.
    EXPECT_EQ(
        PocketTTS::requiredModels(PocketTtsPrecision::fp16, PocketTtsModelPlacement::aneState),
        (NameSet{"pocket_state.mlmodelc", "mimi_decoder.mlmodelc", "constants_bin"}));
    // A size without a bucket gives an empty set and is not rounded up to a larger bucket.
    EXPECT_EQ(StyleTTS2::bucketModels(100), NameSet{});
    EXPECT_EQ(Supertonic3::requiredFiles().size(), 6u);
    // Differs from the repository's default set in the decoder, whose name there ends in "_v2".
    EXPECT_EQ(CohereTranscribe::requiredModelsV1(),
              (NameSet{"cohere_encoder.mlmodelc", "cohere_decoder_cache_external.mlmodelc",
                       "vocab.json"}));
    // Returns a vector with a single path, whereas the lseend repositories without a variant
    // require all 20.
    EXPECT_EQ(LSEEND::defaultRequiredModels(),
              std::vector<std::string>{"100ms/ls_eend_dih3_100ms.mlmodelc"});
}

}  // namespace
}  // namespace velomir::ModelNames
