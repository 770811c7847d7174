#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/FrontEnd/BoundedFileText.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include <nlohmann/json.hpp>

#include <limits>

namespace velomir {

KokoroAneVocab KokoroAneVocab::load(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) throw KokoroAneError::vocabMissing(file);
    return fromJSON(boundedFileText(file, maximumFileBytes), file);
}

KokoroAneVocab KokoroAneVocab::fromJSON(std::string_view json, const std::filesystem::path& file) {
    const auto document = nlohmann::json::parse(json);
    if (!document.is_object()) throw KokoroAneError::vocabParseFailed(file, "expected top-level JSON object");
    KokoroAneVocab vocab;
    vocab.map.reserve(document.size());
    for (const auto& [key, value] : document.items()) {
        if (unicode::characterCount(key) != 1 || !value.is_number_integer()) continue;
        const auto id = value.is_number_unsigned() ? std::int64_t(std::min<std::uint64_t>(value.get<std::uint64_t>(),
                                                                                          std::uint64_t(1) << 40))
                                                   : value.get<std::int64_t>();
        if (id < std::numeric_limits<std::int32_t>::min() || id > std::numeric_limits<std::int32_t>::max()) continue;
        vocab.map[key] = std::int32_t(id);
    }
    return vocab;
}

std::size_t KokoroAneVocab::phonemeCount(std::string_view phonemes) { return unicode::codePoints(phonemes).size(); }

std::vector<std::int32_t> KokoroAneVocab::encode(std::string_view phonemes) const {
    const auto scalars = unicode::codePoints(phonemes);
    if (scalars.size() > std::size_t(KokoroAneConstants::maxPhonemeLength))
        throw KokoroAneError::phonemeSequenceTooLong((long long)scalars.size());
    std::vector<std::int32_t> ids;
    ids.reserve(scalars.size() + 2);
    ids.push_back(KokoroAneConstants::bosTokenId);
    std::string character;
    for (const char32_t scalar : scalars) {
        character.clear();
        unicode::appendUTF8(character, scalar);
        if (const auto found = map.find(character); found != map.end()) ids.push_back(found->second);
    }
    ids.push_back(KokoroAneConstants::eosTokenId);
    return ids;
}

}  // namespace velomir
