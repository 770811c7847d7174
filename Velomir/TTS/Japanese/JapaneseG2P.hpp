#pragma once
// The Japanese grapheme-to-phoneme front end of Kokoro synthesis: the MeCab-format dictionary's
// tokenizer and the known words of ja_words.txt (one per line), both loaded from one folder and
// never changed after; calls to phonemize run one at a time.
#include "Velomir/TTS/Japanese/JapaneseTokenizer.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace velomir {

class JapaneseG2P {
public:
    // Throws the dictionary's KokoroAneError::modelNotLoaded or the file error of ja_words.txt.
    static std::unique_ptr<JapaneseG2P> load(const std::filesystem::path& folder);

    // Throws KokoroAneError::inputProcessingFailed for blank text or text without phonemes.
    std::string phonemize(std::string_view text);

    const std::unordered_set<std::string>& dictionaryWords() const { return dictionaryWords_; }

private:
    JapaneseG2P(JapaneseTokenizer tokenizer, std::unordered_set<std::string> words)
        : tokenizer_(std::move(tokenizer)), dictionaryWords_(std::move(words)) {}

    const JapaneseTokenizer tokenizer_;
    const std::unordered_set<std::string> dictionaryWords_;
    std::mutex serial_;
};

// The known words of a ja_words.txt text: lines split at every newline character, each trimmed
// of spaces, empty ones dropped.
std::unordered_set<std::string> japaneseKnownWords(std::string_view text);

}  // namespace velomir
