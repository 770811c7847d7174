/*
 * Maps phoneme symbols to ids using a text table with one token, a tab and an id per line. The
 * path constructor reads and checks the file, then hands its text to fromText, which builds the
 * map and requires a pad token. Both encode overloads look symbols up in that map and leave out
 * unknown ones. Tokens are stored in NFC and looked up in NFC, so the two sides must keep the same
 * normalization.
 */
#include "Velomir/TTS/Compact/LuxTtsTokenizer.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/Compact/LuxTtsError.hpp"

#include <charconv>
#include <optional>
#include <set>
#include <system_error>

namespace velomir {
namespace {

const AppLogger& tokenizerLogger() {
    static const AppLogger logger("LuxTtsTokenizer");
    return logger;
}

// A whole base-10 integer of 0 to 2^31 - 1 with an optional plus sign; anything else (a minus
// sign, a tab, a carriage return, a value past 31 bits) is no id.
std::optional<std::int32_t> wholeId(std::string_view text) {
    // from_chars accepts no plus sign, so one is removed by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // from_chars would read a minus sign into a signed value, so "-5" and also "+-5" are turned
    // away here.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::int32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Stopping early means trailing characters: "12 " parses as 12 but does not reach the end.
    // 2147483648 fails with a range error.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The lines between line feeds, empty ones dropped. A carriage return and line feed pair is one
// character of its own, not a line break.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t index = 0; index < text.size(); ++index) {
        // In "a\t1\r\nb\t2" the line feed therefore stays inside a single line, whose id text
        // "1\r\nb\t2" is no whole number, and fromText refuses it.
        if (text[index] != '\n' || (index > 0 && text[index - 1] == '\r')) continue;
        if (index > start) lines.push_back(text.substr(start, index - start));
        start = index + 1;
    }
    // The last line needs no line feed after it.
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace

LuxTtsTokenizer::LuxTtsTokenizer(const std::filesystem::path& file) {
    std::string text;
    try {
        // The inner handler rewords the size error, and the outer one then adds the path to it as
        // to other read failures. Parsing happens after both, so a bad line keeps its own message.
        try {
            text = foundation::readFileText(file, maximumFileBytes);
        } catch (const foundation::FileTooLargeError& tooLarge) {
            throw std::runtime_error("the file holds " + std::to_string(tooLarge.size()) +
                                     " bytes, more than a vocabulary's " + std::to_string(maximumFileBytes));
        }
        if (!unicode::isValidUTF8(text)) throw std::runtime_error("the file is not UTF-8");
    } catch (const std::exception& error) {
        throw LuxTtsError::tokenizerFailed("cannot read " + file.string() + ": " + error.what());
    }
    *this = fromText(text);
}

LuxTtsTokenizer LuxTtsTokenizer::fromText(std::string_view text) {
    LuxTtsTokenizer tokenizer;
    for (const auto line : linesOf(text)) {
        const auto tab = line.find('\t');
        // Only the first tab separates; a second one ends up in the id text and makes the line
        // malformed.
        const auto id = tab == std::string_view::npos ? std::nullopt : wholeId(line.substr(tab + 1));
        if (!id) throw LuxTtsError::tokenizerFailed("malformed tokens.txt line: " + std::string(line));
        const auto token = line.substr(0, tab);
        // Composed and decomposed spellings of a token become one key, so listing both counts as a
        // duplicate. Two tokens may share an id.
        if (!tokenizer.tokenToId_.emplace(unicode::normalizedNFC(token), *id).second)
            throw LuxTtsError::tokenizerFailed("duplicate token: " + std::string(token));
    }
    const auto pad = tokenizer.tokenToId_.find("_");
    if (pad == tokenizer.tokenToId_.end()) throw LuxTtsError::tokenizerFailed("tokens.txt has no pad token '_'");
    tokenizer.padId_ = pad->second;
    return tokenizer;
}

// Each code point is looked up alone, so a token of several code points is not found this way; the
// overload for token lists can find it.
std::vector<std::int32_t> LuxTtsTokenizer::encode(std::string_view phonemes) const {
    const auto scalars = unicode::codePoints(phonemes);
    std::vector<std::int32_t> ids;
    ids.reserve(scalars.size());
    // A set, so the warning names each unknown symbol once per call.
    std::set<std::string> unknown;
    for (const char32_t scalar : scalars) {
        std::string symbol;
        unicode::appendUTF8(symbol, scalar);
        const auto found = tokenToId_.find(unicode::normalizedNFC(symbol));
        if (found != tokenToId_.end())
            ids.push_back(found->second);
        else
            unknown.insert(symbol);
    }
    if (!unknown.empty())
        tokenizerLogger().warning("Skipped OOV phoneme tokens: " +
                                  unicode::joined(std::vector<std::string>(unknown.begin(), unknown.end()), " "));
    return ids;
}

// Unknown tokens are dropped without a warning, so the result can be shorter than the input and
// positions need not line up.
std::vector<std::int32_t> LuxTtsTokenizer::encode(const std::vector<std::string>& tokens) const {
    std::vector<std::int32_t> ids;
    ids.reserve(tokens.size());
    for (const auto& token : tokens)
        if (const auto found = tokenToId_.find(unicode::normalizedNFC(token)); found != tokenToId_.end())
            ids.push_back(found->second);
    return ids;
}

}  // namespace velomir
