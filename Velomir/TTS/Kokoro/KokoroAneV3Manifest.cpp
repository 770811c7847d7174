// The ANE-v3 manifest's rules: the language table, the pinned values, the safe-path rule, the
// manifest's acceptance and the selection of the files kept.
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Json.hpp"

#include "Velomir/ModelHub/ContentIdentity.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>

namespace velomir::KokoroAneV3Assets {

namespace {

// A function-local static is built on first use, so the lock and the store are ready even for a
// call made during static initialisation elsewhere.
std::mutex& pinnedMutex() {
    static std::mutex shared;
    return shared;
}

PinnedValues& pinnedStore() {
    static PinnedValues shared;  // the digests of the published files are not known here
    return shared;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
// The length test must come first: with a shorter text the subtraction would wrap and substr would
// throw.
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Keeps everything inside a .mlpackage folder below fast/ or decoder/, the two named files, and
// .bin files at the top level. So "fast/x.mlpackage/Manifest.json" and "a.bin" are kept, while
// "voices/a.bin" is not.
bool isKept(const std::string& path) {
    if ((startsWith(path, "fast/") || startsWith(path, "decoder/")) && path.find(".mlpackage/") != std::string::npos)
        return true;
    if (path == nativeSourceFile || path == "vocab.json") return true;
    return path.find('/') == std::string::npos && endsWith(path, ".bin");
}

// Upper-case digits are refused because digests are later compared as plain text.
bool isDigest(const std::string& text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

// The entries are static, so the returned reference stays valid after the call. A variant without
// an entry throws, which is all that validateVariant relies on.
const Language& language(KokoroAneVariant variant) {
    static const Language english{KokoroAneVariant::english, "en", "ANE-v3", "ANE", {"af_", "am_", "bf_", "bm_"},
                                  "af_heart", ""};
    static const Language mandarin{KokoroAneVariant::mandarin, "zh", "ANE-v3/zh", "ANE-zh", {"zf_", "zm_"},
                                   "zf_001", "ANE-zh/voices"};
    static const Language japanese{KokoroAneVariant::japanese, "ja", "ANE-v3/ja", "ANE", {"jf_", "jm_"},
                                   "jf_alpha", "ANE-ja/voices"};
    switch (variant) {
    case KokoroAneVariant::english: return english;
    case KokoroAneVariant::mandarin: return mandarin;
    case KokoroAneVariant::japanese: return japanese;
    default: break;
    }
    throw KokoroAneError::inputProcessingFailed("ANE-v3 currently supports English, Japanese and Mandarin");
}

void validateVariant(KokoroAneVariant variant) { language(variant); }

// Returns a copy made under the lock, so a later setPinnedValues doesn't change what the caller
// holds.
PinnedValues pinnedValues() {
    std::lock_guard lock(pinnedMutex());
    return pinnedStore();
}

void setPinnedValues(PinnedValues values) {
    std::lock_guard lock(pinnedMutex());
    pinnedStore() = std::move(values);
}

PinnedValues pinnedValuesFromJSON(std::string_view json) {
    const auto malformed = [](const std::string& what) {
        return KokoroAneError::inputProcessingFailed("Invalid v3 pins: " + what);
    };
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // ends in the same error as a wrong top-level type.
    const auto document = nlohmann::json::parse(json, nullptr, false);
    if (!document.is_object()) throw malformed("expected a JSON object");
    PinnedValues values;
    if (const auto manifests = document.find("manifests"); manifests != document.end()) {
        if (!manifests->is_object()) throw malformed("\"manifests\" is not an object");
        for (const auto variant : {KokoroAneVariant::english, KokoroAneVariant::mandarin, KokoroAneVariant::japanese}) {
            const std::string code(language(variant).code);
            const auto digest = manifests->find(code);
            // A language without a digest is no error here, but acceptManifest then refuses every
            // manifest for it.
            if (digest == manifests->end()) continue;
            if (!digest->is_string() || !isDigest(digest->get<std::string>()))
                throw malformed("manifest digest of \"" + code + "\" is not 64 lower-case hex digits");
            values.manifestDigests[variant] = digest->get<std::string>();
        }
    }
    if (const auto vocab = document.find("english_vocab"); vocab != document.end()) {
        // When the value is not an object both lookups become end(), so the single test below
        // covers a wrong type and a missing member alike.
        const auto bytes = vocab->is_object() ? vocab->find("bytes") : vocab->end();
        const auto digest = vocab->is_object() ? vocab->find("sha256") : vocab->end();
        if (bytes == vocab->end() || !bytes->is_number_unsigned() || digest == vocab->end() || !digest->is_string() ||
            !isDigest(digest->get<std::string>()))
            throw malformed("\"english_vocab\" needs \"bytes\" and a 64-digit \"sha256\"");
        // Sizes above 2^30 (1073741824) are lowered to that value, which also keeps the cast to a
        // signed integer from overflowing.
        values.englishVocabBytes = std::int64_t(std::min<std::uint64_t>(bytes->get<std::uint64_t>(), 1u << 30));
        values.englishVocabSHA256 = digest->get<std::string>();
    }
    return values;
}

std::vector<std::string> hexPairs(std::span<const std::uint8_t> digest) {
    std::vector<std::string> pairs;
    pairs.reserve(digest.size());
    for (const auto byte : digest) {
        char text[3];
        std::snprintf(text, sizeof text, "%02x", unsigned(byte));
        pairs.emplace_back(text);
    }
    return pairs;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) { return sha256OfBytes(bytes); }

// Allowed are 0-9, underscore and a-z, so an upper-case letter, a dot, a slash or any byte of a
// non-ASCII character gives true. An empty text gives false and must be caught separately where it
// matters.
bool hasDisallowedNameCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return !((byte >= 0x30 && byte <= 0x39) || byte == 0x5F || (byte >= 0x61 && byte <= 0x7A));
    });
}

// Accepts only a relative path with '/' between its pieces, free of backslash, '?', '#' and '%'.
void validateAssetPath(const std::string& path) {
    bool safe = !path.empty() && path.front() != '/' && path.find_first_of("\\?#%") == std::string::npos;
    // Checks each piece between slashes. "a//b" fails on its empty second piece, "a/../b" on "..",
    // and "a/" on the empty piece after the last slash, which is why the loop ends only once a
    // piece reaches the end of the path.
    for (std::size_t start = 0; safe;) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string_view piece(path.data() + start, end - start);
        safe = !piece.empty() && piece != "." && piece != "..";
        if (end == path.size()) break;
        start = end + 1;
    }
    if (!safe) throw KokoroAneError::downloadFailed("Unsafe asset path: " + path);
}

// The digest is checked before decoding, so bytes that don't match the pin are never parsed. With
// no pin for the variant nothing is accepted. The schema version is left to requiredFiles.
Manifest acceptManifest(std::span<const std::uint8_t> bytes, KokoroAneVariant variant) {
    const Language& lang = language(variant);
    // A local copy of the map, so the iterator found in it stays valid if another thread replaces
    // the pins.
    const auto pinned = pinnedValues().manifestDigests;
    const auto digest = pinned.find(variant);
    if (digest == pinned.end() || sha256Hex(bytes) != digest->second)
        throw KokoroAneError::downloadFailed("Invalid pinned v3 manifest checksum");
    const Manifest manifest = v3json::decodeManifest(bytes);
    // Compared as sets: order and repeats in the manifest don't matter, but a missing or an extra
    // model does.
    const std::set<std::string> models(manifest.base.models.begin(), manifest.base.models.end());
    const std::set<std::string> expected(baseModels.begin(), baseModels.end());
    if (manifest.language != lang.code || manifest.base.repoId != repository || manifest.base.revision != baseRevision ||
        manifest.base.directory != lang.baseDirectory || models != expected)
        throw KokoroAneError::downloadFailed("Unexpected v3 checkpoint dependencies");
    return manifest;
}

// Returns the kept files in manifest order, or throws if the list can't make a whole set.
std::vector<File> requiredFiles(const Manifest& manifest) {
    if (manifest.schemaVersion != acceptedSchemaVersion) throw KokoroAneError::downloadFailed("Unsupported v3 manifest");
    // Every path is checked, including those of files that are then dropped.
    for (const auto& file : manifest.files) validateAssetPath(file.path);
    std::vector<File> kept;
    std::set<std::string> paths;
    for (const auto& file : manifest.files)
        if (isKept(file.path)) {
            kept.push_back(file);
            paths.insert(file.path);
        }
    // Equal counts mean that no kept path is listed twice: the same path in two entries gives kept
    // 2 but paths 1.
    bool complete = paths.size() == kept.size() && paths.contains(std::string(nativeSourceFile));
    // A required package counts as present when its Manifest.json is listed; its other files are
    // not checked for here.
    for (const auto prefix : requiredPackages)
        complete = complete && paths.contains(std::string(prefix) + ".mlpackage/Manifest.json");
    if (!complete) throw KokoroAneError::downloadFailed("Incomplete v3 manifest");
    return kept;
}

// The size is compared first, so bytes of the wrong length are refused without being hashed.
bool matches(std::span<const std::uint8_t> bytes, std::int64_t expectedBytes, const std::string& expectedSHA256) {
    return expectedBytes >= 0 && bytes.size() == std::uint64_t(expectedBytes) && sha256Hex(bytes) == expectedSHA256;
}

bool matches(const TreeFile& entry, std::span<const std::uint8_t> bytes) {
    if (!entry.size || *entry.size < 0 || bytes.size() != std::uint64_t(*entry.size)) return false;
    // For an LFS file the entry's own oid identifies the small pointer file in git, so the content
    // has to be checked against the SHA-256 in lfs.
    if (entry.lfs) return sha256Hex(bytes) == entry.lfs->oid;
    // A git blob id is a SHA-1 over a short header and the content, not over the content alone. An
    // entry with neither id never matches.
    return entry.oid && gitBlobSHA1OfBytes(bytes) == *entry.oid;
}

}  // namespace velomir::KokoroAneV3Assets
