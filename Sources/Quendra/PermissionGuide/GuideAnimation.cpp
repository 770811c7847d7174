/*
 * Turns the wall clock into a position in a loop, from 0 up to 1, and that position into plain
 * numbers to paint with. Each pose function depends on its arguments alone, so one moment gives
 * one picture. The only state kept is the Reduce Motion flag, which a caller reads and passes on
 * to animates.
 */
#include "Sources/Quendra/PermissionGuide/GuideAnimation.hpp"

#include <algorithm>
#include <cmath>

namespace quendra::GuideAnimation {
namespace {

bool reduceMotionOn = false;
// 1 January 2001 UTC in Unix seconds.
constexpr double referenceDate = 978307200;

}  // namespace

bool reduceMotion() { return reduceMotionOn; }
void setReduceMotion(bool on) { reduceMotionOn = on; }

bool animates(bool still, bool reduceMotion) { return !still && !reduceMotion; }

std::optional<double> phase(bool animates, double period, std::chrono::system_clock::time_point time) {
    if (!animates || period <= 0) return std::nullopt;
    const double t = std::chrono::duration<double>(time.time_since_epoch()).count() - referenceDate;
    double p = std::fmod(t, period) / period;
    // fmod keeps the sign of t, so a time before 2001 comes out negative: t = -1 with a period of
    // 4 gives -0.25, moved up to 0.75.
    if (p < 0) p += 1;
    return p;
}

SwitchPose switchPose(std::optional<double> phase) {
    if (!phase) return {};
    const double p = *phase;
    SwitchPose pose;
    if (p < 0.35) {
        const double d = std::clamp(p / 0.35, 0.0, 1.0);
        pose = {false, 16 - 22 * d, 12 - 16 * d, 1, std::min(p / 0.15, 1.0)};
    } else if (p < 0.48) {
        // k rises from 0 to 1 at 0.42 and falls to 0 at 0.48, so the scale dips from 1 to 0.82 and
        // returns.
        const double k = p < 0.42 ? (p - 0.35) / 0.07 : 1 - (p - 0.42) / 0.06;
        pose = {p >= 0.44, -6, -4, 1 - 0.18 * std::min(k, 1.0), 1};
    } else if (p < 0.85) {
        pose = {true, -6, -4, 1, 1};
    } else {
        const double e = (p - 0.85) / 0.15;
        pose = {true, -6 + 22 * e, -4 + 16 * e, 1, 1 - e};
    }
    return pose;
}

Ghost dragGhost(std::optional<double> phase, double distance) {
    if (!phase) return {};
    const double p = *phase;
    if (p < 0.2) return {0, 0};
    if (p < 0.3) return {distance * (p - 0.2) / 0.6, (p - 0.2) * 0.5 / 0.1};
    if (p < 0.8) return {distance * (p - 0.2) / 0.6, 0.5};
    if (p < 0.9) return {distance, (0.9 - p) * 0.5 / 0.1};
    return {distance, 0};
}

double pulseOpacity(std::optional<double> phase) {
    if (!phase) return 1;
    return 1 - 0.7 * (1 - std::abs(2 * *phase - 1));
}

}  // namespace quendra::GuideAnimation
