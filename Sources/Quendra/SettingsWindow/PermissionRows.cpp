/*
 * Draws two permission rows and keeps them in step with the grants by polling, since nothing here
 * is told when a grant changes. Showing the page reads the grants at once and starts a repeating
 * timer; hiding it stops the timer. Each reading passes through setGranted, which touches the
 * widgets only on a change. The "Allow…" buttons lead to the system's question or the guide and
 * never mark a row as granted themselves: that waits for the next reading.
 */
#include "Sources/Quendra/SettingsWindow/PermissionRows.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra {

PermissionRow::PermissionRow(const char* title, const char* detail, std::function<void()> allow, QWidget* parent)
    : QWidget(parent), symbol_(new QLabel(this)), allow_(new QPushButton("Allow\u2026", this)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(symbol_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(new QLabel(title, this));
    column->addWidget(new Caption(detail, this));
    line->addLayout(column, 1);
    line->addWidget(allow_, 0, Qt::AlignVCenter);
    // An empty callback is allowed; the button then does nothing.
    connect(allow_, &QPushButton::clicked, this, [allow = std::move(allow)] {
        if (allow) allow();
    });
    granted_ = true;  // so the first call draws
    setGranted(false);
}

void PermissionRow::setGranted(bool granted) {
    // Refreshes come every second, so an unchanged grant stops here instead of setting the style
    // sheet again.
    if (granted == granted_) return;
    granted_ = granted;
    symbol_->setText(granted ? "\u2714" : "\u26A0");
    symbol_->setStyleSheet(granted ? "color: #28a745; font-weight: bold;" : "color: #ff9500; font-weight: bold;");
    symbol_->setAccessibleName(granted ? "checkmark.circle.fill" : "exclamationmark.triangle.fill");
    allow_->setVisible(!granted);
}

// Both rows are children of this widget, so Qt deletes them with it and their callbacks may
// capture `this`. The final refresh gives the rows their state before the widget is first shown.
PermissionRows::PermissionRows(PermissionChecks grants, foundation::MainLoop& loop, QWidget* parent)
    : QWidget(parent),
      grants_(std::move(grants)),
      loop_(loop),
      microphone_(new PermissionRow("Microphone",
                                    "To hear you when you dictate, and to listen for the wake word while it's on.",
                                    [this] { allowMicrophone(); }, this)),
      // The shortcut and the typing work without it: it reads the field another app shows.
      accessibility_(new PermissionRow("Accessibility",
                                       "To read the field you type in, for Read Aloud of a selection, website profiles "
                                       "and learning from your corrections. The shortcut and typing work without it.",
                                       [this] {
                                           if (grants_.showGuide) grants_.showGuide(SystemSettingsPane::accessibility);
                                       },
                                       this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(microphone_);
    column->addWidget(accessibility_);
    refresh();
}

// The loop is only referenced here and its callbacks capture `this`, so both timers must be
// cancelled before the widget goes.
PermissionRows::~PermissionRows() {
    timer_.invalidate();
    guide_.invalidate();
}

void PermissionRows::refresh() {
    // Only `authorized` counts: denied, not yet asked and a missing check all show the warning.
    microphone_->setGranted(grants_.microphone && grants_.microphone() == coreaudio::AuthorizationStatus::authorized);
    accessibility_->setGranted(grants_.accessibility && grants_.accessibility());
}

void PermissionRows::allowMicrophone() {
    // The system's question is of use only while no answer exists; after a refusal the click leads
    // to the guide.
    if (grants_.microphone && grants_.microphone() == coreaudio::AuthorizationStatus::notDetermined) {
        // The answer shows at the next refresh.
        if (grants_.requestMicrophone) grants_.requestMicrophone();
        return;
    }
    // A second click before the loop has run replaces the waiting guide, so it opens once. Posting
    // it lets the click handler return first.
    guide_.invalidate();
    guide_ = loop_.postAfter(0, [this] {
        if (grants_.showGuide) grants_.showGuide(SystemSettingsPane::microphone);
    });
}

void PermissionRows::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
    // Cancels an earlier timer, so showing twice in a row can't leave two running.
    timer_.invalidate();
    timer_ = loop_.scheduleRepeating(kRefreshSeconds, [this] { refresh(); });
}

void PermissionRows::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.invalidate();
}

}  // namespace quendra
