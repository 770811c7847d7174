#pragma once
// The weekly chart of the Your Speed page: its title and a 170-point drawing of the weeks'
// average speaking speed against the typing line, painted with QPainter from a SpeedChartModel.
#include "Sources/Quendra/Speed/SpeedChartModel.hpp"

#include <QWidget>

class QPainter;

namespace quendra {

class SpeedChart final : public QWidget {
public:
    explicit SpeedChart(SpeedChartModel model, QWidget* parent = nullptr);
    const SpeedChartModel& model() const { return model_; }

    // Draws the chart area of the given size (grid, typing line, weeks).
    static void draw(QPainter& painter, const SpeedChartModel& model, QSizeF size);

private:
    SpeedChartModel model_;
};

}  // namespace quendra
