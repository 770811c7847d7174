#include "Platform/ATSPI/ATSPISession.hpp"

#include <algorithm>
#include <deque>

#include <unistd.h>

#include "Platform/ATSPI/ATSPICalls.hpp"
#include "Platform/ATSPI/AccessibilityStatus.hpp"

namespace accessibility {

namespace {

constexpr auto reconnectPause = std::chrono::seconds(2);
// A focus search looks at this many objects at most: trees of thousands (documents, long
// lists) are not walked to their ends.
constexpr size_t searchLimit = 2000;
// While the system-wide focus is looked for, one application may take this share of the time.
constexpr double applicationShare = 0.5;

void focusChanged(AtspiEvent* event, void* session) {
    if (event->source) static_cast<ATSPISession*>(session)->noteFocus(event->source, event->detail1 != 0);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

}  // namespace

bool CallBudget::arm() const {
    const auto left = std::chrono::duration<double, std::milli>(end_ - std::chrono::steady_clock::now()).count();
    if (left < 1) return false;
    atspi_set_timeout(static_cast<gint>(std::min(left, 1e9)), 0);
    return true;
}

CallBudget CallBudget::share(double seconds) const {
    CallBudget part(seconds);
    part.end_ = std::min(part.end_, end_);
    return part;
}

void ObjectRelease::operator()(AtspiAccessible* object) const { g_object_unref(object); }

ATSPISession::ATSPISession() = default;

ATSPISession::~ATSPISession() {
    if (focusListener_) {
        atspi_event_listener_deregister(focusListener_, "object:state-changed:focused", nullptr);
        g_object_unref(focusListener_);
    }
    lastFocused_.reset();
    elements_.clear();
    if (connected_) atspi_exit();
}

bool ATSPISession::connect() {
    if (connected_) return true;
    const auto now = std::chrono::steady_clock::now();
    if (lastAttempt_ && now - *lastAttempt_ < reconnectPause) return false;
    lastAttempt_ = now;
    // Reading the switch first makes the process's session connection, which libatspi shares,
    // one that cannot end the process.
    readAccessibilityEnabled(1000);
    constexpr int noBus = 2;
    if (atspi_init() == noBus) {
        atspi_exit();  // so that a later attempt starts over
        return false;
    }
    connected_ = true;
    atspi_set_main_context(g_main_context_get_thread_default());
    focusListener_ = atspi_event_listener_new(focusChanged, this, nullptr);
    atspi_event_listener_register(focusListener_, "object:state-changed:focused", nullptr);
    return true;
}

bool ATSPISession::trusted(bool prompt, int timeoutMilliseconds) {
    std::optional<bool> enabled = readAccessibilityEnabled(timeoutMilliseconds);
    if (enabled && !*enabled && prompt && writeAccessibilityEnabled(true, timeoutMilliseconds))
        enabled = readAccessibilityEnabled(timeoutMilliseconds);
    return enabled.value_or(false) && connect();
}

void ATSPISession::noteFocus(AtspiAccessible* object, bool focused) {
    if (focused) lastFocused_ = addReference(object);
    else if (lastFocused_.get() == object) lastFocused_.reset();
}

std::optional<int32_t> ATSPISession::processOf(AtspiAccessible* object, const CallBudget& budget) {
    const char* busName = busNameOf(object);
    if (!busName) return std::nullopt;
    if (auto known = processByBusName_.find(busName); known != processByBusName_.end()) return known->second;
    if (budget.spent()) return std::nullopt;
    CallError error;
    const guint pid = atspi_accessible_get_process_id(object, error.slot());
    if (error.failed() || pid == 0 || pid == static_cast<guint>(-1)) return std::nullopt;
    if (processByBusName_.size() > 1024) processByBusName_.clear();
    processByBusName_[busName] = static_cast<int32_t>(pid);
    return static_cast<int32_t>(pid);
}

std::optional<Element> ATSPISession::elementOf(AtspiAccessible* object, const CallBudget& budget) {
    auto pid = processOf(object, budget);
    if (!pid) return std::nullopt;
    if (isApplicationRoot(object)) return Element(*pid, applicationId);
    std::shared_ptr<void> handle(g_object_ref(object), g_object_unref);
    return Element(*pid, elements_.add(std::move(handle)));
}

AtspiAccessible* ATSPISession::objectOf(const Element& element) {
    return static_cast<AtspiAccessible*>(elements_.find(element.id()));
}

AttributeResult ATSPISession::elementValue(AtspiAccessible* object, const CallBudget& budget) {
    auto element = elementOf(object, budget);
    if (!element) return {budget.failure(AXError::invalidUIElement), std::nullopt};
    return {AXError::success, Value{*element}};
}

AttributeResult ATSPISession::elementList(AtspiAccessible* parent, const CallBudget& budget) {
    constexpr gint listLimit = 1000;
    if (!budget.arm()) return {AXError::cannotComplete, std::nullopt};
    CallError countError;
    const gint count = atspi_accessible_get_child_count(parent, countError.slot());
    if (countError.failed() || count < 0) return {budget.failure(AXError::invalidUIElement), std::nullopt};
    ElementList list;
    for (gint index = 0; index < std::min(count, listLimit); ++index) {
        if (!budget.arm()) return {AXError::cannotComplete, std::nullopt};
        CallError error;
        ObjectRef child(atspi_accessible_get_child_at_index(parent, index, error.slot()));
        if (error.failed()) return {budget.failure(AXError::failure), std::nullopt};
        if (!child) continue;
        if (auto element = elementOf(child.get(), budget)) list.push_back(*element);
    }
    return {AXError::success, Value{std::move(list)}};
}

ObjectRef ATSPISession::parentOf(AtspiAccessible* object, const CallBudget& budget) {
    if (isApplicationRoot(object) || !budget.arm()) return nullptr;
    CallError error;
    ObjectRef parent(atspi_accessible_get_parent(object, error.slot()));
    return error.failed() ? nullptr : std::move(parent);
}

ObjectRef ATSPISession::applicationOf(int32_t pid, const CallBudget& budget, int32_t& error) {
    ObjectRef desktop(atspi_get_desktop(0));
    error = AXError::invalidUIElement;
    if (!desktop || !budget.arm()) {
        error = budget.failure(AXError::failure);
        return nullptr;
    }
    CallError countError;
    const gint count = atspi_accessible_get_child_count(desktop.get(), countError.slot());
    for (gint index = 0; !countError.failed() && index < count; ++index) {
        if (!budget.arm()) break;
        ObjectRef application(atspi_accessible_get_child_at_index(desktop.get(), index, nullptr));
        if (application && processOf(application.get(), budget) == pid) return application;
    }
    error = budget.failure(countError.failed() ? AXError::failure : AXError::invalidUIElement);
    return nullptr;
}

ObjectRef ATSPISession::activeWindowOf(AtspiAccessible* application, const CallBudget& budget) {
    if (!budget.arm()) return nullptr;
    const gint count = atspi_accessible_get_child_count(application, nullptr);
    for (gint index = 0; index < count; ++index) {
        if (!budget.arm()) return nullptr;
        ObjectRef window(atspi_accessible_get_child_at_index(application, index, nullptr));
        if (window && hasState(window.get(), ATSPI_STATE_ACTIVE, budget).value_or(false)) return window;
    }
    return nullptr;
}

ObjectRef ATSPISession::focusedBelow(AtspiAccessible* top, const CallBudget& budget) {
    // Toolkits with the collection interface find the focused object in one call.
    if (!budget.arm()) return nullptr;
    if (GObjectRef<AtspiCollection> collection{atspi_accessible_get_collection_iface(top)}) {
        GArray* states = g_array_new(FALSE, FALSE, sizeof(gint));
        gint focused = ATSPI_STATE_FOCUSED;
        g_array_append_val(states, focused);
        GObjectRef<AtspiStateSet> wanted(atspi_state_set_new(states));
        g_array_free(states, TRUE);
        GObjectRef<AtspiMatchRule> rule(atspi_match_rule_new(wanted.get(), ATSPI_Collection_MATCH_ALL, nullptr,
                                                             ATSPI_Collection_MATCH_ALL, nullptr,
                                                             ATSPI_Collection_MATCH_ALL, nullptr,
                                                             ATSPI_Collection_MATCH_ALL, FALSE));
        CallError error;
        if (!budget.arm()) return nullptr;
        GArray* matches = atspi_collection_get_matches(collection.get(), rule.get(),
                                                       ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, error.slot());
        if (matches) {
            ObjectRef found;
            for (guint index = 0; index < matches->len; ++index) {
                ObjectRef match(g_array_index(matches, AtspiAccessible*, index));
                if (!found) found = std::move(match);
            }
            g_array_free(matches, TRUE);
            if (found || !error.failed()) return found;
        }
        if (budget.spent()) return nullptr;
    }
    // Others are walked breadth first through what is shown: showing, or (GTK 4, which marks
    // what lies below its frame visible only) visible.
    std::deque<ObjectRef> waiting;
    waiting.push_back(addReference(top));
    for (size_t looked = 0; !waiting.empty() && looked < searchLimit; ++looked) {
        ObjectRef object = std::move(waiting.front());
        waiting.pop_front();
        if (!budget.arm()) return nullptr;
        GObjectRef<AtspiStateSet> states(atspi_accessible_get_state_set(object.get()));
        if (!states || atspi_state_set_contains(states.get(), ATSPI_STATE_DEFUNCT)) continue;
        if (atspi_state_set_contains(states.get(), ATSPI_STATE_FOCUSED)) return object;
        const bool shown = object.get() == top || atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING) ||
                           atspi_state_set_contains(states.get(), ATSPI_STATE_VISIBLE);
        if (!shown || atspi_state_set_contains(states.get(), ATSPI_STATE_MANAGES_DESCENDANTS)) continue;
        const gint count = atspi_accessible_get_child_count(object.get(), nullptr);
        for (gint index = 0; index < count && budget.arm(); ++index)
            if (ObjectRef child{atspi_accessible_get_child_at_index(object.get(), index, nullptr)})
                waiting.push_back(std::move(child));
    }
    return nullptr;
}

ObjectRef ATSPISession::focusedIn(AtspiAccessible* application, const CallBudget& budget) {
    // The last object that told us it took the focus, while it still has it.
    if (lastFocused_ && busNameOf(lastFocused_.get()) && busNameOf(application) &&
        std::string(busNameOf(lastFocused_.get())) == busNameOf(application) &&
        hasState(lastFocused_.get(), ATSPI_STATE_FOCUSED, budget).value_or(false))
        return addReference(lastFocused_.get());
    if (budget.spent()) return nullptr;
    ObjectRef window = activeWindowOf(application, budget);
    return focusedBelow(window ? window.get() : application, budget);
}

bool ATSPISession::isOwnProcess(AtspiAccessible* object, const CallBudget& budget) {
    return processOf(object, budget) == static_cast<int32_t>(getpid());
}

AttributeResult ATSPISession::systemWideFocus(const CallBudget& budget) {
    // This process's own tree is served by its main loop, which may be the caller waiting here:
    // it is never asked, and focus in it is no focused element of another app.
    if (lastFocused_ && isOwnProcess(lastFocused_.get(), budget)) return {AXError::noValue, std::nullopt};
    if (lastFocused_) {
        auto stillFocused = hasState(lastFocused_.get(), ATSPI_STATE_FOCUSED, budget);
        if (stillFocused && *stillFocused) return elementValue(lastFocused_.get(), budget);
        if (!stillFocused && budget.spent()) return {AXError::cannotComplete, std::nullopt};
    }
    // No news of the focus: the application with the active window has it. A hung application
    // may take only its share of the time, so the others are still asked.
    ObjectRef desktop(atspi_get_desktop(0));
    if (!desktop || !budget.arm()) return {budget.failure(AXError::failure), std::nullopt};
    const gint count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    bool someDidNotAnswer = false;
    for (gint index = 0; index < count && !budget.spent(); ++index) {
        if (!budget.arm()) break;
        ObjectRef application(atspi_accessible_get_child_at_index(desktop.get(), index, nullptr));
        if (!application || isOwnProcess(application.get(), budget)) continue;
        const CallBudget share = budget.share(applicationShare * budget.total());
        ObjectRef window = activeWindowOf(application.get(), share);
        someDidNotAnswer = someDidNotAnswer || share.spent();
        if (!window) continue;
        // An active window with nothing focused in it (Plasma's desktop) has the focus itself:
        // its app is still the one in front.
        ObjectRef focused = focusedBelow(window.get(), budget);
        if (!focused && budget.spent()) return {AXError::cannotComplete, std::nullopt};
        return elementValue(focused ? focused.get() : window.get(), budget);
    }
    // Without an answer from every application nobody can tell that nothing has the focus.
    return {someDidNotAnswer ? AXError::cannotComplete : budget.failure(AXError::noValue), std::nullopt};
}

}  // namespace accessibility
