/*
 * Builds and paints the guide's panel from a GuideModel. rebuild throws the whole body away and
 * lays out a new one for the current step, with text colours worked out from the palette at that
 * moment. A click on the trouble title only changes the model, which notifies, and a queued
 * rebuild then shows the result; the link and the OK button call the guide instead. The moving
 * parts derive from Ticking, which repaints on a timer, while each paint asks GuideAnimation where
 * in the loop it stands.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/Basics/ReadableColor.hpp"
#include "Sources/Quendra/PermissionGuide/GuidePanelView.hpp"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>

#include "Sources/Quendra/PermissionGuide/GuideAnimation.hpp"
#include "Sources/Quendra/PermissionGuide/GuideModel.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGuide.hpp"

namespace quendra {
namespace {

// Judged by the window colour in the widget's palette, so a dark palette counts as dark whatever
// the desktop says about its theme.
bool isDark(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightnessF() < 0.5; }

QColor pick(const QWidget& widget, QColor light, QColor dark) { return isDark(widget) ? dark : light; }

QColor accent(const QWidget& widget) { return widget.palette().color(QPalette::Highlight); }
// Text on the window's background, as readable as body text must be: the highlight colour is made
// for a background under selected text, and reads poorly as text itself.
QColor readable(const QWidget& widget, const QColor& color) {
    return readableOn(color, widget.palette().color(QPalette::Window));
}
QColor accentText(const QWidget& widget) { return readable(widget, accent(widget)); }
// The panel's own colours, each a light and a dark shade.
QColor secondaryText(const QWidget& w) {
    return readable(w, pick(w, QColor::fromRgbF(0.2, 0.2, 0.2), QColor::fromRgbF(0.82, 0.82, 0.82)));
}
QColor separatorColor(const QWidget& w) {
    return pick(w, QColor::fromRgbF(0.816, 0.816, 0.831), QColor::fromRgbF(1, 1, 1, 0.16));
}
QColor waitingColor(const QWidget& w) {
    return pick(w, QColor::fromRgbF(0.76, 0.486, 0.055), QColor::fromRgbF(0.96, 0.68, 0.2));
}
QColor doneBadge(const QWidget& w) {
    return pick(w, QColor::fromRgbF(0.122, 0.541, 0.243), QColor::fromRgbF(0.2, 0.66, 0.33));
}
QColor doneText(const QWidget& w) {
    return readable(w, pick(w, QColor::fromRgbF(0.09, 0.44, 0.227), QColor::fromRgbF(0.42, 0.85, 0.52)));
}
QColor frameLine(const QWidget& w) {
    return pick(w, QColor::fromRgbF(0.84, 0.84, 0.855), QColor::fromRgbF(1, 1, 1, 0.14));
}
QColor switchOff(const QWidget& w) {
    return pick(w, QColor::fromRgbF(0.83, 0.83, 0.85), QColor::fromRgbF(1, 1, 1, 0.25));
}

// Eight digits with the alpha first, as Qt style sheets and QColor read them: opaque black is
// #ff000000. The alpha has to be kept for the see-through whites of the dark shades.
QString css(const QColor& color) { return color.name(QColor::HexArgb); }

// A theme without this icon name yields the application's window icon.
QIcon appIcon() { return QIcon::fromTheme("app.quendra.Quendra", QApplication::windowIcon()); }

// The label has no parent until a layout takes it in. Plain text keeps a < or & in the words from
// being read as markup. The colour is written into the style sheet here, so a later palette change
// shows only in a label made anew.
QLabel* text(const std::string& words, double size, const QColor& color, bool bold = false) {
    auto* label = new QLabel(QString::fromStdString(words));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(size);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet("color: " + css(color) + ";");
    return label;
}

QLabel* iconLabel(int size) {
    auto* label = new QLabel;
    label->setPixmap(appIcon().pixmap(size, size));
    // The pixmap may come back smaller than asked for; the fixed size keeps the header's text in
    // place all the same.
    label->setFixedSize(size, size);
    return label;
}

// The colour comes from the owner, because the new line has no parent yet whose palette it could
// take.
QWidget* separator(const QWidget& owner) {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet("background: " + css(separatorColor(owner)) + ";");
    return line;
}

// A widget that redraws itself 30 times a second while it animates.
class Ticking : public QWidget {
public:
    // The timer starts only when animating, so a still is repainted just when Qt itself asks for
    // it. As a member, the timer stops when the widget goes.
    Ticking(bool animates, double period) : animates_(animates), period_(period) {
        if (animates_) {
            timer_.setInterval(33);
            // The tick moves nothing itself: it asks for a repaint, and the paint reads the clock.
            // A late or skipped tick therefore makes the motion coarser but never slower.
            QObject::connect(&timer_, &QTimer::timeout, this, [this] { update(); });
            timer_.start();
        }
    }

protected:
    // Read anew for each paint, and empty for a still, which the pose functions answer with their
    // resting picture.
    std::optional<double> phase() const {
        return GuideAnimation::phase(animates_, period_, std::chrono::system_clock::now());
    }

private:
    bool animates_;
    double period_;
    QTimer timer_;
};

// A list row of the settings app with the switch being clicked on.
class SwitchDemo final : public Ticking {
public:
    explicit SwitchDemo(bool animates) : Ticking(animates, GuideAnimation::switchPeriod) { setFixedHeight(28); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a unit in on each side, so that the line of width 1, centred on the rectangle's
        // edge, stays whole inside the widget.
        const QRectF row = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(frameLine(*this), 1));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(row, 6, 6);
        painter.drawPixmap(QRect(8, 5, 18, 18), appIcon().pixmap(18, 18));
        painter.setPen(palette().color(QPalette::WindowText));
        QFont font = painter.font();
        font.setPointSizeF(13 * 0.75);
        painter.setFont(font);
        // The name starts 7 after the icon, which ends at 8 + 18 = 26. Its box ends at width() -
        // 47, which leaves 13 free before the switch at width() - 34.
        painter.drawText(QRectF(33, 0, width() - 80, height()), Qt::AlignVCenter | Qt::AlignLeft, "Quendra");
        const GuideAnimation::SwitchPose pose = GuideAnimation::switchPose(phase());
        // Placed from the right edge, 8 in, so the switch follows the row's width. At the fixed
        // height of 28 its top is at 6.5.
        const QRectF track(width() - 8 - 26, (height() - 15) / 2.0, 26, 15);
        painter.setPen(Qt::NoPen);
        painter.setBrush(pose.switchOn ? accent(*this) : switchOff(*this));
        painter.drawRoundedRect(track, 7.5, 7.5);
        // The knob jumps between its two ends in one frame, as the pose has only on and off. It
        // sits 2 in from the track's edge: 2 from the left when off, 26 - 2 - 11 = 13 when on.
        const double knobX = pose.switchOn ? track.right() - 2 - 11 : track.left() + 2;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(knobX, track.top() + 2, 11, 11));
        // The pointer: a small arrow, pressed smaller, fading in and out.
        painter.save();
        painter.setOpacity(pose.pointerOpacity);
        // The arrow's tip is its origin, so this places the tip. At rest the pose of -6, -4 puts
        // it 4 right of and 2 below the track's centre; the glide starts from 26 right and 18
        // below.
        painter.translate(track.center() + QPointF(pose.pointerX + 10, pose.pointerY + 6));
        // Scaling comes after the move, so the arrow shrinks toward its tip and keeps pointing at
        // the same spot during the press.
        painter.scale(pose.pointerScale, pose.pointerScale);
        QPainterPath arrow;
        arrow.moveTo(0, 0);
        arrow.lineTo(0, 12);
        arrow.lineTo(3.5, 9);
        arrow.lineTo(6, 14);
        arrow.lineTo(8, 13);
        arrow.lineTo(5.5, 8.5);
        arrow.lineTo(9.5, 8.5);
        arrow.closeSubpath();
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::black);
        painter.drawPath(arrow);
        painter.restore();
    }
};

// The app's icon, which the user can drag into the settings list, and its sliding ghost.
class DragIcon final : public Ticking {
public:
    // The sign of distance sets which way the ghost slides: positive to the right, negative to the
    // left.
    DragIcon(bool animates, double distance) : Ticking(animates, GuideAnimation::dragPeriod), distance_(distance) {
        setFixedSize(56, 56);
        setToolTip(QString::fromStdString(PlatformWords::onLinux("Drag into the list in System Settings")));
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QPixmap icon = appIcon().pixmap(56, 56);
        const GuideAnimation::Ghost ghost = GuideAnimation::dragGhost(phase(), distance_);
        if (ghost.opacity > 0) {
            painter.setOpacity(ghost.opacity);
            // The ghost rises by a fifteenth of its slide, whichever way it goes: 30 across lifts
            // it by 2.
            painter.drawPixmap(QPointF(ghost.x, -std::abs(ghost.x) / 15), icon);
            // Back to full opacity, or the real icon would fade with its ghost. It is drawn second
            // so that the ghost comes out from under it.
            painter.setOpacity(1);
        }
        painter.drawPixmap(0, 0, icon);
    }
    // Kept as the point from which mouseMoveEvent measures how far the pointer has gone.
    void mousePressEvent(QMouseEvent* event) override { pressedAt_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A move event names no single button, so the held ones are checked. Below the platform's
        // drag distance the press still counts as a click, and a slightly shaky hand starts no
        // drag.
        if (!(event->buttons() & Qt::LeftButton)) return;
        if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        // Our desktop file, so a list that takes applications can add us.
        QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, "quendra.desktop");
        // locate gives an empty string when no such entry is installed, as when run from a build
        // folder; the program's own file is dragged then.
        if (entry.isEmpty()) entry = QApplication::applicationFilePath();
        data->setUrls({QUrl::fromLocalFile(QFileInfo(entry).absoluteFilePath())});
        // The drag takes ownership of the data, and Qt disposes of the drag itself once it is
        // over, so neither is deleted here.
        drag->setMimeData(data);
        drag->setPixmap(appIcon().pixmap(56, 56));
        // Copy and link are offered but not move, so a file manager that takes the drop is not
        // told to move the installed file away.
        drag->exec(Qt::CopyAction | Qt::LinkAction);
    }

private:
    double distance_;
    QPoint pressedAt_;
};

// Only the opacity follows the phase; without one the dot is fully opaque.
class PulseDot final : public Ticking {
public:
    explicit PulseDot(bool animates) : Ticking(animates, GuideAnimation::pulsePeriod) { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(GuideAnimation::pulseOpacity(phase()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(waitingColor(*this));
        painter.drawEllipse(rect());
    }
};

// The dashed box around the draggable icon.
class DragBox final : public QWidget {
public:
    // The words and the list's side are read only here. A change to either reaches the box because
    // rebuild makes a new one.
    DragBox(const GuideText& words, bool animates, bool listOnRight) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(7, 7, 7, 7);
        row->setSpacing(10);
        // The icon's ghost must slide toward the list, so a list on the left turns the distance
        // negative.
        row->addWidget(new DragIcon(animates, listOnRight ? 90 : -90));
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        // Only the arrow gets the accent colour. The words are escaped one by one because the
        // label sees the span and reads the whole string as rich text.
        auto* title = new QLabel("<span style=\"color:" + css(accentText(*this)) + "\">" +
                                 QString::fromStdString(words.dragArrow).toHtmlEscaped() + " </span>" +
                                 QString::fromStdString(words.dragTitle).toHtmlEscaped());
        QFont font = title->font();
        font.setPointSizeF(13 * 0.75);
        font.setBold(true);
        title->setFont(font);
        column->addWidget(title);
        column->addWidget(text(words.dragHint, 11.5 * 0.75, secondaryText(*this)));
        row->addLayout(column, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor border = accent(*this);
        border.setAlphaF(0.55);
        QPen pen(border, 1.5);
        // Qt counts dashes in pen widths, so dividing by the width of 1.5 gives dashes 5 long with
        // gaps of 3.
        pen.setDashPattern({5 / 1.5, 3 / 1.5});
        painter.setPen(pen);
        // Inset by half the pen's width, so the border is not cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
    }
};

// Puts a step's number in a circle beside its body, which becomes a child of the returned row. The
// radius of 8 is half the badge's 16, which makes it round.
QWidget* numbered(int number, QWidget* body, const QWidget& owner) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* badge = new QLabel(QString::number(number));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(16, 16);
    badge->setStyleSheet("color: " + css(accentText(owner)) + "; border: 1px solid " + css(accent(owner)) +
                         "; border-radius: 8px; font-weight: 600; font-size: 8pt;");
    // Aligned to the top so that the number stays beside the step's sentence when a demonstration
    // makes the body taller.
    layout->addWidget(badge, 0, Qt::AlignTop);
    layout->addWidget(body, 1);
    return row;
}

}  // namespace

GuidePanelView::GuidePanelView(GuideModel& model, PermissionGuide* guide, bool still, QWidget* parent)
    : QWidget(parent), model_(model), guide_(guide), still_(still) {
    setFixedWidth(static_cast<int>(PermissionGuide::panelWidth));
    // rebuild adds its body to this layout, so the layout has to exist before the first call.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    rebuild();
    changes_ = model_.subscribeChanges([this] {
        // The model changes inside the controller's tick; redraw once it is over.
        QTimer::singleShot(0, this, [this] { rebuild(); });
    });
}

// Reduce Motion is read on each call, so a changed setting takes effect in the demonstrations at
// the next rebuild.
bool GuidePanelView::animates() const { return GuideAnimation::animates(still_, GuideAnimation::reduceMotion()); }

void GuidePanelView::rebuild() {
    // A fresh body each time: nested layouts would leave their widgets behind.
    delete body_;
    // On the first call body_ is null and the delete does nothing. Pointers to the old body's
    // labels and buttons are dead from here on.
    body_ = new QWidget(this);
    static_cast<QVBoxLayout*>(this->layout())->addWidget(body_);
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(0);
    // One copy of the words serves the whole rebuild, so the parts of a body agree on pane, place
    // and side.
    const GuideText words = model_.text();
    // Any step but done is drawn as waiting, closed included.
    const bool done = model_.step().isDone();

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(iconLabel(22));
    headerRow->addWidget(text(done ? words.doneHeader : words.headline, 13.5 * 0.75,
                              palette().color(QPalette::WindowText), true),
                         1);
    header->setObjectName("guideHeader");
    layout->addWidget(header);

    if (done) {
        layout->addSpacing(10);
        layout->addWidget(separator(*this));
        layout->addSpacing(10);
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* badge = new QLabel("✓");
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(28, 28);
        badge->setStyleSheet("background: " + css(doneBadge(*this)) +
                             "; color: white; border-radius: 14px; font-weight: bold;");
        row->addWidget(badge);
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        auto* title = text(words.doneTitle, 13.5 * 0.75, doneText(*this), true);
        title->setObjectName("doneTitle");
        column->addWidget(title);
        column->addWidget(text(words.doneSubline, 11.5 * 0.75, secondaryText(*this)));
        row->addLayout(column, 1);
        auto* ok = new QPushButton(QString::fromStdString(words.ok));
        ok->setObjectName("guideOK");
        connect(ok, &QPushButton::clicked, this, [this] {
            // The close runs from the event loop after the click has returned. The lambda carries
            // the guide's pointer and not the view, so it does not need the view to be there by
            // then. Without a guide the button does nothing.
            if (guide_) QTimer::singleShot(0, [guide = guide_] { guide->close(); });
        });
        row->addWidget(ok);
        layout->addLayout(row);
        return;
    }

    layout->addSpacing(3);
    layout->addWidget(text(words.subline, 11.5 * 0.75, secondaryText(*this)));
    layout->addSpacing(10);
    layout->addWidget(separator(*this));
    layout->addSpacing(9);
    QString openAgain = QString::fromStdString(words.openAgain).toHtmlEscaped();
    // No-break spaces make the link one unit, so the line wraps before "Open it again" and not
    // inside it.
    openAgain.replace(' ', QChar(0x00A0));
    auto* path = new QLabel(QString::fromStdString(words.checkPrefix).toHtmlEscaped() + " <b>" +
                            QString::fromStdString(words.paneName).toHtmlEscaped() +
                            "</b>&nbsp; <a href=\"open\" style=\"color:" + css(accentText(*this)) + "\">" + openAgain +
                            "</a>");
    path->setObjectName("pathLine");
    path->setWordWrap(true);
    path->setTextFormat(Qt::RichText);
    // The address "open" is only a marker: Qt hands link clicks to this signal unless told to open
    // them itself, and the handler ignores the text.
    connect(path, &QLabel::linkActivated, this, [this](const QString&) {
        if (guide_) guide_->openPane(model_.pane());
    });
    layout->addWidget(path);
    layout->addSpacing(10);

    auto* steps = new QVBoxLayout;
    steps->setSpacing(11);
    const bool trouble = model_.troubleOpen();
    // A step's column: its sentence, then (with the full steps) what shows how.
    const auto stepColumn = [&](const std::string& sentence, QVBoxLayout*& column) {
        // The column goes back through the reference, so that the caller can add a demonstration
        // under the sentence.
        auto* holder = new QWidget;
        column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(text(sentence, 13 * 0.75, palette().color(QPalette::WindowText)));
        return holder;
    };
    QVBoxLayout* firstColumn = nullptr;
    QWidget* first = stepColumn(trouble ? words.step1Short : words.step1, firstColumn);
    // An open trouble section leaves the steps as bare short sentences, which makes room for its
    // own text and drag box.
    if (!trouble && words.showsSystemList) {
        firstColumn->addSpacing(6);
        firstColumn->addWidget(new SwitchDemo(animates()));
        if (words.password) {
            firstColumn->addSpacing(4);
            firstColumn->addWidget(text(*words.password, 11.5 * 0.75, secondaryText(*this)));
        }
    }
    steps->addWidget(numbered(1, first, *this));
    QVBoxLayout* secondColumn = nullptr;
    QWidget* second = stepColumn(trouble ? words.step2Short : words.step2, secondColumn);
    if (!trouble && words.showsSystemList) {
        secondColumn->addSpacing(6);
        secondColumn->addWidget(new DragBox(words, animates(), model_.listOnRight()));
    }
    steps->addWidget(numbered(2, second, *this));
    layout->addLayout(steps);
    layout->addWidget(separator(*this));
    layout->addSpacing(9);

    auto* waiting = new QHBoxLayout;
    waiting->setSpacing(7);
    waiting->addWidget(new PulseDot(animates()));
    waiting->addWidget(text(words.waiting, 11.5 * 0.75, secondaryText(*this)), 1);
    layout->addLayout(waiting);
    layout->addSpacing(8);

    auto* troubleTitle =
        new QPushButton(QString(trouble ? "▾ " : "▸ ") + QString::fromStdString(words.troubleTitle));
    troubleTitle->setObjectName("troubleTitle");
    troubleTitle->setFlat(true);
    troubleTitle->setStyleSheet("text-align: left; border: none; color: " + css(accentText(*this)) + ";");
    // Nothing is folded here; the model's notice brings the rebuild that shows the other state.
    connect(troubleTitle, &QPushButton::clicked, this, [this] { model_.setTroubleOpen(!model_.troubleOpen()); });
    layout->addWidget(troubleTitle);
    if (trouble) {
        layout->addSpacing(6);
        layout->addWidget(text(words.troubleIntro, 12 * 0.75, palette().color(QPalette::WindowText)));
        layout->addSpacing(3);
        for (size_t index = 0; index < words.troubleSteps.size(); ++index) {
            QString step = QString::fromStdString(words.troubleSteps[index]).toHtmlEscaped();
            // The emphasis goes by position, so the order of troubleSteps matters. It is added
            // after escaping, or the tags would show as text; a step without the searched words
            // stays as it is.
            if (index == 0) step.replace("Quendra", "<b>Quendra</b>");
            if (index == 1)
                step.replace(" − ", " <span style=\"border:1px solid " + css(frameLine(*this)) +
                                        "; font-weight:bold\">&nbsp;−&nbsp;</span> ");
            auto* line = new QLabel(QString::number(index + 1) + ". " + step);
            line->setTextFormat(Qt::RichText);
            line->setWordWrap(true);
            layout->addWidget(line);
        }
        layout->addSpacing(3);
        layout->addWidget(new DragBox(words, animates(), model_.listOnRight()));
        layout->addSpacing(5);
        layout->addWidget(text(words.lastResort, 12 * 0.75, secondaryText(*this)));
    }
    // Folding the section in or out changes the height, so the widget is fitted to its new body.
    adjustSize();
}

// The view has no parent and belongs to the caller. It keeps a reference to the model and a
// pointer to the guide, so both must outlive it.
std::unique_ptr<QWidget> makeGuidePanelView(GuideModel& model, PermissionGuide& guide) {
    return std::make_unique<GuidePanelView>(model, &guide, false);
}

}  // namespace quendra
