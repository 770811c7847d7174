/*
 * Learns the seat's keyboard layout from Wayland events and searches it for the keysyms a text
 * needs. The constructor binds a seat of its own; the seat's capabilities event fetches the
 * keyboard, whose keymap and modifiers events then fill the keymap and group in Impl. Later events
 * update the same two fields. A check turns each character into a keysym and looks through the
 * whole keymap for a key that gives it.
 */
#include "Platform/Wayland/SeatKeymap.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <QString>

#include "Platform/Wayland/WaylandConnection.hpp"

namespace waylanddesktop {

bool layoutProduces(xkb_keymap* keymap, xkb_layout_index_t group, xkb_keysym_t keysym) {
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
        const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
        // Keycodes inside the range may be unused and have no layouts; skipping them also keeps
        // the modulo below from dividing by zero.
        if (layouts == 0) continue;
        // A key with fewer layouts wraps the group, as xkbcommon's state does by default.
        const xkb_layout_index_t layout = group % layouts;
        // Group 1 on a key with a single layout becomes 1 % 1 = 0, so that key is searched in its
        // only layout.
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, layout);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout, level, &syms);
            for (int i = 0; i < count; ++i)
                if (syms[i] == keysym) return true;
        }
    }
    return false;
}

std::optional<xkb_keysym_t> keysymOfCharacter(char32_t character) {
    // Set by hand because xkbcommon would turn a line feed into the Linefeed keysym, not Return.
    if (character == U'\n') return xkb_keysym_t(XKB_KEY_Return);
    if (character == U'\t') return xkb_keysym_t(XKB_KEY_Tab);
    // A carriage return (0x0d) ends here too, so "a\r\n" is reported as untypable at the "\r".
    if (character < 0x20 || character == 0x7f) return std::nullopt;
    const xkb_keysym_t keysym = xkb_utf32_to_keysym(uint32_t(character));
    if (keysym == XKB_KEY_NoSymbol) return std::nullopt;
    return keysym;
}

std::optional<std::string> firstUntypable(xkb_keymap* keymap, xkb_layout_index_t group, const std::string& text) {
    // Goes by code points, so a character outside the basic plane is one step and not two
    // surrogates. On a plain US layout "Hi é" returns "é"; an empty text returns none.
    for (const char32_t character : QString::fromStdString(text).toUcs4()) {
        const auto keysym = keysymOfCharacter(character);
        if (!keysym || !layoutProduces(keymap, group, *keysym)) return QString::fromUcs4(&character, 1).toStdString();
    }
    return std::nullopt;
}

struct SeatKeymap::Impl {
    std::shared_ptr<WaylandConnection> connection;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = nullptr;
    xkb_layout_index_t group = 0;

    // The releases are only queued by libwayland, hence the flush at the end. The shared
    // connection is let go after this body, so it is still there for them.
    ~Impl() {
        if (keymap) xkb_keymap_unref(keymap);
        if (context) xkb_context_unref(context);
        if (keyboard) wl_keyboard_release(keyboard);
        if (seat) wl_seat_release(seat);
        connection->flush();
    }

    // May come again as devices appear and go. When the keyboard goes, the last keymap and group
    // are kept, so known() stays true.
    void capabilities(uint32_t caps) {
        const bool hasKeyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
        if (hasKeyboard && !keyboard) {
            keyboard = wl_seat_get_keyboard(seat);
            // Static because libwayland keeps the pointer, not a copy. The empty handlers are
            // needed: libwayland aborts on an event whose handler is null.
            static const wl_keyboard_listener listener{
                .keymap = [](void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
                    static_cast<Impl*>(data)->readKeymap(format, fd, size);
                },
                .enter = [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
                .leave = [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
                .key = [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {},
                .modifiers = [](void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t group) {
                    static_cast<Impl*>(data)->group = group;
                },
                .repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {},
            };
            wl_keyboard_add_listener(keyboard, &listener, this);
        } else if (!hasKeyboard && keyboard) {
            wl_keyboard_release(keyboard);
            keyboard = nullptr;
        }
    }

    // The descriptor belongs to the receiver of the event, so it is closed on every path, also
    // when the format is not usable.
    void readKeymap(uint32_t format, int32_t fd, uint32_t size) {
        if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && context && size > 0) {
            void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped != MAP_FAILED) {
                // The size counts the closing NUL, which is not part of the keymap text; the check
                // for size > 0 keeps size - 1 from wrapping.
                xkb_keymap* read = xkb_keymap_new_from_buffer(context, static_cast<const char*>(mapped), size - 1,
                                                              XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
                munmap(mapped, size);
                // A keymap that does not compile leaves the one before in place.
                if (read) {
                    if (keymap) xkb_keymap_unref(keymap);
                    keymap = read;
                }
            }
        }
        close(fd);
    }
};

SeatKeymap::SeatKeymap(std::shared_ptr<WaylandConnection> connection) : impl_(std::make_unique<Impl>()) {
    impl_->connection = std::move(connection);
    if (!impl_->connection->seat()) return;
    auto global = impl_->connection->global("wl_seat");
    if (!global) return;
    // Version 5 is the first with wl_seat's release request, which the destructor sends.
    impl_->seat = static_cast<wl_seat*>(impl_->connection->bind(*global, wl_seat_interface, 5));
    if (!impl_->seat) return;
    static const wl_seat_listener listener{
        .capabilities = [](void* data, wl_seat*, uint32_t caps) { static_cast<Impl*>(data)->capabilities(caps); },
        .name = [](void*, wl_seat*, const char*) {},
    };
    wl_seat_add_listener(impl_->seat, &listener, impl_.get());
    // The first roundtrip brings the capabilities, whose handler asks for the keyboard; the keymap
    // answers that request and so needs a second one. The listener must be added before, or the
    // events are lost.
    impl_->connection->roundtrip();
    impl_->connection->roundtrip();  // the keyboard's keymap, when the seat has one
}

// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
SeatKeymap::~SeatKeymap() = default;

bool SeatKeymap::known() const { return impl_->keymap != nullptr; }

// None means either that all can be typed or that no keymap has come yet; known() tells the two
// apart.
std::optional<std::string> SeatKeymap::firstUntypable(const std::string& text) const {
    if (!impl_->keymap) return std::nullopt;
    return waylanddesktop::firstUntypable(impl_->keymap, impl_->group, text);
}

}  // namespace waylanddesktop
