#pragma once
// The natural voice's packs and loaded engines. A pack (one language, one voice) lives under the
// packs root (QUENDRA_POCKET_DIR, else the synthesis cache folder) as
// Models/pocket-tts/<repoPath>/ with four model bundles and five constants files; it counts as
// installed only once its completion marker was written after a checked download. The shared
// owner loads an installed pack's engine once (concurrent callers share one load) and drops it
// on unload. Lines go to the application log.
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/TTS/Pocket/PocketTtsComputeUnits.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace velomir {
class PocketTtsManager;
}

namespace quendra {

class PocketVoice {
public:
    struct Pack {
        std::string language;  // the key of every per-pack table
        velomir::PocketTtsLanguage pocket = velomir::PocketTtsLanguage::english;
        std::string voice;     // also the stem of "<voice>.safetensors"
        std::int64_t downloadBytes = 0;
        bool operator==(const Pack&) const = default;
    };

    // "missing or empty after download: <names>"
    class IncompleteDownload : public std::runtime_error {
    public:
        explicit IncompleteDownload(std::vector<std::string> files);
        const std::vector<std::string>& files() const noexcept { return files_; }

    private:
        std::vector<std::string> files_;
    };

    // One attempt of a download body against a model source, with the progress to pass on.
    using SourceAttempt = std::function<void(const velomir::DownloadProgressHandler& progress)>;
    // Runs an attempt against the application's model sources (its own copy, then the fallback),
    // naming the download by `label` in its lines.
    using ModelSourceRunner = std::function<void(const std::string& label, const SourceAttempt& attempt)>;

    // The one row: "en", english, "azelma", 371,548,535 bytes.
    static const std::map<std::string, Pack>& packs();
    static const Pack& english();

    // QUENDRA_POCKET_DIR when set and not empty, else the synthesis cache folder (created).
    static std::filesystem::path packsFolder();
    static std::filesystem::path folder(const Pack& pack, const std::filesystem::path& root);
    static std::filesystem::path completionMarker(const std::filesystem::path& root, const Pack& pack);
    static std::set<std::string> constantsFiles(const std::string& voice);
    // The model bundles sorted, then "constants_bin/<file>" sorted: nine for english.
    static std::vector<std::filesystem::path> requiredFiles(const std::filesystem::path& root,
                                                            velomir::PocketTtsLanguage language,
                                                            const std::string& voice);
    static bool isInstalled(const Pack& pack);
    // A file's size, a folder's regular files summed, nothing when missing.
    static std::optional<std::int64_t> sizeOnDisk(const std::filesystem::path& path);
    static std::vector<std::filesystem::path> missingFiles(const std::filesystem::path& root,
                                                           velomir::PocketTtsLanguage language,
                                                           const std::string& voice);
    static std::int64_t bytesOnDisk(const std::filesystem::path& root, velomir::PocketTtsLanguage language);
    // The bytes of the pack's folder under the packs root.
    static std::int64_t locatePack(const Pack& pack);
    // Whether a repository path belongs to the pack (other voices and variants do not).
    static bool isPackFile(const std::string& repositoryPath, velomir::PocketTtsLanguage language,
                           const std::string& voice);
    // Fetches the pack's files through `sources` when not installed, checks them, writes the
    // marker; an incomplete first attempt is deleted and fetched once more. Blocks.
    static void download(const Pack& pack, const ModelSourceRunner& sources,
                         const std::function<void(double)>& progress = {});
    // Removes the pack folder, only below the packs root; a missing folder is no error.
    static void deletePack(velomir::PocketTtsLanguage language);

    // QUENDRA_POCKET_UNITS ("cpu|gpu|ane|all" × 4) when it parses, else the GPU-preferred set.
    static velomir::PocketTtsComputeUnits computeUnits();
    static std::optional<velomir::PocketTtsComputeUnits> parseUnits(const std::string& text);
    static std::string unitsText(const velomir::PocketTtsComputeUnits& units);

    static PocketVoice& shared();

    // The loaded engine of the pack's language, or the one load in flight, or a new load
    // ("natural voice: <language> loaded in <s>s (units <units>)"). A pack not installed is
    // modelNotFound "natural voice <language> not downloaded". Blocks.
    std::shared_ptr<velomir::PocketTtsManager> manager(const Pack& pack);
    // Drops a loaded engine ("natural voice: <language> unloaded (<reason>)"); nothing otherwise.
    void unload(const std::string& language, const std::string& reason);
    std::vector<std::string> loadedKeys();

private:
    using Loading = std::shared_future<std::shared_ptr<velomir::PocketTtsManager>>;
    static std::shared_ptr<velomir::PocketTtsManager> load(const Pack& pack);

    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<velomir::PocketTtsManager>> managers_;
    std::map<std::string, Loading> loading_;
};

}  // namespace quendra
