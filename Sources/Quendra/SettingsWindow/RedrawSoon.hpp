#pragma once
// Runs a page's redraw once on the next turn of Qt's event loop, however often it is asked
// before then. Model changes arrive while a button or a drop is still handling the event that
// made them, so pages redraw only once control is back in the loop.
#include <QObject>
#include <functional>

namespace quendra {

class RedrawSoon {
public:
    // `context` owns the queued call: it dies with it.
    RedrawSoon(QObject* context, std::function<void()> redraw) : context_(context), redraw_(std::move(redraw)) {}

    void request() {
        if (scheduled_) return;
        scheduled_ = true;
        QMetaObject::invokeMethod(context_, [this] {
            scheduled_ = false;
            redraw_();
        }, Qt::QueuedConnection);
    }

private:
    QObject* context_;
    std::function<void()> redraw_;
    bool scheduled_ = false;
};

}  // namespace quendra
