#include "Platform/PulseAudio/DeviceProperties.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"

#include <string_view>

namespace pulsedesktop {
namespace {

std::string_view property(const pa_proplist* properties, const char* key) {
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

uint32_t transportOf(const pa_proplist* properties) {
    namespace T = coreaudio::Transport;
    const std::string_view bus = property(properties, PA_PROP_DEVICE_BUS);
    const std::string_view formFactor = property(properties, PA_PROP_DEVICE_FORM_FACTOR);
    const std::string_view profile = property(properties, PA_PROP_DEVICE_PROFILE_NAME);
    if (bus == "bluetooth") return T::bluetooth;
    if (bus == "usb") return T::usb;
    if (profile.find("hdmi") != std::string_view::npos) return T::hdmi;
    if (bus == "pci" || bus == "isa" || bus == "platform" || formFactor == "internal") return T::builtIn;
    return T::virtualDevice;
}

std::string readableName(const pa_proplist* properties, const char* description, const char* name) {
    if (description && *description) return description;
    std::string_view fromProperties = property(properties, PA_PROP_DEVICE_DESCRIPTION);
    if (!fromProperties.empty()) return std::string(fromProperties);
    return name ? name : "";
}

}  // namespace pulsedesktop
