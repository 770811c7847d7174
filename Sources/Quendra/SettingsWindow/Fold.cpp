/*
 * The checked state of the header button is the fold's only open state. A click and setOpen() both
 * go through its toggled signal, which turns the arrow, shows or hides the content and writes the
 * store.
 */
#include "Sources/Quendra/SettingsWindow/Fold.hpp"

#include "Sources/Quendra/Settings/KeyValueStore.hpp"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendra {

Fold::Fold(const std::string& title, KeyValueStore& store, std::string key, QWidget* content, QWidget* trailing,
           QWidget* parent)
    : QWidget(parent), store_(store), key_(std::move(key)), header_(new QToolButton), content_(content) {
    header_->setText(QString::fromStdString(title));
    header_->setCheckable(true);
    header_->setAutoRaise(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The whole title line answers a click, not only the arrow and the words.
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(header_, 1);
    if (trailing) top->addWidget(trailing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(content_);
    // A key without a value counts as closed.
    const bool open = store_.boolValue(key_).value_or(false);
    header_->setChecked(open);
    header_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(open);
    // Connected after the stored state was applied, so building a fold writes nothing back.
    connect(header_, &QToolButton::toggled, this, [this](bool checked) {
        header_->setArrowType(checked ? Qt::DownArrow : Qt::RightArrow);
        content_->setVisible(checked);
        store_.set(DefaultsValue(checked), key_);
    });
}

bool Fold::isOpen() const { return header_->isChecked(); }

// toggled comes only when the state really changes, so opening an open fold neither redraws nor
// writes.
void Fold::setOpen(bool open) { header_->setChecked(open); }

}  // namespace quendra
