/*
 * Turns a highlighted anchor id into a delayed scroll. The highlight's subscription and the show
 * event both lead to scrollSoon(), which keeps one timer, and that timer's scrollTo() looks the
 * row up only when it runs.
 */
#include "Sources/Quendra/SettingsWindow/SettingsScroller.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"

#include <QScrollBar>

namespace quendra {

SettingsScroller::SettingsScroller(QWidget* content, SettingsHighlight& highlight, foundation::MainLoop& loop,
                                   QWidget* parent)
    : QScrollArea(parent), highlight_(highlight), loop_(loop) {
    setWidget(content);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    subscription_ = highlight_.subscribe([this](const std::optional<std::string>& target) {
        // A hidden page skips the news, since showEvent() reads the current target itself.
        if (isVisible()) scrollSoon(target);
    });
}

SettingsScroller::~SettingsScroller() { pending_.invalidate(); }

QWidget* SettingsScroller::row(const std::string& anchorID) const {
    if (!widget()) return nullptr;
    const QString wanted = QString::fromStdString(anchorID);
    for (QWidget* child : widget()->findChildren<QWidget*>())
        if (child->property("settingsAnchor").toString() == wanted) return child;
    return nullptr;
}

void SettingsScroller::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    scrollSoon(highlight_.target());
}

void SettingsScroller::scrollSoon(const std::optional<std::string>& target) {
    if (!target) return;
    // The last target wins: an earlier scroll still waiting is dropped, so the view does not jump
    // twice.
    pending_.invalidate();
    // The timer is cancelled when the scroller goes, so `this` is alive whenever it runs.
    pending_ = loop_.postAfter(kScrollDelay, [this, id = *target] { scrollTo(id); });
}

void SettingsScroller::scrollTo(const std::string& anchorID) {
    QWidget* found = row(anchorID);
    if (!found || !widget()) return;
    const QPoint centre = found->mapTo(widget(), found->rect().center());
    // Half the view's height above the row's centre: a centre at 900 in a 400 high view gives 700.
    // The scroll bar holds the value to its range, so rows near either end stay off centre.
    verticalScrollBar()->setValue(centre.y() - viewport()->height() / 2);
}

}  // namespace quendra
