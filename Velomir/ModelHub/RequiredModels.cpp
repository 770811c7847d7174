// Which files each repository needs, by repository and variant text.
#include "Velomir/ModelHub/ModelNames.hpp"

namespace velomir::ModelNames {
namespace {

// A given variant replaces the whole fallback set with a single name and is not checked against
// it, so any text is accepted: "x" with the suffix ".mlmodelc" yields just "x.mlmodelc".
NameSet withVariantOr(std::optional<std::string_view> variant, const NameSet& fallback,
                      std::string_view suffix = {}) {
    if (!variant) return fallback;
    return {std::string(*variant) + std::string(suffix)};
}

}  // namespace

// Picks the file set by repository first; the variant matters only in the cases that read it and
// is ignored in the rest. How an unknown variant is treated also depends on the case: some fall
// back to a default set, while those using withVariantOr take the text as a file name.
NameSet requiredModels(Repo repo, std::optional<std::string_view> variant) {
    switch (repo) {
    case Repo::dorvexForms: return DorvexForms::requiredModels();
    case Repo::vad: return VAD::requiredModels();
    case Repo::localVqe: return LocalVQE::requiredModels(variant);
    case Repo::parakeetV3: {
        // Both a missing and an unrecognised variant end at int8: "int8-v2" selects int8V2,
        // whereas "int8V2" is no raw value, gives an empty optional and so falls back.
        auto precision = variant ? fromRawValue<ParakeetEncoderPrecision>(*variant) : std::nullopt;
        return parakeetFiles(precision.value_or(ParakeetEncoderPrecision::int8));
    }
    case Repo::parakeetRedux:
    case Repo::parakeetUltra:
    case Repo::tavishe2:
        return {std::string(ASR::preprocessorFile), std::string(ASR::encoderFile),
                std::string(ASR::decoderFile), std::string(ASR::jointDecisionV3File)};
    case Repo::parakeetV2: return ASR::requiredModelsV2();
    case Repo::parakeetCtc110m:
    case Repo::parakeetCtc06b: return CTC::requiredModels();
    case Repo::senseVoiceSmall: return SenseVoice::requiredModels(variant);
    case Repo::campPlus: return CampPlus::requiredModels();
    case Repo::fsmnVad: return FsmnVad::requiredModels();
    case Repo::paraformerLargeZh: return ParaformerZh::requiredModels();
    case Repo::parakeetJa: return TDTJa::requiredModels();
    case Repo::parakeetEou160:
    case Repo::parakeetEou320:
    case Repo::parakeetEou1280: return ParakeetEOU::requiredModels();
    case Repo::nemotronStreaming2240:
    case Repo::nemotronStreaming1120:
    case Repo::nemotronStreaming560: return NemotronStreaming::requiredModels();
    case Repo::parakeetUnified: return ParakeetUnified::requiredModels(variant);
    case Repo::nemotronMultilingual:
        return {"preprocessor.mlmodelc", "encoder.mlmodelc", "decoder.mlmodelc", "joint.mlmodelc",
                "decoder_joint.mlmodelc", "decoder_joint_noencproj.mlmodelc",
                "joint_noencproj_batched.mlmodelc"};
    case Repo::diarizer:
        // An empty optional compares unequal to the text, so no variant and any variant other than
        // "offline" both give the Diarizer set.
        return variant == "offline" ? OfflineDiarizer::requiredModels()
                                    : Diarizer::requiredModels();
    case Repo::kokoro: return G2P::requiredModels();
    case Repo::kokoroAne: return KokoroAne::requiredModelsEnglish();
    case Repo::kokoroAneZh: return KokoroAne::requiredModelsMandarin();
    case Repo::kokoroAneJa: return KokoroAne::requiredModelsJapanese();
    // The variant must be the complete file name here, because no suffix is added.
    case Repo::sortformer: return withVariantOr(variant, Sortformer::requiredModels());
    case Repo::nemotron3Diarization: return withVariantOr(variant, Nemotron3::requiredModels());
    case Repo::lseendAmi:
    case Repo::lseendCallHome:
    case Repo::lseendDihard2:
    // Here the variant comes without its extension, unlike in the two cases above; passing a name
    // that already ends in ".mlmodelc" would double it.
    case Repo::lseendDihard3: return withVariantOr(variant, LSEEND::allModelFiles(), ".mlmodelc");
    case Repo::pocketTts: return PocketTTS::defaultRequiredModels();
    case Repo::multilingualG2p: return MultilingualG2P::requiredModels();
    case Repo::parakeetTdtCtc110m: return ASR::requiredModelsTdtCtc110m();
    case Repo::cohereTranscribeCoreml: return CohereTranscribe::requiredModels();
    case Repo::canary1bV2: {
        // Works as for parakeetV3, but the precision falls back to int4.
        auto precision = variant ? fromRawValue<CanaryPrecision>(*variant) : std::nullopt;
        return Canary::requiredModels(precision.value_or(CanaryPrecision::int4));
    }
    case Repo::styletts2:
        // The comparison is exact, so "T64" or an unlisted size such as "t512" reaches the default
        // set at the end and raises no error.
        if (variant == "all") return StyleTTS2::allRequiredModels();
        if (variant == "t64") return StyleTTS2::bucketModels(64);
        if (variant == "t128") return StyleTTS2::bucketModels(128);
        if (variant == "t256") return StyleTTS2::bucketModels(256);
        return StyleTTS2::requiredModels();
    case Repo::supertonic3: return Supertonic3::requiredModels(variant);
    case Repo::neuTts: return NeuTts::requiredModels();
    case Repo::luxtts: return luxTtsFiles(variant);
    case Repo::ostrelMicro:
    case Repo::ostrelNano: return Ostrel::requiredModels();
    case Repo::lorimelInt8:
    case Repo::lorimelFp32: return Lorimel::requiredModels();
    case Repo::chatterbox: return Chatterbox::requiredModels();
    case Repo::chatterboxNano:
        // Any variant but the exact text "extended", including none, means the standard capacity.
        return ChatterboxNano::requiredModels(variant == "extended"
                                                  ? ChatterboxNanoOutputCapacity::extended
                                                  : ChatterboxNanoOutputCapacity::standard);
    }
    // Reached when no case matches. An empty set is not the same as "nothing needed" further on:
    // requiredPrefixes turns it into an empty list, with which requiredFileFilter takes every file
    // of the repository, or every file below the sub-path.
    return {};
}

// The names are relative to the repository's sub-path, which insideFolderFetchedApart puts in
// front before comparing. For the other repositories the set is empty, and that check then matches
// nothing.
NameSet foldersFetchedApart(Repo repo) {
    if (repo == Repo::kokoroAneZh || repo == Repo::kokoroAneJa) return {std::string(KokoroAne::frontEndAssetsFolder)};
    return {};
}

}  // namespace velomir::ModelNames
