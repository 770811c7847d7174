// parakeet_vocab.json through the recognizer's loader: it loads, or it is refused with the
// recognizer's own error. What loads holds at least one piece, no more than a reader holds, and
// no piece longer than a reader takes or holding a control character (but a tab or a line feed).
#include "Velomir/ASR/AsrModelsError.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzzharness::asFile(data, size, "parakeet_vocab.json");
    velomir::TokenVocabulary vocabulary;
    try {
        vocabulary = velomir::AsrModels::loadVocabulary(file);
    } catch (const velomir::AsrModelsError&) {
        return 0;
    }
    if (vocabulary.empty() || vocabulary.size() > velomir::maxPiecesById) std::abort();
    for (const auto& [id, piece] : vocabulary) {
        if (piece.size() > velomir::maxPieceBytes) std::abort();
        for (std::size_t at = 0; at < piece.size(); ++at) {
            const auto byte = static_cast<unsigned char>(piece[at]);
            const bool c1 = byte == 0xC2 && at + 1 < piece.size() && static_cast<unsigned char>(piece[at + 1]) >= 0x80 &&
                            static_cast<unsigned char>(piece[at + 1]) <= 0x9F;
            if ((byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F || c1) std::abort();  // a control kept
        }
    }
    return 0;
}
