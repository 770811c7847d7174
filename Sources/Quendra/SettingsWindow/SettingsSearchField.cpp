/*
 * Wires a line edit and a clear button so that typing, clearing and setText() share one
 * textChanged handler, which updates the button and then hands the text to the owner's callback.
 * Escape is caught by an event filter on the inner field. The rounded background is painted by
 * this widget, behind the transparent field.
 */
#include "Sources/Quendra/SettingsWindow/SettingsSearchField.hpp"

#include "Platform/Qt/QtImages.hpp"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolButton>

namespace quendra {

SettingsSearchField::SettingsSearchField(std::function<void(const std::string&)> changed, QWidget* parent)
    : QWidget(parent), changed_(std::move(changed)), field_(new QLineEdit(this)), clear_(new QToolButton(this)) {
    setFixedHeight(26);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(6);
    auto* glass = new QLabel(this);
    glass->setPixmap(qtdesktop::symbolIcon("magnifyingglass", glass->palette().color(QPalette::PlaceholderText)).pixmap(14, 14));
    layout->addWidget(glass);
    field_->setFrame(false);
    field_->setPlaceholderText("Search");
    field_->setStyleSheet("background: transparent;");
    field_->installEventFilter(this);
    layout->addWidget(field_, 1);
    clear_->setAutoRaise(true);
    clear_->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    clear_->setToolTip("Clear the search");
    clear_->setVisible(false);
    layout->addWidget(clear_);
    connect(clear_, &QToolButton::clicked, this, [this] { field_->clear(); });
    // Qt also emits textChanged for clear() and setText(), so changes made in code reach the
    // callback like typing does; setting the text already there emits nothing. The callback may be
    // an empty function, hence the test.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        if (changed_) changed_(text.toStdString());
    });
}

std::string SettingsSearchField::text() const { return field_->text().toStdString(); }

void SettingsSearchField::setText(const std::string& text) { field_->setText(QString::fromStdString(text)); }

bool SettingsSearchField::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the field's other events too, so the type is tested before the cast to
    // QKeyEvent.
    if (watched == field_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        field_->clear();
        // Escape is consumed even when the field is already empty, so it goes no further than this
        // field.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsSearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    // A 7% tint of the text colour follows the palette, whether it is light or dark.
    fill.setAlphaF(0.07f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, fill);
}

}  // namespace quendra
