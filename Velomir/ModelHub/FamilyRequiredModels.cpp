// The required file sets of each model family. Sets without parameters are built once, on first
// use (thread-safe static initialization), then shared read-only.
#include "Velomir/ModelHub/ModelNames.hpp"

#include <initializer_list>

namespace velomir::ModelNames {
namespace {

NameSet names(std::initializer_list<std::string_view> list) {
    NameSet set;
    for (auto name : list) set.emplace(name);
    return set;
}

NameSet compiledModels(std::initializer_list<std::string_view> stems) {
    NameSet set;
    for (auto stem : stems) set.insert(std::string(stem) + ".mlmodelc");
    return set;
}

NameSet joined(const NameSet& base, std::initializer_list<std::string_view> more) {
    NameSet set = base;
    for (auto name : more) set.emplace(name);
    return set;
}

}  // namespace

#define VELOMIR_SHARED_SET(function, ...)                \
    const NameSet& function() {                          \
        static const NameSet set = __VA_ARGS__;          \
        return set;                                      \
    }

VELOMIR_SHARED_SET(DorvexForms::requiredModels, names({DorvexForms::modelFile}))
VELOMIR_SHARED_SET(VAD::requiredModels, names({VAD::modelFile}))
VELOMIR_SHARED_SET(Diarizer::requiredModels,
                   names({Diarizer::segmentationFile, Diarizer::embeddingFile}))
VELOMIR_SHARED_SET(OfflineDiarizer::requiredModels,
                   names({OfflineDiarizer::segmentationFile, OfflineDiarizer::fbankFile,
                          OfflineDiarizer::embeddingFile, OfflineDiarizer::pldaRhoFile,
                          OfflineDiarizer::pldaParametersFile}))
VELOMIR_SHARED_SET(ASR::requiredModelsV2, names({ASR::preprocessorFile, ASR::encoderFile,
                                                 ASR::decoderFile, ASR::jointDecisionFile}))
VELOMIR_SHARED_SET(ASR::requiredModelsTdtCtc110m,
                   names({ASR::preprocessorFile, ASR::decoderFile, ASR::jointDecisionFile}))
VELOMIR_SHARED_SET(CTC::requiredModels, names({CTC::melSpectrogramFile, CTC::audioEncoderFile}))
VELOMIR_SHARED_SET(SenseVoice::requiredModels,
                   names({SenseVoice::preprocessorFile, SenseVoice::modelFile}))
VELOMIR_SHARED_SET(CampPlus::requiredModels,
                   names({CampPlus::preprocessorFile, CampPlus::modelFile}))
VELOMIR_SHARED_SET(FsmnVad::requiredModels, names({FsmnVad::preprocessorFile, FsmnVad::modelFile}))
VELOMIR_SHARED_SET(ParaformerZh::requiredModels,
                   names({ParaformerZh::preprocessorFile, ParaformerZh::encoderFile,
                          ParaformerZh::encoderInt8File, ParaformerZh::cifAlphasFile,
                          ParaformerZh::decoderFile, ParaformerZh::decoderInt8File}))
VELOMIR_SHARED_SET(TDTJa::requiredModels, names({TDTJa::preprocessorFile, TDTJa::encoderFile,
                                                 TDTJa::decoderFile, TDTJa::jointFile}))
VELOMIR_SHARED_SET(ParakeetEOU::requiredModels,
                   names({ParakeetEOU::streamingEncoderFile, ParakeetEOU::decoderFile,
                          ParakeetEOU::jointDecisionFile, ParakeetEOU::vocabularyFile}))
VELOMIR_SHARED_SET(NemotronStreaming::requiredModels,
                   names({NemotronStreaming::preprocessorFile, NemotronStreaming::encoderInt8File,
                          NemotronStreaming::decoderFile, NemotronStreaming::jointFile,
                          NemotronStreaming::decoderJointFile, NemotronStreaming::tokenizerFile,
                          NemotronStreaming::metadataFile}))
VELOMIR_SHARED_SET(Nemotron3::requiredModels,
                   names({Nemotron3::silenceEmbeddingFile, Nemotron3::preEncodeProjectionFile}))
VELOMIR_SHARED_SET(PocketTTS::defaultRequiredModels,
                   PocketTTS::modelFiles(PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu))
VELOMIR_SHARED_SET(StyleTTS2::requiredModels,
                   compiledModels({StyleTTS2::textEncoder, StyleTTS2::bert, StyleTTS2::refEncoder,
                                   StyleTTS2::diffusionSampler, StyleTTS2::durationPredictor,
                                   StyleTTS2::f0nHarSource, StyleTTS2::decoderPre,
                                   StyleTTS2::decoderUpsample}))
VELOMIR_SHARED_SET(StyleTTS2::allRequiredModels, [] {
    NameSet all = StyleTTS2::requiredModels();
    for (int tokens : StyleTTS2::tokenBuckets) all.merge(StyleTTS2::bucketModels(tokens));
    return all;
}())
VELOMIR_SHARED_SET(Supertonic3::baseModels,
                   names({Supertonic3::textEncoderFile, Supertonic3::durationPredictorFile,
                          Supertonic3::vocoderFile}))
VELOMIR_SHARED_SET(Supertonic3::configFiles,
                   names({Supertonic3::ttsConfigFile, Supertonic3::unicodeIndexerFile}))
VELOMIR_SHARED_SET(Supertonic3::requiredModels,
                   joined(Supertonic3::baseModels(), {Supertonic3::vectorEstimatorFile}))
VELOMIR_SHARED_SET(Supertonic3::requiredFiles, [] {
    NameSet all = Supertonic3::requiredModels();
    all.insert(Supertonic3::configFiles().begin(), Supertonic3::configFiles().end());
    return all;
}())
VELOMIR_SHARED_SET(Ostrel::requiredModels, [] {
    NameSet all = names({Ostrel::encoderFile});
    for (int frames : Ostrel::synthesizerBuckets) all.insert(Ostrel::synthesizerFile(frames));
    return all;
}())
VELOMIR_SHARED_SET(Lorimel::requiredModels,
                   names({Lorimel::textModelFile, Lorimel::acousticModelFile,
                          Lorimel::vocabularyFile}))
VELOMIR_SHARED_SET(MultilingualG2P::requiredModels,
                   names({MultilingualG2P::encoderFile, MultilingualG2P::decoderFile}))
VELOMIR_SHARED_SET(CohereTranscribe::requiredModels,
                   names({CohereTranscribe::encoderFile, CohereTranscribe::decoderFile,
                          CohereTranscribe::vocabularyFile}))
VELOMIR_SHARED_SET(CohereTranscribe::requiredModelsV1,
                   names({CohereTranscribe::encoderFile, CohereTranscribe::decoderV1File,
                          CohereTranscribe::vocabularyFile}))
VELOMIR_SHARED_SET(G2P::requiredModels,
                   names({G2P::encoderFile, G2P::decoderFile, G2P::vocabularyFile}))
VELOMIR_SHARED_SET(KokoroAne::requiredModels,
                   names({KokoroAne::albertFile, KokoroAne::postAlbertFile,
                          KokoroAne::alignmentFile, KokoroAne::prosodyFile, KokoroAne::noiseFile,
                          KokoroAne::vocoderFile, KokoroAne::tailFile}))
VELOMIR_SHARED_SET(KokoroAne::requiredModelsEnglish,
                   joined(KokoroAne::requiredModels(),
                          {KokoroAne::vocabularyFile, KokoroAne::englishVoiceFile}))
VELOMIR_SHARED_SET(KokoroAne::requiredModelsMandarin,
                   joined(KokoroAne::requiredModels(),
                          {KokoroAne::vocabularyFile, KokoroAne::mandarinVoiceFile,
                           KokoroAne::mandarinPronunciationModelFile}))
VELOMIR_SHARED_SET(KokoroAne::requiredModelsJapanese,
                   joined(KokoroAne::requiredModels(),
                          {KokoroAne::vocabularyFile, KokoroAne::japaneseVoiceFile}))
VELOMIR_SHARED_SET(NeuTts::requiredModels,
                   names({NeuTts::prefillFile, NeuTts::decodeFile, NeuTts::codecDecoderFile}))
VELOMIR_SHARED_SET(Chatterbox::requiredModels,
                   names({Chatterbox::prefillFile, Chatterbox::decodeFile, Chatterbox::flowFile,
                          Chatterbox::vocoderFile}))
VELOMIR_SHARED_SET(ChatterboxNano::requiredModels,
                   ChatterboxNano::requiredModels(ChatterboxNanoOutputCapacity::standard))
VELOMIR_SHARED_SET(LocalVQE::allModelFiles, [] {
    NameSet all;
    for (auto variant : allCases<LocalVqeVariant>())
        for (auto chunk : allCases<LocalVqeChunk>())
            all.insert(LocalVQE::modelFileName(variant, chunk));
    return all;
}())
VELOMIR_SHARED_SET(LSEEND::allModelFiles, [] {
    NameSet all;
    for (auto variant : LSEEND::allVariants)
        for (auto step : LSEEND::allStepSizes) all.insert(lsEendModelStem(step, variant));
    return all;
}())

#undef VELOMIR_SHARED_SET

NameSet parakeetFiles(ParakeetEncoderPrecision precision) {
    return names({ASR::preprocessorFile, encoderFileName(precision), decoderFileName(precision),
                  jointDecisionV3FileName(precision)});
}

NameSet Canary::requiredModels(CanaryPrecision precision) {
    NameSet set = compiledModels({encoderName(precision), decoderName(precision)});
    set.merge(names({preprocessorFile, projectionFile, vocabularyFile}));
    return set;
}

NameSet ParaformerZh::requiredModels(ParaformerPrecision precision) {
    NameSet set = compiledModels({encoderName(precision), decoderName(precision)});
    set.merge(names({preprocessorFile, cifAlphasFile, vocabularyFile}));
    return set;
}

NameSet SenseVoice::requiredModels(std::optional<std::string_view> variant) {
    std::string_view model = modelFile;
    if (variant == "int8") model = modelInt8File;
    if (variant == "fp32") model = modelFp32File;
    return names({preprocessorFile, model});
}

NameSet SenseVoice::requiredModels(SenseVoiceEncoderPrecision precision) {
    NameSet set = compiledModels({preprocessor, encoderName(precision)});
    set.insert(std::string(vocabularyFile));
    return set;
}

NameSet LocalVQE::requiredModels(std::optional<std::string_view> variant) {
    if (variant)
        for (auto version : allCases<LocalVqeVariant>())
            for (auto chunk : allCases<LocalVqeChunk>())
                if (variantKey(version, chunk) == *variant) return {modelFileName(version, chunk)};
    return allModelFiles();
}

NameSet ParakeetUnified::requiredModels(std::optional<std::string_view> variant) {
    NameSet set = names({decoderFile, jointDecisionFile, vocabularyFile, metadataFile});
    if (variant && variant->starts_with("offline"))
        set.insert(encoderFile(variant->ends_with("fp16") ? UnifiedEncoderPrecision::fp16
                                                          : UnifiedEncoderPrecision::int8));
    return set;
}

NameSet PocketTTS::modelFiles(PocketTtsPrecision precision, PocketTtsModelPlacement placement) {
    switch (placement) {
    case PocketTtsModelPlacement::gpu:
        return names({condPrefillFile, flowLMStepFile(precision), flowDecoderFusedFile,
                      mimiDecoderFile, constantsDirectory});
    case PocketTtsModelPlacement::ane:
        return names({condPrefillAneFile, flowLMStepAneFile, flowDecoderFusedFile, mimiDecoderFile,
                      constantsDirectory});
    case PocketTtsModelPlacement::aneState:
        return names({pocketStateFile, mimiDecoderFile, constantsDirectory});
    }
    return {};
}

NameSet PocketTTS::requiredModels(PocketTtsPrecision precision, PocketTtsModelPlacement placement) {
    return modelFiles(precision, placement);
}

NameSet StyleTTS2::bucketModels(int tokens) {
    for (int bucket : tokenBuckets)
        if (bucket == tokens) {
            const auto suffix = "_t" + std::to_string(tokens) + ".mlmodelc";
            return {std::string(bert) + suffix, std::string(diffusionSampler) + suffix};
        }
    return {};
}

NameSet Supertonic3::requiredModels(std::optional<std::string_view> variant) {
    NameSet set = baseModels();
    set.insert(configFiles().begin(), configFiles().end());
    if (variant && variant->starts_with("dyn-")) {
        set.insert(vectorEstimatorPath(variant->substr(4), std::nullopt));
    } else if (variant && variant->starts_with("ane-")) {
        for (int length : aneBucketLengths)
            set.insert(vectorEstimatorPath(variant->substr(4), length));
    } else {
        set.emplace(vectorEstimatorFile);
    }
    return set;
}

NameSet luxTtsFiles(std::optional<std::string_view> variant) {
    const std::string folder = variant ? std::string(*variant) : LuxTts::defaultVariant();
    return names({LuxTts::textEncoderPath(folder), LuxTts::fmDecoderPath(folder),
                  LuxTts::vocoder282File, LuxTts::vocoder555File, LuxTts::tokensFile,
                  LuxTts::configFile});
}

NameSet ChatterboxNano::requiredModels(ChatterboxNanoOutputCapacity capacity) {
    if (capacity == ChatterboxNanoOutputCapacity::extended)
        return names({prefillFile, decodeFile, extendedFlowFile, extendedVocoderFile});
    return names({prefillFile, decodeFile, flowFile, vocoderFile});
}

std::vector<std::string> LSEEND::requiredModels(Variant variant, StepSize stepSize) {
    return {lsEendModelStem(stepSize, variant)};
}

const std::vector<std::string>& LSEEND::defaultRequiredModels() {
    static const std::vector<std::string> list = requiredModels(defaultVariant, defaultStepSize);
    return list;
}

}  // namespace velomir::ModelNames
