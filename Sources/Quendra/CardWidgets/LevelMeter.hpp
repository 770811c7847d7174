#pragma once
// A meter drawing a microphone level from 0 to 1 (values outside are clamped): a rounded track
// 10 pt high filled from the left, green from 0.35 (a voice) and grey below.
#include <QWidget>

namespace quendra {

class LevelMeter : public QWidget {
public:
    explicit LevelMeter(QWidget* parent = nullptr);

    static constexpr float voiceLevel = 0.35f;
    float level() const { return level_; }
    QColor fillColor() const;
    void setLevel(float level);
    QSize sizeHint() const override { return {160, 10}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float level_ = 0;
};

}  // namespace quendra
