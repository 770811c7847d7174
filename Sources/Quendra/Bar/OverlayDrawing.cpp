// The bar's drawing from its state: y-up design points, turned into the painter's top-down
// pixels with the view's height (top = H - y - height).
#include "Sources/Quendra/Bar/BarPainting.hpp"
#include "Sources/Quendra/Bar/OverlayView.hpp"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

using namespace BarPainting;
using namespace BarColors;

// Left and right inset for the status, the live text and the level bars.
constexpr double kMargin = 14;
// draw takes indexes 0 to 53 of bars from this count, so bars must hold at least 54 levels.
constexpr double kBarSlots = 54;
// The centre line of the level bars, y-up: a bar of height h reaches h / 2 above and below it.
constexpr double kBottomRowY = 17;
const BarColor kBody = {0.06, 0.06, 0.06, 0.92};
const BarColor kMicLineColor = {0.81, 0.79, 0.76, 1};

// Our own small microphone signs: a capsule on a stand, outlined or filled.
struct MicSign {
    // In design points; drawMicSign scales the capsule, cup and stand from it, while the pen stays
    // 1.1 wide.
    appkit::Size size;
    BarColor color;
    bool filled;
};
const MicSign kNoteSign{{8, 11}, note, false};
const MicSign kQualitySign{{8, 11}, white.withAlpha(0.75), true};
const MicSign kLineSign{{7.5, 10}, white.withAlpha(0.7), false};
// 14 + 7.5 + 5 = 26.5. The width measurement and the drawing both start the text here, so they
// agree on when it fits.
const double kMicLineX = 14 + kLineSign.size.width + 5;
const double kMicLineStep = 16;  // one line of the microphone line, its spacing included

// Converts a y-up rectangle to Qt's top-down one: with a view 60 high, y 10 and height 18 give a
// top of 60 - 28 = 32.
QRectF topDown(const appkit::Rect& rect, double viewHeight) {
    return {rect.minX(), viewHeight - rect.maxY(), rect.size.width, rect.size.height};
}

// Takes the sign's bottom left corner in y-up points. An 8 x 11 sign gets a capsule 4 wide and
// 6.82 high, set in by 2. The cup runs from the left end through the bottom to the right end, and
// its lowest point at 0.8 of the height is where the stand begins.
void drawMicSign(QPainter& painter, const MicSign& sign, appkit::Point at, double viewHeight) {
    QRectF box = topDown({at, sign.size}, viewHeight);
    const double w = box.width(), h = box.height();
    QRectF capsule(box.left() + w * 0.25, box.top(), w * 0.5, h * 0.62);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(qColor(sign.color), 1.1);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(sign.filled ? QBrush(qColor(sign.color)) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(capsule, capsule.width() / 2, capsule.width() / 2);
    // Without this a filled sign would fill the cup's path too.
    painter.setBrush(Qt::NoBrush);
    QPainterPath cup;
    cup.arcMoveTo(QRectF(box.left() + 0.5, box.top() + h * 0.2, w - 1, h * 0.6), 180);
    cup.arcTo(QRectF(box.left() + 0.5, box.top() + h * 0.2, w - 1, h * 0.6), 180, 180);
    painter.drawPath(cup);
    painter.drawLine(QPointF(box.center().x(), box.top() + h * 0.8), QPointF(box.center().x(), box.bottom()));
    painter.restore();
}

// The default covers quiet, noisy, too loud and no signal, so a quality added later turns red
// unless it gets its own case.
BarColor qualityColor(MicQuality quality) {
    switch (quality) {
        case MicQuality::waiting: return white.withAlpha(0.35);
        case MicQuality::good: return green;
        case MicQuality::fair: return orange;
        default: return red;
    }
}

// Leaves the painter without a pen and with this brush set; a caller that strokes an outline next
// must set both again.
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const BarColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(qColor(color));
    painter.drawRoundedRect(rect, radius, radius);
}

// Moves the three colour channels by the fraction, 0 giving from and 1 giving to; alpha stays that
// of from. The fraction is not clamped.
BarColor blended(const BarColor& from, const BarColor& to, double fraction) {
    return {from.red + (to.red - from.red) * fraction, from.green + (to.green - from.green) * fraction,
            from.blue + (to.blue - from.blue) * fraction, from.alpha};
}

}  // namespace

// Measuring and drawing both build the status here, so they share one font; the measuring methods
// pass white, as colour does not change the width.
StyledText OverlayView::statusText(const std::string& text, const BarColor& color) {
    return {{{text, {{11.5, BarFont::Weight::semibold}, color, 0, std::nullopt}}}};
}

StyledText OverlayView::micLineText(const std::string& text) {
    return {{{text, {{11.5, BarFont::Weight::regular}, kMicLineColor, 0, std::nullopt}}}};
}

double OverlayView::widthShowingMicLine(const std::string& text) {
    return std::ceil(kMicLineX + lineWidth(nullptr, micLineText(text)) + kMargin);
}

// Nothing without a line, 16 when it fits, an exact fit included, and otherwise 16 plus one more
// text line: with a line height of 13.4 that is 30. Longer text gets no third line.
double OverlayView::micLineHeight(const std::optional<std::string>& line, double width) {
    if (!line) return 0;
    if (widthShowingMicLine(*line) <= width) return kMicLineStep;
    return kMicLineStep + std::ceil(lineHeight(nullptr, micLineText(*line)));
}

StyledText OverlayView::nameText(const std::string& text, const BarColor& color, bool bold) {
    return {{{text, {{13, bold ? BarFont::Weight::bold : BarFont::Weight::semibold}, color, 0, std::nullopt}}}};
}

std::string OverlayView::liveText() const {
    std::string all;
    for (const auto& run : liveRuns) all += run.text;
    return all;
}

// Gives the status's place in y-up points, not just its size. A wrapped status spans the width
// between the margins, its top 30 under the bar's top and below the microphone line: height 100,
// no microphone line and 28 of text give y = 42. A single line ends at the right margin instead.
appkit::Rect OverlayView::statusSize() const {
    StyledText status = statusText(statusLine().text, white);
    if (wrapStatus) {
        double height = std::ceil(wrappedHeight(nullptr, status, size.width - 2 * kMargin));
        double y = size.height - 30 - micLineHeight(micLine, size.width) - height;
        return {{kMargin, y}, {size.width - 2 * kMargin, height}};
    }
    double width = lineWidth(nullptr, status), height = lineHeight(nullptr, status);
    return {{size.width - kMargin - width, size.height - 25}, {width, height}};
}

// Adds up the head row for a one-line status. The name counts for at most 80, since draw can
// truncate it: status 60, name 50, grip and icon need 60 + 50 + 34 + 22 + 8 + 24 + 14 = 212.
double OverlayView::neededWidth(const std::string& status) const {
    double statusWidth = std::ceil(lineWidth(nullptr, statusText(status, white)));
    double nameWidth = std::min(std::ceil(lineWidth(nullptr, nameText(appName, white, false))), 80.0);
    return statusWidth + nameWidth + (showsGrip ? 34 : 14) + (appIcon ? 22 : 0) + 8 + 24 + 14;
}

// Clears what the last recording left in the levels, microphone state and corner labels.
// Restarting shownAt matters because the start message and the note are timed from it while
// micReadyAt is empty. The phase, name and accent are left to the caller.
void OverlayView::resetForRecording(bool bluetooth) {
    micReady = false;
    micReadyAt.reset();
    gettingReady = false;
    micQuality.reset();
    shownAt = clock_.now();
    bluetoothMic = bluetooth;
    bars.fill(0);
    smoothed = 0;
    frame_ = 0;
    countLabel_.reset();
    landedAt.reset();
    speedLabel.reset();
    countRect.reset();
}

// Rises fast and falls slowly: from 0, two levels of 1 give 0.6 and 0.84, then silence gives
// 0.672. The bars move left on odd counts and the last one is overwritten on even counts, so the
// row scrolls at half the rate of the calls.
void OverlayView::pushLevel(float level) {
    // Counted before the phase check, because the processing wave and the outline's pulse run on
    // frame_ when no recording is on.
    const int count = frame_++;
    if (!std::holds_alternative<Overlay::Recording>(phase)) return;
    smoothed = smoothed < level ? 0.6f * level + 0.4f * smoothed : 0.2f * level + 0.8f * smoothed;
    if (count % 2 != 0) {
        std::rotate(bars.begin(), bars.begin() + 1, bars.end());
        bars.back() = smoothed;
    } else {
        bars.back() = smoothed;
    }
}

// Draws two columns of three dots, each dot 3 wide, evenly about the middle of a 14 x 18 handle.
// Dragging gives the stronger backdrop with or without the pointer on it; at rest there is none
// and the dots fade to 0.38.
void OverlayView::drawGrip(QPainter* painter) const {
    if (!canDraw(painter)) return;
    const double H = size.height;
    appkit::Rect handle{{12, H - 26}, {14, 18}};
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    std::optional<double> background;
    if (gripHot) background = gripDragging ? 0.16 : 0.12;
    else if (gripDragging) background = 0.16;
    if (background) fillRounded(*painter, topDown(handle, H), 4, white.withAlpha(*background));
    const BarColor dots = white.withAlpha(gripHot || gripDragging ? 0.8 : 0.38);
    const double midX = handle.minX() + 7, midY = handle.minY() + 9;
    painter->setBrush(qColor(dots));
    for (double x : {midX - 5, midX + 2})
        for (double y : {midY - 7.5, midY - 1.5, midY + 4.5}) painter->drawEllipse(topDown({{x, y}, {3, 3}}, H));
    painter->restore();
}

// Paints from right to left in the head row, then downwards. Two running edges carry the layout: e
// is the left end of what already stands at the right, and top is the upper limit left for the
// live text.
void OverlayView::draw(QPainter* painter) {
    if (!canDraw(painter)) return;
    const double W = size.width, H = size.height, headY = H - 25;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // 1-2. The body and its outline in the status colour.
    QRectF body(1, 1, W - 2, H - 2);
    fillRounded(*painter, body, 14, kBody);
    const StatusLine line = statusLine();
    painter->setBrush(Qt::NoBrush);
    // The stroke is centred on the body's edge and reaches 0.75 outwards, which the inset of 1
    // keeps inside the view.
    painter->setPen(QPen(qColor(line.outline), 1.5));
    painter->drawRoundedRect(body, 14, 14);

    // 3. The status's place at the right of the head row.
    const StyledText status = statusText(line.text, line.textColor);
    // A wrapped status leaves the head row, so it counts as 0 wide and the signs move to the right
    // margin.
    const double statusW = wrapStatus ? 0 : lineWidth(painter, status);
    const double statusX = W - kMargin - statusW;
    double e = statusX;

    // 4. The microphone signs while recording.
    if (std::holds_alternative<Overlay::Recording>(phase)) {
        // A shown hint takes the status text ahead of the note, so the note's sign gives way with
        // it.
        const bool hint = micQuality && micQuality->showHint;
        if (showsMicNote() && !hint) {
            double x = statusX - 5 - kNoteSign.size.width;
            drawMicSign(*painter, kNoteSign, {x, headY + 7 - kNoteSign.size.height / 2}, H);
            e = x;
        } else if (micReady && !gettingReady && micQuality) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(qColor(qualityColor(micQuality->quality)));
            painter->drawEllipse(topDown({{statusX - 15, headY + 3.5}, {7, 7}}, H));
            e = statusX - 15;
            double x = e - 4 - kQualitySign.size.width;
            // What the name would keep if the sign were drawn. With icon and grip, x = 150 leaves
            // 150 - 8 - 36 - 20 = 86 and the sign appears; x = 120 leaves 56, under 60, so the dot
            // stands alone.
            double room = x - 8 - (appIcon ? 36 : 14) - (showsGrip ? 20 : 0);
            if (room >= 60) {
                drawMicSign(*painter, kQualitySign, {x, headY + 7 - kQualitySign.size.height / 2}, H);
                e = x;
            }
        }
    }

    // 5-7. The grip, the app icon and the name, cut 8 pt before the signs.
    if (showsGrip) drawGrip(painter);
    if (appIcon) painter->drawImage(topDown({{showsGrip ? 34.0 : 14.0, headY - 1}, {16, 16}}, H), *appIcon);
    const double nameX = (appIcon ? 36 : 14) + (showsGrip ? 20 : 0);
    // A set nameColor also makes the name bold.
    const StyledText name = nameText(appName, nameColor.value_or(white), nameColor.has_value());
    // A wide status can push e left of the name's start; the width then stops at 0 instead of
    // going negative.
    drawTruncated(painter, name, nameX, H - (headY - 1) - 18, std::max(e - nameX - 8, 0.0));

    // 8. The one-line status.
    if (!wrapStatus) drawLine(painter, status, statusX, H - headY - lineHeight(painter, status));

    // 9-11. The microphone line and the wrapped status under the head row.
    double top = H - 30;
    if (micLine) {
        drawMicSign(*painter, kLineSign, {14, headY - 10 - kLineSign.size.height / 2}, H);
        // Comes to 28 from the top whatever the height, as headY is itself measured from H.
        const double lineTop = H - (headY - 18) - 15, lineWidth = std::max(W - kMargin - kMicLineX, 0.0);
        const double height = micLineHeight(micLine, W);
        const StyledText text = micLineText(*micLine);
        // Wraps exactly when micLineHeight reserved the second line, so text and reserved space
        // cannot disagree.
        if (height > kMicLineStep)
            drawWrapped(painter, text, kMicLineX, lineTop, lineWidth, 2 * std::ceil(BarPainting::lineHeight(painter, text)));
        else drawTruncated(painter, text, kMicLineX, lineTop, lineWidth);
        top -= height;
    }
    if (wrapStatus) {
        appkit::Rect box = statusSize();
        drawWrapped(painter, status, box.minX(), H - box.maxY(), box.size.width, box.size.height + 0.5);
        // Set afresh rather than reduced, because statusSize has already taken off the microphone
        // line.
        top = box.minY() - 4;
    }

    // 12. A notice covers the rest.
    if (clickable) {
        // The early way out has to undo the save above as well.
        painter->restore();
        return;
    }

    // 13. The live text.
    const bool isDone = std::holds_alternative<Overlay::Done>(phase);
    const bool bright = std::holds_alternative<Overlay::Recording>(phase) ||
                        (isDone && std::get<Overlay::Done>(phase).outcome.kind == Overlay::Outcome::Kind::notice);
    if (!liveText().empty())
        drawRuns(painter, Overlay::liveTextRuns(liveRuns, BarFont{13.5, BarFont::Weight::regular}, bright),
                 {{kMargin, 34}, {W - 2 * kMargin, top - 34}});

    // 14-16. The bottom row: the corner, then as many of the newest levels as fit before it.
    countRect.reset();
    // A bar 420 wide gives (420 - 28) / 54, about 7.26 a slot.
    const double slot = (W - 2 * kMargin) / kBarSlots;
    int shown = static_cast<int>(kBarSlots);
    std::optional<appkit::Rect> corner;
    if (std::holds_alternative<Overlay::Recording>(phase) && countLabel_)
        corner = drawLiveCorner(painter, *countLabel_, kBottomRowY);
    else if (isDone && std::get<Overlay::Done>(phase).outcome.kind == Overlay::Outcome::Kind::pasted && speedLabel)
        corner = drawCornerText(painter, cornerText(*speedLabel, 1), kBottomRowY);
    if (corner) {
        countRect = corner;
        // Subtracting 24, the left margin plus 10, keeps at least 10 points free before the corner
        // text. With the corner at 300 and slots of 7.26, 276 / 7.26 is cut to 38 bars. A corner
        // near the left edge gives 0, not a negative count.
        shown = std::max(static_cast<int>(std::trunc((corner->minX() - 24) / slot)), 0);
    }
    barsEnd = slot * shown + kMargin;
    painter->setPen(Qt::NoPen);
    const BarColor processingBlue = blended(blue, white, 0.35);
    for (int k = 0; k < shown; ++k) {
        // Skips the oldest levels: with 38 shown, i runs from 16 to 53 and the newest stays at the
        // right end.
        const int i = static_cast<int>(kBarSlots) - shown + k;
        double h = 2;
        BarColor color = line.textColor.withAlpha(0.5);
        if (std::holds_alternative<Overlay::Recording>(phase)) {
            color = white.withAlpha(0.85);
            // Full level is 22 high, and silence still leaves a mark of 2.
            h = std::max(bars[i] * 22.0, 2.0);
        } else if (std::holds_alternative<Overlay::Processing>(phase)) {
            // The wave travels right as frame_ grows. The negative half of the cosine is cut to 0,
            // which leaves flat stretches between crests; heights run from 2 to 11 and alpha from
            // 0.35 to 0.95.
            double s = std::max(std::cos(frame_ * 0.2 - i * 0.22), 0.0);
            color = processingBlue.withAlpha(s * 0.6 + 0.35);
            h = s * 9 + 2;
        }
        // Centres a bar 2.5 wide in its slot.
        appkit::Rect bar{{kMargin + slot * k + (slot - 2.5) / 2, kBottomRowY - h / 2}, {2.5, h}};
        fillRounded(*painter, topDown(bar, H), 1.25, color);
    }
    painter->restore();
}

}  // namespace quendra
