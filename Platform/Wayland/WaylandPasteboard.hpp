#pragma once
// The general pasteboard on Wayland: the seat's clipboard through the data-control protocol
// (ext_data_control_manager_v1, else zwlr_data_control_manager_v1; wlroots and KDE), which a
// background application may read and set without the focus. PRIMARY is left alone. Reading
// another owner's clipboard gives one item with every type it offers; while we own it our items
// are returned as they are, so no provider is asked. What is written is offered lazily: each
// read of a type (the compositor's `send`) asks the items again, so a data provider sees every
// read. Our text type is offered also as "text/plain", "UTF8_STRING", "STRING" and "TEXT" for
// readers that ask by those names. The change count moves once per write of ours and on every
// selection set by another client. Runs on the main loop, which is Qt's.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Qt/ClipboardKeeper.hpp"

namespace waylanddesktop {

class WaylandConnection;

class WaylandPasteboard final : public appkit::Pasteboard {
public:
    // Throws std::runtime_error when the compositor has no data-control manager or no seat.
    explicit WaylandPasteboard(std::shared_ptr<WaylandConnection> connection);
    ~WaylandPasteboard() override;
    WaylandPasteboard(const WaylandPasteboard&) = delete;
    WaylandPasteboard& operator=(const WaylandPasteboard&) = delete;

    int64_t changeCount() const override;
    std::vector<std::shared_ptr<appkit::PasteboardItem>> items() const override;
    int64_t clearContents() override;
    bool writeObjects(const std::vector<std::shared_ptr<appkit::PasteboardItem>>& items) override;

    // Every type we offer with its data while the clipboard is ours (a promised type's provider
    // is asked now); none once another client has set it or nothing of ours is on it.
    std::optional<std::vector<std::pair<std::string, std::vector<uint8_t>>>> ownedContents();
    // Whether the connection to the compositor still holds.
    bool connected();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The clipboard's keeper on Wayland (qtdesktop::runClipboardKeeper): the data-control clipboard of
// the compositor of $WAYLAND_DISPLAY, on a connection of its own and Qt's core application; none
// without a compositor or data-control.
std::optional<qtdesktop::KeeperClipboard> keeperClipboard();

}  // namespace waylanddesktop
