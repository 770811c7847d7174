#pragma once
// The published token-and-duration model versions and what follows from each: its model
// repository, blank token, prediction-network depth and encoder width.
#include "Velomir/ModelHub/Repo.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace velomir {

enum class AsrModelVersion { v2, v3, redux, ultra, tavishe2, tdtCtc110m, tdtJa };

// The seven versions in declaration order.
const std::vector<AsrModelVersion>& allAsrModelVersions();

// The case's name as written here ("v2", "tdtCtc110m", ...), for log lines.
const char* name(AsrModelVersion version);
// The version whose name is exactly `text`, or nothing.
std::optional<AsrModelVersion> asrModelVersionNamed(std::string_view text);
Repo repo(AsrModelVersion version);
int blankId(AsrModelVersion version);
int decoderLayers(AsrModelVersion version);      // 1 for tdtCtc110m, else 2
int encoderHiddenSize(AsrModelVersion version);  // 512 for tdtCtc110m, else 1024
bool isV3Family(AsrModelVersion version);        // the versions with "JointDecisionv3.mlmodelc"
bool hasFusedEncoder(AsrModelVersion version);   // tdtCtc110m: the front end yields encoder frames

}  // namespace velomir
