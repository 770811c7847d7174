#pragma once
// The speech model's state as the application shows it; never stored.
#include <cstdint>
#include <optional>
#include <string>

namespace quendra {

// How far a download of the speech model has got: its bytes on disk of the listed files' total,
// as the hub counts them, and the rate they arrive at (none until a second of them was seen);
// once they are all in, the set made from them on this computer; then the set loading.
struct ModelDownload {
    enum class Stage { downloading, making, loading };
    Stage stage = Stage::downloading;
    std::int64_t completedBytes = 0;
    std::int64_t totalBytes = 0;
    std::optional<double> bytesPerSecond;

    static ModelDownload bytes(std::int64_t completed, std::int64_t total, std::optional<double> perSecond = {}) {
        return {Stage::downloading, completed, total, perSecond};
    }
    static ModelDownload at(Stage stage) { return {stage, 0, 0, std::nullopt}; }
    bool operator==(const ModelDownload&) const = default;
};

struct ModelStatus {
    enum class Kind { loading, ready, failed };
    Kind kind = Kind::loading;
    std::string message;  // the failure's message; empty otherwise
    // A failure where no server answered at all (no connection); false when one answered (a
    // refusal) or the fault is this machine's (a damaged set, a full disk).
    bool connectionFailed = false;
    // What a download of the set being loaded would fetch, as the texts give it ("0.6 GB"): the
    // product's set from a mirror, or the maker's checkpoint the set is made from.
    std::string downloadSize = "0.6 GB";
    // While loading: the download under way, none before its first bytes are known.
    std::optional<ModelDownload> download;

    static ModelStatus loading() { return {}; }
    static ModelStatus loading(std::string downloadSize) {
        return {Kind::loading, {}, false, std::move(downloadSize), {}};
    }
    static ModelStatus ready() {
        ModelStatus status;
        status.kind = Kind::ready;
        return status;
    }
    static ModelStatus failed(std::string message, bool connectionFailed = true) {
        return {Kind::failed, std::move(message), connectionFailed, {}, {}};
    }
    bool operator==(const ModelStatus&) const = default;
};

}  // namespace quendra
