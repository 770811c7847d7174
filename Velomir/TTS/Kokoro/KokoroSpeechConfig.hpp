#pragma once
// What a Kokoro synthesizer is made with: the language variant and the model set its manager
// loads, the user's Mandarin words (a MandarinCustomLexicon file; none: no words of the user's),
// and whether its text is phonemes rather than words.
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace velomir {

struct KokoroSpeechConfig {
    KokoroAneVariant variant = KokoroAneVariant::english;
    KokoroAneVersion modelSet = KokoroAneVersion::legacy;
    std::optional<std::filesystem::path> mandarinLexicon = std::nullopt;
    bool textIsPhonemes = false;

    // KokoroAneError::inputProcessingFailed for a variant or model set that is none of the
    // engine's, or a variant the v3 set does not speak, as its assets refuse it.
    void validate() const;
    // "variant=english, modelSet=legacy, mandarinLexicon=none, textIsPhonemes=false".
    std::string describe() const;
};

}  // namespace velomir
