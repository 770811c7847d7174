#include "Velomir/ASR/Tokenizer.hpp"

#include "Velomir/ASR/ASRConstants.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

#include <nlohmann/json.hpp>

namespace velomir {

Tokenizer::Tokenizer(const std::filesystem::path& vocabularyURL) {
    const std::string text = foundation::readFileText(vocabularyURL, maxTokenVocabularyBytes);
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded())
        throw foundation::Error(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileReadCorruptFile,
                                "The vocabulary " + vocabularyURL.string() + " is not JSON.", vocabularyURL);
    auto notAnObjectOfStrings = [&] {
        return foundation::Error(foundation::kCocoaErrorDomain,
                                 foundation::CocoaErrorCode::fileReadCorruptFile,
                                 "The vocabulary " + vocabularyURL.string() +
                                     " is not a JSON object of token pieces.",
                                 vocabularyURL);
    };
    if (!document.is_object()) throw notAnObjectOfStrings();
    for (const auto& [key, value] : document.items()) {
        if (!value.is_string()) throw notAnObjectOfStrings();
        vocab_[key] = value.get<std::string>();
    }
    for (const auto& [key, piece] : vocab_)
        if (auto id = parseTokenId(key)) idToToken_[*id] = piece;
}

std::optional<std::string> Tokenizer::token(std::int64_t forId) const {
    auto found = idToToken_.find(forId);
    if (found == idToToken_.end()) return std::nullopt;
    return found->second;
}

std::string Tokenizer::decode(const std::vector<std::int64_t>& ids) const {
    return displayText(idToToken_, ids);
}

}  // namespace velomir
