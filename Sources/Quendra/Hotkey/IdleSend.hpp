#pragma once
// What a phrase said on its own after a dictation (the send phrase, or "delete that") may do
// with the dictation pasted last.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace quendra::IdleSend {

struct TooOld {
    int64_t seconds = 0;  // the last dictation's age, rounded to whole seconds
    bool operator==(const TooOld&) const = default;
};
struct Send { bool operator==(const Send&) const = default; };
struct NoDictation { bool operator==(const NoDictation&) const = default; };
struct OtherApp { bool operator==(const OtherApp&) const = default; };
struct AlreadySent { bool operator==(const AlreadySent&) const = default; };

// Only `Send` lets the phrase act; the others say why it may not.
using Outcome = std::variant<TooOld, Send, NoDictation, OtherApp, AlreadySent>;

// The dictation pasted last: the process it went into, when, and whether Return was pressed for it.
struct Last {
    int32_t pid = 0;
    std::chrono::system_clock::time_point at;
    bool sent = false;
    bool operator==(const Last&) const = default;
};

// Within 120 s the phrase may act when the same application is still in front and the dictation
// was not sent yet; an older one is `TooOld` whatever is in front. A clock that went back counts
// as within.
Outcome decide(std::chrono::system_clock::time_point now, const std::optional<Last>& last,
               std::optional<int32_t> frontPid);

// Why "delete that" cannot undo the last dictation; nothing when it can.
std::optional<std::string> undoReason(const Outcome& outcome);
// Why the send phrase said on its own may not press Return; nothing when it may.
std::optional<std::string> sendReason(const Outcome& outcome);

}  // namespace quendra::IdleSend
