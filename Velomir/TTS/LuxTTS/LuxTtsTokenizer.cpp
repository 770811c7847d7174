/*
 * Builds a symbol-to-id map from vocabulary text and looks phonemes up in it. The file constructor
 * only reads the text and hands it to fromText, which applies the rules for lines, duplicates and
 * the pad token. Keys are stored in NFC, so both encode overloads normalize a symbol before the
 * lookup. Symbols not found add no id, so the result can be shorter than the input.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsTokenizer.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/VocabularyFile.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"

#include <set>

namespace velomir {
namespace {

const AppLogger& tokenizerLogger() {
    static const AppLogger logger("LuxTtsTokenizer");
    return logger;
}

}  // namespace

LuxTtsTokenizer::LuxTtsTokenizer(const std::filesystem::path& file) {
    std::string text;
    // The inner handlers reword two failures, and the outer one puts the path before any reason.
    // Parsing stays outside, so its errors are not reported as a file that cannot be read.
    try {
        try {
            text = readVocabularyText(file, maximumFileBytes, true);
        } catch (const foundation::FileTooLargeError& tooLarge) {
            throw std::runtime_error("the file holds " + std::to_string(tooLarge.size()) +
                                     " bytes, more than a vocabulary's " + std::to_string(maximumFileBytes));
        } catch (const VocabularyFileError&) {
            throw std::runtime_error("the file is not UTF-8");
        }
    } catch (const std::exception& error) {
        throw LuxTtsError::tokenizerFailed("cannot read " + file.string() + ": " + error.what());
    }
    *this = fromText(text);
}

LuxTtsTokenizer LuxTtsTokenizer::fromText(std::string_view text) {
    std::vector<TokenIdLine> lines;
    try {
        lines = tokenIdLines(text);
    } catch (const VocabularyFileError& error) {
        throw LuxTtsError::tokenizerFailed("malformed tokens.txt line: " + error.entry());
    }
    LuxTtsTokenizer tokenizer;
    // Duplicates are judged after normalization: "é" as one scalar and as "e" plus U+0301 collide,
    // even with equal ids.
    for (const auto& [token, id] : lines)
        if (!tokenizer.tokenToId_.emplace(unicode::normalizedNFC(token), id).second)
            throw LuxTtsError::tokenizerFailed("duplicate token: " + std::string(token));
    const auto pad = tokenizer.tokenToId_.find("_");
    if (pad == tokenizer.tokenToId_.end()) throw LuxTtsError::tokenizerFailed("tokens.txt has no pad token '_'");
    tokenizer.padId_ = pad->second;
    return tokenizer;
}

std::vector<std::int32_t> LuxTtsTokenizer::encode(std::string_view phonemes) const {
    // The string is not normalized as a whole, which would merge "a" and U+0301 into one symbol;
    // here they are two lookups.
    const auto scalars = unicode::codePoints(phonemes);
    std::vector<std::int32_t> ids;
    ids.reserve(scalars.size());
    // A set, so the warning names each unknown symbol once and in sorted order: "zayzb" with a and
    // b known reports "y z".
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

std::vector<std::int32_t> LuxTtsTokenizer::encode(const std::vector<std::string>& tokens) const {
    std::vector<std::int32_t> ids;
    ids.reserve(tokens.size());
    for (const auto& token : tokens)
        if (const auto found = tokenToId_.find(unicode::normalizedNFC(token)); found != tokenToId_.end())
            ids.push_back(found->second);
    return ids;
}

}  // namespace velomir
