/*
 * Builds a pack's repository path from the language's raw value and gives its transformer depth; a
 * language not named in the switch gets 6.
 */
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"

namespace velomir {

std::string repoPath(PocketTtsLanguage language) {
    return "v2.1/" + std::string(rawValue(language));
}

int layerCount(PocketTtsLanguage language) {
    switch (language) {
    case PocketTtsLanguage::french24L:
    case PocketTtsLanguage::german24L:
    case PocketTtsLanguage::italian24L:
    case PocketTtsLanguage::portuguese24L:
    case PocketTtsLanguage::spanish24L: return 24;
    default: return 6;
    }
}

}  // namespace velomir
