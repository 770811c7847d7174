// The line and record tables the engines download beside their models: the ARPA language model,
// the Mandarin pinyin dictionaries (singles and phrases), the jieba HMM tables, the polyphone
// catalog, the BERT vocabulary, a user's Mandarin lexicon, Kokoro's pronunciation lexicons and
// the Japanese front end's MeCab dictionary. The first byte picks the reader, the rest is its
// file; a reader may refuse an input with its error, never otherwise.
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/LittleEndian.hpp"
#include "Velomir/ASR/Vocabulary/ARPALanguageModel.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneLexicon.hpp"
#include "Velomir/TTS/Japanese/JapaneseTokenizer.hpp"
#include "Velomir/TTS/Mandarin/MandarinBertTokenizer.hpp"
#include "Velomir/TTS/Mandarin/MandarinCustomLexicon.hpp"
#include "Velomir/TTS/Mandarin/MandarinJiebaHmm.hpp"
#include "Velomir/TTS/Mandarin/MandarinPinyinDict.hpp"
#include "Velomir/TTS/Mandarin/MandarinPolyphoneCatalog.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// The jieba tables come as three files: two little-endian 16-bit lengths (the start and
// transition tables'), then the three tables one after the other.
void readJiebaTables(std::string_view text) {
    if (text.size() < 4) return;
    const auto length = [&](std::size_t at) {
        return std::size_t(static_cast<unsigned char>(text[at])) | std::size_t(static_cast<unsigned char>(text[at + 1])) << 8;
    };
    const std::size_t start = std::min(length(0), text.size() - 4);
    const std::size_t trans = std::min(length(2), text.size() - 4 - start);
    velomir::MandarinJiebaHmmTables::parse(text.substr(4, start), text.substr(4 + start, trans),
                                           text.substr(4 + start + trans));
}

// A MeCab dictionary as one input: three little-endian 16-bit lengths (sys.dic's, unk.dic's and
// matrix.bin's), those three files, then the head of char.bin: its category count and names and
// the classes of the first code points. The class map, 65535 words, is too long for an input:
// the classes given repeat to fill it, so a mutation of them reaches every character.
std::string fullCharBin(std::string_view head) {
    constexpr std::size_t classWords = 65535, maximumCategories = 64;
    if (head.size() < 4) return std::string(head);
    const std::size_t categories = foundation::littleEndian<std::uint32_t>(head.data());
    const std::size_t classesAt = 4 + 32 * categories;
    if (categories > maximumCategories || head.size() < classesAt + 4) return std::string(head);
    const std::string_view given = head.substr(classesAt, (head.size() - classesAt) / 4 * 4);
    std::string bytes(head.substr(0, classesAt));
    bytes.reserve(classesAt + 4 * classWords);
    for (std::size_t word = 0; word < classWords; ++word) bytes += given.substr(4 * word % given.size(), 4);
    return bytes;
}

void readMecabDictionary(const fuzzharness::FamilyInput& input) {
    const std::string_view text = input.text();
    if (text.size() < 6) return;
    std::size_t at = 6;
    std::string_view parts[3];
    for (std::size_t part = 0; part < 3; ++part) {
        const std::size_t length = std::min<std::size_t>(foundation::littleEndian<std::uint16_t>(text.data() + 2 * part),
                                                         text.size() - at);
        parts[part] = text.substr(at, length);
        at += length;
    }
    const std::string charBin = fullCharBin(text.substr(at));
    const auto write = [](const std::string& name, std::string_view bytes) {
        return fuzzharness::asFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), name);
    };
    write("sys.dic", parts[0]);
    write("unk.dic", parts[1]);
    write("matrix.bin", parts[2]);
    const auto folder = write("char.bin", charBin).parent_path();
    const auto dictionary = std::make_shared<const velomir::JapaneseMecabDictionary>(folder);
    const velomir::JapaneseTokenizer tokenizer(dictionary);
    for (const std::string sample : {"東京に新聞を読む。", "テストカナ 行く\U0001F600", "KATAKANA", "\xFF\xFE"}) {
        for (const auto* lexicon : {&dictionary->system(), &dictionary->unknown()})
            for (std::size_t start = 0; start < sample.size(); ++start)
                for (const auto& entry : lexicon->lookup(sample, start, sample.size()))
                    (void)lexicon->features(entry.featureOffset);
        (void)tokenizer.tokenize(sample);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzharness::familyInput(data, size, 9);
    if (!input) return 0;
    try {
        switch (input->reader) {
            case 0: {
                const auto model = velomir::ARPALanguageModel::load(input->file("model.arpa"));
                (void)model.score("a", "b");
                break;
            }
            case 1: (void)velomir::MandarinPinyinDict::loadSingles(input->text()); break;
            case 2: (void)velomir::MandarinPinyinDict::loadPhrases(input->text()); break;
            case 3: readJiebaTables(input->text()); break;
            case 4: (void)velomir::MandarinPolyphoneCatalog::parse(input->text()); break;
            case 5: (void)velomir::MandarinBertTokenizer::parseVocabulary(input->text()); break;
            case 6: (void)velomir::MandarinCustomLexicon::parse(input->text()); break;
            case 7: (void)velomir::KokoroAneLexicon::load(input->file("fr_lexicon_cache.json")); break;
            case 8: readMecabDictionary(*input); break;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
