/*
 * Builds a lexicon of user words and finds the longest one at a place in a sentence. Text is split
 * into words with raw tokens first, and only then is each token checked and converted, so both
 * entry points share one set of token rules. The finished map goes to the constructor, which also
 * works out the longest word's length; the search relies on that length as its upper bound. The
 * first problem found throws, and no partial lexicon is returned.
 */
#include "Velomir/TTS/Mandarin/MandarinCustomLexicon.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Mandarin/MandarinBopomofoMap.hpp"

#include <algorithm>

namespace velomir {

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw KokoroAneError::inputProcessingFailed("MandarinCustomLexicon: " + message);
}

// A leading "@" marks symbols that are kept as written after a check of each character; anything
// else must be a numbered syllable. The syllable is encoded once just to learn whether the tables
// can write it, and the code itself is thrown away. Thus "yo1" is refused when the lexicon is
// built and not later, in the middle of a sentence.
MandarinCustomLexicon::Token parseToken(const std::string& word, const std::string& token) {
    if (token.empty()) fail("'" + word + "' has an empty token");
    if (token.front() == '@') {
        const std::string symbols = token.substr(1);
        if (symbols.empty()) fail("'" + word + "' has a bare '@' token");
        for (const auto& character : unicode::characters(symbols))
            if (!MandarinCustomLexicon::allowedBopomofoCharacters().contains(character))
                fail("'" + word + "' bopomofo token contains char '" + character + "' that is not in the v1.1-zh vocab");
        return MandarinCustomLexicon::Bopomofo{symbols};
    }
    const auto syllable = MandarinPinyinNormalizer::parseNumbered(token);
    if (!syllable) fail("'" + word + "' has invalid pinyin token '" + token + "' (expected base+tone-digit, e.g. 'zi4')");
    if (!MandarinBopomofoMap::encode(syllable->base, syllable->tone, false))
        fail("'" + word + "' token '" + token + "' parsed but MandarinBopomofoMap can't encode it");
    return *syllable;
}

}  // namespace

const MandarinCustomLexicon& MandarinCustomLexicon::empty() {
    static const MandarinCustomLexicon lexicon;
    return lexicon;
}

const std::unordered_set<std::string>& MandarinCustomLexicon::allowedBopomofoCharacters() {
    static const auto allowed = [] {
        std::unordered_set<std::string> set;
        // A table value is split into characters because tokens are checked one character at a
        // time.
        for (const auto* table : {&MandarinBopomofoMap::initials(), &MandarinBopomofoMap::finals()})
            for (const auto& entry : *table)
                for (auto& character : unicode::characters(entry.second)) set.insert(std::move(character));
        for (const char* digit : {"1", "2", "3", "4", "5"}) set.insert(digit);
        set.insert(MandarinBopomofoMap::punctuation().begin(), MandarinBopomofoMap::punctuation().end());
        return set;
    }();
    return allowed;
}

MandarinCustomLexicon MandarinCustomLexicon::load(const std::filesystem::path& file) {
    const auto bytes = foundation::readFileText(file, maximumFileBytes);
    if (!unicode::isValidUTF8(bytes)) fail("file is not valid UTF-8 at " + file.string());
    return parse(bytes);
}

MandarinCustomLexicon MandarinCustomLexicon::parse(std::string_view text) {
    std::map<std::string, std::vector<std::string>> words;
    std::size_t number = 0;
    // The bound includes text.size(), so a last line without LF, or an empty one after it, is
    // still visited. For "a", find gives npos, min makes end 1, and from becomes 2, which ends the
    // loop.
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        std::string_view line = text.substr(from, end - from);
        from = end + 1;
        // Counted before blank and comment lines are skipped, so that messages give the line
        // number within the text.
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::string trimmed = unicode::trimmedSpaces(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;
        auto fields = unicode::splitAtWhitespace(trimmed);
        if (fields.size() < 2) fail("line " + std::to_string(number) + " has no tokens: '" + trimmed + "'");
        std::string word = fields.front();
        // Checked here because emplace would silently keep the first entry and drop the second.
        if (words.contains(word)) fail("duplicate word '" + word + "' on line " + std::to_string(number));
        fields.erase(fields.begin());
        words.emplace(std::move(word), std::move(fields));
    }
    return validating(words);
}

// The map is sorted, so when several words have bad tokens the error names the first in byte
// order, not the first in the text.
MandarinCustomLexicon MandarinCustomLexicon::validating(const std::map<std::string, std::vector<std::string>>& words) {
    std::unordered_map<std::string, std::vector<Token>> entries;
    for (const auto& [word, tokens] : words) {
        if (word.empty()) fail("empty word");
        if (tokens.empty()) fail("'" + word + "' has no tokens");
        std::vector<Token> parsed;
        for (const auto& token : tokens) parsed.push_back(parseToken(word, token));
        entries.emplace(word, std::move(parsed));
    }
    return MandarinCustomLexicon(std::move(entries));
}

MandarinCustomLexicon::MandarinCustomLexicon(std::unordered_map<std::string, std::vector<Token>> entries)
    : entries_(std::move(entries)) {
    // Counted in characters, not bytes, to match the units of longestMatch. Merging goes through
    // this constructor as well, so the bound follows the merged words.
    for (const auto& entry : entries_) maxKeyCharCount_ = std::max(maxKeyCharCount_, unicode::characterCount(entry.first));
}

MandarinCustomLexicon MandarinCustomLexicon::merging(const MandarinCustomLexicon& other) const {
    auto entries = entries_;
    // On a shared word the other lexicon wins, and its token list replaces the old one as a whole.
    for (const auto& [word, tokens] : other.entries_) entries.insert_or_assign(word, tokens);
    return MandarinCustomLexicon(std::move(entries));
}

// The match points into entries_, so its tokens must not be used after this lexicon is gone. The
// input needs one character per element, as lengths are counted in elements.
std::optional<MandarinCustomLexicon::Match> MandarinCustomLexicon::longestMatch(const std::vector<std::string>& characters,
                                                                                std::size_t start) const {
    if (entries_.empty() || start >= characters.size()) return std::nullopt;
    // Long to short, so the first hit is the longest: with 中 and 中国 known, 中国 is tried first. The
    // condition fails at 0 before the unsigned length can wrap.
    for (std::size_t length = std::min(characters.size() - start, maxKeyCharCount_); length >= 1; --length) {
        std::string word;
        for (std::size_t i = start; i < start + length; ++i) word += characters[i];
        if (const auto found = entries_.find(word); found != entries_.end()) return Match{length, &found->second};
    }
    return std::nullopt;
}

}  // namespace velomir
