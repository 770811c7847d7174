#pragma once
// The plain verdict of a microphone test from its device list, the permission and the levels
// heard so far, and the step the speech model is at.
#include <optional>
#include <span>
#include <vector>

#include "Sources/Quendra/Onboarding/SetupChecks.hpp"

namespace quendra {

struct Microphone;
struct ModelStatus;

enum class MicVerdict { noDevice, denied, notAsked, listening, silent, quiet, heard };

// First match wins: no devices (before the permission), not asked or waiting, denied; then
// three levels of at least 0.35 in a row anywhere in the history are heard; with sound, quiet
// from 8 s; without any, silent from 4 s; else still listening.
MicVerdict decideMicVerdict(std::span<const Microphone> devices, PermissionState permission,
                            std::span<const float> levels, bool anySound, double seconds);

enum class ModelStep { checking, downloading, making, loading, ready, failed };

// Ready and failed as the status says; while loading, the download's step where one is under way
// (its bytes, or the set made of them), else checking until the files' presence is known, then
// downloading or loading.
ModelStep decideModelStep(const ModelStatus& status, std::optional<bool> modelOnDisk);

}  // namespace quendra
