/*
 * Builds the small widgets that Get Help's views are made of: painted panels, texts, clickable
 * rows, a disclosure and buttons. Most paint themselves and look up their colours in each
 * paintEvent, so a repaint is enough after a palette change. HelpText is the exception: as a
 * QLabel it draws from its own palette, which it must refill when the application's changes. Sizes
 * are measured with the same font and text that are later drawn, so the two have to change
 * together.
 */
#include "Sources/Quendra/Help/HelpWidgets.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace quendra::GetHelp {
namespace {

bool isPaletteChange(const QEvent* event) {
    return event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
}

// setPalette makes Qt send the widget a PaletteChange event in turn, which is why HelpText guards
// its call to this.
void setTextColor(QWidget& widget, HelpColor color) {
    QPalette palette = widget.palette();
    const QColor shade = HelpPalette::color(color);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) palette.setColor(role, shade);
    widget.setPalette(palette);
}

}  // namespace

// Passing the length keeps text after an embedded NUL, which a plain C string conversion would cut
// off.
QString qt(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

PanelFrame::PanelFrame(PanelStyle style, Insets insets, int spacing, QWidget* parent)
    : QWidget(parent), style_(style), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(insets.horizontal, insets.vertical, insets.horizontal, insets.vertical);
    column_->setSpacing(spacing);
    // Keeps the content at its preferred height at the top when the panel is made taller than it
    // needs.
    column_->setAlignment(Qt::AlignTop);
}

// Painted from the back forwards: fill, outline, top strip, leading bar. The later ones cover the
// earlier, so the bar hides the outline along its edge and wins the corner it shares with the
// strip.
void PanelFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const double radius = style_.radius;
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, HelpPalette::color(style_.fill));
    if (style_.stroke) {
        painter.setPen(QPen(HelpPalette::color(*style_.stroke), 1));
        painter.setBrush(Qt::NoBrush);
        // A 1 wide line is centred on its path, so moving the path in by 0.5 puts it on whole
        // pixels. The radius shrinks with it, from 8 to 7.5, and the max keeps a square panel's
        // radius from going below 0.
        const double inner = std::max(0.0, radius - 0.5);
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), inner, inner);
    }
    painter.setPen(Qt::NoPen);
    if (style_.top) {
        painter.save();
        // Without the clip, the strip's square ends would stick out of the rounded corners.
        painter.setClipPath(shape);
        painter.fillRect(QRectF(0, 0, bounds.width(), kTopStripHeight), HelpPalette::color(*style_.top));
        painter.restore();
    }
    if (style_.leading) {
        const double width = style_.leadingWidth;
        // The bar follows the reading direction: in a right-to-left layout, a 4 wide bar on a 200
        // wide panel starts at 196.
        const QRectF bar = isRightToLeft() ? QRectF(bounds.width() - width, 0, width, bounds.height())
                                           : QRectF(0, 0, width, bounds.height());
        painter.save();
        // A square bar is left unclipped and fills its corners.
        if (!style_.squareLeading) painter.setClipPath(shape);
        painter.fillRect(bar, HelpPalette::color(*style_.leading));
        painter.restore();
    }
}

// The insets are the same with or without a strip or bar, so adding one does not move the content.
Tinted::Tinted(HelpColor fill, HelpColor stroke, std::optional<HelpColor> top, std::optional<HelpColor> leading,
               int spacing, QWidget* parent)
    : PanelFrame(PanelStyle::rounded(fill, stroke, 8).withTop(top).withLeading(leading), Insets{14, 12}, spacing, parent) {}

// The text is uppercased once and kept, so measuring, painting and the accessible name all use the
// same letters; uppercasing can change a text's length.
Kicker::Kicker(const std::string& text, HelpColor color, QWidget* parent)
    : QWidget(parent), shown_(unicode::uppercased(text)), color_(color) {
    setFont(helpFont(HelpTextStyle::kicker, this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(qt(shown_));
}

QSize Kicker::sizeHint() const {
    const QFontMetricsF metrics(font(), this);
    // Rounded up, so a text 70.2 wide gets 71 pixels and its last letter is not cut.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(qt(shown_)))), static_cast<int>(std::ceil(metrics.height()))};
}

void Kicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(HelpPalette::color(color_));
    // drawText takes the baseline at this point, so the ascent moves the letters down to start at
    // the top edge.
    painter.drawText(QPointF(0, QFontMetricsF(font(), this).ascent()), qt(shown_));
}

HelpText::HelpText(const std::string& text, HelpTextStyle style, HelpColor color, bool wraps, QWidget* parent)
    : QLabel(parent), style_(style), color_(color) {
    // QLabel would otherwise guess the format and could take text with angle brackets for markup.
    setTextFormat(Qt::PlainText);
    setText(qt(text));
    setFont(helpFont(style, this));
    setWordWrap(wraps);
    applyColor();
}

void HelpText::setColorName(HelpColor color) {
    color_ = color;
    applyColor();
}

// The flag stops a loop: setting the palette triggers changeEvent, which would call this again.
void HelpText::applyColor() {
    applying_ = true;
    setTextColor(*this, color_);
    applying_ = false;
}

// Only palette changes from outside recolour the text; the base class still gets every event.
void HelpText::changeEvent(QEvent* event) {
    if (isPaletteChange(event) && !applying_) applyColor();
    QLabel::changeEvent(event);
}

NoteText::NoteText(QWidget* parent) : HelpText("", HelpTextStyle::caption, HelpColor::secondaryText, true, parent) {
    setVisible(false);
}

// An empty note is still a note: the label is shown with no text, and only nullopt hides it.
void NoteText::setNote(const std::optional<std::string>& note) {
    setText(qt(note.value_or("")));
    setVisible(note.has_value());
}

// Asks for visibility relative to the parent, so a note set before the window is shown is still
// reported.
std::optional<std::string> NoteText::note() const {
    return isVisibleTo(parentWidget()) ? std::optional<std::string>(textValue()) : std::nullopt;
}

RowButton::RowButton(QWidget* parent) : QAbstractButton(parent), row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes the surrounding layout ask heightForWidth, so a label that wraps in a narrow row gets
    // the height it needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Parts let the mouse through, so a click on a label or arrow lands on the button itself. The row
// becomes the part's parent and deletes it.
void RowButton::addPart(QWidget* part, int stretch) {
    part->setParent(this);
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(part, stretch);
}

QSize RowButton::sizeHint() const { return row_->sizeHint(); }

QSize RowButton::minimumSizeHint() const { return row_->minimumSize(); }

int RowButton::heightForWidth(int width) const { return row_->heightForWidth(width); }

// QAbstractButton leaves this pure virtual, so it must exist; the parts draw themselves and the
// row adds nothing.
void RowButton::paintEvent(QPaintEvent*) {}

namespace {

// The disclosure's triangle: pointing right while closed, down while open.
class DisclosureArrow final : public QWidget {
public:
    // Keeps no open state of its own but reads the button's when painting. The button must outlive
    // it, which holds as the arrow becomes its child.
    DisclosureArrow(const QAbstractButton& owner, HelpColor color) : owner_(owner), color_(color) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(HelpPalette::color(color_));
        QPolygonF triangle = owner_.isChecked() ? QPolygonF({{2, 4}, {10, 4}, {6, 9}}) : QPolygonF({{4, 2}, {9, 6}, {4, 10}});
        painter.drawPolygon(triangle);
    }

private:
    const QAbstractButton& owner_;
    HelpColor color_;
};

}  // namespace

// The header's checked state is the only record of being open. The content is taken over as a
// child and starts hidden, matching an unchecked header.
Disclosure::Disclosure(const std::string& label, HelpTextStyle style, HelpColor color, QWidget* content, QWidget* parent)
    : QWidget(parent), header_(new RowButton(this)), content_(content) {
    header_->setCheckable(true);
    // The header does not paint this text; the HelpText below shows the label, while this gives
    // the button a name that can be read.
    header_->setText(qt(label));
    header_->row()->setSpacing(4);
    auto* arrow = new DisclosureArrow(*header_, color);
    header_->addPart(arrow);
    header_->row()->setAlignment(arrow, Qt::AlignTop);
    header_->addPart(new HelpText(label, style, color, true), 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    content_->setParent(this);
    layout->addWidget(content_);
    content_->setVisible(false);
    // Clicks and setOpen both arrive here through `toggled`, so arrow and content stay in step.
    // Setting the state it already has emits nothing.
    connect(header_, &QAbstractButton::toggled, this, [this, arrow](bool open) {
        arrow->update();
        content_->setVisible(open);
    });
}

bool Disclosure::isOpen() const { return header_->isChecked(); }

void Disclosure::setOpen(bool open) { header_->setChecked(open); }

HelpButton::HelpButton(const std::string& title, Kind kind, HelpTextStyle style, QWidget* parent)
    : QAbstractButton(parent), kind_(kind) {
    setText(qt(title));
    setFont(helpFont(style, this));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QMargins HelpButton::padding() const {
    switch (kind_) {
    case Kind::prominent: return {10, 3, 10, 3};
    case Kind::prominentLarge: return {16, 6, 16, 6};
    case Kind::link: return {};
    }
    return {};
}

// The padding is added after rounding up: a prominent title 60.3 wide gives 61 + 20 = 81.
QSize HelpButton::sizeHint() const {
    const QFontMetricsF metrics(font(), this);
    const QMargins pad = padding();
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()))) + pad.left() + pad.right(),
            static_cast<int>(std::ceil(metrics.height())) + pad.top() + pad.bottom()};
}

void HelpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    // Reads the application's palette at each paint, so the button keeps no colours that could go
    // stale.
    const QPalette colors = QGuiApplication::palette();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    if (kind_ == Kind::link) {
        QColor link = colors.color(group, QPalette::Link);
        if (isDown()) link = link.darker(130);
        painter.setPen(link);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    } else {
        QColor fill = isEnabled() ? colors.color(QPalette::Highlight) : colors.color(QPalette::Disabled, QPalette::Button);
        if (isDown()) fill = fill.darker(120);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        painter.setPen(isEnabled() ? colors.color(QPalette::HighlightedText) : colors.color(QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
    // Drawn last so that it lies over the fill, and moved in by half a pixel to stay sharp and
    // inside the widget.
    if (hasFocus()) {
        painter.setPen(QPen(colors.color(QPalette::Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
}

QAbstractButton* prominentButton(const std::string& title, bool large, QWidget* parent) {
    return new HelpButton(title, large ? HelpButton::Kind::prominentLarge : HelpButton::Kind::prominent,
                          HelpTextStyle::body, parent);
}

QPushButton* pushButton(const std::string& title, QWidget* parent) {
    auto* button = new QPushButton(qt(title), parent);
    button->setFont(helpFont(HelpTextStyle::body, button));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QAbstractButton* linkButton(const std::string& title, HelpTextStyle style, QWidget* parent) {
    return new HelpButton(title, HelpButton::Kind::link, style, parent);
}

// The button is also the connection's context, so the action goes away with it. Whatever the
// action captures by reference must live as long as the button can be clicked.
void onClick(QAbstractButton* button, std::function<void()> action) {
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
}

}  // namespace quendra::GetHelp
