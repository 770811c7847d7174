// The constants loader's one error type: what is wrong with a pack's file, in its words.
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"

namespace velomir::PocketTtsConstantsLoader {

namespace {

// The text is the path or detail to show. The two numbers appear only in the invalidSize message,
// so the other cases may pass anything for them.
std::string loadErrorText(LoadError::Case errorCase, const std::string& text, std::int64_t expected,
                     std::int64_t actual) {
    switch (errorCase) {
    case LoadError::Case::fileNotFound: return "PocketTTS constants file not found: " + text;
    case LoadError::Case::invalidSize:
        return "PocketTTS constants size invalid: " + text + " (expected " + std::to_string(expected) + ", got " +
               std::to_string(actual) + ")";
    case LoadError::Case::malformed: return "PocketTTS constants malformed: " + text;
    case LoadError::Case::tokenizerLoadFailed: return "PocketTTS tokenizer failed to load: " + text;
    }
    // The factories below pass only the four cases handled above; this return covers the path past
    // the switch.
    return text;
}

}  // namespace

// Keeps the raw text and sizes beside the finished message, so a caller can read them without
// parsing what().
LoadError::LoadError(Case errorCase, const std::string& description, std::string text, std::int64_t expected,
                     std::int64_t actual)
    : std::runtime_error(description), case_(errorCase), text_(std::move(text)), expected_(expected),
      actual_(actual) {}

// The zeros only fill loadErrorText's parameters and are not printed; the stored sizes come from
// the constructor's default arguments.
LoadError LoadError::fileNotFound(const std::string& text) {
    return {Case::fileNotFound, loadErrorText(Case::fileNotFound, text, 0, 0), text};
}
// The sizes are passed twice, once for the message and once for the stored fields.
LoadError LoadError::invalidSize(const std::string& text, std::int64_t expected, std::int64_t actual) {
    return {Case::invalidSize, loadErrorText(Case::invalidSize, text, expected, actual), text, expected, actual};
}
LoadError LoadError::malformed(const std::string& text) {
    return {Case::malformed, loadErrorText(Case::malformed, text, 0, 0), text};
}
LoadError LoadError::tokenizerLoadFailed(const std::string& text) {
    return {Case::tokenizerLoadFailed, loadErrorText(Case::tokenizerLoadFailed, text, 0, 0), text};
}

}  // namespace velomir::PocketTtsConstantsLoader
