/*
 * Answers questions about a model version by plain lookups: switches give the repository, blank id
 * and name, and the two predicates at the end decide layer count and encoder width. Parsing a name
 * runs the name lookup over the version list, so a new version must be in both the list and the
 * name switch before it can be parsed.
 */
#include "Velomir/ASR/AsrModelVersion.hpp"

namespace velomir {

const std::vector<AsrModelVersion>& allAsrModelVersions() {
    using enum AsrModelVersion;
    // Built on the first call and then shared, so the returned reference stays valid for later
    // callers.
    static const std::vector<AsrModelVersion> versions = {v2,       v3,         redux, ultra,
                                                          tavishe2, tdtCtc110m, tdtJa};
    return versions;
}

Repo repo(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v2: return Repo::parakeetV2;
    case AsrModelVersion::v3: return Repo::parakeetV3;
    case AsrModelVersion::redux: return Repo::parakeetRedux;
    case AsrModelVersion::ultra: return Repo::parakeetUltra;
    case AsrModelVersion::tavishe2: return Repo::tavishe2;
    case AsrModelVersion::tdtCtc110m: return Repo::parakeetTdtCtc110m;
    case AsrModelVersion::tdtJa: return Repo::parakeetJa;
    }
    // Reached just by a value outside the enumerators, such as one cast from an integer.
    return Repo::parakeetV3;
}

int blankId(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m: return 1024;
    case AsrModelVersion::tdtJa: return 3072;
    // Covers v3, redux, ultra and tavishe2; a new version lands here too unless it gets its own
    // case.
    default: return 8192;
    }
}

int decoderLayers(AsrModelVersion version) { return hasFusedEncoder(version) ? 1 : 2; }

const char* name(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v2: return "v2";
    case AsrModelVersion::v3: return "v3";
    case AsrModelVersion::redux: return "redux";
    case AsrModelVersion::ultra: return "ultra";
    case AsrModelVersion::tavishe2: return "tavishe2";
    case AsrModelVersion::tdtCtc110m: return "tdtCtc110m";
    case AsrModelVersion::tdtJa: return "tdtJa";
    }
    return "unknown";
}

std::optional<AsrModelVersion> asrModelVersionNamed(std::string_view text) {
    // The comparison is exact and case-sensitive: "v2" is found, while "V2" and "unknown" give
    // nothing.
    for (const auto version : allAsrModelVersions())
        if (text == name(version)) return version;
    return std::nullopt;
}

int encoderHiddenSize(AsrModelVersion version) { return hasFusedEncoder(version) ? 512 : 1024; }

bool isV3Family(AsrModelVersion version) {
    return version == AsrModelVersion::v3 || version == AsrModelVersion::redux ||
           version == AsrModelVersion::ultra || version == AsrModelVersion::tavishe2;
}

bool hasFusedEncoder(AsrModelVersion version) { return version == AsrModelVersion::tdtCtc110m; }

}  // namespace velomir
