#include "Platform/AppKit/KeyText.hpp"

#include <array>
#include <utility>

#include "Platform/AppKit/Events.hpp"

namespace appkit::KeyText {
namespace {

std::string joined(std::string modifiers, std::string_view key) {
    if (key.empty()) return modifiers;
    if (!modifiers.empty()) modifiers += '+';
    return modifiers + std::string(key);
}

void append(std::string& keys, std::string_view label) {
    if (!keys.empty()) keys += '+';
    keys += label;
}

// A letter as its key is labelled; named keys keep their names.
std::string upperKey(std::string_view key) {
    std::string upper(key);
    if (upper.size() == 1 && upper[0] >= 'a' && upper[0] <= 'z') upper[0] = char(upper[0] - 'a' + 'A');
    return upper;
}

}  // namespace

std::string_view heldModifier(uint64_t flag) {
    switch (flag) {
    case ModifierFlag::control: return ctrl;
    case ModifierFlag::option: return alt;
    case ModifierFlag::shift: return shift;
    case ModifierFlag::command: return super;
    case ModifierFlag::function: return "fn";
    default: return {};
    }
}

std::string chord(const KeyChord& chord) {
    std::string keys;
    if (chord.modifiers & ChordModifier::control) append(keys, ctrl);
    if (chord.modifiers & ChordModifier::alt) append(keys, alt);
    if (chord.modifiers & ChordModifier::shift) append(keys, shift);
    return joined(keys, upperKey(chord.keysym));
}

std::optional<std::string> posted(uint16_t keyCode, uint64_t flags, KeyTarget target) {
    const auto sent = linuxChord(keyCode, flags, target);
    if (!sent) return std::nullopt;
    return chord(*sent);
}

std::optional<std::string> clipboardPasteFor(std::string_view applicationIdentifier) {
    const KeyTarget target = keyTargetOf(applicationIdentifier);
    if (pasteSource(target) != PasteSource::clipboard) return std::nullopt;
    return posted(KeyCode::v, ModifierFlag::command, target);
}

std::string menuKey(std::string_view key, uint64_t flags) {
    if (key.empty()) return {};
    std::string keys;
    if (flags & (ModifierFlag::command | ModifierFlag::control)) append(keys, ctrl);
    if (flags & ModifierFlag::option) append(keys, alt);
    if (flags & ModifierFlag::shift) append(keys, shift);
    return joined(keys, upperKey(key));
}

std::string held(uint64_t flags, std::string_view key) {
    static constexpr std::array<uint64_t, 5> order{ModifierFlag::control, ModifierFlag::option, ModifierFlag::shift,
                                                   ModifierFlag::command, ModifierFlag::function};
    std::string keys;
    for (uint64_t flag : order)
        if (flags & flag) append(keys, heldModifier(flag));
    return joined(keys, key);
}

}  // namespace appkit::KeyText
