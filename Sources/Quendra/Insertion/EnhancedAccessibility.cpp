/*
 * Turns the enhanced-interface switch on for the listed apps and keeps, per process id, the time
 * of the first attempt in requests_. A first call sets the switch and reads it back; later calls
 * answer from the stored time alone. A failed attempt erases its entry, which is what makes the
 * next call try again.
 */
#include "Sources/Quendra/Insertion/EnhancedAccessibility.hpp"

namespace quendra {

namespace Attribute = accessibility::Attribute;
using Case = EnhancedAccessibility::Result::Case;

const std::set<std::string>& EnhancedAccessibility::apps() {
    static const std::set<std::string> identifiers{"com.openai.codex"};
    return identifiers;
}

EnhancedAccessibility::Result EnhancedAccessibility::enable(int32_t pid, double now) {
    auto app = workspace_.runningApplication(pid);
    if (!app || !app->bundleIdentifier || !apps().count(*app->bundleIdentifier)) return {Case::notListed};
    std::optional<double> earlier;
    {
        // The time is stored before the switch is set, so a second thread asking for the same pid
        // finds it and sends no request of its own.
        std::lock_guard lock(lock_);
        auto found = requests_.find(pid);
        if (found != requests_.end()) earlier = found->second;
        else requests_[pid] = now;
    }
    if (earlier) {
        // First asked at 10.0 and again at 11.0, 2.5 - 1.0 = 1.5 s are left; from 12.5 on the
        // answer is alreadyOn.
        const double left = settlingSeconds - (now - *earlier);
        return left > 0 ? Result{Case::justTurnedOn, left} : Result{Case::alreadyOn};
    }
    auto element = accessibility_.applicationElement(pid);
    accessibility_.setMessagingTimeout(element, 0.25f);
    const int32_t setError = accessibility_.setAttributeValue(element, Attribute::enhancedUserInterface,
                                                              accessibility::Value{true});
    auto readBack = accessibility_.copyAttributeValue(element, Attribute::enhancedUserInterface);
    // Success is judged by the value read back; setError only travels along in a failed result.
    if (readBack.error == accessibility::AXError::success && readBack.value && readBack.value->flag() &&
        *readBack.value->flag())
        return {Case::justTurnedOn, settlingSeconds};
    {
        std::lock_guard lock(lock_);
        requests_.erase(pid);
    }
    return {Case::failed, 0, setError};
}

std::string EnhancedAccessibility::describe(const Result& result) {
    switch (result.value) {
    case Case::justTurnedOn: return "enhanced accessibility just turned on";
    case Case::failed: return "enhanced accessibility could not be set (error " + std::to_string(result.error) + ")";
    case Case::alreadyOn: return "enhanced accessibility on";
    case Case::notListed: break;
    }
    return "not an app with enhanced accessibility";
}

}  // namespace quendra
