/*
 * Turns a sentence already split into characters into the fixed-length rows a BERT model reads.
 * Loading a file parses its text into a token-to-id map and hands that to the constructor, which
 * looks up the four special ids once and refuses a map that lacks one. Encoding only reads the map
 * and those ids, so it leaves the tokenizer unchanged.
 */
#include "Velomir/TTS/Mandarin/MandarinBertTokenizer.hpp"

#include "Velomir/Foundation/VocabularyFile.hpp"

namespace velomir {

MandarinBertTokenizer::LoadError MandarinBertTokenizer::LoadError::missingSpecialToken(const std::string& token) {
    return LoadError(Case::missingSpecialToken, "BERT vocab is missing required special token '" + token + "'");
}

MandarinBertTokenizer::LoadError MandarinBertTokenizer::LoadError::emptyVocab(const std::filesystem::path& file) {
    return LoadError(Case::emptyVocab, "BERT vocab at " + file.string() + " is empty");
}

std::unordered_map<std::string, std::int32_t> MandarinBertTokenizer::parseVocabulary(std::string_view text) {
    return lineNumberedTokens(text);
}

MandarinBertTokenizer MandarinBertTokenizer::load(const std::filesystem::path& file) {
    return MandarinBertTokenizer(parseVocabulary(readVocabularyText(file, maximumFileBytes, true)));
}

MandarinBertTokenizer::MandarinBertTokenizer(std::unordered_map<std::string, std::int32_t> vocab)
    : vocab_(std::move(vocab)) {
    // The two arrays run in parallel: names[i] fills *ids[i]. Their order also decides which token
    // the error names when several are missing.
    std::int32_t* ids[] = {&clsId_, &sepId_, &padId_, &unkId_};
    const char* names[] = {"[CLS]", "[SEP]", "[PAD]", "[UNK]"};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto found = vocab_.find(names[i]);
        if (found == vocab_.end()) throw LoadError::missingSpecialToken(names[i]);
        *ids[i] = found->second;
    }
}

MandarinBertTokenizer::Encoded MandarinBertTokenizer::encode(const std::vector<std::string>& characters,
                                                             int maxLength) const {
    Encoded encoded;
    // At least 2, so that [CLS] and [SEP] fit and length - 2 can't wrap around: a maxLength of 0
    // gives two ids and keeps no character.
    const std::size_t length = std::size_t(std::max(maxLength, 2));
    const std::size_t kept = std::min(characters.size(), length - 2);
    encoded.inputIds.reserve(length);
    encoded.inputIds.push_back(clsId_);
    for (std::size_t i = 0; i < kept; ++i) {
        // [CLS] takes index 0, so character i sits at i + 1. Characters cut off get no entry,
        // which can leave this list shorter than the input.
        encoded.tokenPositionForChar.push_back(int(i + 1));
        const auto found = vocab_.find(characters[i]);
        encoded.inputIds.push_back(found == vocab_.end() ? unkId_ : found->second);
    }
    encoded.inputIds.push_back(sepId_);
    // Must come before inputIds is padded, while its size still counts real ids only. Two
    // characters at length 8 give four ones, and the resize below adds four zeros.
    encoded.attentionMask.assign(encoded.inputIds.size(), 1);
    encoded.inputIds.resize(length, padId_);
    encoded.attentionMask.resize(length, 0);
    encoded.tokenTypeIds.assign(length, 0);
    return encoded;
}

}  // namespace velomir
