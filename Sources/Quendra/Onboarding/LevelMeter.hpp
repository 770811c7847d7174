#pragma once
// A meter drawing a microphone level from 0 to 1 (values outside are clamped): a rounded track
// filled from the left, green while the level is low and moderate, amber near the top.
#include <QWidget>

namespace quendra {

class LevelMeter : public QWidget {
public:
    explicit LevelMeter(QWidget* parent = nullptr);

    float level() const { return level_; }
    void setLevel(float level);
    QSize sizeHint() const override { return {160, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float level_ = 0;
};

}  // namespace quendra
