#include "Platform/PulseAudio/DeviceProperties.hpp"

#include "Platform/CoreAudio/AudioHardware.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace pulsedesktop {
namespace {

namespace T = coreaudio::Transport;

TEST(DeviceProperties, TransportComesFromTheBusTheDeviceHangsOn) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> properties;
        uint32_t transport;
        const char* name = nullptr;
        const char* driver = nullptr;
    };
    const Case cases[] = {
        {"a Bluetooth headset", {{"device.bus", "bluetooth"}, {"device.form_factor", "headset"}}, T::bluetooth},
        {"a USB microphone", {{"device.bus", "usb"}, {"device.form_factor", "microphone"}}, T::usb},
        {"a webcam", {{"device.bus", "usb"}, {"device.form_factor", "webcam"}}, T::usb},
        {"the laptop's microphone", {{"device.bus", "pci"}, {"device.form_factor", "internal"}}, T::builtIn},
        {"a sound chip of a board", {{"device.bus", "platform"}}, T::builtIn},
        {"a display's output", {{"device.bus", "pci"}, {"device.profile.name", "hdmi-stereo"}}, T::hdmi},
        {"a null sink", {{"device.class", "abstract"}}, T::virtualDevice},
        {"a remapped source", {{"device.class", "filter"}, {"device.master_device", "feed.monitor"}}, T::virtualDevice},
        {"nothing known", {}, T::virtualDevice},
        {"PulseAudio's echo canceller", {{"device.class", "filter"}, {"device.master_device", "alsa_input.pci"}},
         T::builtIn, "alsa_input.pci.echo-cancel", "module-echo-cancel.c"},
        {"PipeWire's echo canceller", {{"node.name", "echo-cancel-source"}, {"device.description", "Echo-Cancel Source"}},
         T::builtIn, "echo-cancel-source", "PipeWire"},
        {"an rnnoise suppressor", {{"device.description", "Noise Canceling source"}}, T::builtIn, "effect_output.rnnoise"},
        {"a noise suppressor named by its description only", {{"device.description", "Noise Suppression (mic)"}},
         T::builtIn, "filter_1"},
        {"a plain remap", {{"device.class", "filter"}, {"device.description", "Remapped Mic"}}, T::virtualDevice,
         "alsa_input.pci.remapped", "module-remap-source.c"},
        {"a USB noise-cancelling headset stays USB", {{"device.bus", "usb"}, {"device.description", "Noise Cancelling Headset"}},
         T::usb, "alsa_input.usb"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)> list(pa_proplist_new(), pa_proplist_free);
        for (auto [key, value] : c.properties) pa_proplist_sets(list.get(), key, value);
        EXPECT_EQ(transportOf(list.get(), c.name, c.driver), c.transport) << c.what;
    }
    EXPECT_EQ(transportOf(nullptr), T::virtualDevice);
}

TEST(DeviceProperties, ReadableNameFallsBackToTheDeviceName) {
    std::unique_ptr<pa_proplist, decltype(&pa_proplist_free)> list(pa_proplist_new(), pa_proplist_free);
    EXPECT_EQ(readableName(list.get(), "Built-in Audio", "alsa_input.pci"), "Built-in Audio");
    EXPECT_EQ(readableName(list.get(), "", "alsa_input.pci"), "alsa_input.pci");
    pa_proplist_sets(list.get(), "device.description", "Headset");
    EXPECT_EQ(readableName(list.get(), nullptr, "bluez_input"), "Headset");
}

}  // namespace
}  // namespace pulsedesktop
