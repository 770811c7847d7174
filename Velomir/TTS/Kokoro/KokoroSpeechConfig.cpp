/*
 * Checks a synthesizer's settings before use and renders them as one line of text.
 */
#include "Velomir/TTS/Kokoro/KokoroSpeechConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"

namespace velomir {

// Values outside the enums are refused first, so the later checks of how variant and model set go
// together see only known cases. The legacy set gets no such pairing check here.
void KokoroSpeechConfig::validate() const {
    if (const auto problem = unknownCase("variant", variant)) throw KokoroAneError::inputProcessingFailed(*problem);
    if (const auto problem = unknownCase("modelSet", modelSet)) throw KokoroAneError::inputProcessingFailed(*problem);
    if (modelSet == KokoroAneVersion::v3) KokoroAneV3Assets::validateVariant(variant);
    if (modelSet == KokoroAneVersion::onnx && variant != KokoroAneVariant::english)
        throw KokoroAneError::inputProcessingFailed("the set made from the public ONNX export speaks English only");
}

std::string KokoroSpeechConfig::describe() const {
    // Stays empty without a lexicon, which the text shows as none.
    std::optional<std::string> lexicon;
    if (mandarinLexicon) lexicon = mandarinLexicon->string();
    return ConfigFields()
        .add("variant", variant)
        .add("modelSet", modelSet)
        .add("mandarinLexicon", lexicon)
        .add("textIsPhonemes", textIsPhonemes)
        .text();
}

}  // namespace velomir
