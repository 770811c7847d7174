#pragma once
// The wake listener's most recent audio, so that a dictation the wake phrase started can begin
// with what the listener already heard. Positions count the listener's samples since its start:
// chunk n (from 1) covers positions (n - 1) * 4096 up to n * 4096.
#include "Platform/Foundation/Dates.hpp"

#include <optional>
#include <span>
#include <vector>

namespace quendra::WakeAudio {

struct Ring {
    static constexpr size_t kMost = 112000;  // 7 s: more is cut back to 6 s
    static constexpr size_t kKept = 96000;

    std::vector<float> samples;
    long long end = 0;                       // the position just after the newest sample
    std::optional<foundation::Date> endAt;   // when the newest sample arrived

    void append(std::span<const float> newest, foundation::Date at);
    long long firstPosition() const { return end - (long long)samples.size(); }
};

// The ring's samples from position `from` up to the moment `until`; nothing when the ring holds
// no audio, `until` lies after its newest sample, or `from` is no longer (or not yet) in it.
std::optional<std::vector<float>> heardAudio(const Ring& ring, long long from, foundation::Date until);

}  // namespace quendra::WakeAudio
