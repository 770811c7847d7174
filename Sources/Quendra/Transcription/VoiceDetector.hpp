#pragma once
// The wake listener's voice-activity detector: the copy of its model shipped in the
// application's resources ("Models/" inside them), else the model downloaded through the model
// sources. QUENDRA_SKIP_BUNDLED_VAD=1 ignores the shipped copy.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace velomir { class VadManager; }

namespace quendra {

struct ModelSources;

struct LoadedVoiceDetector {
    std::shared_ptr<velomir::VadManager> detector;
    std::string source;  // "bundled" or "downloaded"
};

// The shipped model below `resourcesFolder`, when it is there and not skipped.
std::optional<std::filesystem::path> builtInVoiceDetectorURL();
std::optional<std::filesystem::path> builtInVoiceDetectorURL(
    const std::optional<std::filesystem::path>& resourcesFolder);

// Blocks; throws the download's error when the download road fails too.
LoadedVoiceDetector loadVoiceDetector();
LoadedVoiceDetector loadVoiceDetector(const std::optional<std::filesystem::path>& resourcesFolder,
                                      const ModelSources& sources);

}  // namespace quendra
