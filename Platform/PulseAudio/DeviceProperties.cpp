#include "Platform/PulseAudio/DeviceProperties.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"

#include <string>
#include <string_view>

namespace pulsedesktop {
namespace {

std::string_view property(const pa_proplist* properties, const char* key) {
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? std::string_view(value) : std::string_view();
}

// PulseAudio's module-echo-cancel ("<mic>.echo-cancel"), PipeWire's echo-cancel module
// ("echo-cancel-source") and the noise suppressors of both (rnnoise and other denoisers, named
// for what they do): seen in the device's name, description, PipeWire node name or driver.
bool cleansAMicrophone(const pa_proplist* properties, const char* name, const char* driver) {
    constexpr std::string_view kCleaningWords[] = {"echo-cancel", "echo_cancel", "echocancel", "echo cancel",
                                                   "noise",       "denois",      "rnnoise"};
    const std::string_view texts[] = {name ? name : "", driver ? driver : "", property(properties, PA_PROP_DEVICE_DESCRIPTION),
                                      property(properties, "node.name")};
    for (std::string_view text : texts) {
        std::string lower(text.substr(0, 256));
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        for (std::string_view word : kCleaningWords)
            if (lower.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

uint32_t transportOf(const pa_proplist* properties, const char* name, const char* driver) {
    namespace T = coreaudio::Transport;
    const std::string_view bus = property(properties, PA_PROP_DEVICE_BUS);
    const std::string_view formFactor = property(properties, PA_PROP_DEVICE_FORM_FACTOR);
    const std::string_view profile = property(properties, PA_PROP_DEVICE_PROFILE_NAME);
    if (bus == "bluetooth") return T::bluetooth;
    if (bus == "usb") return T::usb;
    if (profile.find("hdmi") != std::string_view::npos) return T::hdmi;
    if (bus == "pci" || bus == "isa" || bus == "platform" || formFactor == "internal") return T::builtIn;
    if (bus.empty() && cleansAMicrophone(properties, name, driver)) return T::builtIn;
    return T::virtualDevice;
}

std::string readableName(const pa_proplist* properties, const char* description, const char* name) {
    if (description && *description) return description;
    std::string_view fromProperties = property(properties, PA_PROP_DEVICE_DESCRIPTION);
    if (!fromProperties.empty()) return std::string(fromProperties);
    return name ? name : "";
}

}  // namespace pulsedesktop
