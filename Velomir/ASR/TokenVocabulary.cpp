#include "Velomir/ASR/TokenVocabulary.hpp"

#include "Velomir/ASR/ASRConstants.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Errors/ASRError.hpp"

#include <nlohmann/json.hpp>

namespace velomir {

TokenVocabulary readTokenVocabulary(const std::filesystem::path& file) {
    std::string text;
    try {
        text = foundation::readFileText(file, maxTokenVocabularyBytes);
    } catch (const foundation::FileTooLargeError& error) {
        throw ASRError::processingFailed(file.filename().string() + " of " + std::to_string(error.size()) +
                                         " bytes is larger than " + std::to_string(maxTokenVocabularyBytes) + " bytes");
    }
    const auto document = nlohmann::json::parse(text, nullptr, false);
    const auto unreadable = [] { return ASRError::processingFailed("Failed to parse vocab.json (expected array or dict)"); };
    if (document.is_discarded() || !(document.is_array() || document.is_object())) throw unreadable();
    for (const auto& value : document)
        if (!value.is_string()) throw unreadable();
    TokenVocabulary vocabulary;
    vocabulary.reserve(document.size());
    if (document.is_array()) {
        for (std::size_t id = 0; id < document.size(); ++id) vocabulary[std::int64_t(id)] = document[id].get<std::string>();
    } else {
        for (const auto& [key, value] : document.items())
            if (const auto id = parseTokenId(key)) vocabulary[*id] = value.get<std::string>();
    }
    return vocabulary;
}

std::string displayText(std::string_view joinedPieces) {
    return unicode::trimmedSpaces(
        unicode::replacingOccurrences(joinedPieces, ASRConstants::wordBoundaryMarker, " "));
}

}  // namespace velomir
