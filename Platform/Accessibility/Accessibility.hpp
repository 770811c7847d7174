#pragma once
// The accessibility interface: whether this process is trusted, the system-wide element and an
// application's element, per-element time-outs, and reading and setting element attributes
// under the names and error codes the callers use ("AXFocusedUIElement", -25204 for a
// time-out). `systemAccessibility()` is the process's service: AT-SPI over D-Bus on Linux
// (Platform/ATSPI).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/AppKit/Geometry.hpp"

namespace accessibility {

namespace AXError {
inline constexpr int32_t success = 0;
inline constexpr int32_t failure = -25200;
inline constexpr int32_t illegalArgument = -25201;
inline constexpr int32_t invalidUIElement = -25202;
inline constexpr int32_t cannotComplete = -25204;  // the application did not answer in time
inline constexpr int32_t attributeUnsupported = -25205;
inline constexpr int32_t apiDisabled = -25211;
inline constexpr int32_t noValue = -25212;
}  // namespace AXError

namespace Attribute {
inline constexpr const char* focusedUIElement = "AXFocusedUIElement";
inline constexpr const char* focusedWindow = "AXFocusedWindow";
inline constexpr const char* mainWindow = "AXMainWindow";
inline constexpr const char* selectedText = "AXSelectedText";
inline constexpr const char* selectedTextRange = "AXSelectedTextRange";  // a TextRange; empty at the caret
inline constexpr const char* caretOffset = "AXCaretOffset";              // characters before the caret
inline constexpr const char* value = "AXValue";
inline constexpr const char* role = "AXRole";
inline constexpr const char* subrole = "AXSubrole";
inline constexpr const char* title = "AXTitle";    // the element's accessible name
inline constexpr const char* description = "AXDescription";  // the element's accessible description
inline constexpr const char* position = "AXPosition";        // a Point: the top left corner on the screen
inline constexpr const char* size = "AXSize";                // a Size
inline constexpr const char* domClassList = "AXDOMClassList";  // a web element's class names (strings)
inline constexpr const char* window = "AXWindow";  // the window holding the element
inline constexpr const char* frontmost = "AXFrontmost";
inline constexpr const char* editableAncestor = "AXEditableAncestor";
inline constexpr const char* parent = "AXParent";
inline constexpr const char* children = "AXChildren";
inline constexpr const char* url = "AXURL";
inline constexpr const char* numberOfCharacters = "AXNumberOfCharacters";
inline constexpr const char* manualAccessibility = "AXManualAccessibility";
inline constexpr const char* enhancedUserInterface = "AXEnhancedUserInterface";
}  // namespace Attribute

// An element of some application's interface. Copies name the same element.
class Element {
public:
    Element() = default;
    Element(int32_t processIdentifier, uint64_t id) : pid_(processIdentifier), id_(id) {}
    int32_t processIdentifier() const { return pid_; }  // 0 for the system-wide element
    uint64_t id() const { return id_; }
    bool operator==(const Element&) const = default;

private:
    int32_t pid_ = 0;
    uint64_t id_ = 0;
};

using ElementList = std::vector<Element>;

// A stretch of an element's text, counted in characters (Unicode code points).
struct TextRange {
    int64_t location = 0;
    int64_t length = 0;
    bool operator==(const TextRange&) const = default;
};

using StringList = std::vector<std::string>;

// An attribute value: a flag, number, text (a URL is text), an element, a list of elements, a
// range of text, a point, a size or a list of texts.
struct Value {
    std::variant<bool, int64_t, double, std::string, Element, ElementList, TextRange, appkit::Point, appkit::Size,
                 StringList>
        content;
    bool operator==(const Value&) const = default;

    const std::string* text() const { return std::get_if<std::string>(&content); }
    const Element* element() const { return std::get_if<Element>(&content); }
    const bool* flag() const { return std::get_if<bool>(&content); }
    const ElementList* elements() const { return std::get_if<ElementList>(&content); }
    const TextRange* range() const { return std::get_if<TextRange>(&content); }
    const appkit::Point* point() const { return std::get_if<appkit::Point>(&content); }
    const appkit::Size* size() const { return std::get_if<appkit::Size>(&content); }
    const StringList* strings() const { return std::get_if<StringList>(&content); }
};

struct AttributeResult {
    int32_t error = AXError::success;
    std::optional<Value> value;  // present exactly when error is success
};

class AccessibilityService {
public:
    virtual ~AccessibilityService() = default;
    // Whether assistive access is granted; with `prompt` the user is asked when it is not.
    virtual bool isProcessTrusted(bool prompt = false) = 0;
    virtual Element systemWideElement() = 0;
    virtual Element applicationElement(int32_t processIdentifier) = 0;
    // Seconds to wait for the element's application to answer; 0 restores the default.
    virtual int32_t setMessagingTimeout(const Element& element, float seconds) = 0;
    virtual AttributeResult copyAttributeValue(const Element& element, const std::string& attribute) = 0;
    virtual int32_t setAttributeValue(const Element& element, const std::string& attribute, const Value& value) = 0;
    // Whether this process found the session's accessibility off and switched it on: apps that
    // were open before (Qt's read the switch only when they start) stay out of reach until they
    // are started again.
    virtual bool switchedOnBySelf() { return false; }

    // One result per attribute, in order; with `stopOnError` the first failure ends the list
    // and is the whole call's error.
    struct MultipleResult {
        int32_t error = AXError::success;
        std::vector<AttributeResult> values;
    };
    MultipleResult copyMultipleAttributeValues(const Element& element, const std::vector<std::string>& attributes,
                                               bool stopOnError = false);
};

// The accessibility of this desktop, made at the first call (which switches the session's
// accessibility on) and kept for the process.
AccessibilityService& systemAccessibility();

}  // namespace accessibility
