#pragma once
// What the sound server's device properties say about a device: its transport, read from the
// bus it hangs on ("device.bus": bluetooth, usb, pci), its form factor and its class. A device
// on no bus at all (a null sink, a pipe or remapped source, a network tunnel) is virtual, except
// the sound server's own echo-cancel and noise-suppression sources: they clean up the
// computer's microphone and stand for it, so they count as built in.
#include <pulse/proplist.h>

#include <cstdint>
#include <string>

namespace pulsedesktop {

// `name` and `driver` are the server's name of the device and of the module that made it, when known.
uint32_t transportOf(const pa_proplist* properties, const char* name = nullptr, const char* driver = nullptr);
// The readable name: the server's description, else the device's own name.
std::string readableName(const pa_proplist* properties, const char* description, const char* name);

}  // namespace pulsedesktop
