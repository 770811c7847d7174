/*
 * Builds a fixed light or dark palette and, for the lifetime of a scope object, puts it and a set
 * font on the whole application. The constructor keeps the previous look and the destructor puts
 * it back, so widgets that read the application palette follow the preview only in between.
 */
#include "Sources/Quendra/CardWidgets/PreviewPalette.hpp"

#include <QApplication>

#include "Sources/Quendra/Bar/StyledText.hpp"

namespace quendra {

QPalette previewPalette(bool dark) {
    struct Shades {
        QColor window, text, base, alternate, button, buttonText, mid, accent, disabledText;
    };
    // Values follow the field order of Shades, so reordering the fields would silently swap
    // colours.
    const Shades light{{236, 236, 236}, {28, 28, 30},   {255, 255, 255}, {245, 245, 245}, {250, 250, 250},
                       {28, 28, 30},    {200, 200, 200}, {0, 122, 255},   {160, 160, 160}};
    const Shades night{{40, 40, 42},  {235, 235, 235}, {30, 30, 30},  {50, 50, 52}, {72, 72, 74},
                       {235, 235, 235}, {90, 90, 92},  {10, 132, 255}, {110, 110, 110}};
    const Shades& s = dark ? night : light;
    QPalette palette;
    // Each group is filled explicitly; the disabled one differs only in its window, field and
    // button text.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, s.window);
        palette.setColor(group, QPalette::WindowText, disabled ? s.disabledText : s.text);
        palette.setColor(group, QPalette::Base, s.base);
        palette.setColor(group, QPalette::AlternateBase, s.alternate);
        palette.setColor(group, QPalette::Text, disabled ? s.disabledText : s.text);
        palette.setColor(group, QPalette::Button, s.button);
        palette.setColor(group, QPalette::ButtonText, disabled ? s.disabledText : s.buttonText);
        palette.setColor(group, QPalette::Mid, s.mid);
        palette.setColor(group, QPalette::Highlight, s.accent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::PlaceholderText, s.disabledText);
        palette.setColor(group, QPalette::ToolTipBase, s.base);
        palette.setColor(group, QPalette::ToolTipText, s.text);
        palette.setColor(group, QPalette::Link, s.accent);
    }
    return palette;
}

// The old palette and font are read in the initialiser list, before the body replaces them. Nested
// scopes must end in reverse order, or an outer look would be restored too early.
ScopedPreviewLook::ScopedPreviewLook(bool dark) : palette_(QApplication::palette()), font_(QApplication::font()) {
    QApplication::setPalette(previewPalette(dark));
    QFont font(BarFont::family);
    font.setPointSizeF(10);
    QApplication::setFont(font);
}

ScopedPreviewLook::~ScopedPreviewLook() {
    QApplication::setPalette(palette_);
    QApplication::setFont(font_);
}

}  // namespace quendra
