#pragma once
// The natural voice's Pocket packs: a pack is pocket-tts/<repoPath>/ in the packs root's Models
// folder, with four model bundles and five constants files, installed only once its completion
// marker was written after a checked download; the models run on the units QUENDRA_POCKET_UNITS
// names ("cpu|gpu|ane|all" × 4), else the GPU-preferred set.
#include "Sources/Quendra/ReadAloud/VoicePack.hpp"
#include "Velomir/TTS/Pocket/PocketTtsComputeUnits.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"

#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace quendra {

class PocketPacks final : public VoicePackStore {
public:
    // "missing or empty after download: <names>"
    class IncompleteDownload : public std::runtime_error {
    public:
        explicit IncompleteDownload(std::vector<std::string> files);
        const std::vector<std::string>& files() const noexcept { return files_; }

    private:
        std::vector<std::string> files_;
    };

    // English in "azelma", 371,548,535 bytes.
    static const VoicePack& english();
    // The pack language of a language code ("en": english); nothing for another code.
    static std::optional<velomir::PocketTtsLanguage> packLanguage(const std::string& language);

    static std::filesystem::path completionMarker(const std::filesystem::path& root, const VoicePack& pack);
    static std::set<std::string> constantsFiles(const std::string& voice);
    // The model bundles sorted, then "constants_bin/<file>" sorted: nine for english.
    static std::vector<std::filesystem::path> requiredFiles(const std::filesystem::path& root,
                                                            velomir::PocketTtsLanguage language,
                                                            const std::string& voice);
    static std::vector<std::filesystem::path> missingFiles(const std::filesystem::path& root,
                                                           velomir::PocketTtsLanguage language,
                                                           const std::string& voice);
    static std::int64_t bytesOnDisk(const std::filesystem::path& root, velomir::PocketTtsLanguage language);
    // Whether a repository path belongs to the pack (other voices and variants do not).
    static bool isPackFile(const std::string& repositoryPath, velomir::PocketTtsLanguage language,
                           const std::string& voice);
    // Removes the pack folder when its canonical path lies below the canonical packs root and ends
    // in the pack's repository path, else throws downloadFailed "refusing to delete <path>"; links
    // inside it are removed, never followed. A missing folder is no error.
    static void deletePack(const std::filesystem::path& root, velomir::PocketTtsLanguage language);

    static velomir::PocketTtsComputeUnits computeUnits();
    static std::optional<velomir::PocketTtsComputeUnits> parseUnits(const std::string& text);
    static std::string unitsText(const velomir::PocketTtsComputeUnits& units);

    std::string displayName() const override { return "Pocket"; }
    std::filesystem::path folder(const VoicePack& pack, const std::filesystem::path& root) const override;
    // The marker and every required file.
    bool isInstalled(const VoicePack& pack, const std::filesystem::path& root) const override;
    std::int64_t bytesOnDisk(const VoicePack& pack, const std::filesystem::path& root) const override;
    // Through our model copy, then the fallback; an incomplete first attempt is deleted and
    // fetched once more, then IncompleteDownload; the marker is never written after a
    // cancellation.
    void download(const VoicePack& pack, const std::filesystem::path& root,
                  const std::function<void(double)>& progress, const ModelSources& sources) const override;
    void remove(const VoicePack& pack, const std::filesystem::path& root) const override;
    bool takesVoiceFiles() const override { return false; }
    // PocketTTSError::processingFailed: a Pocket pack takes no voice files.
    std::string addVoice(const std::filesystem::path& root, const std::filesystem::path& file) const override;
    void configure(velomir::SpeechSynthesizerConfig& config, const VoicePack& pack,
                   const std::filesystem::path& root) const override;
    // "units <units>"
    std::string loadNote() const override;
};

}  // namespace quendra
