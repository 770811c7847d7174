#pragma once
// A frozen set of inputs that makes the setup window draw one fixed state instead of reading the
// live system (the preview images of `quendra --render-setup`), and the table of the named
// states those images show. Plain values.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Sources/Quendra/Capture/InputDevices.hpp"
#include "Sources/Quendra/Onboarding/SetupChecks.hpp"
#include "Sources/Quendra/SetupWindow/SetupPages.hpp"
#include "Sources/Quendra/SetupWindow/SetupPractice.hpp"
#include "Sources/Quendra/Settings/ModelStatus.hpp"

namespace quendra {

// Frozen microphone test readings.
struct MicPreview {
    std::vector<Microphone> devices;
    std::string uid;
    float level = 0;
    std::vector<float> levels;
    bool anySound = false;
    double seconds = 0;
};

struct SetupPreview {
    SetupFlow flow = SetupFlow::setup;
    SetupPage page = SetupPage::welcome;
    PermissionState permission = PermissionState::notAsked;  // both microphone and accessibility
    Practice practice;
    bool powerOn = false;  // the wake switch
    std::optional<std::string> wakePaused;  // the switch on but no microphone serves it
    std::string send;      // the send phrase shown
    std::string wake;      // the wake phrase shown
    std::optional<ModelStatus> model;
    std::optional<bool> modelOnDisk;
    MicPreview mic;
    std::optional<std::string> wrongKey;  // the wrong-key hint shown
};

struct SetupPreviewEntry {
    std::string name;  // the image's file name without suffix and ".png"
    SetupPreview preview;
};

namespace SetupPreviews {
// The 30 named states in drawing order, their phrases built from the command word in force,
// asked again for each entry ("Quenny" gives "Hey Quenny" and "quenny send", any other word
// itself and "<word> send").
std::vector<SetupPreviewEntry> entries(const std::function<std::string()>& commandWord);
}  // namespace SetupPreviews

}  // namespace quendra
