/*
 * Maps each text style to plain traits and builds a QFont from them. helpFontTraits needs no Qt
 * objects; helpFont gets the size for the device from the bar's font code, then lays weight,
 * family and letter spacing over it.
 */
#include "Sources/Quendra/Help/HelpTextStyles.hpp"

#include "Sources/Quendra/Bar/BarPainting.hpp"

#include <QFont>

namespace quendra {
namespace {

// Other styles share these sizes: `option` follows kBody, `status` and `optionTrailing` follow
// kCallout, and `thanks` follows kCaption.
constexpr double kBody = 13, kCallout = 12, kCaption = 10;
constexpr const char* kMonospacedFamily = "DejaVu Sans Mono";

QFont::Weight qtWeight(HelpFontTraits::Weight weight) {
    switch (weight) {
    case HelpFontTraits::Weight::regular: return QFont::Normal;
    case HelpFontTraits::Weight::medium: return QFont::Medium;
    case HelpFontTraits::Weight::semibold: return QFont::DemiBold;
    case HelpFontTraits::Weight::bold: return QFont::Bold;
    }
    // Reached only by a value outside the enum; without a default case, compilers can warn about a
    // weight not handled above.
    return QFont::Normal;
}

}  // namespace

HelpFontTraits helpFontTraits(HelpTextStyle style) {
    using W = HelpFontTraits::Weight;
    // The values are size, weight, monospaced and letter spacing, so the kicker has to spell out
    // `false` to reach its 0.5.
    switch (style) {
    case HelpTextStyle::body: return {kBody, W::regular};
    case HelpTextStyle::callout: return {kCallout, W::regular};
    case HelpTextStyle::caption: return {kCaption, W::regular};
    case HelpTextStyle::kicker: return {10.5, W::bold, false, 0.5};
    case HelpTextStyle::cardTitle: return {16, W::bold};
    case HelpTextStyle::settingsTitle: return {20, W::bold};
    case HelpTextStyle::stepNumber: return {11, W::bold};
    case HelpTextStyle::firstStep: return {13.5, W::semibold};
    case HelpTextStyle::logLine: return {11, W::regular, true};
    case HelpTextStyle::chipLabel: return {10.5, W::bold};
    case HelpTextStyle::phrase: return {15, W::bold};
    case HelpTextStyle::keys: return {13.5, W::semibold};
    case HelpTextStyle::status: return {kCallout, W::medium};
    case HelpTextStyle::option: return {kBody, W::semibold};
    case HelpTextStyle::optionTrailing: return {kCallout, W::regular};
    case HelpTextStyle::thanks: return {kCaption, W::semibold};
    }
    return {};
}

QFont helpFont(HelpTextStyle style, const QPaintDevice* device) {
    const HelpFontTraits traits = helpFontTraits(style);
    // The regular weight here is only a starting value; the next line replaces it with the style's
    // own.
    QFont font = BarPainting::qFont(BarFont{traits.size, BarFont::Weight::regular}, device);
    font.setWeight(qtWeight(traits.weight));
    if (traits.monospaced) {
        font.setFamily(kMonospacedFamily);
        // The hint lets Qt choose another fixed-width face where the named family is not
        // installed.
        font.setStyleHint(QFont::Monospace);
    }
    // Absolute spacing adds this amount after each character; percentage spacing would read 0.5 as
    // half a percent.
    if (traits.letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, traits.letterSpacing);
    return font;
}

}  // namespace quendra
