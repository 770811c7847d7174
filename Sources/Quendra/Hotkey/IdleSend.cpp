#include "Sources/Quendra/Hotkey/IdleSend.hpp"

#include <cmath>

namespace quendra::IdleSend {

Outcome decide(std::chrono::system_clock::time_point now, const std::optional<Last>& last,
               std::optional<int32_t> frontPid) {
    constexpr double kLimitSeconds = 120;
    if (!last) return NoDictation{};
    double age = std::chrono::duration<double>(now - last->at).count();
    if (age >= kLimitSeconds) return TooOld{std::llround(age)};
    if (!frontPid || *frontPid != last->pid) return OtherApp{};
    if (last->sent) return AlreadySent{};
    return Send{};
}

}  // namespace quendra::IdleSend
