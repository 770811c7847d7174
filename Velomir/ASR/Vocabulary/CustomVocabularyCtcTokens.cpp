// A loaded vocabulary's terms given the CTC model's token ids.
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"
#include "Velomir/ASR/Vocabulary/CtcTokenizer.hpp"

namespace velomir {

// Downloads and loads the CTC models, reads the vocabulary file and encodes each term's text
// again, handing back the vocabulary together with the models whose variant also chose the
// tokenizer.
std::pair<CustomVocabularyContext, CtcModels> CustomVocabularyContext::loadWithCtcTokens(
    const std::filesystem::path& file, CtcModelVariant variant) {
    CtcModels models = CtcModels::load(CtcModels::download(std::nullopt, variant, false), variant);
    CustomVocabularyContext context = load(file);
    const auto tokenizer = CtcTokenizer::load(CtcModels::defaultCacheDirectory(variant));
    std::vector<CustomVocabularyTerm> terms;
    for (const auto& term : context.terms) {
        auto ids = tokenizer->bpeTokenizer().encodeWord(term.text, true);
        // A term that encodes to nothing has no ids to be spotted by, so it is left out of the
        // result.
        if (ids.empty()) continue;
        // The tokenIds slot is passed as none, so ids the file gave there are not carried over.
        terms.emplace_back(term.text, term.weight, term.aliases, std::nullopt, std::move(ids), term.minSimilarity);
    }
    context.terms = std::move(terms);
    return {std::move(context), std::move(models)};
}

}  // namespace velomir
