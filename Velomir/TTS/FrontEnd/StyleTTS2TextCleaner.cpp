/*
 * Maps a phoneme string to token ids by position in a symbol list joined from the pad,
 * punctuation, letter and IPA parts. The list and its reverse map are each built on first use and
 * then kept; encode() looks characters up in the map.
 */
#include "Velomir/TTS/FrontEnd/StyleTTS2TextCleaner.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace velomir::StyleTTS2TextCleaner {

const std::vector<std::string>& symbols() {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> all;
        // The order of the parts fixes the ids, so adding a symbol to one shifts the ids of those
        // after it.
        for (const std::string_view part : {pad, punctuation, letters, lettersIPA})
            for (auto& character : unicode::characters(part)) all.push_back(std::move(character));
        return all;
    }();
    return table;
}

const std::unordered_map<std::string, std::int32_t>& symbolToId() {
    static const std::unordered_map<std::string, std::int32_t> table = [] {
        std::unordered_map<std::string, std::int32_t> ids;
        const auto& all = symbols();
        for (std::size_t id = 0; id < all.size(); ++id) ids[all[id]] = std::int32_t(id);  // a later repeat wins
        return ids;
    }();
    return table;
}

// Counts each position, repeats included, so the ids in the map stay below this size.
std::size_t vocabularySize() { return symbols().size(); }

std::vector<std::int32_t> encode(std::string_view text, bool addPad) {
    const auto characters = unicode::characters(text);
    std::vector<std::int32_t> ids;
    ids.reserve(characters.size() + (addPad ? 1 : 0));
    if (addPad) ids.push_back(0);
    const auto& table = symbolToId();
    // Characters outside the table are dropped without notice, so the result can be shorter than
    // the text.
    for (const auto& character : characters)
        if (const auto found = table.find(character); found != table.end()) ids.push_back(found->second);
    return ids;
}

}  // namespace velomir::StyleTTS2TextCleaner
