#pragma once
// The guide panel's looping demonstrations as plain values: a phase from the wall clock (so a
// demonstration never restarts when shown again and those with one period run in step), the
// switch demonstration's pose, the dragged icon's ghost and the waiting dot's pulse. No phase
// is the still picture, drawn when the panel is a still or Reduce Motion is on.
#include <chrono>
#include <optional>

namespace quendra::GuideAnimation {

inline constexpr double switchPeriod = 3.2, dragPeriod = 3.6, pulsePeriod = 1.4;

// Whether Reduce Motion is on for the guide; off unless set (the desktop tells no such setting).
bool reduceMotion();
void setReduceMotion(bool on);

bool animates(bool still, bool reduceMotion);
// (t mod period) / period, t in seconds since 1 January 2001 UTC; none when not animating.
std::optional<double> phase(bool animates, double period, std::chrono::system_clock::time_point time);

struct SwitchPose {
    bool switchOn = true;
    double pointerX = -6, pointerY = -4, pointerScale = 1, pointerOpacity = 1;
    bool operator==(const SwitchPose&) const = default;
};
// The pointer glides in, presses (deepest at 0.42), the switch turns on at 0.44, rests, leaves.
SwitchPose switchPose(std::optional<double> phase);

struct Ghost {
    double x = 0, opacity = 0;
    bool operator==(const Ghost&) const = default;
};
// The ghost icon fades in, slides `distance` toward the list and fades out once a loop.
Ghost dragGhost(std::optional<double> phase, double distance);

// The waiting dot: opaque at the loop's ends, 0.3 in its middle.
double pulseOpacity(std::optional<double> phase);

}  // namespace quendra::GuideAnimation
