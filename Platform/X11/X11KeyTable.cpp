/*
 * Translates between X keysyms and the key codes, modifier flags, button numbers and characters
 * the application's events carry. Both key lookups scan one table from the top, so the order of
 * its rows decides which keysym stands for a code that several share. A second table gives the
 * flags of the modifier keys. The functions keep no state, and a key or button without an entry
 * gives an empty optional, zero flags or an empty string.
 */
#include "Platform/X11/X11KeyTable.hpp"

#include <X11/keysym.h>
#include <X11/XF86keysym.h>

#include <utility>

#include "Platform/AppKit/Events.hpp"

namespace x11desktop {
namespace {

using appkit::ModifierFlag::command;
using appkit::ModifierFlag::control;
using appkit::ModifierFlag::option;
using appkit::ModifierFlag::shift;

// One keysym and its code. Several keysyms may share a code, but a keysym should appear once, as a
// later row with it would never be reached.
struct KeyRow {
    uint32_t keysym;
    uint16_t code;
};

// Letters and digits, punctuation of the US layout, then the named keys.
constexpr KeyRow kKeys[] = {
    {XK_a, 0},  {XK_s, 1},  {XK_d, 2},  {XK_f, 3},  {XK_h, 4},  {XK_g, 5},  {XK_z, 6},  {XK_x, 7},
    {XK_c, 8},  {XK_v, 9},  {XK_b, 11}, {XK_q, 12}, {XK_w, 13}, {XK_e, 14}, {XK_r, 15}, {XK_y, 16},
    {XK_t, 17}, {XK_o, 31}, {XK_u, 32}, {XK_i, 34}, {XK_p, 35}, {XK_l, 37}, {XK_j, 38}, {XK_k, 40},
    {XK_n, 45}, {XK_m, 46},
    {XK_1, 18}, {XK_2, 19}, {XK_3, 20}, {XK_4, 21}, {XK_6, 22}, {XK_5, 23}, {XK_9, 25}, {XK_7, 26},
    {XK_8, 28}, {XK_0, 29},
    {XK_equal, 24}, {XK_minus, 27}, {XK_bracketright, 30}, {XK_bracketleft, 33}, {XK_apostrophe, 39},
    {XK_semicolon, 41}, {XK_backslash, 42}, {XK_comma, 43}, {XK_slash, 44}, {XK_period, 47}, {XK_grave, 50},
    {XK_Return, 36}, {XK_Tab, 48}, {XK_ISO_Left_Tab, 48}, {XK_space, 49}, {XK_BackSpace, 51}, {XK_Escape, 53},
    {XK_Super_R, 54}, {XK_Super_L, 55}, {XK_Shift_L, 56}, {XK_Caps_Lock, 57}, {XK_Alt_L, 58},
    {XK_Control_L, 59}, {XK_Shift_R, 60}, {XK_Alt_R, 61}, {XK_ISO_Level3_Shift, 61}, {XK_Control_R, 62},
    {XK_F1, 122}, {XK_F2, 120}, {XK_F3, 99}, {XK_F4, 118}, {XK_F5, 96}, {XK_F6, 97}, {XK_F7, 98},
    {XK_F8, 100}, {XK_F9, 101}, {XK_F10, 109}, {XK_F11, 103}, {XK_F12, 111}, {XK_F13, 105},
    {XK_F14, 107}, {XK_F15, 113}, {XK_F16, 106}, {XK_F17, 64}, {XK_F18, 79}, {XK_F19, 80}, {XK_F20, 90},
    {XK_KP_Decimal, 65}, {XK_KP_Multiply, 67}, {XK_KP_Add, 69}, {XK_Num_Lock, 71}, {XK_KP_Divide, 75},
    {XK_KP_Enter, 76}, {XK_KP_Subtract, 78}, {XK_KP_Equal, 81}, {XK_KP_0, 82}, {XK_KP_1, 83},
    {XK_KP_2, 84}, {XK_KP_3, 85}, {XK_KP_4, 86}, {XK_KP_5, 87}, {XK_KP_6, 88}, {XK_KP_7, 89},
    {XK_KP_8, 91}, {XK_KP_9, 92},
    {XF86XK_AudioRaiseVolume, 72}, {XF86XK_AudioLowerVolume, 73}, {XF86XK_AudioMute, 74},
    {XK_Menu, 110}, {XK_Insert, 114}, {XK_Help, 114}, {XK_Home, 115}, {XK_Prior, 116}, {XK_Delete, 117},
    {XK_End, 119}, {XK_Next, 121}, {XK_Left, 123}, {XK_Right, 124}, {XK_Down, 125}, {XK_Up, 126},
    {XK_Eisu_toggle, 102}, {XK_Kana_Lock, 104}, {XK_Hiragana_Katakana, 104},
};

// Device-dependent bits below the flags, one per side of each modifier.
constexpr std::pair<uint16_t, uint64_t> kModifiers[] = {
    {59, control | 0x01},  {56, shift | 0x02},  {60, shift | 0x04},   {55, command | 0x08},
    {54, command | 0x10},  {58, option | 0x20}, {61, option | 0x40},  {62, control | 0x2000},
};

// Encodes one code point in one to four bytes: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

}  // namespace

// The first row with the code wins: 48 gives XK_Tab, not XK_ISO_Left_Tab, and 61 gives XK_Alt_R.
// Putting an alias ahead of the main keysym would change the result.
std::optional<uint32_t> keysymOfDesignKeyCode(uint16_t designKeyCode) {
    for (const KeyRow& row : kKeys)
        if (row.code == designKeyCode) return row.keysym;
    return std::nullopt;
}

std::optional<uint16_t> designKeyCode(uint32_t keysym) {
    // Upper-case letters (a shifted first level) are the same keys.
    if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
    // Other shifted symbols are not folded: XK_exclam has no row and gives none, although it
    // shares a key with XK_1 on a US layout.
    for (const KeyRow& row : kKeys)
        if (row.keysym == keysym) return row.code;
    return std::nullopt;
}

// Returns the general flag together with the bit for the side: 56 gives shift | 0x02 and 60 gives
// shift | 0x04. Zero means that the code has no row here.
uint64_t modifierKeyFlags(uint16_t code) {
    for (auto [key, flags] : kModifiers)
        if (key == code) return flags;
    return 0;
}

// Caps Lock (57) has no row in kModifiers, so it is named here; modifierKeyFlags(57) is 0 even
// though this returns true.
bool isModifierKey(uint16_t code) { return code == 57 || modifierKeyFlags(code) != 0; }

std::optional<int64_t> designButtonNumber(int xButton) {
    if (xButton == 2) return 2;
    // Button 8 becomes 3, 9 becomes 4 and 31 becomes 26. Buttons 1 and 3 give none, like the
    // wheel.
    if (xButton >= 8 && xButton <= 31) return xButton - 5;  // 4-7 are the wheel
    return std::nullopt;
}

// Keys outside these ranges, such as arrows, function keys, BackSpace and the keypad digits, give
// an empty string. Unicode keysyms carry their code point above 0x01000000: 0x010020AC gives
// 0x20AC, the euro sign.
std::string charactersOfKeysym(uint32_t keysym) {
    std::string out;
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        appendUtf8(out, keysym);  // Latin-1 keysyms are their code points
    else if (keysym >= 0x01000100 && keysym <= 0x0110FFFF)
        appendUtf8(out, keysym - 0x01000000);
    else if (keysym == XK_Return || keysym == XK_KP_Enter)
        out = "\r";
    else if (keysym == XK_Tab)
        out = "\t";
    else if (keysym == XK_Escape)
        out = "\x1b";
    return out;
}

}  // namespace x11desktop
