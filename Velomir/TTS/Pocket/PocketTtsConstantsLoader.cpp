/*
 * Reads a language pack's constants folder into memory, refusing files that are missing, too
 * large, of the wrong length or holding non-finite floats. File contents come in through one
 * bounded helper, so the size limit applies before any parsing. loadConstants takes its files in a
 * fixed order and stops at the first bad one, the optional row coming last. loadVoice reduces the
 * requested name to a file name, then passes the file's bytes to voiceCacheSnapshot. Nothing
 * loaded is kept here, so a repeated call reads the files again.
 */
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

fs::path constantsFolder(const fs::path& languagePackFolder) {
    return languagePackFolder / ModelNames::PocketTTS::constantsDirectory;
}

// Bounds far above what a pack's files hold: the embedding table's 4001 rows take 16 MB, a
// tokenizer model a few hundred KB, a voice's caches (a layer's 512 positions at most, 8 KB each)
// some tens of MB. A larger file, a pipe or a device is refused before it is read.
constexpr std::uintmax_t kPackTableBytes = 64u << 20;
constexpr std::uintmax_t kPackTokenizerBytes = 16u << 20;
constexpr std::uintmax_t kPackVoiceBytes = 256u << 20;
constexpr std::uintmax_t kPackRowBytes = 1u << 20;

// The whole file if it holds at most `maximumBytes`; invalidSize naming `what` when larger.
std::vector<std::uint8_t> boundedPackFile(const fs::path& file, const std::string& what, std::uintmax_t maximumBytes) {
    try {
        return foundation::readFileBytes(file, maximumBytes);
    } catch (const foundation::FileTooLargeError& error) {
        // The error carries the limit as expected and the real size as actual: a 2 MiB bos_emb.bin
        // reports 1048576 and 2097152.
        throw LoadError::invalidSize(what + " (file too large)", std::int64_t(maximumBytes), std::int64_t(error.size()));
    }
}

// The whole file, or fileNotFound naming `what` when it is missing.
std::vector<std::uint8_t> readRequired(const fs::path& file, const std::string& what, std::uintmax_t maximumBytes) {
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a path that cannot be examined
    // is also reported as fileNotFound.
    if (!fs::exists(file, error)) throw LoadError::fileNotFound(what);
    return boundedPackFile(file, what, maximumBytes);
}

std::vector<float> finitePackFloats(std::span<const std::uint8_t> bytes, const std::string& what) {
    auto values = foundation::littleEndianFloats(bytes);
    if (!foundation::allFinite(values)) throw LoadError::malformed(what + " holds a value that is not a finite number");
    return values;
}

std::vector<float> floatsOfExactCount(const std::vector<std::uint8_t>& bytes, const std::string& what,
                                      std::int64_t count) {
    // Counts whole floats, the division dropping one to three leftover bytes: 130 bytes pass as 32
    // values, while 132 fail as 33.
    const auto size = static_cast<std::int64_t>(bytes.size() / 4);
    if (size != count) throw LoadError::invalidSize(what, count, size);
    return finitePackFloats(bytes, what);
}

std::string lastComponent(const fs::path& folder) {
    // A path ending in a slash has an empty filename, so "packs/english/" goes through its parent
    // "packs/english" and still yields "english".
    const fs::path name = folder.filename();
    return name.empty() ? folder.parent_path().filename().string() : name.string();
}

}  // namespace

std::string cleanVoiceName(std::string_view name) {
    std::string clean;
    for (const std::string_view character : unicode::graphemeClusters(name)) {
        const char32_t first = unicode::codePoints(character).front();
        // The first code point decides for the whole grapheme cluster, so a letter keeps its
        // combining marks. Dots and slashes are dropped, which keeps the resulting file name
        // inside the constants folder: "../../nobody" becomes "nobody".
        if (first == U'_' || unicode::isLetter(first) || unicode::hasNumericValue(first)) clean += character;
    }
    return clean;
}

PocketTtsConstantsBundle loadConstants(const fs::path& languagePackFolder) {
    const fs::path folder = constantsFolder(languagePackFolder);
    PocketTtsConstantsBundle bundle;
    bundle.bosEmbedding = floatsOfExactCount(readRequired(folder / "bos_emb.bin", "bos_emb", kPackRowBytes), "bos_emb",
                                             PocketTtsConstants::latentDim);

    const auto table = readRequired(folder / "text_embed_table.bin", "text_embed_table", kPackTableBytes);
    const auto values = static_cast<std::int64_t>(table.size() / 4);
    // Zero values would satisfy the remainder test, hence the separate check for fewer than four
    // bytes. 3072 values make three rows; 1025 leave one over and fail.
    if (table.size() < 4 || values % PocketTtsConstants::textEmbeddingDim != 0)
        throw LoadError::invalidSize("text_embed_table", PocketTtsConstants::textEmbeddingDim, values);
    bundle.textEmbedTable = finitePackFloats(table, "text_embed_table");

    const auto model = readRequired(folder / "tokenizer.model", "tokenizer.model", kPackTokenizerBytes);
    try {
        // Only the parser's own error is translated; other exceptions pass through unchanged.
        bundle.tokenizer = SentencePieceTokenizer(model);
    } catch (const SentencePieceProto::ParseError& error) {
        throw LoadError::tokenizerLoadFailed(error.what());
    }
    // Takes the constants folder itself, not the pack folder.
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
        bytes = boundedPackFile(file, "bos_before_voice", kPackRowBytes);
    } catch (const foundation::Error& readError) {
        // The file can vanish between the existence check and the read. That becomes fileNotFound,
        // while other read errors go on unchanged.
        if (readError.is(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileReadNoSuchFile))
            throw LoadError::fileNotFound("bos_before_voice");
        throw;
    }
    return floatsOfExactCount(bytes, "bos_before_voice", PocketTtsConstants::modelDim);
}

PocketTtsVoiceCacheSnapshot loadVoiceCacheSnapshot(const fs::path& file, const std::string& name) {
    return voiceCacheSnapshot(boundedPackFile(file, name + ".safetensors", kPackVoiceBytes), name);
}

PocketTtsVoiceData loadVoice(const std::string& voiceName, const fs::path& languagePackFolder) {
    const std::string clean = cleanVoiceName(voiceName);
    // Without this check a name with nothing left, such as "---", would look for a file called
    // ".safetensors".
    if (clean.empty()) throw LoadError::fileNotFound("invalid voice name: " + voiceName);
    const std::string fileName = clean + ".safetensors";
    const fs::path file = constantsFolder(languagePackFolder) / fileName;
    std::error_code error;
    if (!fs::exists(file, error)) throw LoadError::fileNotFound(fileName);
    auto snapshot = loadVoiceCacheSnapshot(file, clean);
    pocketTtsConstantsLoaderLogger().info("Loaded PocketTTS voice '" + clean + "' from safetensors (" + std::to_string(snapshot.layers.size()) +
                  " layers, seq=" + std::to_string(snapshot.cacheSeqLen) + ")");
    // The voice is held wholly by the snapshot, so the audio prompt stays empty with length 0.
    return {{}, 0, std::move(snapshot)};
}

}  // namespace velomir::PocketTtsConstantsLoader
