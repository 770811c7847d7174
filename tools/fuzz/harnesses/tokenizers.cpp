// The tokenizer and vocabulary files of the recognizers and synthesizers: the recognizer's
// vocabulary (an object of ids, or an array), the HuggingFace BPE tokenizer.json, the Chatterbox
// and NeuTTS tokenizers, a safetensors header, a user's custom vocabulary (JSON or a list of
// terms) and a SentencePiece model (tokenizer.model). The first byte picks the reader, the rest is its file; each tokenizer read also encodes
// a few words, so what it built is used too.
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"
#include "Velomir/Foundation/BpeTokenizer.hpp"
#include "Velomir/Foundation/SafetensorsHeader.hpp"
#include "Velomir/Foundation/SentencePieceTokenizer.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxTokenizer.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsBpeTokenizer.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzharness::familyInput(data, size, 8);
    if (!input) return 0;
    try {
        switch (input->reader) {
            case 0: {
                const velomir::Tokenizer tokenizer(input->file("vocab.json"));
                (void)tokenizer.decode({0, 1, 2, -1});
                break;
            }
            case 1: (void)velomir::readTokenVocabulary(input->file("vocab.json")); break;
            case 2: {
                const auto file = input->file("tokenizer.json");
                (void)velomir::BpeTokenizer::load(file.parent_path())->encodeWord("hello", true);
                break;
            }
            case 3: (void)velomir::ChatterboxTokenizer::fromJSON(input->text()).encode("Hello, world.", "en"); break;
            case 4: (void)velomir::NeuTtsBpeTokenizer::fromJSON(input->text()).encode("Hello, world."); break;
            case 5: (void)velomir::readSafetensorsHeader({input->data, input->size}, velomir::NonObjectEntries::reject); break;
            case 6: (void)velomir::CustomVocabularyContext::load(input->file("terms")); break;
            case 7: (void)velomir::SentencePieceTokenizer({input->data, input->size}).encode("Hello, wörld ✓"); break;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
