/*
 * Loads the Japanese dictionary and word list from one folder and converts text with them. The
 * function load builds both before the object exists, so phonemize never meets a half-loaded
 * state. Blank input and an empty result are both reported as errors, so a returned string is
 * never empty.
 */
#include "Velomir/TTS/Japanese/JapaneseG2P.hpp"

#include "Platform/Foundation/MappedData.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/Japanese/JapaneseCutlet.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

namespace velomir {

std::unordered_set<std::string> japaneseKnownWords(std::string_view text) {
    std::unordered_set<std::string> words;
    std::u32string line;
    auto finish = [&] {
        std::string word = unicode::trimmedSpaces(unicode::utf8(line));
        if (!word.empty()) words.insert(std::move(word));
        line.clear();
    };
    for (char32_t c : unicode::codePoints(text)) {
        // Covers LF, VT, FF and CR as one range, then NEL and the Unicode line and paragraph
        // separators.
        const bool newline = (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (newline)
            finish();  // a CR LF pair leaves an empty line between, which is dropped
        else
            line += c;
    }
    // Stores a last line that has no newline after it.
    finish();
    return words;
}

std::unique_ptr<JapaneseG2P> JapaneseG2P::load(const std::filesystem::path& folder) {
    auto dictionary = std::make_shared<const JapaneseMecabDictionary>(folder);
    const foundation::MappedData words = foundation::MappedData::map(folder / KokoroAneConstants::japaneseKnownWords);
    // The view points into the mapping, which must outlive it; japaneseKnownWords copies each word
    // into its own string, so nothing refers to the mapping after load returns.
    const std::string_view text(reinterpret_cast<const char*>(words.bytes()), words.size());
    if (!unicode::isValidUTF8(text))
        throw KokoroAneError::modelNotLoaded("Japanese G2P asset " + std::string(KokoroAneConstants::japaneseKnownWords) +
                                             " is not UTF-8");
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<JapaneseG2P>(new JapaneseG2P(JapaneseTokenizer(std::move(dictionary)), japaneseKnownWords(text)));
}

std::string JapaneseG2P::phonemize(std::string_view text) {
    // Held until the function returns or throws, so a second caller waits for the whole
    // conversion.
    std::lock_guard lock(serial_);
    const std::string trimmed = unicode::trimmedWhitespace(text);
    if (trimmed.empty()) throw KokoroAneError::inputProcessingFailed("Japanese G2P received empty text.");
    std::string result = JapaneseCutlet::phonemes(trimmed, tokenizer_, dictionaryWords_);
    // Text can pass the blank check and still yield nothing. The message quotes the text as given,
    // before trimming.
    if (result.empty())
        throw KokoroAneError::inputProcessingFailed("Japanese G2P produced no phonemes for '" + std::string(text) + "'.");
    return result;
}

}  // namespace velomir
