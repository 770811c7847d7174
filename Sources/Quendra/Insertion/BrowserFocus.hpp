#pragma once
// Whether a browser's focused element is a text box, asked before a dictation is pasted into it:
// a paste key sent to a link, a button or the page reaches no field. Before its first look at a
// browser the check switches the browser's own accessibility tree on ("AXManualAccessibility"),
// once per process and run. On AT-SPI the switch has no counterpart: setting it fails, which
// the answers below treat as "just switched on" for the first check.
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Accessibility/Accessibility.hpp"

namespace quendra {

class BrowserFocus {
public:
    // Only notTextBox ever holds a paste back; unknown is the answer whenever the check cannot tell.
    enum class Kind { textBox, notTextBox, unknown };

    explicit BrowserFocus(accessibility::AccessibilityService& accessibility) : accessibility_(accessibility) {}

    // The kind of the focused element of the app; every read is bounded by 0.2 s.
    Kind check(int32_t pid, const std::optional<std::string>& bundleIdentifier);

    // Requests the app's tree once per process: "safari" (nothing requested), "manual-on"
    // (already on, or already requested in this run) or "manual-set" (switched on now).
    std::string enableManualAccessibility(int32_t pid, const std::optional<std::string>& bundleIdentifier);

    // The values of several attributes of one element in the order of `names`, always one slot
    // per name; a failed or partial answer leaves every slot empty. The time-out is at least 0.01 s.
    static std::vector<std::optional<accessibility::Value>> copyAttributes(
        accessibility::AccessibilityService& accessibility, const accessibility::Element& element,
        const std::vector<std::string>& names, float timeoutSeconds);

    static Kind classify(const std::optional<std::string>& role, const std::optional<std::string>& subrole,
                         bool hasEditableAncestor, bool justSwitchedOn);

    // The self-test suite "browser focus": one line per check and a closing line.
    static bool selfTest();

private:
    accessibility::AccessibilityService& accessibility_;
    std::mutex manualLock_;
    std::set<int32_t> manualPids_;
};

// "textBox", "notTextBox", "unknown".
std::string describe(BrowserFocus::Kind kind);

}  // namespace quendra
