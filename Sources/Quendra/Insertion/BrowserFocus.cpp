/*
 * Works out the kind of the focused element in two rounds of accessibility reads: the application
 * element gives the focused element, and that element gives its role, subrole and editable
 * ancestor. check() calls enableManualAccessibility() first, because classify() needs to know
 * whether the switch was set during this very check. The process ids already handled are kept
 * between calls behind a mutex, while copyAttributes() and classify() are static and work from
 * their arguments alone.
 */
#include "Sources/Quendra/Insertion/BrowserFocus.hpp"

#include <algorithm>

namespace quendra {

using accessibility::Value;
namespace Attribute = accessibility::Attribute;

namespace {

constexpr float focusReadTimeout = 0.2f;
constexpr float switchReadTimeout = 0.25f;

// compare() cuts the range at the end of the text, so a text shorter than the prefix counts as
// unequal and nothing is thrown.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// An empty slot and a value without text both become nullopt, so classify() meets a single form of
// "no answer".
std::optional<std::string> textOf(const std::optional<Value>& value) {
    if (!value || !value->text()) return std::nullopt;
    return *value->text();
}

}  // namespace

std::string describe(BrowserFocus::Kind kind) {
    switch (kind) {
    case BrowserFocus::Kind::textBox: return "textBox";
    case BrowserFocus::Kind::notTextBox: return "notTextBox";
    case BrowserFocus::Kind::unknown: break;
    }
    return "unknown";
}

BrowserFocus::Kind BrowserFocus::check(int32_t pid, const std::optional<std::string>& bundleIdentifier) {
    const bool justSwitchedOn = enableManualAccessibility(pid, bundleIdentifier) == "manual-set";
    auto focused = copyAttributes(accessibility_, accessibility_.applicationElement(pid),
                                  {Attribute::focusedUIElement}, focusReadTimeout);
    // A failed read must not end as notTextBox, since that kind holds the paste back.
    if (!focused[0] || !focused[0]->element()) return Kind::unknown;
    auto values = copyAttributes(accessibility_, *focused[0]->element(),
                                 {Attribute::role, Attribute::subrole, Attribute::editableAncestor}, focusReadTimeout);
    // The slots follow the names asked for: 0 role, 1 subrole, 2 editable ancestor. Any element in
    // slot 2 is enough; it is not looked into.
    const bool hasEditableAncestor = values[2] && values[2]->element();
    return classify(textOf(values[0]), textOf(values[1]), hasEditableAncestor, justSwitchedOn);
}

std::string BrowserFocus::enableManualAccessibility(int32_t pid, const std::optional<std::string>& bundleIdentifier) {
    // The prefix also covers longer identifiers such as com.apple.SafariTechnologyPreview. The
    // process id is not recorded on this path.
    if (bundleIdentifier && startsWith(*bundleIdentifier, "com.apple.Safari")) return "safari";
    {
        // The insert picks one winner among concurrent calls for a process. The lock ends with
        // this block, so no other caller waits on it during the accessibility calls below.
        std::lock_guard lock(manualLock_);
        if (!manualPids_.insert(pid).second) return "manual-on";
    }
    auto app = accessibility_.applicationElement(pid);
    accessibility_.setMessagingTimeout(app, switchReadTimeout);
    auto current = accessibility_.copyAttributeValue(app, Attribute::manualAccessibility);
    if (current.error == accessibility::AXError::success && current.value && current.value->flag() &&
        *current.value->flag())
        return "manual-on";
    accessibility_.setAttributeValue(app, Attribute::manualAccessibility, Value{true});
    return "manual-set";
}

std::vector<std::optional<Value>> BrowserFocus::copyAttributes(accessibility::AccessibilityService& accessibility,
                                                               const accessibility::Element& element,
                                                               const std::vector<std::string>& names,
                                                               float timeoutSeconds) {
    accessibility.setMessagingTimeout(element, std::max(timeoutSeconds, 0.01f));
    std::vector<std::optional<Value>> slots(names.size());
    auto answer = accessibility.copyMultipleAttributeValues(element, names);
    // The size check keeps the loop below from indexing past a short answer.
    if (answer.error != accessibility::AXError::success || answer.values.size() != names.size()) return slots;
    for (size_t i = 0; i < names.size(); ++i)
        if (answer.values[i].error == accessibility::AXError::success) slots[i] = answer.values[i].value;
    return slots;
}

BrowserFocus::Kind BrowserFocus::classify(const std::optional<std::string>& role,
                                          const std::optional<std::string>& subrole, bool hasEditableAncestor,
                                          bool justSwitchedOn) {
    // Comes before the role tests: a link read in the check that set the switch gives unknown, not
    // notTextBox.
    if (justSwitchedOn) return Kind::unknown;
    if (!role || role->empty()) return Kind::unknown;
    static const std::set<std::string> textRoles{"AXTextArea", "AXTextField", "AXComboBox", "AXSearchField"};
    if (textRoles.count(*role)) return Kind::textBox;
    if (subrole && (*subrole == "AXSearchField" || *subrole == "AXSecureTextField")) return Kind::textBox;
    if (hasEditableAncestor) return Kind::textBox;
    return Kind::notTextBox;
}

}  // namespace quendra
