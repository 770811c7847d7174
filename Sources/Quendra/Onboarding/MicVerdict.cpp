/*
 * Makes two decisions purely from the values passed in. Neither keeps state, so callers can ask
 * again after each change and get the same answer for the same input. Both return at the first
 * rule that applies, so the order of the checks is the precedence.
 */
#include "Sources/Quendra/Onboarding/MicVerdict.hpp"

#include "Sources/Quendra/Capture/InputDevices.hpp"
#include "Sources/Quendra/Settings/ModelStatus.hpp"

namespace quendra {

namespace {
constexpr float voiceLevel = 0.35f;  // about -36 dBFS on the recorder's scale
constexpr int voiceTicks = 3;        // 0.3 s
}  // namespace

MicVerdict decideMicVerdict(std::span<const Microphone> devices, PermissionState permission,
                            std::span<const float> levels, bool anySound, double seconds) {
    if (devices.empty()) return MicVerdict::noDevice;
    if (permission == PermissionState::notAsked || permission == PermissionState::waiting) return MicVerdict::notAsked;
    if (permission == PermissionState::denied) return MicVerdict::denied;
    int run = 0;
    for (float level : levels) {
        // One level under the threshold empties the run: 0.9, 0.9, 0.1, 0.9 counts 1, 2, 0, 1 and
        // never reaches 3.
        run = level >= voiceLevel ? run + 1 : 0;
        if (run >= voiceTicks) return MicVerdict::heard;
    }
    if (anySound) return seconds >= 8 ? MicVerdict::quiet : MicVerdict::listening;
    return seconds >= 4 ? MicVerdict::silent : MicVerdict::listening;
}

ModelStep decideModelStep(const ModelStatus& status, std::optional<bool> modelOnDisk) {
    switch (status.kind) {
    case ModelStatus::Kind::ready: return ModelStep::ready;
    case ModelStatus::Kind::failed: return ModelStep::failed;
    // Loading alone does not settle the step; the download and the files decide below.
    case ModelStatus::Kind::loading: break;
    }
    if (status.download) switch (status.download->stage) {
        case ModelDownload::Stage::downloading: return ModelStep::downloading;
        case ModelDownload::Stage::making: return ModelStep::making;
        case ModelDownload::Stage::loading: return ModelStep::loading;
        }
    // An empty optional means not known yet, which is different from a known false.
    if (!modelOnDisk) return ModelStep::checking;
    return *modelOnDisk ? ModelStep::loading : ModelStep::downloading;
}

}  // namespace quendra
