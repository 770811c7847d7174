/*
 * Checks a synthesizer's settings and prints them as one line of text. validate() takes the fields
 * in their declared order and throws at the first bad one, so a config with several problems
 * reports just one.
 */
#include "Velomir/TTS/NeuTTS/NeuTtsSpeechConfig.hpp"

#include "Velomir/Foundation/ConfigFields.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsError.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsPrompt.hpp"

#include <algorithm>

namespace velomir {

namespace {

// Compares whole words exactly, including their case.
bool isOneOf(const std::string& word, const auto& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

void NeuTtsSpeechConfig::validate() const {
    if (!isOneOf(speaker, NeuTtsConstants::speakers)) throw NeuTtsPrompt::PromptError::unknownSpeaker(speaker);
    if (!isOneOf(emotion, NeuTtsConstants::emotions)) throw NeuTtsPrompt::PromptError::unknownEmotion(emotion);
    // Both ends are allowed; a topK of 1 keeps just the best-scored token.
    if (topK < 1 || topK > NeuTtsConstants::codebookSize)
        throw NeuTtsError::invalidSetting(
            fieldOutOfRange("topK", "from 1 to " + std::to_string(NeuTtsConstants::codebookSize), topK));
    // Zero passes: the sampler raises it to a tiny positive divisor, which makes the draw
    // practically greedy.
    if (const auto problem = outsideRange("temperature", temperature, 0, 10)) throw NeuTtsError::invalidSetting(*problem);
}

std::string NeuTtsSpeechConfig::describe() const {
    return ConfigFields()
        .add("speaker", speaker)
        .add("emotion", emotion)
        .add("topK", topK)
        .add("temperature", temperature)
        .text();
}

}  // namespace velomir
