// The answers of the AT-SPI session to attribute reads.
#include <algorithm>

#include <unistd.h>

#include "Platform/ATSPI/ATSPICalls.hpp"
#include "Platform/ATSPI/ATSPIRoles.hpp"
#include "Platform/ATSPI/ATSPISession.hpp"

namespace accessibility {

namespace {

// Windows and editable ancestors are looked for this many levels up at most.
constexpr int ancestorLimit = 64;

// The two helpers keep the shape of an answer uniform: success comes with a value, an error
// without one.
AttributeResult found(Value value) { return {AXError::success, std::move(value)}; }
AttributeResult failed(int32_t error) { return {error, std::nullopt}; }

AttributeResult nameOf(AtspiAccessible* object, const CallBudget& budget) {
    // The budget is armed before a call that goes out to the application; when it refuses, the
    // read ends without making the call.
    if (!budget.arm()) return failed(AXError::cannotComplete);
    CallError error;
    auto name = takeString(atspi_accessible_get_name(object, error.slot()));
    // An empty name is still a success with an empty string, unlike an empty description, which is
    // reported as noValue.
    if (error.failed() || !name) return failed(budget.failure(AXError::invalidUIElement));
    return found(Value{*name});
}

AttributeResult descriptionOf(AtspiAccessible* object, const CallBudget& budget) {
    if (!budget.arm()) return failed(AXError::cannotComplete);
    CallError error;
    auto description = takeString(atspi_accessible_get_description(object, error.slot()));
    if (error.failed()) return failed(budget.failure(AXError::invalidUIElement));
    if (!description || description->empty()) return failed(AXError::noValue);
    return found(Value{*description});
}

// The object's attribute `name` ("xml-roles", "class"), none when it has none.
std::optional<std::string> objectAttributeText(AtspiAccessible* object, const char* name, const CallBudget& budget) {
    // Callers get nullopt both for a missing attribute and for a failed or refused call, and
    // decide themselves which error that means.
    if (!budget.arm()) return std::nullopt;
    CallError error;
    GHashTable* attributes = atspi_accessible_get_attributes(object, error.slot());
    if (error.failed() || !attributes) {
        if (attributes) g_hash_table_unref(attributes);
        return std::nullopt;
    }
    std::optional<std::string> text;
    // The looked-up string belongs to the table, so it is copied into `text` before the table is
    // released.
    if (auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name))) text = value;
    g_hash_table_unref(attributes);
    return text;
}

// Screen position or size from the Component interface.
AttributeResult extentsOf(AtspiAccessible* object, bool position, const CallBudget& budget) {
    // Objects without the Component interface have no extents to give. The reference is released
    // on every return path by its holder.
    GObjectRef<AtspiComponent> component(atspi_accessible_get_component_iface(object));
    if (!component) return failed(AXError::attributeUnsupported);
    if (!budget.arm()) return failed(AXError::cannotComplete);
    CallError error;
    AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.slot());
    if (error.failed() || !rect) {
        // g_free accepts null, so one branch serves both an error and a missing rectangle.
        g_free(rect);
        return failed(budget.failure(AXError::noValue));
    }
    // Copies the numbers out before the rectangle is freed. Both kinds come from the same call,
    // and `position` picks the half that is returned.
    Value value = position ? Value{appkit::Point{double(rect->x), double(rect->y)}}
                           : Value{appkit::Size{double(rect->width), double(rect->height)}};
    g_free(rect);
    return found(std::move(value));
}

}  // namespace

AttributeResult ATSPISession::copy(const Element& element, const std::string& attribute, const CallBudget& budget) {
    // Without a connection nothing below can be answered, so this is checked ahead of the
    // element's kind.
    if (!connect()) return failed(AXError::apiDisabled);
    // See systemWideFocus: this process's own elements are never asked.
    if (element.processIdentifier() == static_cast<int32_t>(getpid())) return failed(AXError::noValue);
    // The system-wide element knows one attribute, the focused element; everything else is refused
    // without a call.
    if (element.id() == systemWideId)
        return attribute == Attribute::focusedUIElement ? systemWideFocus(budget) : failed(AXError::attributeUnsupported);
    if (element.id() == applicationId) {
        // applicationOf tells through `error` why it came back empty, and that reason is passed on
        // to the caller.
        int32_t error = AXError::success;
        ObjectRef application = applicationOf(element.processIdentifier(), budget, error);
        return application ? applicationAttribute(application.get(), attribute, budget) : failed(error);
    }
    // A plain pointer rather than an ObjectRef: nothing is released here. An id that leads to no
    // object is reported as an invalid element.
    AtspiAccessible* object = objectOf(element);
    return object ? objectAttribute(object, attribute, budget) : failed(AXError::invalidUIElement);
}

AttributeResult ATSPISession::applicationAttribute(AtspiAccessible* application, const std::string& attribute,
                                                   const CallBudget& budget) {
    // A constant, so it needs no further call once the application has been found.
    if (attribute == Attribute::role) return found(Value{std::string("AXApplication")});
    if (attribute == Attribute::title) return nameOf(application, budget);
    if (attribute == Attribute::children) return elementList(application, budget);
    if (attribute == Attribute::focusedUIElement) {
        ObjectRef focused = focusedIn(application, budget);
        return focused ? elementValue(focused.get(), budget) : failed(budget.failure(AXError::noValue));
    }
    if (attribute == Attribute::frontmost) {
        ObjectRef window = activeWindowOf(application, budget);
        // A missing window means "not frontmost" only while there is budget left. Once it is
        // spent, the search may have stopped early, so the answer is cannotComplete instead of
        // false.
        return budget.spent() ? failed(AXError::cannotComplete) : found(Value{window != nullptr});
    }
    if (attribute == Attribute::focusedWindow || attribute == Attribute::mainWindow) {
        ObjectRef window = activeWindowOf(application, budget);
        // Without an active window the application's first child stands in, but only if the search
        // ended with time to spare. No error slot is passed, since a failed call just leaves
        // `window` empty and is handled below.
        if (!window && !budget.spent() && budget.arm())
            window.reset(atspi_accessible_get_child_at_index(application, 0, nullptr));
        return window ? elementValue(window.get(), budget) : failed(budget.failure(AXError::noValue));
    }
    return failed(AXError::attributeUnsupported);
}

AttributeResult ATSPISession::objectAttribute(AtspiAccessible* object, const std::string& attribute,
                                              const CallBudget& budget) {
    if (attribute == Attribute::role || attribute == Attribute::subrole) {
        auto role = roleOf(object, budget);
        if (!role) return failed(budget.failure(AXError::invalidUIElement));
        if (attribute == Attribute::subrole) {
            std::string subrole = subroleName(*role);
            // A subrole that follows from the role wins. Only a plain group costs the extra call
            // for its xml-roles: a section with "navigation" becomes AXLandmarkNavigation.
            if (subrole.empty() && roleName(*role, false) == "AXGroup")
                subrole = landmarkSubrole(objectAttributeText(object, "xml-roles", budget).value_or(""));
            return subrole.empty() ? failed(budget.failure(AXError::noValue)) : found(Value{subrole});
        }
        // The state only decides between a text field and a text area, yet it is read for every
        // role. An object that is defunct or does not answer therefore gives an error here even
        // though its role was already known.
        auto multiLine = hasState(object, ATSPI_STATE_MULTI_LINE, budget);
        if (!multiLine) return failed(budget.failure(AXError::invalidUIElement));
        return found(Value{roleName(*role, *multiLine)});
    }
    if (attribute == Attribute::title) return nameOf(object, budget);
    if (attribute == Attribute::description) return descriptionOf(object, budget);
    if (attribute == Attribute::position || attribute == Attribute::size)
        return extentsOf(object, attribute == Attribute::position, budget);
    if (attribute == Attribute::domClassList) {
        auto classes = objectAttributeText(object, "class", budget);
        if (!classes) return failed(budget.failure(AXError::noValue));
        StringList names;
        // Splits at spaces and skips empty pieces: "a  b" gives "a" from 0 to 1, nothing at 2, and
        // "b" from 3 to 4. The min turns the npos of the last name into the end of the string, and
        // `at` then passes the size and ends the loop.
        for (size_t at = 0; at < classes->size();) {
            size_t end = std::min(classes->find(' ', at), classes->size());
            if (end > at) names.push_back(classes->substr(at, end - at));
            at = end + 1;
        }
        return found(Value{std::move(names)});
    }
    if (attribute == Attribute::parent) {
        ObjectRef parent = parentOf(object, budget);
        return parent ? elementValue(parent.get(), budget) : failed(budget.failure(AXError::noValue));
    }
    if (attribute == Attribute::children) return elementList(object, budget);
    if (attribute == Attribute::window) return windowOf(object, budget);
    if (attribute == Attribute::editableAncestor) return editableAncestorOf(object, budget);
    if (attribute == Attribute::value || attribute == Attribute::selectedText ||
        attribute == Attribute::selectedTextRange || attribute == Attribute::caretOffset ||
        attribute == Attribute::numberOfCharacters)
        return textAttribute(object, attribute, budget);
    return failed(AXError::attributeUnsupported);
}

AttributeResult ATSPISession::textAttribute(AtspiAccessible* object, const std::string& attribute,
                                            const CallBudget& budget) {
    // A password field never gives its text away, nor its length or where its caret is.
    auto role = roleOf(object, budget);
    // A role that cannot be read ends the request as well, so text is never asked for while the
    // field might be a password field.
    if (!role) return failed(budget.failure(AXError::invalidUIElement));
    if (isPasswordRole(*role)) return failed(AXError::attributeUnsupported);
    if (!budget.arm()) return failed(AXError::cannotComplete);
    GObjectRef<AtspiText> text(atspi_accessible_get_text_iface(object));
    if (!text) {
        // An object without text can still have a numeric value, as a slider does, so only the
        // value attribute goes on to the Value interface. Caret, length and selection make no
        // sense there.
        if (attribute != Attribute::value || budget.spent()) return failed(budget.failure(AXError::attributeUnsupported));
        GObjectRef<AtspiValue> number(atspi_accessible_get_value_iface(object));
        if (!number || !budget.arm()) return failed(budget.failure(AXError::attributeUnsupported));
        CallError error;
        const double current = atspi_value_get_current_value(number.get(), error.slot());
        return error.failed() ? failed(budget.failure(AXError::failure)) : found(Value{current});
    }
    // One slot serves the text calls that follow. GLib requires it to be empty when a call begins,
    // so each call's error must be checked before the next call is made.
    CallError error;
    if (!budget.arm()) return failed(AXError::cannotComplete);
    if (attribute == Attribute::value) {
        // Asked by its length: GTK 4.8 answers an end offset of -1 ("to the end") with nothing.
        const gint count = atspi_text_get_character_count(text.get(), error.slot());
        if (error.failed() || count < 0 || !budget.arm()) return failed(budget.failure(AXError::failure));
        auto all = takeString(atspi_text_get_text(text.get(), 0, count, error.slot()));
        if (error.failed() || !all) return failed(budget.failure(AXError::failure));
        // A field that reads empty with its caret past its start holds text it did not give:
        // unreadable, not empty.
        if (all->empty() && count > 0) return failed(AXError::failure);
        if (all->empty()) {
            if (!budget.arm()) return failed(AXError::cannotComplete);
            const gint caret = atspi_text_get_caret_offset(text.get(), error.slot());
            // Only a caret known to be past the start turns the empty text into a failure; if the
            // caret cannot be read, the empty answer stands.
            if (!error.failed() && caret > 0) return failed(AXError::failure);
        }
        return found(Value{*all});
    }
    if (attribute == Attribute::numberOfCharacters) {
        const gint count = atspi_text_get_character_count(text.get(), error.slot());
        return error.failed() ? failed(budget.failure(AXError::failure)) : found(Value{int64_t{count}});
    }
    const gint caret = atspi_text_get_caret_offset(text.get(), error.slot());
    if (error.failed()) return failed(budget.failure(AXError::failure));
    // A negative offset is reported as 0, so callers never see one.
    if (attribute == Attribute::caretOffset) return found(Value{int64_t{std::max(caret, 0)}});
    // The first selection; without one the empty range at the caret.
    TextRange range{std::max(caret, 0), 0};
    if (!budget.arm()) return failed(AXError::cannotComplete);
    const gint selections = atspi_text_get_n_selections(text.get(), error.slot());
    if (error.failed()) return failed(budget.failure(AXError::failure));
    if (selections > 0) {
        if (!budget.arm()) return failed(AXError::cannotComplete);
        AtspiRange* selection = atspi_text_get_selection(text.get(), 0, error.slot());
        if (error.failed() || !selection) {
            g_free(selection);
            return failed(budget.failure(AXError::failure));
        }
        // The two ends are put in order first: offsets 11 and 6 give start 6 and end 11, hence the
        // range {6, 5}.
        const gint start = std::min(selection->start_offset, selection->end_offset);
        const gint end = std::max(selection->start_offset, selection->end_offset);
        g_free(selection);
        // An empty selection or one with a negative start leaves the empty range at the caret in
        // place.
        if (start >= 0 && end > start) range = {start, end - start};
    }
    if (attribute == Attribute::selectedTextRange) return found(Value{range});
    // Nothing selected is a success with an empty string, and it saves the call.
    if (range.length == 0) return found(Value{std::string()});
    if (!budget.arm()) return failed(AXError::cannotComplete);
    // The end offset is exclusive: the range {6, 5} asks for 6 to 11.
    auto selected = takeString(atspi_text_get_text(text.get(), static_cast<gint>(range.location),
                                                   static_cast<gint>(range.location + range.length), error.slot()));
    return error.failed() || !selected ? failed(budget.failure(AXError::failure)) : found(Value{*selected});
}

AttributeResult ATSPISession::windowOf(AtspiAccessible* object, const CallBudget& budget) {
    // Takes a reference of its own, because `current` releases what it holds when it moves on. The
    // walk starts at the object itself, so a window answers with itself.
    ObjectRef current = addReference(object);
    for (int level = 0; current && level < ancestorLimit; ++level) {
        // The application's root is not a window, so reaching it ends the search as noValue.
        if (isApplicationRoot(current.get())) break;
        auto role = roleOf(current.get(), budget);
        if (!role) return failed(budget.failure(AXError::invalidUIElement));
        if (isWindowRole(*role)) return elementValue(current.get(), budget);
        // The parent is fetched before the assignment releases the child it was asked from.
        current = parentOf(current.get(), budget);
    }
    return failed(budget.failure(AXError::noValue));
}

AttributeResult ATSPISession::editableAncestorOf(AtspiAccessible* object, const CallBudget& budget) {
    ObjectRef current = addReference(object);
    for (int level = 0; current && level < ancestorLimit; ++level) {
        if (isApplicationRoot(current.get())) break;
        auto editable = hasState(current.get(), ATSPI_STATE_EDITABLE, budget);
        // An unreadable state stops the walk instead of being skipped, since a higher editable
        // element could otherwise be returned in place of a nearer one.
        if (!editable) return failed(budget.failure(AXError::invalidUIElement));
        if (*editable) return elementValue(current.get(), budget);
        current = parentOf(current.get(), budget);
    }
    // Reached at the application's root, at an object without a parent, or after 64 levels.
    return failed(budget.failure(AXError::noValue));
}

}  // namespace accessibility
