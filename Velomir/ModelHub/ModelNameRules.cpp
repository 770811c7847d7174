// The composition rules of variant-dependent model file names.
#include "Velomir/ModelHub/ModelNames.hpp"

#include "Platform/Foundation/AsciiText.hpp"

#include <algorithm>
#include <cstdlib>

namespace velomir {

// The switch has no default, so a compiler can warn when a new precision is left out. The return
// after it serves values outside the enumeration and gives the int8 file.
std::string_view encoderFileName(ParakeetEncoderPrecision precision) {
    switch (precision) {
    case ParakeetEncoderPrecision::int8: return ModelNames::ASR::encoderFile;
    case ParakeetEncoderPrecision::int8V2: return ModelNames::ASR::encoderV2File;
    case ParakeetEncoderPrecision::int4: return ModelNames::ASR::encoderInt4File;
    case ParakeetEncoderPrecision::fp16: return ModelNames::ASR::encoderFp16File;
    }
    return ModelNames::ASR::encoderFile;
}

// Only fp16 has a decoder of its own; int8, int8V2 and int4 share the other one.
std::string_view decoderFileName(ParakeetEncoderPrecision precision) {
    return precision == ParakeetEncoderPrecision::fp16 ? ModelNames::ASR::decoderFp16File : ModelNames::ASR::decoderFile;
}

// Splits the precisions exactly as decoderFileName does, so encoder, decoder and joint decision of
// one precision fit together. Keep the two in step.
std::string_view jointDecisionV3FileName(ParakeetEncoderPrecision precision) {
    return precision == ParakeetEncoderPrecision::fp16 ? ModelNames::ASR::jointDecisionV3Fp16File
                                                       : ModelNames::ASR::jointDecisionV3File;
}

namespace ModelNames {
namespace {

// Any value other than v13 gets the v1.2 stem, so a new variant needs its own case here.
std::string_view localVqeStem(LocalVqeVariant variant) {
    return variant == LocalVqeVariant::v13 ? "localvqe-v1.3-4.8M" : "localvqe-v1.2-1.3M";
}

// These abbreviations become part of folder and file names: callhome gives "ch", not its
// enumerator's name. A change here alters each name built on LSEEND::description.
std::string_view lsEendShortName(LSEEND::Variant variant) {
    switch (variant) {
    case LSEEND::Variant::ami: return "ami";
    case LSEEND::Variant::callhome: return "ch";
    case LSEEND::Variant::dihard2: return "dih2";
    case LSEEND::Variant::dihard3: return "dih3";
    }
    return "ami";
}

// Tests for emptiness before front() and back(), so text of nothing but spaces ends as an empty
// string. " GPU " becomes "gpu".
std::string trimmedLowercase(std::string_view text) {
    while (!text.empty() && foundation::isAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && foundation::isAsciiSpace(text.back())) text.remove_suffix(1);
    return foundation::asciiLowercased(text);
}

}  // namespace

std::string LocalVQE::modelFileName(LocalVqeVariant variant, LocalVqeChunk chunk) {
    return std::string(localVqeStem(variant)) + "-" + std::string(rawValue(chunk)) + ".mlmodelc";
}

// Shorter than the file name, without prefix or size: v13 with the 256 ms chunk gives
// "v1.3-256ms".
std::string LocalVQE::variantKey(LocalVqeVariant variant, LocalVqeChunk chunk) {
    return std::string(rawValue(variant)) + "-" + std::string(rawValue(chunk));
}

std::string ParakeetUnified::encoderFile(UnifiedEncoderPrecision precision) {
    return std::string(precision == UnifiedEncoderPrecision::int8 ? int8EncoderFile
                                                                  : fp16EncoderFile);
}

// The chunk text is inserted unchecked: int8 with "70_13_13" gives
// "parakeet_unified_encoder_streaming_70_13_13_int8.mlmodelc", while fp16 carries no precision
// suffix.
std::string ParakeetUnified::streamingEncoderFile(UnifiedEncoderPrecision precision,
                                                  std::string_view chunk) {
    return "parakeet_unified_encoder_streaming_" + std::string(chunk) +
           (precision == UnifiedEncoderPrecision::int8 ? "_int8.mlmodelc" : ".mlmodelc");
}

std::string LSEEND::description(Variant variant) {
    return "ls_eend_" + std::string(lsEendShortName(variant));
}

Repo LSEEND::repo(Variant variant) {
    switch (variant) {
    case Variant::ami: return Repo::lseendAmi;
    case Variant::callhome: return Repo::lseendCallHome;
    case Variant::dihard2: return Repo::lseendDihard2;
    case Variant::dihard3: return Repo::lseendDihard3;
    }
    return Repo::lseendDihard3;
}

std::optional<LSEEND::StepSize> LSEEND::stepSizeFromRawValue(int raw) {
    // The cast below would accept any int, so this check is what keeps values that name no step
    // from getting through; 0 and 6 give nullopt.
    if (raw < 1 || raw > 5) return std::nullopt;
    return static_cast<StepSize>(raw);
}

// The raw value counts steps of 100 ms, so 3 becomes "300ms".
std::string LSEEND::description(StepSize step) {
    return std::to_string(rawValue(step) * 100) + "ms";
}

std::string LSEEND::modelName(Variant variant, StepSize stepSize) {
    return description(variant) + "_" + description(stepSize);
}

// The step appears twice, as folder and at the end of the name: 100 ms with dihard3 gives
// "100ms/ls_eend_dih3_100ms.mlmodelc".
std::string lsEendModelStem(LSEEND::StepSize step, LSEEND::Variant variant) {
    return LSEEND::description(step) + "/" + LSEEND::modelName(variant, step) + ".mlmodelc";
}

std::string PocketTTS::flowLMStepFile(PocketTtsPrecision precision) {
    return std::string(precision == PocketTtsPrecision::int8 ? flowLMStepV2File
                                                             : flowLMStepFp16File);
}

// The length always precedes the quantization: 256 and "int8" give "VectorEstimator_L256_int8".
// With neither, the bare name remains.
std::string vectorEstimatorName(std::optional<std::string_view> quantization,
                                std::optional<int> length) {
    std::string name(Supertonic3::vectorEstimator);
    if (length) name += "_L" + std::to_string(*length);
    if (quantization) name += "_" + std::string(*quantization);
    return name;
}

std::string vectorEstimatorPath(std::optional<std::string_view> quantization,
                                std::optional<int> length) {
    const std::string file = vectorEstimatorName(quantization, length) + ".mlmodelc";
    // The plain model lies at the top of the repository folder; one option is enough to move the
    // file into the variants folder.
    if (!quantization && !length) return file;
    return std::string(Supertonic3::variantsDirectory) + "/" + file;
}

std::string Ostrel::synthesizerFile(int frames) {
    return "synthesizer_f" + std::to_string(frames) + ".mlmodelc";
}

// The text is trimmed and lowercased before the comparison, so " ANE " selects "ane". An unset
// variable and an unknown word both give nullopt, which defaultVariant() turns into the gpu
// variant.
std::optional<std::string> LuxTts::environmentVariant() {
    const char* value = std::getenv("VELOMIR_LUXTTS_VARIANT");
    if (value == nullptr) return std::nullopt;
    auto variant = trimmedLowercase(value);
    if (variant == gpuVariant || variant == aneVariant) return variant;
    return std::nullopt;
}

std::string LuxTts::defaultVariant() {
    return environmentVariant().value_or(std::string(gpuVariant));
}

// The variant is the folder name and is used as given, so callers pass one of the known variants.
std::string LuxTts::textEncoderPath(std::string_view variant) {
    return std::string(variant) + "/TextEncoder.mlmodelc";
}

std::string LuxTts::fmDecoderPath(std::string_view variant) {
    return std::string(variant) + "/FmDecoder.mlmodelc";
}

}  // namespace ModelNames
}  // namespace velomir
