#pragma once
// The speech model's state as the application shows it; never stored.
#include <string>

namespace quendra {

struct ModelStatus {
    enum class Kind { loading, ready, failed };
    Kind kind = Kind::loading;
    std::string message;  // the failure's message; empty otherwise

    static ModelStatus loading() { return {}; }
    static ModelStatus ready() { return {Kind::ready, {}}; }
    static ModelStatus failed(std::string message) { return {Kind::failed, std::move(message)}; }
    bool operator==(const ModelStatus&) const = default;
};

}  // namespace quendra
