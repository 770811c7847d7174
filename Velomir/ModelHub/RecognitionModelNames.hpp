#pragma once
// File names of the recognizers', voice-activity detectors' and speech enhancer's repositories.
#include "Velomir/ModelHub/CanaryPrecision.hpp"
#include "Velomir/ModelHub/LocalVqeOptions.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/ParaformerPrecision.hpp"
#include "Velomir/ModelHub/SenseVoicePrecision.hpp"
#include "Velomir/ModelHub/UnifiedEncoderPrecision.hpp"

#include <optional>
#include <string_view>

namespace velomir::ModelNames {

namespace DorvexForms {
inline constexpr std::string_view model = "dorvex_forms_fp16_options32";
inline constexpr std::string_view modelFile = "dorvex_forms_fp16_options32.mlmodelc";
const NameSet& requiredModels();
}  // namespace DorvexForms

namespace ASR {
inline constexpr std::string_view preprocessor = "Preprocessor";
inline constexpr std::string_view encoder = "Encoder";
inline constexpr std::string_view decoder = "Decoder";
inline constexpr std::string_view jointDecision = "JointDecision";
inline constexpr std::string_view ctcHead = "CtcHead";
inline constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "Encoder.mlmodelc";
inline constexpr std::string_view encoderV2File = "Encoder_v2.mlmodelc";
inline constexpr std::string_view encoderInt4File = "EncoderInt4.mlmodelc";
inline constexpr std::string_view encoderFp16File = "EncoderFp16.mlmodelc";
inline constexpr std::string_view decoderFile = "Decoder.mlmodelc";
inline constexpr std::string_view jointDecisionFile = "JointDecision.mlmodelc";
inline constexpr std::string_view jointDecisionV3File = "JointDecisionv3.mlmodelc";
// The fp16 set's own decoder and joint (in fp32, beside the int8 set's partly int8 ones).
inline constexpr std::string_view decoderFp16File = "DecoderFp16.mlmodelc";
inline constexpr std::string_view jointDecisionV3Fp16File = "JointDecisionv3Fp16.mlmodelc";
inline constexpr std::string_view ctcHeadFile = "CtcHead.mlmodelc";
inline constexpr std::string_view vocabularyFile = "parakeet_vocab.json";
const NameSet& requiredModelsV2();
const NameSet& requiredModelsTdtCtc110m();
}  // namespace ASR

namespace CTC {
inline constexpr std::string_view melSpectrogram = "MelSpectrogram";
inline constexpr std::string_view audioEncoder = "AudioEncoder";
inline constexpr std::string_view melSpectrogramFile = "MelSpectrogram.mlmodelc";
inline constexpr std::string_view audioEncoderFile = "AudioEncoder.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
const NameSet& requiredModels();
}  // namespace CTC

namespace SenseVoice {
inline constexpr std::string_view preprocessor = "SenseVoicePreprocessor";
inline constexpr std::string_view model = "SenseVoiceSmall";
inline constexpr std::string_view modelInt8 = "SenseVoiceSmall_int8";
inline constexpr std::string_view modelFp32 = "SenseVoiceSmall_fp32";
inline constexpr std::string_view preprocessorFile = "SenseVoicePreprocessor.mlmodelc";
inline constexpr std::string_view modelFile = "SenseVoiceSmall.mlmodelc";
inline constexpr std::string_view modelInt8File = "SenseVoiceSmall_int8.mlmodelc";
inline constexpr std::string_view modelFp32File = "SenseVoiceSmall_fp32.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
const NameSet& requiredModels();
// "int8" and "fp32" pick those builds; anything else the default one.
NameSet requiredModels(std::optional<std::string_view> variant);
constexpr std::string_view encoderName(SenseVoiceEncoderPrecision precision) {
    return precision == SenseVoiceEncoderPrecision::int8   ? modelInt8
           : precision == SenseVoiceEncoderPrecision::fp32 ? modelFp32
                                                           : model;
}
// The preprocessor, the precision's encoder and vocab.json.
NameSet requiredModels(SenseVoiceEncoderPrecision precision);
}  // namespace SenseVoice

namespace CampPlus {
inline constexpr std::string_view preprocessor = "CamPlusPreprocessor";
inline constexpr std::string_view model = "CamPlusPlus";
inline constexpr std::string_view preprocessorFile = "CamPlusPreprocessor.mlmodelc";
inline constexpr std::string_view modelFile = "CamPlusPlus.mlmodelc";
const NameSet& requiredModels();
}  // namespace CampPlus

namespace FsmnVad {
inline constexpr std::string_view preprocessor = "FsmnVadPreprocessor";
inline constexpr std::string_view model = "FsmnVad";
inline constexpr std::string_view preprocessorFile = "FsmnVadPreprocessor.mlmodelc";
inline constexpr std::string_view modelFile = "FsmnVad.mlmodelc";
const NameSet& requiredModels();
}  // namespace FsmnVad

namespace Canary {
inline constexpr std::string_view preprocessor = "Preprocessor";
inline constexpr std::string_view projection = "Projection";
inline constexpr std::string_view encoder = "Encoder";
inline constexpr std::string_view encoderInt4 = "EncoderInt4";
inline constexpr std::string_view encoderInt8 = "EncoderInt8";
inline constexpr std::string_view decoder = "Decoder";
inline constexpr std::string_view decoderInt4 = "DecoderInt4";
inline constexpr std::string_view decoderInt8 = "DecoderInt8";
inline constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr std::string_view projectionFile = "Projection.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
// The base names of a precision's encoder and decoder builds ("EncoderInt4", "DecoderInt4", …).
constexpr std::string_view encoderName(CanaryPrecision precision) {
    return precision == CanaryPrecision::fp16 ? encoder : precision == CanaryPrecision::int8 ? encoderInt8 : encoderInt4;
}
constexpr std::string_view decoderName(CanaryPrecision precision) {
    return precision == CanaryPrecision::fp16 ? decoder : precision == CanaryPrecision::int8 ? decoderInt8 : decoderInt4;
}
NameSet requiredModels(CanaryPrecision precision);
}  // namespace Canary

namespace ParaformerZh {
inline constexpr std::string_view preprocessor = "ParaformerPreprocessor";
inline constexpr std::string_view encoder = "ParaformerEncoder";
inline constexpr std::string_view encoderInt8 = "ParaformerEncoder_int8";
inline constexpr std::string_view cifAlphas = "ParaformerCifAlphas";
inline constexpr std::string_view decoder = "ParaformerDecoder";
inline constexpr std::string_view decoderInt8 = "ParaformerDecoder_int8";
inline constexpr std::string_view preprocessorFile = "ParaformerPreprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "ParaformerEncoder.mlmodelc";
inline constexpr std::string_view encoderInt8File = "ParaformerEncoder_int8.mlmodelc";
inline constexpr std::string_view cifAlphasFile = "ParaformerCifAlphas.mlmodelc";
inline constexpr std::string_view decoderFile = "ParaformerDecoder.mlmodelc";
inline constexpr std::string_view decoderInt8File = "ParaformerDecoder_int8.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
const NameSet& requiredModels();
constexpr std::string_view encoderName(ParaformerPrecision precision) {
    return precision == ParaformerPrecision::int8 ? encoderInt8 : encoder;
}
constexpr std::string_view decoderName(ParaformerPrecision precision) {
    return precision == ParaformerPrecision::int8 ? decoderInt8 : decoder;
}
// The precision's four bundles and vocab.json.
NameSet requiredModels(ParaformerPrecision precision);
}  // namespace ParaformerZh

namespace TDTJa {
inline constexpr std::string_view preprocessor = "Preprocessor";
inline constexpr std::string_view encoder = "Encoder";
inline constexpr std::string_view decoder = "Decoderv2";
inline constexpr std::string_view joint = "Jointerv2";
inline constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "Encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "Decoderv2.mlmodelc";
inline constexpr std::string_view jointFile = "Jointerv2.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
const NameSet& requiredModels();
}  // namespace TDTJa

namespace VAD {
inline constexpr std::string_view model = "silero-vad-unified-256ms-v6.2.1";
inline constexpr std::string_view modelFile = "silero-vad-unified-256ms-v6.2.1.mlmodelc";
const NameSet& requiredModels();
}  // namespace VAD

namespace LocalVQE {
// Stem, "-", the chunk's raw value, ".mlmodelc": "localvqe-v1.3-4.8M-16ms.mlmodelc".
std::string modelFileName(LocalVqeVariant variant, LocalVqeChunk chunk);
// The variant text the hub client accepts: "v1.3-16ms" and the like.
std::string variantKey(LocalVqeVariant variant, LocalVqeChunk chunk);
// The four model files, variants then chunks in their order.
const NameSet& allModelFiles();
// The one file whose variant key equals `variant`; all four for any other text.
NameSet requiredModels(std::optional<std::string_view> variant);
}  // namespace LocalVQE

namespace ParakeetEOU {
inline constexpr std::string_view streamingEncoder = "streaming_encoder";
inline constexpr std::string_view decoder = "decoder";
inline constexpr std::string_view jointDecision = "joint_decision";
inline constexpr std::string_view streamingEncoderFile = "streaming_encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "decoder.mlmodelc";
inline constexpr std::string_view jointDecisionFile = "joint_decision.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
const NameSet& requiredModels();
}  // namespace ParakeetEOU

namespace NemotronStreaming {
inline constexpr std::string_view preprocessor = "preprocessor";
inline constexpr std::string_view encoder = "encoder";
inline constexpr std::string_view decoder = "decoder";
inline constexpr std::string_view joint = "joint";
inline constexpr std::string_view preprocessorFile = "preprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "encoder.mlmodelc";
inline constexpr std::string_view encoderInt8File = "encoder/encoder_int8.mlmodelc";
inline constexpr std::string_view decoderFile = "decoder.mlmodelc";
inline constexpr std::string_view jointFile = "joint.mlmodelc";
inline constexpr std::string_view decoderJointFile = "decoder_joint.mlmodelc";
inline constexpr std::string_view tokenizerFile = "tokenizer.json";
inline constexpr std::string_view metadataFile = "metadata.json";
const NameSet& requiredModels();
}  // namespace NemotronStreaming

namespace ParakeetUnified {
inline constexpr std::string_view fp16EncoderFile = "parakeet_unified_encoder.mlmodelc";
inline constexpr std::string_view int8EncoderFile = "parakeet_unified_encoder_int8.mlmodelc";
inline constexpr std::string_view fp16StreamingEncoderFile =
    "parakeet_unified_encoder_streaming_70_13_13.mlmodelc";
inline constexpr std::string_view int8StreamingEncoderFile =
    "parakeet_unified_encoder_streaming_70_13_13_int8.mlmodelc";
inline constexpr std::string_view decoderFile = "parakeet_unified_decoder.mlmodelc";
inline constexpr std::string_view jointDecisionFile =
    "parakeet_unified_joint_decision_single_step.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
inline constexpr std::string_view metadataFile = "metadata.json";
std::string encoderFile(UnifiedEncoderPrecision precision);
// "parakeet_unified_encoder_streaming_" + chunk + "_int8.mlmodelc" or ".mlmodelc".
std::string streamingEncoderFile(UnifiedEncoderPrecision precision, std::string_view chunk);
// Decoder, joint, vocabulary and metadata; a variant beginning with "offline" adds its encoder.
NameSet requiredModels(std::optional<std::string_view> variant);
}  // namespace ParakeetUnified

namespace NemotronMultilingualStreaming {
inline constexpr std::string_view preprocessor = "preprocessor";
inline constexpr std::string_view encoder = "encoder";
inline constexpr std::string_view decoder = "decoder";
inline constexpr std::string_view joint = "joint";
inline constexpr std::string_view preprocessorFile = "preprocessor.mlmodelc";
inline constexpr std::string_view encoderFile = "encoder.mlmodelc";
inline constexpr std::string_view decoderFile = "decoder.mlmodelc";
inline constexpr std::string_view jointFile = "joint.mlmodelc";
inline constexpr std::string_view preprocessorPackage = "preprocessor.mlpackage";
inline constexpr std::string_view encoderPackage = "encoder.mlpackage";
inline constexpr std::string_view decoderPackage = "decoder.mlpackage";
inline constexpr std::string_view jointPackage = "joint.mlpackage";
inline constexpr std::string_view tokenizerFile = "tokenizer.json";
inline constexpr std::string_view metadataFile = "metadata.json";
}  // namespace NemotronMultilingualStreaming

namespace CohereTranscribe {
inline constexpr std::string_view encoder = "cohere_encoder";
inline constexpr std::string_view decoderV1 = "cohere_decoder_cache_external";
inline constexpr std::string_view decoder = "cohere_decoder_cache_external_v2";
inline constexpr std::string_view encoderFile = "cohere_encoder.mlmodelc";
inline constexpr std::string_view decoderV1File = "cohere_decoder_cache_external.mlmodelc";
inline constexpr std::string_view decoderFile = "cohere_decoder_cache_external_v2.mlmodelc";
inline constexpr std::string_view vocabularyFile = "vocab.json";
const NameSet& requiredModels();
const NameSet& requiredModelsV1();
}  // namespace CohereTranscribe

}  // namespace velomir::ModelNames
