#pragma once
// Accessibility over the in-memory desktop's model: the system-wide element leads to the front
// app's focused field; apps, windows and fields answer the attributes the callers read, with
// time-outs when an app or an element answers slower than the element's messaging time-out
// (a slow element's answer moves the desktop's clock on).
#include <map>
#include <utility>

#include "Platform/Accessibility/Accessibility.hpp"

namespace foundation {
class ManualClock;
}

namespace desktop {

class DesktopModel;
class MemoryWorkspace;

class MemoryAccessibility final : public accessibility::AccessibilityService {
public:
    static constexpr uint64_t systemWideId = 1;
    static constexpr uint64_t applicationId = 2;
    static constexpr float defaultTimeoutSeconds = 6;

    MemoryAccessibility(DesktopModel& model, MemoryWorkspace& workspace) : model_(model), workspace_(workspace) {}
    void setTrusted(bool trusted) { trusted_ = trusted; }
    // Whether this process is to have switched the session's accessibility on.
    void setSwitchedOnBySelf(bool switchedOn) { switchedOn_ = switchedOn; }
    // The clock a slow element's answer moves on (the desktop's own).
    void setClock(foundation::ManualClock* clock) { clock_ = clock; }
    int promptCount() const { return prompts_; }

    bool isProcessTrusted(bool prompt) override;
    accessibility::Element systemWideElement() override { return {0, systemWideId}; }
    accessibility::Element applicationElement(int32_t processIdentifier) override { return {processIdentifier, applicationId}; }
    int32_t setMessagingTimeout(const accessibility::Element& element, float seconds) override;
    accessibility::AttributeResult copyAttributeValue(const accessibility::Element& element,
                                                      const std::string& attribute) override;
    int32_t setAttributeValue(const accessibility::Element& element, const std::string& attribute,
                              const accessibility::Value& value) override;
    bool switchedOnBySelf() override { return switchedOn_; }

private:
    float timeout(const accessibility::Element& element) const;
    std::optional<accessibility::Element> focusedElementOf(int32_t pid);
    accessibility::AttributeResult applicationAttribute(int32_t pid, const std::string& attribute);
    accessibility::AttributeResult windowAttribute(int32_t pid, uint64_t id, const std::string& attribute);
    accessibility::AttributeResult fieldAttribute(int32_t pid, uint64_t id, const std::string& attribute);

    DesktopModel& model_;
    MemoryWorkspace& workspace_;
    foundation::ManualClock* clock_ = nullptr;
    bool trusted_ = true;
    bool switchedOn_ = false;
    int prompts_ = 0;
    std::map<std::pair<int32_t, uint64_t>, float> timeouts_;
};

}  // namespace desktop
