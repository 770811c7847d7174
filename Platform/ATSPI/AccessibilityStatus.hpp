#pragma once
// The session's accessibility switch: the `IsEnabled` property of `org.a11y.Status`, served by
// the accessibility bus launcher (org.a11y.Bus, /org/a11y/bus) on the session bus. Toolkits that
// build their trees only on demand (Qt, Chromium, Electron) watch it. Every call waits at most
// the milliseconds given; the session bus going away never ends this process.
#include <optional>

namespace accessibility {

// None when there is no session bus or no launcher answered.
std::optional<bool> readAccessibilityEnabled(int timeoutMilliseconds);
// True when the launcher took the new value.
bool writeAccessibilityEnabled(bool enabled, int timeoutMilliseconds);

}  // namespace accessibility
