#pragma once
// The bar's content widget: it paints the bar's view and holds the notice placed on it. The
// view's y-up points become the widget's top-down pixels in the view's drawing.
#include "Sources/Quendra/Bar/OverlayView.hpp"

#include <QPainter>
#include <QWidget>

namespace quendra {

class OverlayWidget final : public QWidget {
public:
    explicit OverlayWidget(OverlayView& view) : view_(view) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        view_.size = {static_cast<double>(width()), static_cast<double>(height())};
        view_.draw(&painter);
    }

private:
    OverlayView& view_;
};

}  // namespace quendra
