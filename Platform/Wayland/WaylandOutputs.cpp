#include "Platform/Wayland/WaylandOutputs.hpp"

#include <algorithm>

#include "Platform/Wayland/WaylandConnection.hpp"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace waylanddesktop {

struct WaylandOutputs::Output {
    uint32_t global = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    std::string name;
    int x = 0, y = 0, modeWidth = 0, modeHeight = 0, scale = 1;  // the output's own
    std::optional<OutputArea> logical;                          // xdg-output's

    ~Output() {
        if (xdgOutput) zxdg_output_v1_destroy(xdgOutput);
        if (output) wl_output_destroy(output);
    }
    OutputArea area() const {
        if (logical) {
            OutputArea area = *logical;
            if (area.name.empty()) area.name = name;  // xdg-output before version 2 names none
            return area;
        }
        return {name, x, y, modeWidth / std::max(scale, 1), modeHeight / std::max(scale, 1)};
    }
};

namespace {

using Output = WaylandOutputs::Output;

const wl_output_listener outputListener = {
    [](void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {
        static_cast<Output*>(data)->x = x;
        static_cast<Output*>(data)->y = y;
    },
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        static_cast<Output*>(data)->modeWidth = width;
        static_cast<Output*>(data)->modeHeight = height;
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output*, int32_t factor) { static_cast<Output*>(data)->scale = factor; },
    [](void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name; },
    [](void*, wl_output*, const char*) {},
};

OutputArea& logicalOf(void* data) {
    auto* output = static_cast<Output*>(data);
    if (!output->logical) output->logical = OutputArea{output->name};
    return *output->logical;
}

const zxdg_output_v1_listener xdgOutputListener = {
    [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
        logicalOf(data).x = x;
        logicalOf(data).y = y;
    },
    [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
        logicalOf(data).width = width;
        logicalOf(data).height = height;
    },
    [](void*, zxdg_output_v1*) {},
    [](void* data, zxdg_output_v1*, const char* name) {
        static_cast<Output*>(data)->name = name;
        logicalOf(data).name = name;
    },
    [](void*, zxdg_output_v1*, const char*) {},
};

}  // namespace

WaylandOutputs::WaylandOutputs(WaylandConnection& connection) : connection_(connection) {
    manager_ = static_cast<zxdg_output_manager_v1*>(connection_.bind(zxdg_output_manager_v1_interface, 3));
    refresh();
}

WaylandOutputs::~WaylandOutputs() {
    outputs_.clear();
    if (manager_) zxdg_output_manager_v1_destroy(manager_);
}

void WaylandOutputs::refresh() {
    const auto& globals = connection_.globals();
    std::erase_if(outputs_, [&](const std::unique_ptr<Output>& output) {
        return std::none_of(globals.begin(), globals.end(),
                            [&](const RegistryGlobal& global) { return global.name == output->global; });
    });
    bool added = false;
    for (const RegistryGlobal& global : globals) {
        if (global.interface != wl_output_interface.name) continue;
        if (std::any_of(outputs_.begin(), outputs_.end(),
                        [&](const std::unique_ptr<Output>& output) { return output->global == global.name; }))
            continue;
        auto output = std::make_unique<Output>();
        output->global = global.name;
        output->output = static_cast<wl_output*>(connection_.bind(global, wl_output_interface, 4));
        wl_output_add_listener(output->output, &outputListener, output.get());
        if (manager_) {
            output->xdgOutput = zxdg_output_manager_v1_get_xdg_output(manager_, output->output);
            zxdg_output_v1_add_listener(output->xdgOutput, &xdgOutputListener, output.get());
        }
        outputs_.push_back(std::move(output));
        added = true;
    }
    if (added) connection_.roundtrip();
}

std::vector<OutputArea> WaylandOutputs::areas() const {
    std::vector<OutputArea> areas;
    for (const auto& output : outputs_) areas.push_back(output->area());
    return areas;
}

wl_output* WaylandOutputs::output(size_t index) const {
    return index < outputs_.size() ? outputs_[index]->output : nullptr;
}

}  // namespace waylanddesktop
