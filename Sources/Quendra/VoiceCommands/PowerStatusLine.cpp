/*
 * Turns a wake state into optional content and shows it as a dot, a title and a detail. The two
 * static builders make the content, and showContent() stores it in content_ and passes it to the
 * labels and the tooltip. The dot keeps no colour of its own: at each paint it asks its line,
 * which works the colour out from content_.
 */
#include "Sources/Quendra/VoiceCommands/PowerStatusLine.hpp"

#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quendra {
namespace {

constexpr int kDot = 8;

// The status dot, filled with its line's colour.
class StatusDot final : public QWidget {
public:
    // Only the reference is stored here, because the line is still being constructed when it
    // creates its dot.
    explicit StatusDot(const PowerStatusLine& line) : line_(line) { setFixedSize(kDot, kDot); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(line_.dotColor());
        painter.drawEllipse(rect());
    }

private:
    const PowerStatusLine& line_;
};

}  // namespace

std::optional<PowerStatusLine::Content> PowerStatusLine::pageLine(const MicRouter::WakeState& state,
                                                                  const std::string& quotedWakePhrase) {
    // An empty text means there is no line to show; a missing longer status merely leaves the
    // detail empty.
    std::string line = MicRouter::wakeStatusLine(state, quotedWakePhrase, true);
    if (line.empty()) return std::nullopt;
    std::optional<MicRouter::Status> status = MicRouter::powerStatus(state);
    return Content{std::move(line), status ? status->detail : "", MicRouter::wakeMicMissing(state)};
}

std::optional<PowerStatusLine::Content> PowerStatusLine::practiceLine(const MicRouter::WakeState& state) {
    std::optional<MicRouter::Status> status = MicRouter::powerStatus(state);
    if (!status) return std::nullopt;
    return Content{status->title, status->detail, MicRouter::wakeMicMissing(state)};
}

PowerStatusLine::PowerStatusLine(QWidget* parent)
    : QWidget(parent), dot_(new StatusDot(*this)), title_(new QLabel), detail_(new Caption("")) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(7);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    QFont callout = title_->font();
    // One point smaller than the label's font but at least 6: 13 becomes 12, and 6.5 becomes 6.
    callout.setPointSizeF(std::max(6.0, callout.pointSizeF() - 1));
    callout.setWeight(QFont::DemiBold);
    title_->setFont(callout);
    detail_->setTextFormat(Qt::PlainText);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    // The dot stands level with the title's first line.
    const int dotTop = std::max(0, (title_->fontMetrics().height() - kDot) / 2);
    auto* dotColumn = new QVBoxLayout;
    dotColumn->setContentsMargins(0, dotTop, 0, 0);
    dotColumn->addWidget(dot_);
    dotColumn->addStretch();
    row->addLayout(dotColumn);
    row->addLayout(texts, 1);
    showContent(std::nullopt);
}

void PowerStatusLine::showContent(const std::optional<Content>& content) {
    content_ = content;
    // Without content the labels keep their old texts, but the whole widget is hidden.
    setVisible(content.has_value());
    if (!content) return;
    title_->setText(QString::fromStdString(content->title));
    detail_->setText(QString::fromStdString(content->detail));
    // An empty caption is hidden so that it takes no room below the title.
    detail_->setVisible(!content->detail.empty());
    setToolTip(QString::fromStdString(content->detail));
    // The dot cannot tell that content_ changed, so it has to be asked to repaint.
    dot_->update();
}

QColor PowerStatusLine::dotColor() const {
    // No content gives orange too, the same as listening.
    if (!content_ || !content_->paused) return OnboardingColors::orange(*this);
    QColor grey = OnboardingColors::secondaryLabel(*this);
    // Scales the alpha the colour already has, so 0.5 becomes 0.3.
    grey.setAlphaF(grey.alphaF() * 0.6f);
    return grey;
}

}  // namespace quendra
