/*
 * Holds the colour table and resolves a colour to its light or dark value. Lookups index the table
 * by the enum's number, so the two must keep the same order. Nothing is cached: the one-argument
 * color() reads the application palette at each call.
 */
#include "Sources/Quendra/Help/HelpPalette.hpp"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace quendra::HelpPalette {
namespace {

// More rows than kColorCount do not compile, but missing rows would silently become empty names
// with black shades.
struct Entry {
    std::string_view name;
    Shade light, dark;
};

// In the order of `Color`.
constexpr Entry kEntries[kColorCount] = {
    {"primaryText", {29, 29, 31}, {240, 236, 228}},
    {"secondaryText", {51, 51, 51}, {240, 236, 228}},
    {"amber", {138, 67, 0}, {255, 197, 138}},
    {"amberStroke", {240, 196, 143}, {107, 74, 31}},
    {"amberFill", {255, 244, 230}, {47, 36, 20}},
    {"green", {27, 127, 58}, {139, 227, 166}},
    {"greenStroke", {169, 216, 183}, {47, 92, 61}},
    {"greenFill", {238, 248, 240}, {21, 41, 28}},
    {"greenBar", {27, 127, 58}, {92, 199, 129}},
    {"blue", {11, 79, 168}, {169, 205, 255}},
    {"blueFill", {231, 240, 252}, {22, 38, 61}},
    {"blueStroke", {169, 198, 239}, {44, 74, 117}},
    {"fixFill", {234, 242, 253}, {20, 36, 58}},
    {"fixBar", {10, 98, 214}, {76, 157, 255}},
    {"stepCircle", {10, 98, 214}, {10, 132, 255}},
    {"evidenceFill", {244, 241, 234}, {38, 35, 29}},
    {"evidenceBar", {138, 109, 59}, {184, 151, 90}},
    {"cardFill", {255, 255, 255}, {42, 42, 42}},
    {"cardStroke", {212, 212, 216}, {56, 56, 56}},
    {"optionFill", {255, 255, 255}, {58, 58, 60}},
    {"optionStroke", {185, 185, 191}, {74, 74, 76}},
    {"logPreviewFill", {240, 240, 242}, {35, 35, 35}},
    {"maskHighlight", {220, 220, 226}, {69, 69, 74}},
};

// There is no range check, so a Color cast from a number must lie between 0 and kColorCount - 1.
const Entry& entry(Color color) { return kEntries[static_cast<int>(color)]; }

}  // namespace

Shade shade(Color color, Appearance appearance) {
    return appearance == Appearance::dark ? entry(color).dark : entry(color).light;
}

std::string_view name(Color color) { return entry(color).name; }

Appearance currentAppearance() {
    // A window of grey 30 has lightness 30/255, about 0.12, and counts as dark; exactly half
    // counts as light.
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

QColor color(Color color, Appearance appearance) {
    const Shade s = shade(color, appearance);
    return QColor(s.red, s.green, s.blue);
}

QColor color(Color which) { return color(which, currentAppearance()); }

}  // namespace quendra::HelpPalette
