#pragma once
// The speech model's state as the application shows it; never stored.
#include <string>

namespace quendra {

struct ModelStatus {
    enum class Kind { loading, ready, failed };
    Kind kind = Kind::loading;
    std::string message;  // the failure's message; empty otherwise
    // A failure where no server answered at all (no connection); false when one answered (a
    // refusal) or the fault is this machine's (a damaged set, a full disk).
    bool connectionFailed = false;

    static ModelStatus loading() { return {}; }
    static ModelStatus ready() { return {Kind::ready, {}}; }
    static ModelStatus failed(std::string message, bool connectionFailed = true) {
        return {Kind::failed, std::move(message), connectionFailed};
    }
    bool operator==(const ModelStatus&) const = default;
};

}  // namespace quendra
