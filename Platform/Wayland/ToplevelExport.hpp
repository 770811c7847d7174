#pragma once
// A toplevel surface of ours exported through xdg-foreign, so that another client (the desktop
// portal's dialog) can be made its child: the compositor gives a handle that names the surface
// to others for as long as the export lives. Version 2 (zxdg_exporter_v2: KWin) where the
// compositor has it, else version 1 (mutter 43 has only that), whose handles are the same kind. The export is made on the
// connection the surface belongs to (the toolkit's), on an event queue of its own, so it never
// dispatches the toolkit's events. Plain C++; libwayland stays in the .cpp file.
#include <memory>
#include <string>

struct wl_display;
struct wl_surface;

namespace waylanddesktop {

class ToplevelExport {
public:
    // Exports `surface` of `display`'s connection, waiting for the compositor's handle; null
    // with `problem` set when the compositor has no xdg-foreign or gives no handle.
    static std::unique_ptr<ToplevelExport> make(wl_display* display, wl_surface* surface, std::string& problem);
    ~ToplevelExport();  // withdraws the handle
    ToplevelExport(const ToplevelExport&) = delete;
    ToplevelExport& operator=(const ToplevelExport&) = delete;

    const std::string& handle() const;

private:
    struct Impl;
    explicit ToplevelExport(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace waylanddesktop
