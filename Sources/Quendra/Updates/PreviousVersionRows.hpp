#pragma once
// The small views of the previous-version sheet: the selectable row of one offered release, the
// progress line with its bar of segments (moving stripes while a step has no known length), and
// the orange note box.
#include "Sources/Quendra/Updates/PreviousVersion.hpp"
#include "Sources/Quendra/Updates/ProgressLine.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <functional>

namespace quendra {

// A plain button over its whole rectangle: the radio symbol, "Quendra <version>" in bold and the
// note as a caption; framed in the accent colour when picked.
class VersionRow : public QAbstractButton {
public:
    VersionRow(const PreviousVersion::Item& item, bool picked, std::function<void()> pick, QWidget* parent = nullptr);
    bool picked() const { return picked_; }
    std::string symbolName() const { return picked_ ? "largecircle.fill.circle" : "circle"; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool picked_;
    QWidget* content_;
};

// One segment of the bar: the track, and over it nothing, the whole, a fraction or stripes.
class StepSegment : public QWidget {
public:
    explicit StepSegment(const PreviousVersion::Segment& segment, QWidget* parent = nullptr);
    const PreviousVersion::Segment& segment() const { return segment_; }
    // The stripes' drift in points for a time in seconds: a period of 20 every 0.8 s.
    static double stripeOffset(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    PreviousVersion::Segment segment_;
};

// The label in semibold with the detail at the end of its row, and the bar under it.
class StepsLine : public QWidget {
public:
    explicit StepsLine(const PreviousVersion::Line& line, QWidget* parent = nullptr);
    const PreviousVersion::Line& line() const { return line_; }

private:
    PreviousVersion::Line line_;
};

// A note in the caption font on an orange-tinted rounded box spanning the width.
class WarnBox : public QLabel {
public:
    explicit WarnBox(const std::string& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quendra
