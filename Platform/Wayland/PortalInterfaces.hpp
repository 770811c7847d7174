#pragma once
// The desktop portal (xdg-desktop-portal) on the session bus: its names and the one property
// the probe reads. Plain C++; QtDBus stays in the .cpp files.
#include <cstdint>
#include <optional>

namespace waylanddesktop::portal {

inline constexpr const char* service = "org.freedesktop.portal.Desktop";
inline constexpr const char* objectPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* globalShortcuts = "org.freedesktop.portal.GlobalShortcuts";
inline constexpr const char* remoteDesktop = "org.freedesktop.portal.RemoteDesktop";
inline constexpr const char* request = "org.freedesktop.portal.Request";

// The "version" property of one portal interface; none when the portal or the interface is
// missing or does not answer within the time.
std::optional<uint32_t> interfaceVersion(const char* interface, double timeoutSeconds);

}  // namespace waylanddesktop::portal
