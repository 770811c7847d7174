/*
 * Speech is built by narrowing text in stages: sentences, then phonemes, then chunks, then token
 * ids, then samples. Phonemes given directly join at the chunk stage, so they need the store's
 * models and vocabulary but not the front end's ready flag. The manager's lock guards the ready
 * flag and the kept phonemizer; the model store does its own locking. initialize() must have
 * succeeded before text can be spoken, and after cleanup() the models must be loaded again.
 */
#include "Velomir/TTS/Lorimel/LorimelManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/TTS/Lorimel/LorimelError.hpp"
#include "Velomir/TTS/Lorimel/LorimelSynthesizer.hpp"
#include "Velomir/TTS/FrontEnd/EnglishTextNormalizer.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneEnglishFrontEnd.hpp"
#include "Velomir/TTS/SynthesisTextChunker.hpp"

namespace velomir {

namespace {

// The range covers line feed, vertical tab, form feed and carriage return. A character made of
// several code points is judged by its first, and if "\r\n" arrives as two characters the line
// feed is skipped as white space after the break.
bool endsLine(char32_t first) {
    return (first >= 0x0A && first <= 0x0D) || first == 0x85 || first == 0x2028 || first == 0x2029;
}

bool endsSentenceBeforeSpace(std::string_view character) {
    return character == "." || character == "!" || character == "?" || character == "…";
}

}  // namespace

LorimelManager::LorimelManager(LorimelVariant variant, std::optional<std::filesystem::path> directory,
                               coreml::MLComputeUnits computeUnits)
    : store_(variant, std::move(directory), computeUnits) {}

void LorimelManager::initialize() {
    store_.loadIfNeeded();
    {
        // The flag is read under the lock, but prepare() runs outside it, so overlapping first
        // calls may both prepare. The flag is set after prepare() returns: if it throws, the flag
        // stays false and the next initialize() tries again.
        std::lock_guard lock(mutex_);
        if (englishFrontendReady_) return;
    }
    KokoroAneEnglishFrontEnd::prepare();
    std::lock_guard lock(mutex_);
    englishFrontendReady_ = true;
}

bool LorimelManager::isLoaded() { return store_.isLoaded(); }

void LorimelManager::cleanup() {
    store_.cleanup();
    std::lock_guard lock(mutex_);
    // The kept phonemizer was resolved from the vocabulary just dropped, so the next use after a
    // load resolves it anew.
    englishPhonemizer_.reset();
}

std::vector<std::string> LorimelManager::splitSentences(std::string_view text) {
    std::vector<std::string> sentences;
    std::string current;
    std::string previous;  // the character added last to the current sentence
    bool skippingWhitespace = false;
    for (const auto& character : unicode::characters(text)) {
        const char32_t first = unicode::codePoints(character).front();
        const bool whitespace = unicode::isWhitespace(first);
        // Swallows the rest of a white space run after a break, line breaks included, so blank
        // lines add no entries.
        if (skippingWhitespace && whitespace) continue;
        skippingWhitespace = false;
        // In "what!  No", the first space follows "!" and closes "what!", and the second is
        // skipped. In "3.14" a digit follows the dot, so nothing is split.
        if (endsLine(first) || (whitespace && endsSentenceBeforeSpace(previous))) {
            sentences.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before the next
            // sentence is collected in it.
            current.clear();
            previous.clear();
            skippingWhitespace = true;
            continue;
        }
        current += character;
        previous = character;
    }
    // The last sentence has no break to close it. It may be empty, which the trimming pass below
    // filters out.
    sentences.push_back(std::move(current));
    std::vector<std::string> trimmed;
    for (const auto& sentence : sentences)
        if (auto kept = unicode::trimmedSpaces(sentence); !kept.empty()) trimmed.push_back(std::move(kept));
    return trimmed;
}

KokoroAneEnglishPhonemizer LorimelManager::resolveEnglishPhonemizer() {
    {
        std::lock_guard lock(mutex_);
        if (englishPhonemizer_) return *englishPhonemizer_;
    }
    const auto vocab = store_.loadedVocabulary();
    if (!vocab) {
        logger_.warning(std::string("English lexicon unavailable (") + LorimelError::notInitialized().what() +
                        "); using BART G2P only");
        // This fallback is not stored, so a call made after the models load can still obtain the
        // lexicon.
        return {};
    }
    // Resolved without the lock, so callers that overlap may each build one; the last to finish is
    // the one kept.
    auto resolved = KokoroAneEnglishFrontEnd::resolvePhonemizer(*vocab, englishLexiconCache_, logger_);
    if (!resolved.withLexicon) return resolved.phonemizer;
    std::lock_guard lock(mutex_);
    englishPhonemizer_ = resolved.phonemizer;
    return resolved.phonemizer;
}

std::string LorimelManager::phonemizeSentence(std::string_view sentence) {
    {
        std::lock_guard lock(mutex_);
        if (!englishFrontendReady_) throw LorimelError::notInitialized();
    }
    const auto phonemizer = resolveEnglishPhonemizer();
    const auto phonemes = phonemizer.phonemizeText(normalizeEnglishText(sentence));
    // "bˈɛɾɚ" becomes "bˈɛTɚ" and "bˈʌʔn" becomes "bˈʌtn".
    return unicode::replacingOccurrences(unicode::replacingOccurrences(phonemes, "ɾ", "T"), "ʔ", "t");
}

std::string LorimelManager::phonemize(std::string_view text) { return phonemizeSentence(text); }

std::vector<float> LorimelManager::synthesize(std::string_view text, std::uint64_t seed, float speed) {
    std::vector<std::string> chunks;
    // Every sentence is phonemized before the first chunk is synthesized, so a front end error
    // surfaces before any synthesis. Text without sentences skips the ready check and leaves the
    // store or the empty result below to raise the error.
    for (const auto& sentence : splitSentences(text)) {
        auto pieces = chunkTextForSynthesis(phonemizeSentence(sentence), LorimelConstants::maxPhonemeLength,
                                            breakCharacters(), true);
        chunks.insert(chunks.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    }
    return synthesizeChunks(chunks, seed, speed);
}

std::vector<float> LorimelManager::synthesizePhonemes(std::string_view phonemes, std::uint64_t seed, float speed) {
    return synthesizeChunks(
        chunkTextForSynthesis(phonemes, LorimelConstants::maxPhonemeLength, breakCharacters(), true), seed, speed);
}

std::vector<float> LorimelManager::synthesizeChunks(const std::vector<std::string>& chunks, std::uint64_t seed,
                                                    float speed) {
    // Taken once for the whole run: the shared pointers keep both models alive if cleanup() runs
    // meanwhile, and every chunk uses the same vocabulary.
    const auto models = store_.models();
    const auto vocab = store_.vocabulary();
    std::vector<float> samples;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        foundation::checkCancellation();
        const auto ids = vocab.encode(chunks[i]);
        // The encoded ids include a pad at each end, so fewer than three means no known phoneme.
        if (ids.size() < 3) continue;
        const auto audio =
            LorimelSynthesizer::synthesizeChunk(ids, seed + std::uint64_t(i), *models.text, *models.acoustic, speed);
        samples.insert(samples.end(), audio.begin(), audio.end());
    }
    if (samples.empty()) throw LorimelError::inputProcessingFailed("no speakable phonemes in input");
    return samples;
}

}  // namespace velomir
