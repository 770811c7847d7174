// Which text a layout can type as keysyms, checked against xkbcommon's own layouts: US English,
// German, and Russian (no Latin letters) with US as its second group.
#include <gtest/gtest.h>

#include <memory>

#include "Platform/Wayland/SeatKeymap.hpp"

namespace waylanddesktop {
namespace {

// Owns one xkbcommon context and the keymap compiled in it. The cases below hold only the raw
// keymap pointer, so each instance has to outlive the table that borrows from it.
struct Layouts {
    explicit Layouts(const char* layout) {
        const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
        // The context already exists here, because member initializers run before the
        // constructor's body. A comma in the layout makes groups: "ru,us" compiles to Russian as
        // group 0 and US as group 1. A failed compile leaves null, which the test asserts against
        // before any case runs.
        keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    ~Layouts() {
        if (keymap) xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = nullptr;
};

TEST(SeatKeymap, TheFirstCharacterTheCurrentLayoutCannotTypeIsFound) {
    Layouts us("us"), german("de"), russianThenUs("ru,us");
    ASSERT_TRUE(us.keymap && german.keymap && russianThenUs.keymap);
    struct Case {
        const char* what;
        xkb_keymap* keymap;
        xkb_layout_index_t group;
        const char* text;
        // Empty when the whole text can be typed. Otherwise it is the complete UTF-8 character and
        // not its first byte: two bytes for "ü", four for the emoji.
        std::optional<std::string> untypable;
    };
    const Case cases[] = {
        {"US: letters, capitals, punctuation, a new line", us.keymap, 0, "Hello world.\nIt's 5 o'clock!", std::nullopt},
        {"US has no umlaut", us.keymap, 0, "Grüße", "ü"},
        {"German has it", german.keymap, 0, "Grüße", std::nullopt},
        {"Russian has no Latin letters", russianThenUs.keymap, 0, "Привет, world", "w"},
        {"its US group has", russianThenUs.keymap, 1, "Hello world.", std::nullopt},
        {"nor has US Cyrillic", russianThenUs.keymap, 1, "да", "д"},
        {"no layout types an emoji", german.keymap, 0, "ok 👍", "👍"},
        {"a control character is never typed", us.keymap, 0, "a\x01" "b", "\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstUntypable(c.keymap, c.group, c.text), c.untypable);
    }
}

}  // namespace
}  // namespace waylanddesktop
