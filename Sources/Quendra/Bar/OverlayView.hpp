#pragma once
// The recording bar's view: the state the controllers set and the rules that turn it into what
// the bar shows (the status line and its colours, the live corner's landing) and draw it (the
// live text, the corner). Bar coordinates: origin at the bottom left, y up; drawing converts to
// the painter's top-down space once, with the view's height.
#include "Platform/AppKit/Geometry.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Sources/Quendra/Bar/Overlay.hpp"
#include "Sources/Quendra/Capture/MicQualityMeter.hpp"
#include "Sources/Quendra/Speed/LiveCorner.hpp"

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QImage;
class QPainter;
class QWidget;

namespace quendra {

// One rounded backing drawn under a mark or a pill, in bar coordinates.
struct RunBacking {
    appkit::Rect rect;
    std::string powerRun;  // "mark" or "pill"
    bool operator==(const RunBacking&) const = default;
};

class OverlayView {
public:
    using Date = std::chrono::system_clock::time_point;

    struct StatusLine {
        std::string text;
        BarColor textColor;
        BarColor outline;
        bool operator==(const StatusLine&) const = default;
    };

    explicit OverlayView(const foundation::Clock& clock);

    appkit::Size size{520, 104};
    std::string appName;
    bool showsGrip = false;
    bool gripHot = false;
    bool gripDragging = false;
    // The dictation key as the hands-free hint names it, side and all ("Right Alt"); empty where no
    // key is heard (only the quendra: links work), so the hint names the stop link instead.
    std::string hotkey = "Right Alt";
    // `hotkey` is the desktop's own shortcut, the only key heard: the hints tell to let go of it
    // (held) or tap it (hands-free), and name no Esc.
    bool desktopKey = false;
    bool hasSelection = false;
    std::vector<PowerWords::PreviewRun> liveRuns;
    Overlay::Phase phase = Overlay::Recording{false};
    Date processingSince;
    std::shared_ptr<const QImage> appIcon;  // 16 × 16 in the head row
    // A notice view placed on the bar; while set, the live text and the bars are not drawn.
    QWidget* clickable = nullptr;
    std::optional<BarColor> accent;
    std::optional<BarColor> nameColor;
    std::optional<Date> landedAt;
    bool reduceMotion = false;
    std::optional<std::string> speedLabel;
    std::optional<appkit::Rect> countRect;
    double barsEnd = 0;
    std::array<float, 54> bars{};
    float smoothed = 0;
    int frame_ = 0;
    bool micReady = false;
    std::optional<Date> micReadyAt;
    bool gettingReady = false;
    std::optional<std::string> micNote;
    std::optional<std::string> micLine;
    std::optional<MicQualityMeter::Reading> micQuality;
    Date shownAt;
    bool bluetoothMic = false;
    bool wrapStatus = false;

    // The word count and speed corner. Replacing it lands the speed (sets `landedAt` to now)
    // when a calibrating corner gives way to one with a number.
    const std::optional<YourSpeed::LiveCorner>& countLabel() const { return countLabel_; }
    void setCountLabel(std::optional<YourSpeed::LiveCorner> corner);

    // The status text at the right of the head row, its colour and the bar's outline colour.
    // Reads the clock.
    StatusLine statusLine() const;
    // A mic note shows for 3 s after the microphone got ready (or after the bar showed).
    bool showsMicNote() const;
    // How far the speed number has landed, 0 to 1.
    double landingProgress(const YourSpeed::LiveCorner& corner) const;

    // Draws `text` top-down from the top-left of `rect`, only the whole lines that fit, over the
    // backings of its marks and pills; gives the backings drawn. Nothing without a painter.
    std::vector<RunBacking> drawRuns(QPainter* painter, const StyledText& text, const appkit::Rect& rect) const;

    // The corner's text style: 11.5 pt semibold in the warm white at `alpha`.
    static StyledText cornerText(const std::string& text, double alpha);
    // Draws `text` right-aligned 14 pt before the right edge, centred on `centerY`; its rectangle.
    appkit::Rect drawCornerText(QPainter* painter, const StyledText& text, double centerY) const;
    // Draws the corner (words, the number slot, the unit, the calibrating wave); the rectangle
    // it took, from its left edge to 14 pt before the view's right edge.
    appkit::Rect drawLiveCorner(QPainter* painter, const YourSpeed::LiveCorner& corner, double centerY) const;
    // The dashed wave that runs while the speed is measured, 24 pt wide, ending at `rightEdge`.
    void drawSquiggle(QPainter* painter, double rightEdge, double centerY, double alpha) const;

    // The whole bar: body, outline, head row, microphone line, status, live text and bars. Records
    // `countRect` and `barsEnd`.
    void draw(QPainter* painter);
    // The grip handle at the top left, in its hover and drag looks.
    void drawGrip(QPainter* painter) const;

    // The live runs' texts joined.
    std::string liveText() const;
    // Where the status text is drawn: wrapped under the head row across the bar, or on the head
    // row's right.
    appkit::Rect statusSize() const;
    // The bar width the head row needs for `status` beside the grip, icon and name.
    double neededWidth(const std::string& status) const;
    // The readiness fields, the level history and the corner of a new recording shown at `now`.
    void resetForRecording(bool bluetooth);
    // One level sample: smoothed (fast rise, slow fall) while recording; the bars scroll 15
    // times a second.
    void pushLevel(float level);

    // The fonts of the head row, fixed by the bar's look.
    static StyledText statusText(const std::string& text, const BarColor& color);
    // The microphone line as drawn, the bar's width that shows it on one line, and the height it
    // takes in a bar of `width`: one line where it fits, else two, wrapped (none without a line).
    static StyledText micLineText(const std::string& text);
    static double widthShowingMicLine(const std::string& text);
    static double micLineHeight(const std::optional<std::string>& line, double width);
    static StyledText nameText(const std::string& text, const BarColor& color, bool bold);

private:
    double secondsSince(Date date) const;
    StatusLine recordingStatusLine(bool handsFree) const;

    const foundation::Clock& clock_;
    std::optional<YourSpeed::LiveCorner> countLabel_;
};

}  // namespace quendra
