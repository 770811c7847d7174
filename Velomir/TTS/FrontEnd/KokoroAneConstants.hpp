#pragma once
// The Kokoro engine's language variants and fixed values: default voices, each variant's voice
// list, the audio and model limits one model pass obeys, and the names of the front-end assets.
#include "Velomir/Foundation/RawValues.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

enum class KokoroAneVariant { english, mandarin, japanese, spanish, french };

// Raw values are the case names.
constexpr RawValueTable<KokoroAneVariant, 5> rawValueTable(KokoroAneVariant) {
    return {{{{KokoroAneVariant::english, "english"},
              {KokoroAneVariant::mandarin, "mandarin"},
              {KokoroAneVariant::japanese, "japanese"},
              {KokoroAneVariant::spanish, "spanish"},
              {KokoroAneVariant::french, "french"}}}};
}
// "af_heart", "zf_001", "jf_alpha", "ef_dora", "ff_siwis".
std::string defaultVoice(KokoroAneVariant variant);

namespace KokoroAneConstants {

inline constexpr std::string_view defaultEnglishVoice = "af_heart";
inline constexpr std::string_view defaultMandarinVoice = "zf_001";
inline constexpr std::string_view defaultJapaneseVoice = "jf_alpha";
inline constexpr std::string_view defaultSpanishVoice = "ef_dora";
inline constexpr std::string_view defaultFrenchVoice = "ff_siwis";
const std::vector<std::string>& englishVoices();
const std::vector<std::string>& mandarinVoices();
const std::vector<std::string>& japaneseVoices();
const std::vector<std::string>& spanishVoices();
const std::vector<std::string>& frenchVoices();

inline constexpr int sampleRate = 24000;
inline constexpr std::int32_t bosTokenId = 0;
inline constexpr std::int32_t eosTokenId = 0;
inline constexpr int maxInputTokens = 512;
inline constexpr int maxPhonemeLength = 510;
inline constexpr int voicePackRows = 510;
inline constexpr int styleDimension = 256;
inline constexpr int maxAcousticFrames = 2000;
inline constexpr float defaultSpeed = 1.0f;

inline constexpr std::string_view g2pFolder = "g2p";
inline constexpr std::string_view repositoryId = "Tessolin/kokoro-82m-coreml";
inline constexpr std::string_view frenchLexiconFile = "fr_lexicon_cache.json";
inline constexpr std::string_view spanishLexiconFile = "es_lexicon_cache.json";

// The Japanese front end's assets, fetched into one folder: the four MeCab dictionary files and
// the known-word list.
inline constexpr std::string_view japaneseSystemDictionary = "sys.dic";
inline constexpr std::string_view japaneseUnknownDictionary = "unk.dic";
inline constexpr std::string_view japaneseCharacterClasses = "char.bin";
inline constexpr std::string_view japaneseConnectionMatrix = "matrix.bin";
inline constexpr std::string_view japaneseKnownWords = "ja_words.txt";
inline constexpr std::array<std::string_view, 5> japaneseAssets{japaneseSystemDictionary, japaneseUnknownDictionary,
                                                                  japaneseCharacterClasses, japaneseConnectionMatrix,
                                                                  japaneseKnownWords};

// The variant's voices in their stated order (error messages list them so).
const std::vector<std::string>& availableVoices(KokoroAneVariant variant);
// True for mandarin and japanese, whose voice packs lie under "voices/".
bool usesVoicesSubfolder(KokoroAneVariant variant);

}  // namespace KokoroAneConstants
}  // namespace velomir
