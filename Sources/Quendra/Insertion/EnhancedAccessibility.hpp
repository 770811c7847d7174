#pragma once
// The enhanced-interface switch ("AXEnhancedUserInterface") that a few apps need before their
// focused element and selection can be read. It is set once per process and run; the answer
// says how much of the 2.5 s the app's tree takes to settle is left. Times are the clock's
// monotonic seconds.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/Workspace.hpp"

namespace quendra {

class EnhancedAccessibility {
public:
    struct Result {
        enum class Case { justTurnedOn, failed, alreadyOn, notListed };
        Case value = Case::notListed;
        double wait = 0;     // justTurnedOn: seconds left to wait
        int32_t error = 0;   // failed: the accessibility error of the set
        bool operator==(const Result&) const = default;
    };
    static constexpr double settlingSeconds = 2.5;

    // The apps that get the switch.
    static const std::set<std::string>& apps();

    EnhancedAccessibility(accessibility::AccessibilityService& accessibility, const appkit::Workspace& workspace)
        : accessibility_(accessibility), workspace_(workspace) {}

    // Sets the switch for the process the first time (a refused set is tried again next time);
    // later calls only tell the time left.
    Result enable(int32_t pid, double now);

    // The text for the log.
    static std::string describe(const Result& result);

private:
    accessibility::AccessibilityService& accessibility_;
    const appkit::Workspace& workspace_;
    std::mutex lock_;
    std::map<int32_t, double> requests_;
};

}  // namespace quendra
