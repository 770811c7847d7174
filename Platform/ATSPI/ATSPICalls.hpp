#pragma once
// Small helpers over libatspi shared by this folder's .cpp files; includes libatspi, so it is
// included by .cpp files only (a private header of the folder).
#include <atspi/atspi.h>

#include <memory>
#include <optional>
#include <string>

#include "Platform/ATSPI/ATSPISession.hpp"

namespace accessibility {

// A GError slot for one call, freed at the end.
class CallError {
public:
    CallError() = default;
    ~CallError() {
        if (error_) g_error_free(error_);
    }
    CallError(const CallError&) = delete;
    CallError& operator=(const CallError&) = delete;
    GError** slot() { return &error_; }
    bool failed() const { return error_ != nullptr; }

private:
    GError* error_ = nullptr;
};

struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectRef = std::unique_ptr<T, GObjectRelease>;

// Takes a string libatspi handed over.
inline std::optional<std::string> takeString(gchar* text) {
    if (!text) return std::nullopt;
    std::string copy(text);
    g_free(text);
    return copy;
}

inline ObjectRef addReference(AtspiAccessible* object) {
    return ObjectRef(object ? static_cast<AtspiAccessible*>(g_object_ref(object)) : nullptr);
}

// An application's root object sits at this path of its bus name.
inline bool isApplicationRoot(AtspiAccessible* object) {
    const char* path = ATSPI_OBJECT(object)->path;
    return path && std::string(path) == "/org/a11y/atspi/accessible/root";
}

inline const char* busNameOf(AtspiAccessible* object) {
    AtspiApplication* application = ATSPI_OBJECT(object)->app;
    return application ? application->bus_name : nullptr;
}

// Whether the object is in `state`; none when its application did not answer (gone or too slow).
inline std::optional<bool> hasState(AtspiAccessible* object, AtspiStateType state, const CallBudget& budget) {
    if (!budget.arm()) return std::nullopt;
    GObjectRef<AtspiStateSet> states(atspi_accessible_get_state_set(object));
    if (!states || atspi_state_set_contains(states.get(), ATSPI_STATE_DEFUNCT)) return std::nullopt;
    return atspi_state_set_contains(states.get(), state) != FALSE;
}

// The object's role; none when its application did not answer.
inline std::optional<AtspiRole> roleOf(AtspiAccessible* object, const CallBudget& budget) {
    if (!budget.arm()) return std::nullopt;
    CallError error;
    AtspiRole role = atspi_accessible_get_role(object, error.slot());
    if (error.failed() || role == ATSPI_ROLE_INVALID) return std::nullopt;
    return role;
}

}  // namespace accessibility
