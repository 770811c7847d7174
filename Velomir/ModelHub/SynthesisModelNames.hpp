/*
 * Holds the file and model names of the speech synthesis and grapheme-to-phoneme repositories, one
 * namespace per repository family, and declares the functions that gather them into sets. The
 * constants are compile-time views of literals. Many models appear twice, as a bare name and as a
 * file with its ending, and the two must be changed together. Sets that depend on a precision,
 * variant or size are returned by value, while those without arguments come back by const
 * reference. A name with a slash is a path below the folder that holds the files.
 */
#pragma once
// File names of the synthesizers' and grapheme-to-phoneme models' repositories.
#include "Velomir/ModelHub/ChatterboxNanoOutputCapacity.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/PocketTtsModelOptions.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::ModelNames {

namespace PocketTTS {
// The twelve bare names here match the twelve File constants below, each being the bare name plus
// ".mlmodelc". A model renamed in one list and not the other would be known under two names.
inline constexpr std::string_view condStep = "cond_step";
inline constexpr std::string_view condPrefill = "cond_prefill";
inline constexpr std::string_view condPrefillAne = "cond_prefill_ane";
inline constexpr std::string_view flowLMStep = "flowlm_step";
inline constexpr std::string_view flowLMStepV2 = "flowlm_stepv2";
inline constexpr std::string_view flowLMStepAne = "flowlm_step_ane";
inline constexpr std::string_view flowDecoder = "flow_decoder";
inline constexpr std::string_view flowDecoderFused = "flow_decoder_fused";
inline constexpr std::string_view pocketState = "pocket_state";
inline constexpr std::string_view mimiDecoder = "mimi_decoder";
inline constexpr std::string_view mimiEncoderV2 = "mimi_encoderv2";
inline constexpr std::string_view mimiEncoderV3 = "mimi_encoderv3";
inline constexpr std::string_view condStepFile = "cond_step.mlmodelc";
inline constexpr std::string_view condPrefillFile = "cond_prefill.mlmodelc";
inline constexpr std::string_view condPrefillAneFile = "cond_prefill_ane.mlmodelc";
// The file name itself says nothing of precision: "flowlm_step" is the fp16 build and
// "flowlm_stepv2" the int8 one, a choice flowLMStepFile makes from the precision.
inline constexpr std::string_view flowLMStepFp16File = "flowlm_step.mlmodelc";
inline constexpr std::string_view flowLMStepV2File = "flowlm_stepv2.mlmodelc";
inline constexpr std::string_view flowLMStepAneFile = "flowlm_step_ane.mlmodelc";
inline constexpr std::string_view flowDecoderFile = "flow_decoder.mlmodelc";
inline constexpr std::string_view flowDecoderFusedFile = "flow_decoder_fused.mlmodelc";
inline constexpr std::string_view pocketStateFile = "pocket_state.mlmodelc";
inline constexpr std::string_view mimiDecoderFile = "mimi_decoder.mlmodelc";
inline constexpr std::string_view mimiEncoderV2File = "mimi_encoderv2.mlmodelc";
inline constexpr std::string_view mimiEncoderV3File = "mimi_encoderv3.mlmodelc";
// From here on a folder and two plain .bin files, not compiled model bundles, so ".mlmodelc" must
// not be added to them.
inline constexpr std::string_view constantsDirectory = "constants_bin";
inline constexpr std::string_view speakerProjectionWeightFile = "speaker_proj_weight.bin";
inline constexpr std::string_view encoderRecoverPinvFile = "encoder_recover_pinv.bin";
// The function names of the stateful model.
namespace StateFunction {
// Looked up inside a model and not on disk, so they have to equal the function names the model was
// built with.
inline constexpr std::string_view writeState = "write_state";
inline constexpr std::string_view prefill = "prefill";
inline constexpr std::string_view generate = "generate";
}  // namespace StateFunction
// "flowlm_stepv2.mlmodelc" for int8, "flowlm_step.mlmodelc" for fp16.
std::string flowLMStepFile(PocketTtsPrecision precision);
NameSet modelFiles(PocketTtsPrecision precision, PocketTtsModelPlacement placement);
// Leaving the placement out means gpu. A caller with another placement has to pass it, or it is
// given the set for the gpu.
NameSet requiredModels(PocketTtsPrecision precision,
                       PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu);
const NameSet& defaultRequiredModels();
}  // namespace PocketTTS

namespace StyleTTS2 {
// Bare names without File twins in this namespace, so the ending has to be added wherever a path
// is made.
inline constexpr std::string_view textEncoder = "text_encoder_fp16";
inline constexpr std::string_view bert = "bert_fp16";
inline constexpr std::string_view refEncoder = "ref_encoder_fp16";
inline constexpr std::string_view diffusionSampler = "fused_diffusion_sampler_fp16";
inline constexpr std::string_view durationPredictor = "duration_predictor_fp16";
// The one name of this group without "_fp16"; adding it to fit the pattern would name another
// model.
inline constexpr std::string_view f0nHarSource = "fused_f0n_har_source";
inline constexpr std::string_view decoderPre = "decoder_pre_fp16";
inline constexpr std::string_view decoderUpsample = "decoder_upsample_fp16";
// In rising order, so the first entry not below a token count is the smallest that holds it: 100
// tokens go to 128. The count has to be rounded up before bucketModels is called, because
// bucketModels(100) is empty.
inline constexpr std::array<int, 3> tokenBuckets{64, 128, 256};
const NameSet& requiredModels();
const NameSet& allRequiredModels();
// The bucket's BERT and diffusion-sampler models for 64, 128 or 256 tokens; empty otherwise.
NameSet bucketModels(int tokens);
}  // namespace StyleTTS2

namespace Supertonic3 {
inline constexpr std::string_view textEncoder = "TextEncoder";
inline constexpr std::string_view durationPredictor = "DurationPredictor";
inline constexpr std::string_view vectorEstimator = "VectorEstimator";
inline constexpr std::string_view vocoder = "Vocoder";
inline constexpr std::string_view textEncoderFile = "TextEncoder.mlmodelc";
inline constexpr std::string_view durationPredictorFile = "DurationPredictor.mlmodelc";
inline constexpr std::string_view vectorEstimatorFile = "VectorEstimator.mlmodelc";
inline constexpr std::string_view vocoderFile = "Vocoder.mlmodelc";
inline constexpr std::string_view ttsConfigFile = "tts.json";
inline constexpr std::string_view unicodeIndexerFile = "unicode_indexer.json";
// Holds the estimators chosen by length or quantization, while the plain one lies outside it. A
// length of 128 alone gives "VectorEstimatorVariants/VectorEstimator_L128.mlmodelc"; with neither
// given the path is just "VectorEstimator.mlmodelc".
inline constexpr std::string_view variantsDirectory = "VectorEstimatorVariants";
inline constexpr std::array<int, 3> aneBucketLengths{128, 256, 512};
// Overloaded with the function below that takes a variant. A call without arguments returns this
// fixed set, whereas passing std::nullopt selects the other function and builds a new set.
const NameSet& requiredModels();
const NameSet& requiredFiles();
const NameSet& baseModels();
const NameSet& configFiles();
// Base models, configuration files and the vector estimators the variant selects.
NameSet requiredModels(std::optional<std::string_view> variant);
}  // namespace Supertonic3

// "VectorEstimator", then "_L" + length, then "_" + quantization, each when given.
std::string vectorEstimatorName(std::optional<std::string_view> quantization,
                                std::optional<int> length);
// The name + ".mlmodelc", under "VectorEstimatorVariants/" unless neither is given.
std::string vectorEstimatorPath(std::optional<std::string_view> quantization,
                                std::optional<int> length);

namespace Ostrel {
inline constexpr std::string_view encoderFile = "encoder.mlmodelc";
// Steps of 128 from 256 up to 1024, then a jump to 2048, so the next size cannot be found by
// adding 128: 1100 frames need the 2048 entry. The number goes straight into the file name, as in
// "synthesizer_f640.mlmodelc".
inline constexpr std::array<int, 8> synthesizerBuckets{256, 384, 512, 640, 768, 896, 1024, 2048};
// "synthesizer_f" + frames + ".mlmodelc".
std::string synthesizerFile(int frames);
const NameSet& requiredModels();
}  // namespace Ostrel

namespace Lorimel {
inline constexpr std::string_view textModelFile = "LorimelText.mlmodelc";
inline constexpr std::string_view acousticModelFile = "LorimelAcoustic.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
const NameSet& requiredModels();
}  // namespace Lorimel

namespace LuxTts {
// The two values environmentVariant accepts once trimmed and lower-cased: " ANE " gives "ane",
// while "cpu" gives nothing and defaultVariant falls back to "gpu".
inline constexpr std::string_view gpuVariant = "gpu";
inline constexpr std::string_view aneVariant = "ane";
inline constexpr std::string_view tokensFile = "tokens.txt";
inline constexpr std::string_view configFile = "config.json";
// Both vocoders are part of luxTtsFiles whichever variant is chosen; the variant changes just the
// text encoder and the decoder.
inline constexpr std::string_view vocoder282File = "vocoder/Vocoder282.mlmodelc";
inline constexpr std::string_view vocoder555File = "vocoder/Vocoder555.mlmodelc";
// VELOMIR_LUXTTS_VARIANT trimmed and lower-cased when it says "gpu" or "ane"; else nothing.
std::optional<std::string> environmentVariant();
// The environment's variant, else "gpu".
std::string defaultVariant();
// The variant is passed in explicitly here, so a caller without one has to ask defaultVariant
// first.
std::string textEncoderPath(std::string_view variant);
std::string fmDecoderPath(std::string_view variant);
}  // namespace LuxTts

// The variant's two models (the default variant when absent), the vocoders, tokens and config.
NameSet luxTtsFiles(std::optional<std::string_view> variant);

namespace MultilingualG2P {
inline constexpr std::string_view encoder = "MultilingualG2PEncoder";
inline constexpr std::string_view decoder = "MultilingualG2PDecoder";
inline constexpr std::string_view encoderFile = "MultilingualG2PEncoder.mlmodelc";
inline constexpr std::string_view decoderFile = "MultilingualG2PDecoder.mlmodelc";
const NameSet& requiredModels();
}  // namespace MultilingualG2P

namespace G2P {
inline constexpr std::string_view encoder = "G2PEncoder";
inline constexpr std::string_view decoder = "G2PDecoder";
// A JSON file and not a model, so its File form ends in ".json" where the encoder's and decoder's
// end in ".mlmodelc".
inline constexpr std::string_view vocabulary = "g2p_vocab";
inline constexpr std::string_view encoderFile = "G2PEncoder.mlmodelc";
inline constexpr std::string_view decoderFile = "G2PDecoder.mlmodelc";
inline constexpr std::string_view vocabularyFile = "g2p_vocab.json";
const NameSet& requiredModels();
}  // namespace G2P

namespace KokoroAne {
inline constexpr std::string_view albertFile = "KokoroAlbert.mlmodelc";
inline constexpr std::string_view postAlbertFile = "KokoroPostAlbert.mlmodelc";
inline constexpr std::string_view alignmentFile = "KokoroAlignment.mlmodelc";
// The "_v2" belongs to the file name though the constant leaves it out. The prosody, noise and
// tail files have it, the other four models do not.
inline constexpr std::string_view prosodyFile = "KokoroProsody_v2.mlmodelc";
inline constexpr std::string_view noiseFile = "KokoroNoise_v2.mlmodelc";
inline constexpr std::string_view vocoderFile = "KokoroVocoder.mlmodelc";
inline constexpr std::string_view tailFile = "KokoroTail_v2.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
// Lies at the top of its folder, whereas the Mandarin and Japanese voices lie under "voices/". A
// common prefix put before all three would miss one or double the others.
inline constexpr std::string_view englishVoiceFile = "af_heart.bin";
inline constexpr std::string_view mandarinVoiceFile = "voices/zf_001.bin";
inline constexpr std::string_view japaneseVoiceFile = "voices/jf_alpha.bin";
inline constexpr std::string_view mandarinPronunciationModelFile = "g2pw/g2pw.mlmodelc";
// The Mandarin and Japanese folders' front-end data (dictionaries, tables), which the front end
// fetches on its own into the repository folder's "g2p/".
inline constexpr std::string_view frontEndAssetsFolder = "assets";
const NameSet& requiredModels();
const NameSet& requiredModelsEnglish();
const NameSet& requiredModelsMandarin();
const NameSet& requiredModelsJapanese();
}  // namespace KokoroAne

namespace NeuTts {
// The names spell out the build, down to "fp16" and "stateful", so a model exported under another
// name is found just after its constant is changed.
inline constexpr std::string_view prefillFile = "LM-Prefill-T768-M2048-fp16.mlmodelc";
inline constexpr std::string_view decodeFile = "LM-Decode-M2048-fp16-stateful.mlmodelc";
inline constexpr std::string_view codecDecoderFile = "NeuCodec-Decoder-fp16.mlmodelc";
inline constexpr std::string_view tokenizerFile = "tokenizer.json";
const NameSet& requiredModels();
}  // namespace NeuTts

namespace Chatterbox {
inline constexpr std::string_view prefillFile = "T3-Prefill-T256-M1024-fp16.mlmodelc";
inline constexpr std::string_view decodeFile = "T3-Decode-M1024-fp16-stateful.mlmodelc";
inline constexpr std::string_view flowFile = "Flow-N500-fp16.mlmodelc";
inline constexpr std::string_view vocoderFile = "HiFT-T1000-fp16.mlmodelc";
// Resources fetched beside the models; not part of the required set.
inline constexpr std::array<std::string_view, 3> auxiliaryFiles{
    "tables/tables.safetensors", "tables/voice-default.safetensors",
    "tokenizer/grapheme_mtl_merged_expanded_v1.json"};
// A folder that passes a check against this set may still lack the tables and the tokenizer, which
// have to be checked or fetched separately.
const NameSet& requiredModels();
}  // namespace Chatterbox

namespace ChatterboxNano {
inline constexpr std::string_view prefillFile = "T3Nano-Prefill-T512-M1536-fp16.mlmodelc";
inline constexpr std::string_view decodeFile = "T3Nano-Decode-M1536-fp16-stateful.mlmodelc";
inline constexpr std::string_view flowFile = "FlowMean-N500-fp16.mlmodelc";
// The same file name as Chatterbox::vocoderFile. In one shared folder the two would collide, so
// the folder has to tell them apart.
inline constexpr std::string_view vocoderFile = "HiFT-T1000-fp16.mlmodelc";
// Against the flow and vocoder above, both numbers double together: N500 to N1000 and T1000 to
// T2000.
inline constexpr std::string_view extendedFlowFile = "FlowMean-N1000-fp16.mlmodelc";
inline constexpr std::string_view extendedVocoderFile = "HiFT-T2000-fp16.mlmodelc";
// The array's size is written out. Taking an entry away without lowering the 5 still compiles and
// leaves an empty name at the end.
inline constexpr std::array<std::string_view, 5> auxiliaryFiles{
    "tables/tables.safetensors", "tables/voice-default.safetensors", "tokenizer/vocab.json",
    "tokenizer/merges.txt", "tokenizer/added_tokens.json"};
const NameSet& requiredModels();
// Chosen by the capacity and returned as a new set; the overload without arguments refers to a
// fixed one.
NameSet requiredModels(ChatterboxNanoOutputCapacity capacity);
}  // namespace ChatterboxNano

}  // namespace velomir::ModelNames
