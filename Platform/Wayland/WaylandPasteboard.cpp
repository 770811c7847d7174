#include "Platform/Wayland/WaylandPasteboard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <map>
#include <stdexcept>

#include "Platform/Foundation/PipeReading.hpp"
#include "Platform/Wayland/WaylandConnection.hpp"
#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace waylanddesktop {
namespace {

using appkit::PasteboardItem;
using Items = std::vector<std::shared_ptr<PasteboardItem>>;

// The ext and wlr protocols are the same messages under two names: the requests are made
// through the interfaces of whichever the compositor has.
struct DataControlInterfaces {
    const wl_interface* manager;
    const wl_interface* device;
    const wl_interface* source;
};
const DataControlInterfaces kExt{&ext_data_control_manager_v1_interface, &ext_data_control_device_v1_interface,
                                 &ext_data_control_source_v1_interface};
const DataControlInterfaces kWlr{&zwlr_data_control_manager_v1_interface, &zwlr_data_control_device_v1_interface,
                                 &zwlr_data_control_source_v1_interface};
// Opcodes shared by both.
enum : uint32_t { managerCreateSource = 0, managerGetDevice = 1, managerDestroy = 2 };
enum : uint32_t { deviceSetSelection = 0, deviceDestroy = 1 };
enum : uint32_t { sourceOffer = 0, sourceDestroy = 1 };
enum : uint32_t { offerReceive = 0, offerDestroy = 1 };

constexpr const char* kTextAliases[] = {"text/plain", "UTF8_STRING", "STRING", "TEXT"};
constexpr size_t kMaximumRead = size_t(64) << 20;
constexpr auto kTransferIdle = std::chrono::seconds(1);
// However steadily a writer trickles, a read of the clipboard ends by then.
constexpr auto kTransferWhole = std::chrono::seconds(10);

void destroyProxy(wl_proxy* proxy, uint32_t opcode) {
    wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
}

bool isTextAlias(const std::string& type) {
    return std::find(std::begin(kTextAliases), std::end(kTextAliases), type) != std::end(kTextAliases);
}

// The types our source announces: the items' own, then the text aliases they lack.
std::vector<std::string> announcedTypes(const Items& items) {
    std::vector<std::string> types = appkit::offeredTypes(items);
    if (std::find(types.begin(), types.end(), appkit::pasteboardTypeString) == types.end()) return types;
    for (const char* alias : kTextAliases)
        if (std::find(types.begin(), types.end(), alias) == types.end()) types.push_back(alias);
    return types;
}

// Writes a transfer whole unless the reader stops reading for a second or closes its end: a
// reader may take only what it wants and close the pipe (Plasma's clipboard does), which fails
// the write with EPIPE (the executable ignores SIGPIPE) and ends the transfer there.
void writeTransfer(int fd, const std::vector<uint8_t>& bytes) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote > 0) {
            done += size_t(wrote);
            continue;
        }
        if (wrote < 0 && errno != EAGAIN && errno != EINTR) return;
        pollfd ready{fd, POLLOUT, 0};
        if (poll(&ready, 1, int(std::chrono::milliseconds(kTransferIdle).count())) <= 0) return;
    }
}

}  // namespace

struct WaylandPasteboard::Impl {
    std::shared_ptr<WaylandConnection> connection;
    const DataControlInterfaces* interfaces = nullptr;
    wl_proxy* manager = nullptr;
    wl_proxy* device = nullptr;
    std::map<wl_proxy*, std::vector<std::string>> introduced;  // offers not yet a selection
    wl_proxy* selection = nullptr;
    std::vector<std::string> selectionTypes;
    wl_proxy* source = nullptr;  // ours, while it is (or is about to be) the selection
    int pendingOwnSelections = 0;
    bool started = false;  // the device's first selection event is the clipboard as it was
    bool finished = false;
    int64_t count = 0;
    Items written;

    static const struct DeviceListener {
        void (*dataOffer)(void*, wl_proxy*, wl_proxy*);
        void (*selection)(void*, wl_proxy*, wl_proxy*);
        void (*finished)(void*, wl_proxy*);
        void (*primarySelection)(void*, wl_proxy*, wl_proxy*);
    } deviceListener;
    static const struct OfferListener {
        void (*offer)(void*, wl_proxy*, const char*);
    } offerListener;
    static const struct SourceListener {
        void (*send)(void*, wl_proxy*, const char*, int32_t);
        void (*cancelled)(void*, wl_proxy*);
    } sourceListener;

    explicit Impl(std::shared_ptr<WaylandConnection> shared) : connection(std::move(shared)) {
        if (connection->global(kExt.manager->name))
            interfaces = &kExt;
        else if (connection->global(kWlr.manager->name))
            interfaces = &kWlr;
        else
            throw std::runtime_error("Wayland pasteboard: the compositor has no data-control manager");
        if (!connection->seat()) throw std::runtime_error("Wayland pasteboard: the compositor has no seat");
        manager = static_cast<wl_proxy*>(connection->bind(*interfaces->manager, 1));
        device = wl_proxy_marshal_flags(manager, managerGetDevice, interfaces->device, wl_proxy_get_version(manager),
                                        0, nullptr, connection->seat());
        wl_proxy_add_listener(device, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener*>(&deviceListener)),
                              this);
        connection->roundtrip();
        started = true;
        connection->dispatchOnMainLoop();
    }

    ~Impl() {
        for (auto& [offer, types] : introduced) destroyProxy(offer, offerDestroy);
        if (selection) destroyProxy(selection, offerDestroy);
        if (source) destroyProxy(source, sourceDestroy);
        destroyProxy(device, deviceDestroy);
        destroyProxy(manager, managerDestroy);
        connection->flush();
    }

    void catchUp() { connection->roundtrip(); }

    void selectionChanged(wl_proxy* offer) {
        if (selection) destroyProxy(selection, offerDestroy);
        selection = offer;
        selectionTypes.clear();
        if (auto found = introduced.find(offer); found != introduced.end()) {
            selectionTypes = std::move(found->second);
            introduced.erase(found);
        }
        if (!started) return;
        if (pendingOwnSelections > 0) {
            --pendingOwnSelections;  // the compositor telling of our own write
            return;
        }
        ++count;
        written.clear();
    }

    void sourceCancelled(wl_proxy* cancelled) {
        if (cancelled == source) {
            source = nullptr;
            written.clear();
        }
        destroyProxy(cancelled, sourceDestroy);
    }

    void send(const std::string& type, int fd) {
        auto bytes = appkit::readOffered(written, type);
        if (!bytes && isTextAlias(type)) bytes = appkit::readOffered(written, appkit::pasteboardTypeString);
        if (bytes) writeTransfer(fd, *bytes);
        close(fd);
    }

    std::optional<std::vector<uint8_t>> receive(const std::string& type) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
        wl_proxy_marshal_flags(selection, offerReceive, nullptr, wl_proxy_get_version(selection), 0, type.c_str(),
                               ends[1]);
        close(ends[1]);
        connection->flush();
        auto text = foundation::readPipeToEnd(ends[0], {kMaximumRead, kTransferIdle, kTransferWhole});
        close(ends[0]);
        if (!text) return std::nullopt;
        return std::vector<uint8_t>(text->begin(), text->end());
    }

    bool offer(Items items) {
        if (finished) return false;
        wl_proxy* fresh =
            wl_proxy_marshal_flags(manager, managerCreateSource, interfaces->source, wl_proxy_get_version(manager), 0,
                                   nullptr);
        wl_proxy_add_listener(fresh, reinterpret_cast<void (**)(void)>(const_cast<SourceListener*>(&sourceListener)),
                              this);
        for (const std::string& type : announcedTypes(items))
            wl_proxy_marshal_flags(fresh, sourceOffer, nullptr, wl_proxy_get_version(fresh), 0, type.c_str());
        wl_proxy_marshal_flags(device, deviceSetSelection, nullptr, wl_proxy_get_version(device), 0, fresh);
        if (source) destroyProxy(source, sourceDestroy);
        source = fresh;
        ++pendingOwnSelections;
        written = std::move(items);
        ++count;
        catchUp();
        return !finished;
    }
};

const WaylandPasteboard::Impl::DeviceListener WaylandPasteboard::Impl::deviceListener = {
    [](void* data, wl_proxy*, wl_proxy* offer) {
        auto* impl = static_cast<Impl*>(data);
        impl->introduced[offer];
        wl_proxy_add_listener(offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener*>(&offerListener)),
                              impl);
    },
    [](void* data, wl_proxy*, wl_proxy* offer) { static_cast<Impl*>(data)->selectionChanged(offer); },
    [](void* data, wl_proxy*) { static_cast<Impl*>(data)->finished = true; },
    [](void* data, wl_proxy*, wl_proxy* offer) {
        // PRIMARY is left alone: its offers are dropped at once.
        auto* impl = static_cast<Impl*>(data);
        if (!offer) return;
        impl->introduced.erase(offer);
        destroyProxy(offer, offerDestroy);
    },
};
const WaylandPasteboard::Impl::OfferListener WaylandPasteboard::Impl::offerListener = {
    // A type may be told after the offer became the selection (KWin does): it joins the
    // selection's types, and never brings back an entry for an offer that may be destroyed later.
    [](void* data, wl_proxy* offer, const char* type) {
        auto* impl = static_cast<Impl*>(data);
        if (auto found = impl->introduced.find(offer); found != impl->introduced.end()) found->second.push_back(type);
        else if (offer == impl->selection) impl->selectionTypes.push_back(type);
    },
};
const WaylandPasteboard::Impl::SourceListener WaylandPasteboard::Impl::sourceListener = {
    [](void* data, wl_proxy*, const char* type, int32_t fd) { static_cast<Impl*>(data)->send(type, fd); },
    [](void* data, wl_proxy* source) { static_cast<Impl*>(data)->sourceCancelled(source); },
};

WaylandPasteboard::WaylandPasteboard(std::shared_ptr<WaylandConnection> connection)
    : impl_(std::make_unique<Impl>(std::move(connection))) {}
WaylandPasteboard::~WaylandPasteboard() = default;

int64_t WaylandPasteboard::changeCount() const {
    impl_->catchUp();
    return impl_->count;
}

std::vector<std::shared_ptr<PasteboardItem>> WaylandPasteboard::items() const {
    impl_->catchUp();
    // Our own offer is read from the items, not through the compositor, which would count as a
    // read of a promised type.
    if (impl_->source) return impl_->written;
    if (!impl_->selection) return {};
    auto item = std::make_shared<PasteboardItem>();
    const std::vector<std::string> types = impl_->selectionTypes;
    for (const std::string& type : types)
        if (auto bytes = impl_->receive(type)) item->setData(type, std::move(*bytes));
    if (item->types().empty()) return {};
    return {item};
}

int64_t WaylandPasteboard::clearContents() {
    // We keep the clipboard, offering nothing, so the write that follows is one owner change.
    impl_->offer({});
    return impl_->count;
}

bool WaylandPasteboard::writeObjects(const std::vector<std::shared_ptr<PasteboardItem>>& items) {
    Items all = impl_->source ? impl_->written : Items{};
    all.insert(all.end(), items.begin(), items.end());
    return impl_->offer(std::move(all));
}

std::optional<std::vector<std::pair<std::string, std::vector<uint8_t>>>> WaylandPasteboard::ownedContents() {
    impl_->catchUp();
    if (!impl_->source) return std::nullopt;
    return appkit::offeredContents(impl_->written);
}

bool WaylandPasteboard::connected() { return impl_->connection->roundtrip() && !impl_->finished; }

std::optional<qtdesktop::KeeperClipboard> keeperClipboard() {
    static int argc = 1;
    static char name[] = "quendra";
    static char* argv[] = {name, nullptr};
    std::shared_ptr<QCoreApplication> application;
    if (!QCoreApplication::instance()) application = std::make_shared<QCoreApplication>(argc, argv);
    try {
        auto connection = std::make_shared<WaylandConnection>();
        auto pasteboard = std::make_shared<WaylandPasteboard>(connection);
        return qtdesktop::KeeperClipboard{application, pasteboard, [pasteboard] { return pasteboard->connected(); }};
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

}  // namespace waylanddesktop
