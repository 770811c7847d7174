#pragma once
// What a phrase said on its own after a dictation (the send phrase, or "delete that") may do
// with the dictation pasted last.
#include <cstdint>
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

}  // namespace quendra::IdleSend
