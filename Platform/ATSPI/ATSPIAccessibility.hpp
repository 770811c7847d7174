#pragma once
// Accessibility on Linux through AT-SPI 2 (libatspi on the accessibility bus). Trusted means the
// accessibility bus is up and the session's switch (`org.a11y.Status.IsEnabled`) is on; the
// service turns the switch on when it starts, which also makes Chromium, Electron and Qt apps
// build their trees. Elements are AT-SPI objects: the system-wide element answers the focused
// element (of the application with the active window), an application element (by pid) its
// role, name, windows, focused element and window, and other elements their role ("AXTextField",
// ...), subrole ("AXSecureTextField" for password fields), name, parent, children, window,
// editable ancestor, value, selected text, selected range, caret and character count. Password
// fields never give their text, length or caret. Values are not written (text goes in by paste).
//
// All of libatspi runs on one thread of its own; every read waits at most the element's
// messaging time-out, and an application that does not answer in that time gives
// `AXError::cannotComplete`, so a hung application never holds a caller up for longer.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "Platform/Accessibility/Accessibility.hpp"

namespace accessibility {

class ATSPISession;
class GLibWorker;

class ATSPIAccessibility final : public AccessibilityService {
public:
    static constexpr float defaultTimeoutSeconds = 2;

    ATSPIAccessibility();
    ~ATSPIAccessibility() override;

    bool isProcessTrusted(bool prompt) override;
    Element systemWideElement() override;
    Element applicationElement(int32_t processIdentifier) override;
    int32_t setMessagingTimeout(const Element& element, float seconds) override;
    AttributeResult copyAttributeValue(const Element& element, const std::string& attribute) override;
    // Nothing is written: every attribute is unsupported.
    int32_t setAttributeValue(const Element& element, const std::string& attribute, const Value& value) override;
    bool switchedOnBySelf() override { return switchedOn_; }

private:
    float timeout(const Element& element) const;

    std::unique_ptr<ATSPISession> session_;  // made, used and ended on the worker's thread
    std::unique_ptr<GLibWorker> worker_;
    mutable std::mutex lock_;
    std::map<std::pair<int32_t, uint64_t>, float> timeouts_;
    std::atomic<bool> lastTrusted_{false};
    std::atomic<bool> switchedOn_{false};
};

}  // namespace accessibility
