/*
 * Builds the help view's cards and its one-line log status as trees of Qt widgets. A builder makes
 * its container, adds the parts in the order they appear on screen and returns it, with the given
 * parent as its Qt parent. Clicks are forwarded to a CardActions object that the callbacks hold by
 * reference, so that object must outlive the widgets. FoundCard alone keeps pointers to its parts,
 * because its evidence summary and its thanks line change after construction.
 */
#include "Sources/Quendra/Help/PlainCards.hpp"

#include "Sources/Quendra/Basics/PlainDivider.hpp"
#include "Sources/Quendra/Help/CardActions.hpp"
#include "Sources/Quendra/Help/CardContent.hpp"
#include "Sources/Quendra/Help/FindingViews.hpp"
#include "Sources/Quendra/Help/FlowLayout.hpp"
#include "Sources/Quendra/Help/FurtherFindings.hpp"
#include "Sources/Quendra/Help/GetHelpModel.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra::GetHelp {
namespace {

// The time of the latest check in milliseconds, or nothing while the model has no result.
// FoundCard uses it both when it is built and on refresh(), so the two cannot disagree about where
// the number comes from.
std::optional<double> checkTime(const CardActions& actions) {
    const auto& result = actions.model().result();
    return result ? std::optional<double>(result->ms) : std::nullopt;
}

// FoundCard hands the same arguments to its Tinted base instead of calling this, since a base
// class cannot be built by a helper. A change to the neutral look has to be made in both places.
Tinted* neutralCard(QWidget* parent) {
    return new Tinted(HelpColor::cardFill, HelpColor::cardStroke, std::nullopt, std::nullopt, 6, parent);
}

Tinted* blueCard(QWidget* parent) {
    return new Tinted(HelpColor::blueFill, HelpColor::blueStroke, std::nullopt, std::nullopt, 6, parent);
}

// A "Did you mean" chip: a capsule around the answer's title.
class SuggestionChip final : public RowButton {
public:
    explicit SuggestionChip(const std::string& title, QWidget* parent) : RowButton(parent) {
        // The overridden paintEvent() does not draw this text; the HelpText part shows the title.
        // Setting it still matters, as Qt falls back to a button's text for its accessible name.
        setText(qt(title));
        row()->setContentsMargins(10, 4, 10, 4);
        addPart(new HelpText(title, HelpTextStyle::body, HelpColor::primaryText, false));
        // Keeps the chip at its size hint, so that the capsule hugs the title instead of
        // stretching with the layout.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside
        // the widget. A chip 28 pixels high gets bounds 27 high and a radius of 13.5, which makes
        // both ends full half circles. The title is a child widget and so is painted after this,
        // on top of the fill.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = bounds.height() / 2;
        painter.setPen(QPen(HelpPalette::color(HelpColor::blueStroke), 1));
        painter.setBrush(HelpPalette::color(HelpColor::cardFill));
        painter.drawRoundedRect(bounds, radius, radius);
    }
};

// The quiet-log line's green dot.
class Dot final : public QWidget {
public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the ellipse is fill only, so the dot takes its colour from the green brush
        // alone.
        painter.setPen(Qt::NoPen);
        painter.setBrush(HelpPalette::color(HelpColor::green));
        painter.drawEllipse(rect());
    }
};

}  // namespace

// The order of the addWidget() calls is the order on screen: kicker, answer, evidence, bullets,
// further findings, feedback row, thanks line. The card's data is read here only, so a different
// finding needs a new FoundCard.
FoundCard::FoundCard(const Cards::Found& card, CardActions& actions, QWidget* parent)
    : Tinted(HelpColor::cardFill, HelpColor::cardStroke, std::nullopt, std::nullopt, 6, parent), actions_(actions) {
    column()->addWidget(new Kicker(foundKicker(card.finding.certainty), HelpColor::amber, this));
    column()->addWidget(new Answer(card.finding, true, actions, this));
    evidence_ = new Evidence(card.finding, checkTime(actions), this);
    column()->addWidget(evidence_);
    // The inner layout exists so that the bullets can sit closer together than the column's other
    // parts. With no info findings it is left out, and no empty layout adds a gap.
    if (!card.info.empty()) {
        auto* bullets = new QVBoxLayout;
        bullets->setSpacing(2);
        for (const LogCheck::Finding& info : card.info) bullets->addWidget(infoLine(info, this));
        column()->addLayout(bullets);
    }
    // The divider and its spacing belong to the further findings and appear only together with
    // them.
    if (!card.others.empty()) {
        column()->addSpacing(4);
        column()->addWidget(plainDivider(this));
        column()->addSpacing(4);
        for (const LogCheck::Finding& other : card.others) column()->addWidget(new AlsoFound(other, actions, this));
    }
    thanks_ = new HelpText("Great, glad it's working again.", HelpTextStyle::thanks, HelpColor::green, true, this);
    // An explicit hide stays in force when the card itself is shown, so the line waits for the
    // feedback callback. thanked() reads the same visibility, relative to the card, and therefore
    // needs no flag of its own.
    thanks_->setVisible(false);
    column()->addWidget(new FeedbackRow([this] { thanks_->setVisible(true); }, actions, this));
    column()->addWidget(thanks_);
}

// Only the time is replaced. The finding and the answer stay as they were built.
void FoundCard::refresh() { evidence_->setMilliseconds(checkTime(actions_)); }

QWidget* alsoInLogCard(const Cards::AlsoInLog& card, CardActions& actions, QWidget* parent) {
    Tinted* frame = neutralCard(parent);
    for (const LogCheck::Finding& finding : card.findings) frame->column()->addWidget(new AlsoFound(finding, actions, frame));
    return frame;
}

QWidget* didYouMeanCard(const Cards::DidYouMean& card, CardActions& actions, QWidget* parent) {
    Tinted* frame = blueCard(parent);
    frame->column()->addWidget(new Kicker("Did you mean", HelpColor::blue, frame));
    auto* chips = new QWidget(frame);
    auto* flow = new FlowLayout(6, chips);
    // With no ids the card consists of its heading and an empty chip area, so the caller decides
    // whether the card makes sense.
    for (const std::string& id : card.ids) {
        auto* chip = new SuggestionChip(chipTitle(id), chips);
        // The id is captured by copy because the card it comes from may be gone by the time of the
        // click. The chip is also the connection's context object, which ends the connection when
        // the chip is destroyed.
        QObject::connect(chip, &QAbstractButton::clicked, chip, [&actions, id] { actions.askAgain(id); });
        flow->addWidget(chip);
    }
    frame->column()->addWidget(chips);
    return frame;
}

QWidget* websiteCard(CardActions& actions, QWidget* parent) {
    const WebsiteCardText& text = websiteCardText();
    Tinted* frame = blueCard(parent);
    frame->column()->addWidget(new Kicker(text.kicker, HelpColor::blue, frame));
    frame->column()->addWidget(new HelpText(text.title, HelpTextStyle::cardTitle, HelpColor::primaryText, true, frame));
    frame->column()->addWidget(new HelpText(text.body, HelpTextStyle::body, HelpColor::secondaryText, true, frame));
    frame->column()->addSpacing(4);
    QAbstractButton* support = prominentButton("Get support", true, frame);
    onClick(support, [&actions] { actions.openSupport(); });
    // Left alignment keeps the button at its own width; without it the column would stretch the
    // button across the card.
    frame->column()->addWidget(support, 0, Qt::AlignLeft);
    return frame;
}

QWidget* fineCard(CardActions& actions, QWidget* parent) {
    Tinted* frame = neutralCard(parent);
    // The sentence and the link side by side, the link on a row of its own when the width runs out.
    auto* row = new QWidget(frame);
    auto* flow = new FlowLayout(4, row);
    flow->addWidget(new HelpText("Your log shows no problems either.", HelpTextStyle::body, HelpColor::secondaryText, false, row));
    QAbstractButton* stuck = linkButton("Still stuck? Ask our team", HelpTextStyle::body, row);
    onClick(stuck, [&actions] { actions.stillStuck(); });
    flow->addWidget(stuck);
    frame->column()->addWidget(row);
    return frame;
}

QWidget* noLogCard(CardActions& actions, QWidget* parent) {
    Tinted* frame = blueCard(parent);
    frame->column()->addWidget(new Kicker("No log yet", HelpColor::blue, frame));
    frame->column()->addWidget(new HelpText("There's no log to check on this computer yet.", HelpTextStyle::cardTitle,
                                            HelpColor::primaryText, true, frame));
    frame->column()->addWidget(new HelpText(
        "Quendra writes its log while it runs. Try a dictation, then ask again, or ask our team online.",
        HelpTextStyle::body, HelpColor::secondaryText, true, frame));
    QAbstractButton* online = linkButton("Online support", HelpTextStyle::body, frame);
    // This link calls openLogSupport(), whereas the website card's button calls openSupport().
    // Keep the two apart when changing either card.
    onClick(online, [&actions] { actions.openLogSupport(); });
    frame->column()->addWidget(online, 0, Qt::AlignLeft);
    return frame;
}

QWidget* quietLogLine(QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(2, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(new Dot(line), 0, Qt::AlignVCenter);
    // The stretch of 1 gives the sentence all the width the dot leaves over, and the dot stays
    // centred beside it when the sentence takes several lines.
    row->addWidget(new HelpText(noProblemsLine(), HelpTextStyle::caption, HelpColor::secondaryText, true, line), 1);
    return line;
}

}  // namespace quendra::GetHelp
