#pragma once
// The NeuTTS-2E prompt: a speaker reference (a recording's transcript and its NeuCodec codes,
// read from "samples/<speaker>.json"), the prompt's token ids (text-prompt markers around the
// reference transcript and the new text, with an emotion token between them unless the emotion
// is "neutral", then the generation marker and the reference's speech tokens), and the mapping
// of generated ids back to codec codes (speech code c is the id of "<|speech_0|>" plus c).
// Pure functions of their inputs.
#include "Velomir/TTS/NeuTTS/NeuTtsBpeTokenizer.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::NeuTtsPrompt {

struct SpeakerReference {
    std::vector<int> codes;
    std::string text;
    bool operator==(const SpeakerReference&) const = default;

    // A JSON object with an integer array "codes" and a string "text"; other keys are ignored.
    // The JSON parser's error for a missing or mistyped member, the read error for the file.
    static SpeakerReference fromJSON(std::string_view json);
    static SpeakerReference read(const std::filesystem::path& file);
    std::string json() const;
};

class PromptError : public std::runtime_error {
public:
    enum class Case { unknownSpeaker, unknownEmotion, missingSpecialToken, promptTooLong };
    static PromptError unknownSpeaker(const std::string& name);
    static PromptError unknownEmotion(const std::string& word);
    static PromptError missingSpecialToken(const std::string& token);
    static PromptError promptTooLong(std::size_t count, int limit);
    Case errorCase() const noexcept { return case_; }

private:
    PromptError(Case errorCase, const std::string& description);
    Case case_;
};

inline constexpr std::string_view textPromptStart = "<|TEXT_PROMPT_START|>";
inline constexpr std::string_view textPromptEnd = "<|TEXT_PROMPT_END|>";
inline constexpr std::string_view speechGenerationStart = "<|SPEECH_GENERATION_START|>";
inline constexpr std::string_view speechGenerationEnd = "<|SPEECH_GENERATION_END|>";
inline constexpr std::string_view firstSpeechToken = "<|speech_0|>";

// Added tokens first, then the vocabulary; missingSpecialToken otherwise.
int specialTokenId(std::string_view token, const NeuTtsBpeTokenizer& tokenizer);
// Curly quotes made straight, then NFKC.
std::string normalizeText(std::string_view text);
// unknownEmotion before any other work; missingSpecialToken; promptTooLong past 768 ids.
std::vector<int> buildInputIds(const NeuTtsBpeTokenizer& tokenizer, std::string_view text,
                               const SpeakerReference& reference, std::string_view emotion);
// The codes of the speech-token ids, in order; every other id is dropped.
std::vector<int> speechCodes(const std::vector<int>& tokenIds, const NeuTtsBpeTokenizer& tokenizer);

}  // namespace velomir::NeuTtsPrompt
