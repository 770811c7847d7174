#pragma once
// The desktop portal (xdg-desktop-portal) on the session bus: its names and the one property
// the probe reads. Plain C++; QtDBus stays in the .cpp files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace waylanddesktop::portal {

inline constexpr const char* service = "org.freedesktop.portal.Desktop";
inline constexpr const char* objectPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* globalShortcuts = "org.freedesktop.portal.GlobalShortcuts";
inline constexpr const char* remoteDesktop = "org.freedesktop.portal.RemoteDesktop";
inline constexpr const char* request = "org.freedesktop.portal.Request";

// The "version" property of each portal interface, in their order, all asked at once and given
// `timeoutSeconds` together; none for one whose portal or interface is missing or that did not
// answer within the time. `busAddress` empty: the session bus.
std::vector<std::optional<uint32_t>> interfaceVersions(const std::vector<const char*>& interfaces,
                                                       double timeoutSeconds, const std::string& busAddress = {});

}  // namespace waylanddesktop::portal
