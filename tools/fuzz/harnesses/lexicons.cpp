// The line and record tables the engines download beside their models: the ARPA language model,
// the Mandarin pinyin dictionaries (singles and phrases), the jieba HMM tables, the polyphone
// catalog, the BERT vocabulary and a user's Mandarin lexicon. The first byte picks the reader,
// the rest is its file; a reader may refuse an input with its error, never otherwise.
#include "Velomir/ASR/Vocabulary/ARPALanguageModel.hpp"
#include "Velomir/TTS/Mandarin/MandarinBertTokenizer.hpp"
#include "Velomir/TTS/Mandarin/MandarinCustomLexicon.hpp"
#include "Velomir/TTS/Mandarin/MandarinJiebaHmm.hpp"
#include "Velomir/TTS/Mandarin/MandarinPinyinDict.hpp"
#include "Velomir/TTS/Mandarin/MandarinPolyphoneCatalog.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <algorithm>
#include <exception>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzharness::familyInput(data, size, 7);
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
        }
    } catch (const std::exception&) {
    }
    return 0;
}
