// The ANE-v3 assets made complete: addresses, pinned fetches, and the order of work of
// ensureAssets (manifest, kept files, base files, English vocabulary, default voice, manifest).
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Files.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/FileFetcher.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneVocab.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

namespace velomir::KokoroAneV3Assets {

namespace fs = std::filesystem;

namespace {

// Larger than any manifest.
constexpr std::uint64_t kManifestBytes = 4u << 20;

}  // namespace

// Without a models folder the shared cache root is used. Since the revision is a folder of its
// own, changing the pin starts an empty set and never mixes files of two revisions.
fs::path assetDirectory(KokoroAneVariant variant, const std::optional<fs::path>& models) {
    const fs::path root = models ? *models : TtsCacheDirectory::modelsFolder();
    return root / "kokoro-82m-coreml" / "ANE-v3" / std::string(manifestRevision) / std::string(language(variant).code);
}

std::string remoteFolder(KokoroAneVariant variant) { return std::string(language(variant).remoteFolder); }

// The path is checked before it is joined, because a "?", "#" or "%" in it would change what the
// address means.
network::URL resolveURL(const std::string& remotePath, std::string_view revision) {
    validateAssetPath(remotePath);
    const auto address = network::URL::parse(ModelRegistry::baseURL() + "/" + std::string(repository) + "/resolve/" +
                                              std::string(revision) + "/" + remotePath);
    if (!address) throw KokoroAneError::downloadFailed("Invalid asset URL");
    return *address;
}

// Only the size is bounded here; the caller must compare the digest before it writes the bytes.
std::vector<std::uint8_t> fetchPinned(const std::string& remotePath, std::string_view revision,
                                      std::uint64_t maximumBytes) {
    return ModelHub::fetchFile(resolveURL(remotePath, revision), "Kokoro ANE-v3 " + remotePath, 4, 1.0,
                               maximumBytes);
}

// Can be run again after any failure: each file is written only once verified, and files that
// still match are not fetched again. Presence alone is not enough; every file is read and hashed
// on each call.
fs::path ensureAssets(KokoroAneVariant variant, const std::optional<fs::path>& models) {
    validateVariant(variant);
    const fs::path assets = assetDirectory(variant, models);
    fs::create_directories(assets);
    const std::string remote = remoteFolder(variant);

    std::vector<std::uint8_t> manifestBytes;
    // Without a local manifest the bytes stay empty, and the digest comparison below leads to the
    // fetch.
    if (const auto local = v3files::readIfSized(assets / manifestFile, std::nullopt, kManifestBytes)) {
        const auto bytes = v3files::bytesOf(*local);
        manifestBytes.assign(bytes.begin(), bytes.end());
    }
    // A copy of the map, so the iterator found next stays valid whatever happens to the shared
    // pins.
    const auto pinned = pinnedValues().manifestDigests;
    const auto digest = pinned.find(variant);
    // With no pin for the variant the manifest is still fetched, and acceptManifest then refuses
    // it.
    if (digest == pinned.end() || sha256Hex(manifestBytes) != digest->second)
        manifestBytes = fetchPinned(remote + "/" + std::string(manifestFile), manifestRevision, kManifestBytes);
    // Checks the digest again, which is what covers bytes that have just been fetched.
    const Manifest manifest = acceptManifest(manifestBytes, variant);

    for (const auto& file : requiredFiles(manifest)) {
        // Asked between files, so a cancelled call keeps those already finished.
        foundation::checkCancellation();
        const fs::path local = v3files::localPath(assets, file.path);
        const std::uint64_t bound = file.bytes > 0 ? std::uint64_t(file.bytes) : 1;  // never more than listed
        const auto present = v3files::readIfSized(local, file.bytes, bound);
        if (present && matches(v3files::bytesOf(*present), file.bytes, file.sha256)) continue;
        const auto fetched = fetchPinned(remote + "/" + file.path, manifestRevision, bound);
        // Compared before writing, so a bad download leaves the earlier local file as it was.
        if (!matches(fetched, file.bytes, file.sha256))
            throw KokoroAneError::downloadFailed("Checksum mismatch: " + file.path);
        foundation::writeFileAtomically(local, fetched);
    }

    // The directory and its slash: for "ANE-zh" that is 7, so
    // "ANE-zh/KokoroNoise_v2.mlmodelc/model.mil" is stored as
    // "base/KokoroNoise_v2.mlmodelc/model.mil".
    const std::size_t folderLength = manifest.base.directory.size() + 1;
    for (const auto& entry : ensureBasePackages(manifest, assets)) {
        foundation::checkCancellation();
        const fs::path local = v3files::localPath(assets, "base/" + entry.path.substr(folderLength));
        // The sign is tested before the cast, as a negative size would turn into a huge limit.
        const std::uint64_t bound = entry.size && *entry.size >= 0 ? std::uint64_t(*entry.size) : kWholeFileLimit;
        const auto present = v3files::readIfSized(local, entry.size, bound);
        if (present && matches(entry, v3files::bytesOf(*present))) continue;
        const auto fetched = fetchPinned(entry.path, baseRevision, bound);
        if (!matches(entry, fetched)) throw KokoroAneError::downloadFailed("Checksum mismatch: " + entry.path);
        foundation::writeFileAtomically(local, fetched);
    }

    // English takes its vocabulary from the base revision, checked against its own pinned size and
    // digest. The other languages receive vocab.json among the manifest's files.
    if (variant == KokoroAneVariant::english) {
        const auto vocab = pinnedValues();
        const fs::path local = assets / "vocab.json";
        const auto present = v3files::readIfSized(local, vocab.englishVocabBytes, KokoroAneVocab::maximumFileBytes);
        if (!present || !matches(v3files::bytesOf(*present), vocab.englishVocabBytes, vocab.englishVocabSHA256)) {
            const auto fetched = fetchPinned("ANE/vocab.json", baseRevision, KokoroAneVocab::maximumFileBytes);
            if (!matches(fetched, vocab.englishVocabBytes, vocab.englishVocabSHA256))
                throw KokoroAneError::downloadFailed("Invalid English vocab checksum");
            foundation::writeFileAtomically(local, fetched);
        }
    }

    ensureVoice(std::string(language(variant).defaultVoice), variant, assets);
    // Written last, so any failure above leaves no new manifest on disk.
    foundation::writeFileAtomically(assets / manifestFile, manifestBytes);
    return assets;
}

}  // namespace velomir::KokoroAneV3Assets
