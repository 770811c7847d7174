/*
 * Answers accessibility reads and writes from the desktop model, with the error codes a caller
 * must handle. A read passes the permission, application and time-out checks in
 * copyAttributeValue, which then hands it to the application, field or window method by the
 * element's id. Writes go through similar checks and change the model directly, except that
 * activation goes through the workspace. Time-outs are kept per element, by process id and element
 * id.
 */
#include "Platform/Desktop/MemoryAccessibility.hpp"

#include "Platform/Desktop/DesktopModel.hpp"
#include "Platform/Desktop/MemoryWorkspace.hpp"
#include "Platform/Foundation/Clock.hpp"

#include <algorithm>

namespace desktop {

using accessibility::AttributeResult;
using accessibility::Element;
using accessibility::Value;
namespace AXError = accessibility::AXError;
namespace Attribute = accessibility::Attribute;

namespace {

AttributeResult found(Value value) { return {AXError::success, std::move(value)}; }
AttributeResult failed(int32_t error) { return {error, std::nullopt}; }

// Wraps bare model ids as elements of the given process, keeping their order; no ids give a
// successful empty list, not an error.
AttributeResult foundElements(int32_t pid, const std::vector<uint64_t>& ids) {
    accessibility::ElementList list;
    for (uint64_t id : ids) list.emplace_back(pid, id);
    return found(Value{std::move(list)});
}

int64_t characterCount(const std::string& text) {
    int64_t count = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped: "aé" has three bytes
    // and counts as 2.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

bool MemoryAccessibility::isProcessTrusted(bool prompt) {
    // A prompt is counted only while permission is missing, as there is nothing to ask for
    // otherwise.
    if (prompt && !trusted_) ++prompts_;
    return trusted_;
}

int32_t MemoryAccessibility::setMessagingTimeout(const Element& element, float seconds) {
    // Zero is accepted and stored; timeout() reads it as a return to the default.
    if (seconds < 0) return AXError::illegalArgument;
    timeouts_[{element.processIdentifier(), element.id()}] = seconds;
    return AXError::success;
}

// Looks up this exact element only: a time-out set on an application's element does not reach its
// windows or fields.
float MemoryAccessibility::timeout(const Element& element) const {
    auto set = timeouts_.find({element.processIdentifier(), element.id()});
    return set == timeouts_.end() || set->second == 0 ? defaultTimeoutSeconds : set->second;
}

std::optional<Element> MemoryAccessibility::focusedElementOf(int32_t pid) {
    DesktopApp* app = model_.app(pid);
    // focus() stores whatever id it is given, so the field is looked up here before an element is
    // made from it.
    if (!app || !app->focusedField || !model_.field(*app->focusedField)) return std::nullopt;
    return Element(pid, *app->focusedField);
}

AttributeResult MemoryAccessibility::copyAttributeValue(const Element& element, const std::string& attribute) {
    if (!trusted_) return failed(AXError::apiDisabled);
    // The system-wide element answers for the front application.
    int32_t pid = element.id() == systemWideId ? model_.frontPid().value_or(0) : element.processIdentifier();
    DesktopApp* app = model_.app(pid);
    // Must come before the next check: with no front app the system-wide element is still valid
    // and merely has no value, while another element without a running app is invalid.
    if (element.id() == systemWideId && !app) return failed(AXError::noValue);
    if (!app) return failed(AXError::invalidUIElement);
    // Only a slower answer fails: at the default of 6 seconds, an app taking 6 still answers and
    // one taking 6.5 does not.
    if (app->accessibilityAnswerSeconds > timeout(element)) return failed(AXError::cannotComplete);
    if (element.id() == systemWideId) {
        if (attribute != Attribute::focusedUIElement) return failed(AXError::attributeUnsupported);
        auto focused = focusedElementOf(pid);
        return focused ? found(Value{*focused}) : failed(AXError::noValue);
    }
    // The fixed ids 1 and 2 lie below the model's first id, 100, so they cannot hide a field or
    // window.
    if (element.id() == applicationId) return applicationAttribute(pid, attribute);
    if (model_.field(element.id())) return fieldAttribute(pid, element.id(), attribute);
    if (model_.window(element.id())) return windowAttribute(pid, element.id(), attribute);
    return failed(AXError::invalidUIElement);
}

AttributeResult MemoryAccessibility::applicationAttribute(int32_t pid, const std::string& attribute) {
    // Relies on copyAttributeValue having found the running app; the pointer is not checked again.
    DesktopApp& app = *model_.app(pid);
    if (attribute == Attribute::role) return found(Value{std::string("AXApplication")});
    if (attribute == Attribute::frontmost) return found(Value{model_.frontPid() == pid});
    if (attribute == Attribute::focusedUIElement) {
        auto focused = focusedElementOf(pid);
        return focused ? found(Value{*focused}) : failed(AXError::noValue);
    }
    if (attribute == Attribute::focusedWindow || attribute == Attribute::mainWindow) {
        // The window holding the focused field wins; without one, the app's first window stands in
        // for both the focused and the main window.
        std::optional<uint64_t> windowId = app.focusedField ? model_.fieldWindow(*app.focusedField) : std::nullopt;
        if (!windowId && !app.windows.empty()) windowId = app.windows.front().id;
        return windowId ? found(Value{Element(pid, *windowId)}) : failed(AXError::noValue);
    }
    if (attribute == Attribute::children) {
        std::vector<uint64_t> windows;
        for (auto& window : app.windows) windows.push_back(window.id);
        return foundElements(pid, windows);
    }
    // A switch can be read only once it is in the map; until then the attribute counts as
    // unsupported.
    auto flag = app.switches.find(attribute);
    if (flag != app.switches.end()) return found(Value{flag->second});
    return failed(AXError::attributeUnsupported);
}

AttributeResult MemoryAccessibility::windowAttribute(int32_t pid, uint64_t id, const std::string& attribute) {
    DesktopWindow& window = *model_.window(id);
    if (attribute == Attribute::role) return found(Value{std::string("AXWindow")});
    if (attribute == Attribute::parent) return found(Value{Element(pid, applicationId)});
    if (attribute == Attribute::children) {
        return foundElements(pid, window.fields);
    }
    return failed(AXError::attributeUnsupported);
}

AttributeResult MemoryAccessibility::fieldAttribute(int32_t pid, uint64_t id, const std::string& attribute) {
    TextField& field = *model_.field(id);
    const float limit = timeout(Element(pid, id));
    // With a limit of 6, an answer taking 2 seconds moves the clock by 2 and succeeds, while one
    // taking 10 moves it by 6 and fails.
    if (field.answerSeconds > 0) {
        // A slow element takes its time, up to the time-out the caller gave it.
        if (clock_) clock_->advance(std::min<double>(field.answerSeconds, limit));
        if (field.answerSeconds > limit) return failed(AXError::cannotComplete);
    }
    if (attribute == Attribute::role) return found(Value{field.role});
    if (attribute == Attribute::children) return foundElements(pid, field.children);
    if (attribute == Attribute::subrole)
        return field.subrole.empty() ? failed(AXError::noValue) : found(Value{field.subrole});
    // A nested element names its parent element; one directly under a window falls through to the
    // next branch, which names the window.
    if (attribute == Attribute::parent && field.parent) return found(Value{Element(pid, *field.parent)});
    if (attribute == Attribute::parent || attribute == Attribute::window) {
        // Climbs through the parents, so a deeply nested element still finds its window.
        auto window = model_.fieldWindow(id);
        return window ? found(Value{Element(pid, *window)}) : failed(AXError::noValue);
    }
    if (attribute == Attribute::editableAncestor)
        return field.editable ? found(Value{Element(pid, id)}) : failed(AXError::noValue);
    if (attribute == Attribute::url)
        return field.url ? found(Value{*field.url}) : failed(AXError::noValue);
    if (attribute == Attribute::description)
        return field.description ? found(Value{*field.description}) : failed(AXError::noValue);
    if (attribute == Attribute::position)
        return field.position ? found(Value{*field.position}) : failed(AXError::noValue);
    if (attribute == Attribute::size) return field.size ? found(Value{*field.size}) : failed(AXError::noValue);
    if (attribute == Attribute::domClassList)
        return field.classes ? found(Value{*field.classes}) : failed(AXError::noValue);
    // A secure field never gives its text away.
    if (field.isSecure()) return failed(AXError::attributeUnsupported);
    // Everything from here on reveals the text, its length or its selection, so it has to stay
    // below the secure-field check.
    if (attribute == Attribute::value) return found(Value{field.value});
    if (attribute == Attribute::numberOfCharacters) return found(Value{characterCount(field.value)});
    // substr throws when the start lies past the end, which the clamp prevents; it shortens an
    // overlong length by itself.
    const size_t start = std::min(field.selectionStart, field.value.size());
    const std::string selected = field.value.substr(start, field.selectionLength);
    if (attribute == Attribute::selectedText) return found(Value{selected});
    // Ranges and the caret count characters; the caret sits at the selection's end.
    const int64_t before = characterCount(field.value.substr(0, start));
    // Turns byte offsets into character counts: in "aéb" a selection at byte 1 of length 2 is "é",
    // reported as start 1 and length 1, with the caret at 2.
    if (attribute == Attribute::selectedTextRange)
        return found(Value{accessibility::TextRange{before, characterCount(selected)}});
    if (attribute == Attribute::caretOffset) return found(Value{before + characterCount(selected)});
    return failed(AXError::attributeUnsupported);
}

int32_t MemoryAccessibility::setAttributeValue(const Element& element, const std::string& attribute, const Value& value) {
    if (!trusted_) return AXError::apiDisabled;
    DesktopApp* app = model_.app(element.processIdentifier());
    if (!app) return AXError::invalidUIElement;
    if (app->accessibilityAnswerSeconds > timeout(element)) return AXError::cannotComplete;
    if (element.id() == applicationId) {
        // The application element takes only flags, and this is tested before the attribute, so a
        // text value is an illegal argument even for an unknown attribute.
        const bool* flag = value.flag();
        if (!flag) return AXError::illegalArgument;
        if (attribute == Attribute::frontmost) {
            // Setting the flag to false reports success but leaves the front app as it is.
            if (*flag) workspace_.activate(element.processIdentifier());
            return AXError::success;
        }
        if (attribute == Attribute::manualAccessibility || attribute == Attribute::enhancedUserInterface) {
            // Stored under the attribute's own name, which is where applicationAttribute looks it
            // up.
            app->switches[attribute] = *flag;
            return AXError::success;
        }
        return AXError::attributeUnsupported;
    }
    TextField* field = model_.field(element.id());
    if (!field) return AXError::invalidUIElement;
    // Fields take only text, and the type is tested before editability, so a flag sent to a
    // read-only field is an illegal argument.
    const std::string* text = value.text();
    if (!text) return AXError::illegalArgument;
    if (!field->editable) return AXError::attributeUnsupported;
    if (attribute == Attribute::value) {
        field->value = *text;
        // The caret goes after the new text, in bytes; an old selection could point past the end
        // of a shorter value. No undo step is saved.
        field->selectionStart = text->size();
        field->selectionLength = 0;
        return AXError::success;
    }
    if (attribute == Attribute::selectedText) {
        // Replaces just the selection; with an empty one this inserts at the caret.
        replaceSelection(*field, *text);
        return AXError::success;
    }
    return AXError::attributeUnsupported;
}

}  // namespace desktop
