#pragma once
// The AT-SPI side of the accessibility service, used only on its worker thread (libatspi is not
// thread-safe): the connection to the accessibility bus, the elements handed out, the
// applications by process id, the focused element, and the answers to attribute reads. A
// private header of this folder: libatspi's types are only named here, never included.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/ATSPI/ElementTable.hpp"
#include "Platform/Accessibility/Accessibility.hpp"

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEventListener AtspiEventListener;

namespace accessibility {

// The time one read of the service may take; every D-Bus call made for it waits at most what is
// left of it.
class CallBudget {
public:
    explicit CallBudget(double seconds)
        : total_(seconds),
          end_(std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds))) {}
    // Gives libatspi's calls what is left; false when nothing is.
    bool arm() const;
    // Less than the millisecond a D-Bus time-out can count is left.
    bool spent() const { return std::chrono::steady_clock::now() + std::chrono::milliseconds(1) >= end_; }
    double total() const { return total_; }
    // At most `seconds` of what is left.
    CallBudget share(double seconds) const;
    // The error of a call that failed: the time-out once the budget is spent, else `otherwise`.
    int32_t failure(int32_t otherwise) const { return spent() ? AXError::cannotComplete : otherwise; }

private:
    double total_;
    std::chrono::steady_clock::time_point end_;
};

// One reference to a libatspi object, released at the end.
struct ObjectRelease {
    void operator()(AtspiAccessible* object) const;
};
using ObjectRef = std::unique_ptr<AtspiAccessible, ObjectRelease>;

class ATSPISession {
public:
    static constexpr uint64_t systemWideId = 1;
    static constexpr uint64_t applicationId = 2;

    ATSPISession();
    ~ATSPISession();
    ATSPISession(const ATSPISession&) = delete;
    ATSPISession& operator=(const ATSPISession&) = delete;

    // Connected to the accessibility bus (connecting again when it was not, at most every 2 s)
    // and the session's switch on; with `prompt` a switch found off is turned on.
    bool trusted(bool prompt, int timeoutMilliseconds);
    AttributeResult copy(const Element& element, const std::string& attribute, const CallBudget& budget);

    // Called by the focus listener.
    void noteFocus(AtspiAccessible* object, bool focused);

private:
    bool connect();
    // Elements and objects. An application's root object is the application element.
    std::optional<Element> elementOf(AtspiAccessible* object, const CallBudget& budget);
    AtspiAccessible* objectOf(const Element& element);
    AttributeResult elementValue(AtspiAccessible* object, const CallBudget& budget);
    AttributeResult elementList(AtspiAccessible* parent, const CallBudget& budget);
    std::optional<int32_t> processOf(AtspiAccessible* object, const CallBudget& budget);
    bool isOwnProcess(AtspiAccessible* object, const CallBudget& budget);
    ObjectRef applicationOf(int32_t pid, const CallBudget& budget, int32_t& error);
    ObjectRef parentOf(AtspiAccessible* object, const CallBudget& budget);

    // Focus.
    ObjectRef focusedIn(AtspiAccessible* application, const CallBudget& budget);
    ObjectRef activeWindowOf(AtspiAccessible* application, const CallBudget& budget);
    ObjectRef focusedBelow(AtspiAccessible* top, const CallBudget& budget);
    AttributeResult systemWideFocus(const CallBudget& budget);

    // The answers.
    AttributeResult applicationAttribute(AtspiAccessible* application, const std::string& attribute,
                                         const CallBudget& budget);
    AttributeResult objectAttribute(AtspiAccessible* object, const std::string& attribute, const CallBudget& budget);
    AttributeResult textAttribute(AtspiAccessible* object, const std::string& attribute, const CallBudget& budget);
    AttributeResult windowOf(AtspiAccessible* object, const CallBudget& budget);
    AttributeResult editableAncestorOf(AtspiAccessible* object, const CallBudget& budget);

    bool connected_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastAttempt_;
    AtspiEventListener* focusListener_ = nullptr;
    ObjectRef lastFocused_;
    ElementTable elements_{4096};
    std::map<std::string, int32_t> processByBusName_;
};

}  // namespace accessibility
