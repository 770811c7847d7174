#pragma once
// The ANE-v3 model set of the Kokoro repository, fetched and verified file by file. One
// manifest.json per language (English, Mandarin, Japanese) lists the set's files with their sizes
// and SHA-256; it is trusted only when its bytes have the pinned digest, and only when it names
// the pinned base checkpoint (its folder and its seven base models). The base models are package
// folders of that checkpoint, listed once through the hub's tree listing (kept as
// base-index-v3.json) and checked against the listing's sizes and object ids. Voices are binary
// packs of exactly 522240 bytes of finite values.
//
// A language's assets folder is <models>/kokoro-82m-coreml/ANE-v3/<manifest revision>/<en|zh|ja>:
// manifest.json (written last, so its presence marks a complete run), the manifest's kept files,
// base-index-v3.json, base/<model>.mlpackage|.mlmodelc/..., vocab.json and voices/<name>.bin.
// Every remote or local path passes the safe-path rule and then ModelHub::pathInside; a file is
// written only after it verified, always atomically, so a file on disk is absent, an older
// complete one or a verified one. Sizes are compared before anything is hashed. Failures are
// KokoroAneError values; fetch errors of the hub client pass unchanged. Blocks; no state beyond
// the pinned values and the folder.
#include "Platform/Network/URL.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velomir::KokoroAneV3Assets {

// One file of a manifest ("path", "bytes", "sha256").
struct File {
    std::string path;  // relative to the assets folder and to the remote manifest folder
    std::int64_t bytes = 0;
    std::string sha256;  // 64 lower-case hex digits
};

struct Manifest {
    struct Base {
        std::string repoId, revision, directory;
        std::vector<std::string> models;
    };
    std::int64_t schemaVersion = 0;
    std::string language;
    Base base;
    std::vector<File> files;  // in manifest order
};

// One entry of the hub's tree listing, and of base-index-v3.json.
struct TreeFile {
    struct LFS {
        std::string oid;  // SHA-256 of the content
    };
    std::string type;  // "file" for files
    std::string path;  // from the repository root, beginning with the base folder
    std::optional<std::int64_t> size;
    std::optional<std::string> oid;  // git blob SHA-1
    std::optional<LFS> lfs;
};

inline constexpr std::string_view repository = "Tessolin/kokoro-82m-coreml";
inline constexpr std::string_view manifestRevision = "6c0750dd02ef9d981fb82f147d784a3f171755ee";
inline constexpr std::string_view baseRevision = "006395f65025af251858b1ab0a7178a6a1e73f9f";
inline constexpr std::int64_t acceptedSchemaVersion = 1;
inline constexpr std::array<std::string_view, 7> baseModels{"KokoroAlbert",   "KokoroPostAlbert", "KokoroAlignment",
                                                            "KokoroProsody",  "KokoroNoise_v2",   "KokoroVocoder",
                                                            "KokoroTail"};
// Each must be in a manifest as <prefix>.mlpackage/Manifest.json.
inline constexpr std::array<std::string_view, 5> requiredPackages{
    "fast/KokoroAlbert_32", "fast/KokoroAlbert_64", "fast/KokoroSourceGenerator", "decoder/KokoroDecoderPre_120",
    "decoder/KokoroDecoderPre_200"};
inline constexpr std::string_view nativeSourceFile = "fast/native-source.json";
inline constexpr std::string_view manifestFile = "manifest.json";
inline constexpr std::string_view baseIndexFile = "base-index-v3.json";

// A supported language's values: "en", "zh", "ja" as manifest language and local folder; the
// remote manifest folder; the base folder; the voice prefixes, the default voice and the remote
// folder its binary voices lie in (none: English, see ensureVoice).
struct Language {
    KokoroAneVariant variant;
    std::string_view code;
    std::string_view remoteFolder;
    std::string_view baseDirectory;
    std::vector<std::string_view> voicePrefixes;
    std::string_view defaultVoice;
    std::string_view voiceFolder;
};
// Throws inputProcessingFailed("ANE-v3 currently supports English, Japanese and Mandarin").
const Language& language(KokoroAneVariant variant);
void validateVariant(KokoroAneVariant variant);

// What the asset code trusts: each language's manifest digest and the English vocabulary's size
// and digest. None is known to the program itself, so a hub's manifest is refused until a mirror
// (or a test) sets them.
struct PinnedValues {
    std::map<KokoroAneVariant, std::string> manifestDigests;
    std::int64_t englishVocabBytes = -1;
    std::string englishVocabSHA256;
};
PinnedValues pinnedValues();
void setPinnedValues(PinnedValues values);
// {"manifests": {"en": "<sha256>", "zh": ..., "ja": ...}, "english_vocab": {"bytes": n, "sha256":
// "<sha256>"}}; every member optional. Throws KokoroAneError::inputProcessingFailed naming what
// is malformed.
PinnedValues pinnedValuesFromJSON(std::string_view json);

// Lower-case hex text, two digits per byte.
std::vector<std::string> hexPairs(std::span<const std::uint8_t> digest);
std::string sha256Hex(std::span<const std::uint8_t> bytes);
// True at the first UTF-8 byte that is not a lower-case ASCII letter, a digit or "_".
bool hasDisallowedNameCharacter(std::string_view text);

// downloadFailed("Unsafe asset path: <path>") unless the path is non-empty, relative, free of
// "\", "?", "#" and "%", and every "/"-piece is non-empty and neither "." nor "..".
void validateAssetPath(const std::string& path);

// The pinned digest, the decoding (the JSON reader's error unchanged), then the checkpoint:
// language, repository, base revision, base folder and the set of base models
// (downloadFailed "Invalid pinned v3 manifest checksum", "Unexpected v3 checkpoint dependencies").
Manifest acceptManifest(std::span<const std::uint8_t> bytes, KokoroAneVariant variant);
// The fast/decoder package files, the native source, vocab.json and top-level .bin files, in
// manifest order; every path checked first. downloadFailed "Unsupported v3 manifest" (schema),
// "Unsafe asset path: <p>", "Incomplete v3 manifest" (a repeated path, or a required file absent).
std::vector<File> requiredFiles(const Manifest& manifest);

// The size first, then the SHA-256.
bool matches(std::span<const std::uint8_t> bytes, std::int64_t expectedBytes, const std::string& expectedSHA256);
// A base file: its listed size, then the LFS SHA-256 or else the git blob id.
bool matches(const TreeFile& entry, std::span<const std::uint8_t> bytes);

// <models or the cache's Models>/kokoro-82m-coreml/ANE-v3/<manifest revision>/<code>; not created.
std::filesystem::path assetDirectory(KokoroAneVariant variant, const std::optional<std::filesystem::path>& models);
std::string remoteFolder(KokoroAneVariant variant);
// <hub>/Tessolin/kokoro-82m-coreml/resolve/<revision>/<path>, the path checked first
// (downloadFailed "Invalid asset URL" when no address results).
network::URL resolveURL(const std::string& remotePath, std::string_view revision);
// The bytes at `remotePath`, label "Kokoro ANE-v3 <path>", 4 attempts, 1 s apart at first; at most
// `maximumBytes`.
std::vector<std::uint8_t> fetchPinned(const std::string& remotePath, std::string_view revision,
                                      std::uint64_t maximumBytes);

// "<base.directory>/<name>.<mlpackage|mlmodelc>/": Prosody and Tail as compiled "_v2" models,
// Noise compiled in the Mandarin folder too, the rest packages.
std::string basePackagePrefix(const std::string& model, const Manifest& manifest);
// The base files of the seven packages in listing order, from base-index-v3.json when it reads,
// else listed page by page (downloadFailed "Repeated asset listing page", "Unable to list pinned
// base packages", "Invalid pagination URL" before a foreign page is asked for, "Pinned base
// packages are incomplete"); the kept list is written back to the index.
std::vector<TreeFile> ensureBasePackages(const Manifest& manifest, const std::filesystem::path& assets);

// The name rule: invalidVoicePack "Unsupported ANE-v3 language", "Voice '<name>' does not belong
// to <variant>".
void validateVoiceName(const std::string& name, KokoroAneVariant variant);
// A JSON voice (rows "1" to "510" of 256 finite numbers) as the 522240 bytes of its binary form;
// invalidVoicePack "Invalid English voice row <k>".
std::vector<std::uint8_t> englishVoiceData(std::string_view json);
// Exactly 522240 bytes, every value finite.
bool isValidVoiceFile(std::span<const std::uint8_t> bytes);
// <folder>/<name>.bin or <folder>/voices/<name>.bin when valid; else fetched at the base revision
// (converted from JSON for English voices but the default) and written to the second place;
// invalidVoicePack "Invalid downloaded voice size" when what came is no valid voice.
std::filesystem::path ensureVoice(const std::string& name, KokoroAneVariant variant,
                                  const std::filesystem::path& folder);

// The language's assets folder, complete and verified: the manifest (local when it has the pinned
// digest), the kept manifest files, the base files, English's pinned vocabulary ("Invalid English
// vocab checksum"), the default voice, and manifest.json last. Cancellation is checked before
// each manifest and base file.
std::filesystem::path ensureAssets(KokoroAneVariant variant, const std::optional<std::filesystem::path>& models);

}  // namespace velomir::KokoroAneV3Assets
