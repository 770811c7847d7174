// The tokenizer and vocabulary files of the recognizers and synthesizers: the recognizer's
// vocabulary (an object of ids, or an array), the HuggingFace BPE tokenizer.json, the Chatterbox
// and NeuTTS tokenizers, a safetensors header and a user's custom vocabulary (JSON or a list of
// terms). The first byte picks the reader, the rest is its file; each tokenizer read also encodes
// a few words, so what it built is used too.
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"
#include "Velomir/Foundation/BpeTokenizer.hpp"
#include "Velomir/Foundation/SafetensorsHeader.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxTokenizer.hpp"
#include "Velomir/TTS/Compact/NeuTtsBpeTokenizer.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto text = fuzzharness::text(data + 1, size - 1);
    try {
        switch (data[0] % 7) {
            case 0: {
                const velomir::Tokenizer tokenizer(fuzzharness::asFile(data + 1, size - 1, "vocab.json"));
                (void)tokenizer.decode({0, 1, 2, -1});
                break;
            }
            case 1: (void)velomir::readTokenVocabulary(fuzzharness::asFile(data + 1, size - 1, "vocab.json")); break;
            case 2: {
                const auto file = fuzzharness::asFile(data + 1, size - 1, "tokenizer.json");
                (void)velomir::BpeTokenizer::load(file.parent_path())->encodeWord("hello", true);
                break;
            }
            case 3: (void)velomir::ChatterboxTokenizer::fromJSON(text).encode("Hello, world.", "en"); break;
            case 4: (void)velomir::NeuTtsBpeTokenizer::fromJSON(text).encode("Hello, world."); break;
            case 5: (void)velomir::readSafetensorsHeader({data + 1, size - 1}, velomir::NonObjectEntries::reject); break;
            case 6: (void)velomir::CustomVocabularyContext::load(fuzzharness::asFile(data + 1, size - 1, "terms")); break;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
