#pragma once
// The Kokoro engine's fixed names.
#include <array>
#include <string_view>

namespace velomir::KokoroAneConstants {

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

}  // namespace velomir::KokoroAneConstants
