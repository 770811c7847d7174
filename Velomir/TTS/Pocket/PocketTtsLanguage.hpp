#pragma once
// The language of a Pocket voice pack: its raw value is the pack's folder name, and it fixes the
// pack's place in the model repository and the transformer's depth.
#include "Velomir/Foundation/RawValues.hpp"

#include <string>

namespace velomir {

enum class PocketTtsLanguage {
    english,
    french24L,
    german,
    german24L,
    italian,
    italian24L,
    portuguese,
    portuguese24L,
    spanish,
    spanish24L,
};

constexpr RawValueTable<PocketTtsLanguage, 10> rawValueTable(PocketTtsLanguage) {
    return {{{{PocketTtsLanguage::english, "english"},
              {PocketTtsLanguage::french24L, "french_24l"},
              {PocketTtsLanguage::german, "german"},
              {PocketTtsLanguage::german24L, "german_24l"},
              {PocketTtsLanguage::italian, "italian"},
              {PocketTtsLanguage::italian24L, "italian_24l"},
              {PocketTtsLanguage::portuguese, "portuguese"},
              {PocketTtsLanguage::portuguese24L, "portuguese_24l"},
              {PocketTtsLanguage::spanish, "spanish"},
              {PocketTtsLanguage::spanish24L, "spanish_24l"}}}};
}

// "v2.1/" followed by the raw value.
std::string repoPath(PocketTtsLanguage language);
// 24 for the *_24l packs, 6 for the others.
int layerCount(PocketTtsLanguage language);

}  // namespace velomir
