/*
 * Derives the id map and the token set from one symbol string, so the three always agree. Each is
 * built on first use, and C++ guarantees that static initialization runs once even when threads
 * race for it.
 */
#include "Velomir/TTS/Ostrel/OstrelSymbols.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/FrontEnd/StyleTTS2TextCleaner.hpp"

namespace velomir::OstrelSymbols {

const std::u32string& table() {
    // The order of joining fixes the ids: a symbol added or moved here shifts every id after it.
    static const std::u32string symbols = unicode::codePoints(
        std::string("_") + std::string(StyleTTS2TextCleaner::punctuation) + std::string(StyleTTS2TextCleaner::letters) +
        std::string(StyleTTS2TextCleaner::lettersIPA));
    return symbols;
}

const std::unordered_map<char32_t, std::int32_t>& idBySymbol() {
    static const auto ids = [] {
        std::unordered_map<char32_t, std::int32_t> map;
        const auto& symbols = table();
        // Plain assignment lets a repeated scalar's later id overwrite the earlier one; emplace
        // would keep the first.
        for (std::size_t id = 0; id < symbols.size(); ++id) map[symbols[id]] = static_cast<std::int32_t>(id);
        return map;
    }();
    return ids;
}

const std::unordered_set<std::string>& allowedTokens() {
    static const auto tokens = [] {
        std::unordered_set<std::string> set;
        for (const char32_t symbol : table()) set.insert(unicode::utf8(std::u32string_view(&symbol, 1)));
        return set;
    }();
    return tokens;
}

std::vector<std::int32_t> tokenize(std::string_view text) {
    const auto& ids = idBySymbol();
    std::vector<std::int32_t> result;
    for (const char32_t scalar : unicode::codePoints(text))
        if (const auto found = ids.find(scalar); found != ids.end()) result.push_back(found->second);
    return result;
}

std::vector<std::int32_t> intersperseBlank(const std::vector<std::int32_t>& ids) {
    // N ids need N + 1 blanks, so everything starts as blank and the ids fill the odd places.
    std::vector<std::int32_t> result(ids.size() * 2 + 1, blankId);
    for (std::size_t i = 0; i < ids.size(); ++i) result[2 * i + 1] = ids[i];
    return result;
}

}  // namespace velomir::OstrelSymbols
