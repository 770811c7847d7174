#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Platform/Foundation/LittleEndian.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"

namespace velomir::PocketTtsConstantsLoader {

namespace fs = std::filesystem;

namespace {

const AppLogger& pocketTtsConstantsLoaderLogger() {
    static const AppLogger shared("PocketTtsConstantsLoader");
    return shared;
}

std::string describe(LoadError::Case errorCase, const std::string& text, std::int64_t expected,
                     std::int64_t actual) {
    switch (errorCase) {
    case LoadError::Case::fileNotFound: return "PocketTTS constants file not found: " + text;
    case LoadError::Case::invalidSize:
        return "PocketTTS constants size invalid: " + text + " (expected " + std::to_string(expected) + ", got " +
               std::to_string(actual) + ")";
    case LoadError::Case::malformed: return "PocketTTS constants malformed: " + text;
    case LoadError::Case::tokenizerLoadFailed: return "PocketTTS tokenizer failed to load: " + text;
    }
    return text;
}

fs::path constantsFolder(const fs::path& languagePackFolder) {
    return languagePackFolder / ModelNames::PocketTTS::constantsDirectory;
}

// The whole file, or fileNotFound naming `what` when it is missing.
std::vector<std::uint8_t> readRequired(const fs::path& file, const std::string& what) {
    std::error_code error;
    if (!fs::exists(file, error)) throw LoadError::fileNotFound(what);
    return foundation::readFileBytes(file);
}

std::vector<float> floatsOfExactCount(const std::vector<std::uint8_t>& bytes, const std::string& what,
                                      std::int64_t count) {
    auto values = foundation::littleEndianFloats(bytes);
    if (static_cast<std::int64_t>(values.size()) != count)
        throw LoadError::invalidSize(what, count, static_cast<std::int64_t>(values.size()));
    return values;
}

std::string lastComponent(const fs::path& folder) {
    const fs::path name = folder.filename();
    return name.empty() ? folder.parent_path().filename().string() : name.string();
}

}  // namespace

LoadError::LoadError(Case errorCase, const std::string& description, std::string text, std::int64_t expected,
                     std::int64_t actual)
    : std::runtime_error(description), case_(errorCase), text_(std::move(text)), expected_(expected),
      actual_(actual) {}

LoadError LoadError::fileNotFound(const std::string& text) {
    return {Case::fileNotFound, describe(Case::fileNotFound, text, 0, 0), text};
}
LoadError LoadError::invalidSize(const std::string& text, std::int64_t expected, std::int64_t actual) {
    return {Case::invalidSize, describe(Case::invalidSize, text, expected, actual), text, expected, actual};
}
LoadError LoadError::malformed(const std::string& text) {
    return {Case::malformed, describe(Case::malformed, text, 0, 0), text};
}
LoadError LoadError::tokenizerLoadFailed(const std::string& text) {
    return {Case::tokenizerLoadFailed, describe(Case::tokenizerLoadFailed, text, 0, 0), text};
}

std::string cleanVoiceName(std::string_view name) {
    std::string clean;
    for (const std::string_view character : unicode::graphemeClusters(name)) {
        const char32_t first = unicode::codePoints(character).front();
        if (first == U'_' || unicode::isLetter(first) || unicode::hasNumericValue(first)) clean += character;
    }
    return clean;
}

PocketTtsConstantsBundle loadConstants(const fs::path& languagePackFolder) {
    const fs::path folder = constantsFolder(languagePackFolder);
    PocketTtsConstantsBundle bundle;
    bundle.bosEmbedding = floatsOfExactCount(readRequired(folder / "bos_emb.bin", "bos_emb"), "bos_emb",
                                             PocketTtsConstants::latentDim);

    const auto table = readRequired(folder / "text_embed_table.bin", "text_embed_table");
    bundle.textEmbedTable = foundation::littleEndianFloats(table);
    const auto values = static_cast<std::int64_t>(bundle.textEmbedTable.size());
    if (table.size() < 4 || values % PocketTtsConstants::textEmbeddingDim != 0)
        throw LoadError::invalidSize("text_embed_table", PocketTtsConstants::textEmbeddingDim, values);

    const auto model = readRequired(folder / "tokenizer.model", "tokenizer.model");
    try {
        bundle.tokenizer = SentencePieceTokenizer(model);
    } catch (const SentencePieceProto::ParseError& error) {
        throw LoadError::tokenizerLoadFailed(error.what());
    }
    bundle.bosBeforeVoice = loadBosBeforeVoice(folder);
    pocketTtsConstantsLoaderLogger().info("Loaded PocketTTS constants from " + lastComponent(languagePackFolder));
    return bundle;
}

std::optional<std::vector<float>> loadBosBeforeVoice(const fs::path& constantsFolder) {
    const fs::path file = constantsFolder / "bos_before_voice.bin";
    std::error_code error;
    if (!fs::exists(file, error)) {
        pocketTtsConstantsLoaderLogger().debug("PocketTTS constants_bin/bos_before_voice.bin not present; cloned-voice v1 prefill will "
                       "fail until the language pack is updated");
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes = foundation::readFileBytes(file);
    } catch (const foundation::Error& readError) {
        if (readError.is(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileReadNoSuchFile))
            throw LoadError::fileNotFound("bos_before_voice");
        throw;
    }
    return floatsOfExactCount(bytes, "bos_before_voice", PocketTtsConstants::modelDim);
}

PocketTtsVoiceCacheSnapshot loadVoiceCacheSnapshot(const fs::path& file, const std::string& name) {
    return voiceCacheSnapshot(foundation::readFileBytes(file), name);
}

PocketTtsVoiceData loadVoice(const std::string& voiceName, const fs::path& languagePackFolder) {
    const std::string clean = cleanVoiceName(voiceName);
    if (clean.empty()) throw LoadError::fileNotFound("invalid voice name: " + voiceName);
    const std::string fileName = clean + ".safetensors";
    const fs::path file = constantsFolder(languagePackFolder) / fileName;
    std::error_code error;
    if (!fs::exists(file, error)) throw LoadError::fileNotFound(fileName);
    auto snapshot = loadVoiceCacheSnapshot(file, clean);
    pocketTtsConstantsLoaderLogger().info("Loaded PocketTTS voice '" + clean + "' from safetensors (" + std::to_string(snapshot.layers.size()) +
                  " layers, seq=" + std::to_string(snapshot.cacheSeqLen) + ")");
    return {{}, 0, std::move(snapshot)};
}

}  // namespace velomir::PocketTtsConstantsLoader
