#pragma once
// `quendra --read-probe <app id> [--length]`: asks a running app for its newest reply the way a
// read does and prints what would be spoken (or its size), or why nothing was found.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace accessibility {
class AccessibilityService;
}
namespace appkit {
class Workspace;
}

namespace quendra {

class EnhancedAccessibility;

// "12 chars, 2 lines" (lines: the non-empty pieces between line breaks); none for none.
std::optional<std::string> textSizeSummary(const std::optional<std::string>& text);

struct ReadProbeDesktop {
    const appkit::Workspace& workspace;
    accessibility::AccessibilityService& accessibility;
    EnhancedAccessibility& enhanced;
    std::function<double()> now;  // monotonic seconds
    std::function<void(double)> sleep;
};

// The probe's lines, and its exit status (1: no app with that identifier runs).
struct ReadProbeResult {
    std::vector<std::string> lines;
    int status = 0;
};
ReadProbeResult readProbe(const ReadProbeDesktop& desktop, const std::string& identifier, bool length,
                          bool skipNonSpeech);

int runReadProbeMode(const std::vector<std::string>& arguments);

}  // namespace quendra
