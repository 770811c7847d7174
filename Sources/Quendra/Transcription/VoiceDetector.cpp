/*
 * Finds and loads the voice-activity model, preferring the copy in the application's resources and
 * falling back to a download. The overloads without arguments fill in the main bundle and the
 * shared sources, then call the ones that do the work. The result records which way was taken.
 */
#include "Sources/Quendra/Transcription/VoiceDetector.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/BundleResources.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/VAD/VadManager.hpp"

#include <cstdlib>

namespace quendra {
namespace fs = std::filesystem;

std::optional<fs::path> builtInVoiceDetectorURL() {
    return builtInVoiceDetectorURL(foundation::mainBundleResources());
}

std::optional<fs::path> builtInVoiceDetectorURL(const std::optional<fs::path>& resourcesFolder) {
    // Only the exact value "1" skips the copy.
    if (foundation::SystemProcessInfo::shared().environment("QUENDRA_SKIP_BUNDLED_VAD") == "1" || !resourcesFolder)
        return std::nullopt;
    fs::path candidate = *resourcesFolder / "Models" / velomir::ModelNames::VAD::modelFile;
    std::error_code error;
    // The link itself is examined, not its target, so a dangling link counts as present; loading
    // then fails and the download follows.
    if (!fs::exists(fs::symlink_status(candidate, error))) return std::nullopt;
    return candidate;
}

LoadedVoiceDetector loadVoiceDetector() {
    return loadVoiceDetector(foundation::mainBundleResources(), ModelSources::shared());
}

LoadedVoiceDetector loadVoiceDetector(const std::optional<fs::path>& resourcesFolder,
                                      const ModelSources& sources) {
    if (auto url = builtInVoiceDetectorURL(resourcesFolder)) {
        // Covers both the model's loading and the detector's construction. The download stays
        // outside, so its errors reach the caller.
        try {
            const velomir::VadConfig config = voiceDetectorConfig();
            coreml::MLModelConfiguration configuration;
            configuration.computeUnits = config.computeUnits;
            auto model = coreml::MLModel::load(*url, configuration);
            return {std::make_shared<velomir::VadManager>(config, std::move(model)), "bundled"};
        } catch (...) {
            appLog("voice detector: the copy inside the app didn't load (" +
                   describeError(std::current_exception()) + "); downloading it");
        }
    }
    return {downloadVoiceDetector("voice detector", sources), "downloaded"};
}

}  // namespace quendra
