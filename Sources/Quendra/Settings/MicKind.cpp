/*
 * Builds the full order of microphone kinds by adding the stored names first and then every kind,
 * with one helper that refuses repeats.
 */
#include "Sources/Quendra/Settings/MicKind.hpp"

#include <algorithm>

namespace quendra::MicKindOrder {

std::vector<MicKind> order(const std::optional<std::vector<std::string>>& names) {
    std::vector<MicKind> kinds;
    auto add = [&](MicKind kind) {
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    };
    if (names)
        for (const auto& name : *names)
            if (auto kind = foundation::fromRawValue<MicKind>(name)) add(*kind);
    // After a stored "usb" this adds headphones, display and builtIn.
    for (MicKind kind : foundation::allCases<MicKind>()) add(kind);
    return kinds;
}

}  // namespace quendra::MicKindOrder
