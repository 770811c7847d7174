// ANE-v3 voices: the name rule, the JSON-to-binary conversion, and one voice made present in a
// language's assets folder.
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"

#include "Platform/Foundation/LittleEndian.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Files.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneVoicePack.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace velomir::KokoroAneV3Assets {

namespace fs = std::filesystem;

namespace {

// Together 130560 floats, or 522240 bytes once each is written as four bytes.
constexpr std::size_t kRows = 510, kRowWidth = 256;

// Shifting the bits out from the low end gives the same file on any host: 1.0f, bits 0x3F800000,
// is written as 00 00 80 3F.
void appendLittleEndian(std::vector<std::uint8_t>& bytes, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int b = 0; b < 4; ++b) bytes.push_back(std::uint8_t(bits >> (8 * b)));
}

}  // namespace

// Runs before a name is built into a local path or a download path, and reports both an unknown
// language and an unsuitable name as an invalid voice pack.
void validateVoiceName(const std::string& name, KokoroAneVariant variant) {
    const Language* lang = nullptr;
    try {
        lang = &language(variant);
    } catch (const KokoroAneError&) {
        throw KokoroAneError::invalidVoicePack("Unsupported ANE-v3 language");
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
    // language with no prefixes accepts no voice.
    const bool prefixed = std::any_of(lang->voicePrefixes.begin(), lang->voicePrefixes.end(),
                                      [&](std::string_view prefix) { return name.rfind(prefix, 0) == 0; });
    if (!prefixed || hasDisallowedNameCharacter(name))
        throw KokoroAneError::invalidVoicePack("Voice '" + name + "' does not belong to " + std::string(rawValue(variant)));
}

// Malformed structure raises the JSON library's type error, while a missing, wrongly sized or
// non-finite row raises invalidVoicePack, so callers can meet both kinds.
std::vector<std::uint8_t> englishVoiceData(std::string_view json) {
    const auto document = nlohmann::json::parse(json);
    if (!document.is_object())
        throw nlohmann::json::type_error::create(302, "type must be object, but is " + std::string(document.type_name()),
                                                 &document);
    // Every key is checked here, including ones outside 1 to 510 that the conversion below
    // ignores.
    for (const auto& [key, row] : document.items()) {
        const bool numbers = row.is_array() && std::all_of(row.begin(), row.end(), [](const auto& v) { return v.is_number(); });
        if (!numbers) throw nlohmann::json::type_error::create(302, "voice row \"" + key + "\" is not an array of numbers", &row);
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(KokoroAneVoicePack::byteCount);
    // Rows are looked up by number because the object's own order is by text, which would put "10"
    // before "2".
    for (std::size_t k = 1; k <= kRows; ++k) {
        const auto row = document.find(std::to_string(k));
        bool valid = row != document.end() && row->size() == kRowWidth;
        for (std::size_t i = 0; valid && i < kRowWidth; ++i) {
            const float value = float((*row)[i].get<double>());
            // Finiteness is tested after narrowing, so 1e39, finite as a double but too large for
            // a float, is refused.
            valid = std::isfinite(value);
            appendLittleEndian(bytes, value);
        }
        if (!valid) throw KokoroAneError::invalidVoicePack("Invalid English voice row " + std::to_string(k));
    }
    return bytes;
}

// Requires the exact size first, so the loop can step through whole floats, and then refuses a
// file with a single NaN or infinity.
bool isValidVoiceFile(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != KokoroAneVoicePack::byteCount) return false;
    for (std::size_t i = 0; i < bytes.size(); i += 4)
        if (!std::isfinite(foundation::littleEndianFloat(bytes.data() + i))) return false;
    return true;
}

// Returns the path of a usable copy, downloading one only when neither local place has it.
fs::path ensureVoice(const std::string& name, KokoroAneVariant variant, const fs::path& folder) {
    validateVoiceName(name, variant);
    const std::string file = name + ".bin";
    const fs::path voicesPlace = v3files::localPath(folder, "voices/" + file);
    for (const auto& place : {v3files::localPath(folder, file), voicesPlace}) {
        const auto present = v3files::readIfSized(place, std::int64_t(KokoroAneVoicePack::byteCount),
                                                  KokoroAneVoicePack::byteCount);
        // A damaged copy is not an error: the search moves on to the next place and then to the
        // download.
        if (present && isValidVoiceFile(v3files::bytesOf(*present))) return place;
    }
    const Language& lang = language(variant);
    std::vector<std::uint8_t> bytes;
    // Other languages and the default English voice are fetched as binary from different folders;
    // the remaining English voices are fetched as JSON and converted.
    if (variant != KokoroAneVariant::english) {
        bytes = fetchPinned(std::string(lang.voiceFolder) + "/" + file, baseRevision, KokoroAneVoicePack::byteCount + 1);
    } else if (name == lang.defaultVoice) {
        bytes = fetchPinned(std::string(lang.baseDirectory) + "/" + file, baseRevision, KokoroAneVoicePack::byteCount + 1);
    } else {
        const auto json = fetchPinned("voices/" + name + ".json", baseRevision, KokoroAneVoicePack::maximumJSONBytes);
        bytes = englishVoiceData({reinterpret_cast<const char*>(json.data()), json.size()});
    }
    // One check covers all three sources before anything is written, so bad bytes never replace a
    // file on disk.
    if (!isValidVoiceFile(bytes)) throw KokoroAneError::invalidVoicePack("Invalid downloaded voice size");
    foundation::writeFileAtomically(voicesPlace, bytes);
    return voicesPlace;
}

}  // namespace velomir::KokoroAneV3Assets
