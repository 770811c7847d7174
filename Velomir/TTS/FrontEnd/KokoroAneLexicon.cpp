/*
 * Turns a lexicon's JSON text into lookup tables in two steps: a strict decoding into a payload
 * that mirrors the file, then a constructor that joins each word's phoneme tokens into one string.
 * Loading runs both steps and folds their failures into the engine's own error type. The script
 * test at the end is independent of the tables and works scalar by scalar.
 */
#include "Velomir/TTS/FrontEnd/KokoroAneLexicon.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/FrontEnd/BoundedFileText.hpp"
#include "Velomir/TTS/FrontEnd/LexiconJson.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace velomir {
namespace {

// Tokens are appended without a separator, so their boundaries cannot be recovered afterwards: "w"
// and "i" become "wi". A word with no tokens keeps its entry with an empty pronunciation, which
// differs from a word that is absent.
KokoroAneLexicon::Pronunciations joinedTokens(const WordPhonemes& words) {
    KokoroAneLexicon::Pronunciations joined;
    joined.reserve(words.size());
    for (const auto& [word, tokens] : words) {
        std::string pronunciation;
        for (const auto& token : tokens) pronunciation += token;
        joined.emplace(word, std::move(pronunciation));
    }
    return joined;
}

// The first range stops at 0x2F and the second resumes at 0x3A, so '1' (0x31) is refused. The
// quotes 0xAB and 0xBB are named singly because the signs around them, such as 0xBF, stay outside.
bool isLatinOrPhonetic(char32_t c) {
    return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x7E) || c == 0xAB || c == 0xBB ||
           (c >= 0xC0 && c <= 0x3FF) || (c >= 0x1D00 && c <= 0x1DBF) || (c >= 0x2010 && c <= 0x2027) ||
           c == 0x2039 || c == 0x203A;
}

}  // namespace

KokoroAneLexicon::Payload KokoroAneLexicon::Payload::decode(std::string_view json) {
    const auto document = nlohmann::json::parse(json);
    if (!document.is_object()) throw std::runtime_error("the lexicon is not a JSON object");
    const auto lower = document.find("lower");
    if (lower == document.end()) throw std::runtime_error("the member \"lower\" is missing");
    Payload payload;
    payload.lower = decodedWordPhonemes(*lower, "lower");
    if (const auto caseSensitive = document.find("caseSensitive"); caseSensitive != document.end())
        payload.caseSensitive = decodedWordPhonemes(*caseSensitive, "caseSensitive");
    // An absent member leaves the optional empty, while a member that is present as null is no
    // array and fails the decoding.
    if (const auto hAspire = document.find("hAspire"); hAspire != document.end()) {
        if (!hAspire->is_array()) throw std::runtime_error("\"hAspire\" is not an array");
        std::vector<std::string> words;
        for (const auto& word : *hAspire) {
            if (!word.is_string()) throw std::runtime_error("\"hAspire\" holds a non-text");
            words.push_back(word.get<std::string>());
        }
        payload.hAspire = std::move(words);
    }
    return payload;
}

// Repeated words in the aspirated h list collapse in the set, and an absent optional member ends
// as an empty table, so readers of the built lexicon need no presence check.
KokoroAneLexicon::KokoroAneLexicon(const Payload& payload)
    : lower_(joinedTokens(payload.lower)),
      caseSensitive_(payload.caseSensitive ? joinedTokens(*payload.caseSensitive) : Pronunciations{}) {
    if (payload.hAspire) hAspireWords_.insert(payload.hAspire->begin(), payload.hAspire->end());
}

// Reading, decoding and building all sit inside the try, so a failure in any of them leaves as one
// error case. Only the file name goes into the text, not its folder.
KokoroAneLexicon KokoroAneLexicon::load(const std::filesystem::path& file) {
    try {
        return KokoroAneLexicon(Payload::decode(boundedFileText(file, maximumFileBytes)));
    } catch (const std::exception& failure) {
        throw KokoroAneError::inputProcessingFailed("Failed to load lexicon cache " + file.filename().string() +
                                                    ": " + failure.what());
    }
}

// The function-local static is built once, even with concurrent first calls, and the reference
// stays valid until program exit.
const KokoroAneLexicon& KokoroAneLexicon::empty() {
    static const KokoroAneLexicon shared;
    return shared;
}

// Stops at the first scalar outside the accepted ranges: "a1" is decided at the '1'.
bool containsNonLatinScript(std::string_view text) {
    for (const char32_t c : unicode::codePoints(text))
        if (!isLatinOrPhonetic(c)) return true;
    return false;
}

}  // namespace velomir
