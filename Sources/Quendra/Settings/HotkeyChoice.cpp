/*
 * Turns a dictation key, held as a kind and a number, into its stored text and the wordings shown
 * to the user, and reads the stored text back. The key tables decide what isAllowed accepts, and
 * fromStorageValue puts each parsed kind and number through that check after trying the legacy
 * words. Fn is in neither table, so the methods test for its code before looking there. A
 * HotkeyChoice can be built with any number, so the naming methods fall back to showing the number
 * itself.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/Settings/HotkeyChoice.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

#include "Platform/AppKit/Events.hpp"
#include "Platform/AppKit/KeyText.hpp"

namespace quendra {
namespace {

// A modifier key by its side and flag; its name is the side and the flag's key label ("Right Alt").
struct ModifierKey {
    int64_t code;
    std::string_view side;
    uint64_t flag;
    std::string label() const { return std::string(appkit::KeyText::heldModifier(flag)); }
    std::string name() const { return std::string(side) + " " + label(); }
};
// Left and right keys share a flag and differ only in code and side. The order of the rows does
// not matter, as lookups go by code.
constexpr std::array<ModifierKey, 8> kModifiers{{
    {58, "Left", appkit::ModifierFlag::option},     {61, "Right", appkit::ModifierFlag::option},
    {55, "Left", appkit::ModifierFlag::command},    {54, "Right", appkit::ModifierFlag::command},
    {59, "Left", appkit::ModifierFlag::control},    {62, "Right", appkit::ModifierFlag::control},
    {56, "Left", appkit::ModifierFlag::shift},      {60, "Right", appkit::ModifierFlag::shift},
}};
// The Fn (Globe) key, a modifier of its own: most keyboards handle it themselves, some report it.
constexpr int64_t kFunctionKey = 63;

// A key that is not a modifier, with the name displayName returns for it.
struct NamedKey {
    int64_t code;
    std::string_view name;
};
// These are the only codes isAllowed accepts for Kind::key, so removing a row makes a stored text
// with that code unreadable. The size must match the rows: if it were larger, the spare elements
// would have code 0, and key 0 would become allowed.
constexpr std::array<NamedKey, 24> kKeys{{
    {122, "F1"},  {120, "F2"},  {99, "F3"},   {118, "F4"},  {96, "F5"},          {97, "F6"},
    {98, "F7"},   {100, "F8"},  {101, "F9"},  {109, "F10"}, {103, "F11"},        {111, "F12"},
    {105, "F13"}, {107, "F14"}, {113, "F15"}, {106, "F16"}, {64, "F17"},         {79, "F18"},
    {80, "F19"},  {90, "F20"},  {102, "英数 (Eisu)"}, {104, "かな (Kana)"}, {114, "Help / Insert"},
    {110, "Menu key"},
}};

// F1 to F12, which most keyboards give to brightness and volume first.
constexpr std::array<int64_t, 12> kMediaKeys{122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
// Both codes are also in kKeys; they are named here because symbol shortens their names and caveat
// has a note for them.
constexpr int64_t kEisuKey = 102;
constexpr int64_t kKanaKey = 104;

// The pointer leads into a table that lives as long as the program; it is null for a code without
// a row, Fn included.
const ModifierKey* modifierKey(int64_t code) {
    auto found = std::find_if(kModifiers.begin(), kModifiers.end(), [&](auto& m) { return m.code == code; });
    return found == kModifiers.end() ? nullptr : &*found;
}

const NamedKey* namedKey(int64_t code) {
    auto found = std::find_if(kKeys.begin(), kKeys.end(), [&](auto& k) { return k.code == code; });
    return found == kKeys.end() ? nullptr : &*found;
}

// Used in both directions by storageValue and fromStorageValue. The words are found in saved
// settings, so a changed word would no longer be read. The table is built on the first call and
// kept, so the returned reference stays valid.
const std::array<std::pair<HotkeyChoice, std::string_view>, 8>& legacyWords() {
    static const std::array<std::pair<HotkeyChoice, std::string_view>, 8> words{{
        {HotkeyChoice::modifier(61), "rightOption"}, {HotkeyChoice::modifier(58), "leftOption"},
        {HotkeyChoice::modifier(54), "rightCommand"}, {HotkeyChoice::modifier(62), "rightControl"},
        {HotkeyChoice::modifier(63), "fn"}, {HotkeyChoice::mouse(2), "middleMouse"},
        {HotkeyChoice::mouse(3), "mouse4"}, {HotkeyChoice::mouse(4), "mouse5"},
    }};
    return words;
}

}  // namespace

bool HotkeyChoice::isAllowed(Kind kind, int64_t number) {
    switch (kind) {
    case Kind::modifier: return number == kFunctionKey || modifierKey(number) != nullptr;
    case Kind::key: return namedKey(number) != nullptr;
    // Buttons count from 0 and 2 is the middle one, so the two before it are refused as dictation
    // keys.
    case Kind::mouse: return number >= 2 && number <= 31;
    }
    return false;
}

std::optional<uint64_t> HotkeyChoice::modifierFlag(int64_t keyCode) {
    if (keyCode == kFunctionKey) return appkit::ModifierFlag::function;
    const ModifierKey* modifier = modifierKey(keyCode);
    // The flag does not tell the sides apart: 58 and 61 both give option. Telling left from right
    // takes the key code.
    return modifier ? std::optional<uint64_t>(modifier->flag) : std::nullopt;
}

std::string HotkeyChoice::storageValue() const {
    // A legacy word wins over the number form: modifier 61 is stored as "rightOption", while key
    // 122 has no word and becomes "key:122".
    for (const auto& [choice, word] : legacyWords())
        if (choice == *this) return std::string(word);
    // Indexed by the value of Kind, so the prefixes must stay in the order of the enum.
    static constexpr std::array<std::string_view, 3> kinds{"modifier:", "key:", "mouse:"};
    return std::string(kinds[static_cast<size_t>(kind)]) + std::to_string(number);
}

std::optional<HotkeyChoice> HotkeyChoice::fromStorageValue(std::string_view text) {
    for (const auto& [choice, word] : legacyWords())
        if (word == text) return choice;
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // Splits at colons and drops empty pieces: "modifier:" leaves one piece and "modifier:61:1"
    // three, and both are refused below.
    while (start <= text.size()) {
        // A missing colon is cut down to the text's length, so start ends up past it and the loop
        // stops; npos plus 1 would wrap to 0 and scan again.
        size_t colon = std::min(text.find(':', start), text.size());
        if (colon > start) pieces.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    if (pieces.size() != 2) return std::nullopt;
    int64_t number = 0;
    auto [end, error] = std::from_chars(pieces[1].data(), pieces[1].data() + pieces[1].size(), number);
    // from_chars stops at the first character that is no digit, so "12a" reads as 12 with the end
    // before the "a". Checking the end refuses it; a number too large for int64_t sets the error.
    if (error != std::errc() || end != pieces[1].data() + pieces[1].size()) return std::nullopt;
    Kind kind;
    if (pieces[0] == "modifier") kind = Kind::modifier;
    else if (pieces[0] == "key") kind = Kind::key;
    else if (pieces[0] == "mouse") kind = Kind::mouse;
    else return std::nullopt;
    if (!isAllowed(kind, number)) return std::nullopt;
    return HotkeyChoice{kind, number};
}

std::optional<std::string> HotkeyChoice::modifierKeyCap(int64_t keyCode) {
    if (keyCode == kFunctionKey) return "Fn / Globe 🌐";
    const ModifierKey* modifier = modifierKey(keyCode);
    if (!modifier) return std::nullopt;
    return modifier->name();
}

std::string HotkeyChoice::displayName() const {
    switch (kind) {
    case Kind::modifier: {
        if (number == kFunctionKey) return "Fn / Globe (🌐)";
        const ModifierKey* modifier = modifierKey(number);
        if (!modifier) return "Key " + std::to_string(number);
        return modifier->name();
    }
    case Kind::key: {
        const NamedKey* key = namedKey(number);
        return key ? std::string(key->name) : "Key " + std::to_string(number);
    }
    case Kind::mouse:
        if (number == 2) return "Middle mouse button";
        if (number == 3) return "Mouse button 4 (side, back)";
        if (number == 4) return "Mouse button 5 (side, forward)";
        // Users count buttons from 1, so the stored 31 is shown as 32.
        return "Mouse button " + std::to_string(number + 1);
    }
    return {};
}

std::string HotkeyChoice::symbol() const {
    switch (kind) {
    case Kind::modifier: {
        if (number == kFunctionKey) return "fn";
        const ModifierKey* modifier = modifierKey(number);
        // Leaves out the side, so both Alt keys give "Alt".
        return modifier ? modifier->label() : displayName();
    }
    case Kind::key:
        if (number == kEisuKey) return "英数";
        if (number == kKanaKey) return "かな";
        return displayName();
    case Kind::mouse: return "the button";
    }
    return {};
}

std::string HotkeyChoice::compactName() const {
    switch (kind) {
    case Kind::modifier: {
        if (number == kFunctionKey) return "fn";
        const ModifierKey* modifier = modifierKey(number);
        return modifier ? modifier->name() : displayName();
    }
    case Kind::key: return displayName();
    case Kind::mouse: return mouseName();
    }
    return {};
}

std::string HotkeyChoice::mouseName() const {
    // Safe to call for any kind, as the mouse wording below would misname a key code.
    if (kind != Kind::mouse) return displayName();
    if (number == 2) return "the middle mouse button";
    return "mouse button " + std::to_string(number + 1);
}

std::optional<std::string> HotkeyChoice::caveat() const {
    switch (kind) {
    case Kind::modifier:
        // The two Shift keys, left and right.
        if (number == 56 || number == 60)
            return "Shift still types capitals: typing while you hold it cancels the dictation. "
                   "“Hold Shift too to send” doesn't apply.";
        if (number == kFunctionKey)
            return PlatformWords::onLinux("In System Settings → Keyboard, set “Press 🌐 key to” to “Do Nothing”, or "
                                          "your system will also open emoji or its own dictation.");
        return std::nullopt;
    case Kind::key:
        // F13 and later are not in this list, so code 105 gets no note.
        if (std::find(kMediaKeys.begin(), kMediaKeys.end(), number) != kMediaKeys.end())
            return PlatformWords::onLinux("On most laptop keyboards this key changes brightness or volume unless you "
                                          "hold fn, or turn on “Use F1, F2, etc. keys as standard function keys” in "
                                          "System Settings → Keyboard.");
        if (number == kKanaKey || number == kEisuKey) return "The key still switches the input mode too.";
        return std::nullopt;
    case Kind::mouse: return "The button keeps doing its usual job in other apps too (for example Back in a browser).";
    }
    return std::nullopt;
}

std::string HotkeyChoice::modifierNames(uint64_t flags) {
    // The text is empty when no flag names a modifier, for example with Caps Lock alone.
    const std::string names = appkit::KeyText::held(flags);
    return names.empty() ? "none" : names;
}

}  // namespace quendra
