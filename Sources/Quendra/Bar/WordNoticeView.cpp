/*
 * Lays out a word notice from top to bottom in its constructor and then sizes itself to the
 * result. Each section measures its text or button, places it under the running bottom edge and
 * moves that edge down, so the order of the sections in the code is their order on screen. Texts
 * are measured without a painter, through the same style runs that are later painted. Presses go
 * straight to the callback given at construction.
 */
#include "Sources/Quendra/Bar/WordNoticeView.hpp"

#include "Sources/Quendra/Bar/BarButton.hpp"
#include "Sources/Quendra/Bar/BarPainting.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

using namespace BarPainting;
using Button = WordNotices::Button;

constexpr double kGap = 9;
constexpr double kButtonGap = 6;

// Plain text leaves the switch and takes the style at the end, which also serves as the fallback.
TextStyle bodyStyle(WordNotices::Run::Style style) {
    using RunStyle = WordNotices::Run::Style;
    switch (style) {
        case RunStyle::word: return {{13.5, BarFont::Weight::bold}, BarColors::white, 0, std::nullopt};
        case RunStyle::dim: return {{13.5, BarFont::Weight::regular}, BarColors::white.withAlpha(0.62), 0, std::nullopt};
        case RunStyle::text: break;
    }
    return {{13.5, BarFont::Weight::regular}, BarColors::white.withAlpha(0.92), 0, std::nullopt};
}

// The order decides: a default button is primary even when it is Undo or the shortcuts link. An
// empty default equals no button, so the later tests then choose.
BarButton::Style buttonStyle(Button button, const std::optional<Button>& defaultButton) {
    if (defaultButton == button) return BarButton::Style::primary;
    if (button == Button::undo) return BarButton::Style::outline;
    if (button == Button::allShortcuts) return BarButton::Style::link;
    return BarButton::Style::normal;
}

// Positions are rounded but sizes are rounded up, so a text never gets less room than was
// measured: a width of 120.2 becomes 121.
void place(QWidget& widget, double x, double y, double width, double height) {
    widget.setGeometry(static_cast<int>(std::round(x)), static_cast<int>(std::round(y)), static_cast<int>(std::ceil(width)),
                       static_cast<int>(std::ceil(height)));
}

}  // namespace

NoticeText::NoticeText(StyledText text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
    // Clicks on the text pass through to what lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double NoticeText::heightFor(const StyledText& text, double width) { return std::ceil(wrappedHeight(nullptr, text, width, 1000)); }

void NoticeText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawWrapped(&painter, text_, 0, 0, width(), height() + 0.5);
}

StyledText WordNoticeView::bodyText(const std::vector<WordNotices::Run>& runs) {
    StyledText text;
    for (const auto& run : runs) text.runs.push_back({run.text, bodyStyle(run.style)});
    return text;
}

WordNoticeView::WordNoticeView(const WordNotices::Content& content, double width,
                               std::function<void(Button)> onButton, QWidget* parent)
    : QWidget(parent) {
    // Each button gets its own copy of the callback, since the handler runs long after this
    // constructor has returned. With an empty callback a press does nothing.
    auto press = [onButton](Button button) { return [onButton, button] { if (onButton) onButton(button); }; };
    const StyledText body = bodyText(content.body);
    // The bottom edge of what has been placed so far; each section adds its own gap and height.
    double c = 0;

    // The body, with Undo beside it when there is room, else under it.
    auto* bodyView = new NoticeText(body, this);
    if (content.inlineUndo) {
        auto* undo = new BarButton(WordNotices::title(Button::undo), BarButton::Style::small, std::nullopt,
                                   press(Button::undo), this);
        const double bw = undo->width(), bh = undo->height();
        // Rounded up so that the single line doesn't wrap at its own measured width.
        const double tw = std::ceil(lineWidth(nullptr, body));
        // A body 151 wide and an Undo 50 wide need 151 + 6 + 50 = 207; at 206 the button goes
        // underneath and the body may wrap at the full width.
        if (width >= tw + kButtonGap + bw) {
            const double h = NoticeText::heightFor(body, tw);
            place(*bodyView, 0, 0, tw, h);
            undo->move(static_cast<int>(tw + kButtonGap), static_cast<int>(std::round((h - bh) / 2)));
            c = h;
        } else {
            const double h = NoticeText::heightFor(body, width);
            place(*bodyView, 0, 0, width, h);
            undo->move(0, static_cast<int>(h + 4));
            c = h + 4 + bh;
        }
    } else {
        const double h = NoticeText::heightFor(body, width);
        place(*bodyView, 0, 0, width, h);
        c = h;
    }

    // The question.
    if (content.ask) {
        StyledText ask{{{*content.ask, {{13, BarFont::Weight::regular}, BarColors::white.withAlpha(0.85), 0, std::nullopt}}}};
        const double h = NoticeText::heightFor(ask, width);
        // The view is the parent, so Qt deletes the text with it and no pointer needs keeping.
        place(*new NoticeText(ask, this), 0, c + kGap, width, h);
        c += kGap + h;
    }

    // The buttons, flowing onto rows; one wider than the row stays alone on it.
    if (!content.buttons.empty()) {
        c += kGap;
        double x = 0, row = 0;
        for (Button button : content.buttons) {
            auto* made = new BarButton(WordNotices::title(button), buttonStyle(button, content.defaultButton), std::nullopt,
                                       press(button), this);
            // The test for x > 0 keeps an overwide button from opening an empty row above itself.
            // With a width of 200 and three buttons of 90, the second ends at 186, and the third
            // would start at 192 and so wraps.
            if (x > 0 && x + made->width() > width) {
                c += row + kButtonGap;
                x = 0;
                row = 0;
            }
            made->move(static_cast<int>(x), static_cast<int>(std::round(c)));
            row = std::max(row, static_cast<double>(made->height()));
            x += made->width() + kButtonGap;
        }
        // Wrapping adds only finished rows, so the last one is added here.
        c += row;
    }

    // The link under the rest.
    if (content.link) {
        auto* link = new BarButton(WordNotices::title(*content.link), BarButton::Style::link, std::nullopt,
                                   press(*content.link), this);
        link->move(0, static_cast<int>(std::round(c + kGap)));
        c += kGap + link->height();
    }
    // The caller gets the height from the widget's size, which is final from here on.
    resize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(c)));
}

}  // namespace quendra
