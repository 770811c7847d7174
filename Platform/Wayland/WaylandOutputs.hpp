#pragma once
// The compositor's outputs with their names and logical areas (xdg-output where the compositor
// has it, else the output's own position and mode over its scale), kept up to date as outputs
// come and go. Private to this folder: it names libwayland's types.
#include <wayland-client.h>

#include <memory>
#include <vector>

#include "Platform/Wayland/OutputPlacement.hpp"

struct zxdg_output_manager_v1;

namespace waylanddesktop {

class WaylandConnection;

class WaylandOutputs {
public:
    explicit WaylandOutputs(WaylandConnection& connection);
    ~WaylandOutputs();
    WaylandOutputs(const WaylandOutputs&) = delete;
    WaylandOutputs& operator=(const WaylandOutputs&) = delete;

    // Binds the outputs announced since the last call (waiting for their areas) and forgets
    // the removed ones.
    void refresh();
    std::vector<OutputArea> areas() const;
    wl_output* output(size_t index) const;

    struct Output;

private:
    WaylandConnection& connection_;
    zxdg_output_manager_v1* manager_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace waylanddesktop
