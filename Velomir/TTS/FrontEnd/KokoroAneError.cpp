/*
 * Builds the errors of the Kokoro engine, one function for each failure. Each result pairs a case
 * with a finished sentence and also keeps pieces the sentence was made from, so a caller can
 * branch on the case and read the details without parsing text. Numbers and the list of voices do
 * not go through the constructor; they are set on the object just before it is returned.
 */
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

namespace velomir {

KokoroAneError KokoroAneError::modelNotLoaded(const std::string& name) {
    return {Case::modelNotLoaded, "KokoroAne model '" + name + "' not loaded. Call initialize() first.", name};
}

KokoroAneError KokoroAneError::downloadFailed(const std::string& detail) {
    return {Case::downloadFailed, "KokoroAne download failed: " + detail, detail};
}

KokoroAneError KokoroAneError::vocabMissing(const std::filesystem::path& path) {
    return {Case::vocabMissing, "KokoroAne vocab.json not found at " + path.string() + ".", path.string()};
}

KokoroAneError KokoroAneError::vocabParseFailed(const std::filesystem::path& path, const std::string& detail) {
    // Path first, parser's reason second; the sentence uses them in the same order.
    return {Case::vocabParseFailed, "KokoroAne vocab.json at " + path.string() + " is malformed: " + detail,
            path.string(), detail};
}

KokoroAneError KokoroAneError::voicePackMissing(const std::filesystem::path& path) {
    return {Case::voicePackMissing, "KokoroAne voice pack not found at " + path.string() + ".", path.string()};
}

KokoroAneError KokoroAneError::voiceNotFound(const std::string& voice, KokoroAneVariant variant,
                                             std::vector<std::string> available) {
    // The sentence is built while `available` is still full; the move into the error has to stay
    // after it, or the list in the text would be empty.
    KokoroAneError error(Case::voiceNotFound,
                         "KokoroAne voice '" + voice + "' is not available for the " + std::string(rawValue(variant)) +
                             " variant. Available: " + unicode::joined(available, ", "),
                         voice, std::string(rawValue(variant)));
    error.available_ = std::move(available);
    return error;
}

KokoroAneError KokoroAneError::invalidVoicePack(const std::string& detail) {
    return {Case::invalidVoicePack, "KokoroAne voice pack is invalid: " + detail, detail};
}

// The limit in the text is read from the shared constant, so the two cannot drift apart. The count
// is kept both as text and as a number.
KokoroAneError KokoroAneError::phonemeSequenceTooLong(long long count) {
    KokoroAneError error(Case::phonemeSequenceTooLong,
                         "KokoroAne phoneme sequence has " + std::to_string(count) + " characters (max " +
                             std::to_string(KokoroAneConstants::maxPhonemeLength) + ").",
                         std::to_string(count));
    error.count_ = count;
    return error;
}

KokoroAneError KokoroAneError::inputProcessingFailed(const std::string& message) {
    // For blank text phonemize passes "(empty input)", so what() reads "KokoroAne input processing
    // failed: (empty input)" while message() returns only the part passed in.
    return {Case::inputProcessingFailed, "KokoroAne input processing failed: " + message, message};
}

// Unlike the phoneme limit, the cap comes from the caller. With 2100 frames and a cap of 2000 the
// text says "T_a=2100 frames > MAX_FRAMES=2000". The two are not compared here; that is up to the
// caller.
KokoroAneError KokoroAneError::acousticFramesExceedCap(long long have, long long cap) {
    KokoroAneError error(Case::acousticFramesExceedCap,
                         "KokoroAne PostAlbert produced T_a=" + std::to_string(have) +
                             " frames > MAX_FRAMES=" + std::to_string(cap) + ". Chunk the input.",
                         std::to_string(have));
    error.count_ = have;
    error.cap_ = cap;
    return error;
}

KokoroAneError KokoroAneError::predictionFailed(const std::string& stage, const std::string& underlying) {
    // The underlying text is kept apart from the stage, so the cause can be read without the
    // sentence around it.
    return {Case::predictionFailed, "KokoroAne stage '" + stage + "' failed: " + underlying, stage, underlying};
}

KokoroAneError KokoroAneError::unexpectedOutputShape(const std::string& stage, const std::string& expected,
                                                     const std::string& got) {
    return {Case::unexpectedOutputShape,
            "KokoroAne stage '" + stage + "' returned unexpected shape (expected " + expected + ", got " + got + ").",
            stage, expected};
}

// Non-finite means NaN or infinity. The stage and the output's name are both kept, which tells
// which result to look at.
KokoroAneError KokoroAneError::nonFiniteModelOutput(const std::string& stage, const std::string& output) {
    return {Case::nonFiniteModelOutput,
            "KokoroAne stage '" + stage + "' returned non-finite values in '" + output + "'. " +
                "The CoreML runtime mis-executed the model on this OS (seen on iOS 27 betas, " +
                "see Velomir issue #738).",
            stage, output};
}

KokoroAneError KokoroAneError::audioConversionFailed(const std::string& detail) {
    return {Case::audioConversionFailed, "KokoroAne audio conversion failed: " + detail, detail};
}

}  // namespace velomir
