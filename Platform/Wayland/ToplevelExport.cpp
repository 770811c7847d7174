#include "Platform/Wayland/ToplevelExport.hpp"

#include <wayland-client.h>

#include <cstring>

#include "xdg-foreign-unstable-v1-client-protocol.h"
#include "xdg-foreign-unstable-v2-client-protocol.h"

namespace waylanddesktop {

struct ToplevelExport::Impl {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_display* wrapper = nullptr;  // the display's requests, with their events on `queue`
    wl_registry* registry = nullptr;
    zxdg_exporter_v2* exporter = nullptr;
    zxdg_exporter_v1* exporterV1 = nullptr;  // only where the compositor lacks version 2
    zxdg_exported_v2* exported = nullptr;
    zxdg_exported_v1* exportedV1 = nullptr;
    std::string handle;

    ~Impl() {
        if (exported) zxdg_exported_v2_destroy(exported);
        if (exportedV1) zxdg_exported_v1_destroy(exportedV1);
        if (exporter) zxdg_exporter_v2_destroy(exporter);
        if (exporterV1) zxdg_exporter_v1_destroy(exporterV1);
        if (registry) wl_registry_destroy(registry);
        if (wrapper) wl_proxy_wrapper_destroy(wrapper);
        // The withdrawal goes out before the queue its objects used is gone.
        if (display) wl_display_flush(display);
        if (queue) wl_event_queue_destroy(queue);
    }

    bool roundtrip() { return wl_display_roundtrip_queue(display, queue) >= 0; }

    static void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* impl = static_cast<Impl*>(data);
        if (!impl->exporter && std::strcmp(interface, zxdg_exporter_v2_interface.name) == 0)
            impl->exporter =
                static_cast<zxdg_exporter_v2*>(wl_registry_bind(registry, name, &zxdg_exporter_v2_interface, 1));
        else if (!impl->exporterV1 && std::strcmp(interface, zxdg_exporter_v1_interface.name) == 0)
            impl->exporterV1 =
                static_cast<zxdg_exporter_v1*>(wl_registry_bind(registry, name, &zxdg_exporter_v1_interface, 1));
    }
    static void removed(void*, wl_registry*, uint32_t) {}
    template <class Exported>
    static void handleGiven(void* data, Exported*, const char* handle) {
        static_cast<Impl*>(data)->handle = handle ? handle : "";
    }
    static constexpr wl_registry_listener registryListener = {announced, removed};
    static constexpr zxdg_exported_v2_listener exportedListener = {handleGiven<zxdg_exported_v2>};
    static constexpr zxdg_exported_v1_listener exportedListenerV1 = {handleGiven<zxdg_exported_v1>};
};

std::unique_ptr<ToplevelExport> ToplevelExport::make(wl_display* display, wl_surface* surface, std::string& problem) {
    if (!display || !surface) {
        problem = "no Wayland surface";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->queue = wl_display_create_queue(display);
    impl->wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    if (!impl->queue || !impl->wrapper) {
        problem = "no event queue";
        return nullptr;
    }
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(impl->wrapper), impl->queue);
    impl->registry = wl_display_get_registry(impl->wrapper);
    wl_registry_add_listener(impl->registry, &Impl::registryListener, impl.get());
    if (!impl->roundtrip()) {
        problem = "the connection is broken";
        return nullptr;
    }
    if (impl->exporter) {
        impl->exported = zxdg_exporter_v2_export_toplevel(impl->exporter, surface);
        zxdg_exported_v2_add_listener(impl->exported, &Impl::exportedListener, impl.get());
    } else if (impl->exporterV1) {
        impl->exportedV1 = zxdg_exporter_v1_export(impl->exporterV1, surface);
        zxdg_exported_v1_add_listener(impl->exportedV1, &Impl::exportedListenerV1, impl.get());
    } else {
        problem = "the compositor has no xdg-foreign";
        return nullptr;
    }
    if (!impl->roundtrip() || impl->handle.empty()) {
        problem = "the compositor gave no handle";
        return nullptr;
    }
    return std::unique_ptr<ToplevelExport>(new ToplevelExport(std::move(impl)));
}

ToplevelExport::ToplevelExport(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ToplevelExport::~ToplevelExport() = default;

const std::string& ToplevelExport::handle() const { return impl_->handle; }

}  // namespace waylanddesktop
