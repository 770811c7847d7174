#pragma once
// Get Help's text styles. Sizes are design points (one device-independent pixel) in the bar's
// system font, DejaVu Sans; the log line style is its monospaced face. Body, callout and caption
// are the system's named text sizes.
class QFont;
class QPaintDevice;

namespace quendra {

enum class HelpTextStyle {
    body, callout, caption,
    kicker, cardTitle, settingsTitle, stepNumber, firstStep, logLine, chipLabel, phrase, keys,
    status, option, optionTrailing, thanks,
};

struct HelpFontTraits {
    enum class Weight { regular, medium, semibold, bold };
    double size = 13;
    Weight weight = Weight::regular;
    bool monospaced = false;
    double letterSpacing = 0;  // points added after every character
    bool operator==(const HelpFontTraits&) const = default;
};

HelpFontTraits helpFontTraits(HelpTextStyle style);
// The style's font for `device` (a widget: its screen's resolution).
QFont helpFont(HelpTextStyle style, const QPaintDevice* device);

}  // namespace quendra
