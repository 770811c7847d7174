/*
 * Builds the widgets that explain one log finding. plain() supplies the why, the steps and the
 * action, fixBoxRows() pairs steps with the button, and evidenceLines() supplies the quoted log
 * lines. LeadCard stacks an Answer and an Evidence, and Answer in turn holds the FixBox. A press
 * on the fix button goes through CardActions, and what run() returns is shown in the box's own
 * NoteText. Click handlers hold CardActions by reference, so it has to outlive the widgets.
 */
#include "Sources/Quendra/Help/FindingViews.hpp"

#include "Sources/Quendra/Help/CardActions.hpp"
#include "Sources/Quendra/Help/CardContent.hpp"
#include "Sources/Quendra/LogCheck/LogRules.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra::GetHelp {
namespace {

// Lines the tips and the note up with the step text: 20 for the circle plus the row spacing of 10.
constexpr int kIndent = 30;

// A step's number on its circle: the first filled, the later ones outlined.
class StepCircle final : public QWidget {
public:
    StepCircle(int number, QWidget* parent) : QWidget(parent), number_(number) {
        setFixedSize(20, 20);
        setFont(helpFont(HelpTextStyle::stepNumber, this));
        // The number is only painted, so the accessible name is what gives it to a screen reader.
        setAccessibleName(QString::number(number));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ring = HelpPalette::color(HelpColor::stepCircle);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(number_ == 1 ? QBrush(ring) : QBrush(Qt::NoBrush));
        // Half the 1.5 pen is taken off each side: the stroke straddles the path, and without the
        // inset its outer half would be cut off at the widget's edge.
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
        // White is readable only on the filled first circle; the outlined ones show the
        // background, so their number takes the text colour.
        painter.setPen(number_ == 1 ? QColor(Qt::white) : HelpPalette::color(HelpColor::primaryText));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(number_));
    }

private:
    int number_;
};

// Hands its argument back so that it can wrap a new widget inside an addWidget call.
HelpText* indented(HelpText* text) {
    text->setContentsMargins(kIndent, 0, 0, 0);
    return text;
}

PanelFrame* evidenceRow(const EvidenceLine& line, QWidget* parent) {
    auto* row = new PanelFrame(PanelStyle::rounded(HelpColor::evidenceFill, std::nullopt, 4)
                                   .withLeading(HelpColor::evidenceBar, 3, true),
                               PanelFrame::Insets{9, 5}, 2, parent);
    auto* text = new HelpText(line.text, HelpTextStyle::logLine, HelpColor::primaryText, true, row);
    // Lets the reader mark and copy the log line; the note below it is not set up this way.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->column()->addWidget(text);
    row->column()->addWidget(new HelpText(line.note, HelpTextStyle::caption, HelpColor::secondaryText, true, row));
    return row;
}

}  // namespace

// Widgets are added in display order, so note_ comes last and stays null while the steps are
// built. The click handler reads it through this at press time, after the constructor has set it.
FixBox::FixBox(const std::vector<std::string>& steps, const std::optional<LogCheck::Short::Action>& action,
               const std::vector<std::string>& tips, CardActions& actions, QWidget* parent)
    : PanelFrame(PanelStyle::rounded(HelpColor::fixFill, std::nullopt, 6).withLeading(HelpColor::fixBar),
                 Insets{12, 10}, 7, parent),
      note_(nullptr) {
    column()->addWidget(new HelpText("HOW TO FIX IT", HelpTextStyle::kicker, HelpColor::primaryText, false, this));
    for (const StepRow& step : fixBoxRows(steps, action)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new StepCircle(step.number, this), 0, Qt::AlignTop);
        auto* stack = new QVBoxLayout;
        stack->setSpacing(6);
        stack->setContentsMargins(0, step.text ? 1 : 0, 0, 0);
        if (step.text)
            stack->addWidget(step.first() ? new HelpText(*step.text, HelpTextStyle::firstStep, HelpColor::primaryText, true, this)
                                          : new HelpText(*step.text, HelpTextStyle::body, HelpColor::secondaryText, true, this));
        if (step.button) {
            QAbstractButton* button = prominentButton(*step.button, false, this);
            // pressed is a copy, because action is a reference that may be gone by the time of the
            // click. Reading *action needs a value in it, so fixBoxRows must give a row a button
            // only when there is an action.
            onClick(button, [this, &actions, pressed = *action] { note_->setNote(actions.run(pressed)); });
            stack->addWidget(button, 0, Qt::AlignLeft);
        }
        row->addLayout(stack, 1);
        column()->addLayout(row);
    }
    for (const std::string& tip : tips)
        column()->addWidget(indented(new HelpText(tip, HelpTextStyle::caption, HelpColor::secondaryText, true, this)));
    note_ = new NoteText(this);
    column()->addWidget(indented(note_));
}

// titleShown is false where the surroundings already name the finding, as AlsoFound does with its
// disclosure label.
Answer::Answer(const LogCheck::Finding& finding, bool titleShown, CardActions& actions, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Held in a local so that the rules stay alive while plain() works on the raw pointer.
    const auto rules = LogCheck::Rules::builtIn();
    const Plain plainForm = plain(finding, rules.get());
    if (titleShown) column->addWidget(new HelpText(finding.title, HelpTextStyle::cardTitle, HelpColor::primaryText, true, this));
    column->addWidget(new HelpText(plainForm.why, HelpTextStyle::body, HelpColor::secondaryText, true, this));
    column->addWidget(new FixBox(plainForm.steps, plainForm.action, finding.tips, actions, this));
}

// Keeps its own copy of the finding, since setMilliseconds builds the summary from it again long
// after the constructor's reference may be gone.
Evidence::Evidence(const LogCheck::Finding& finding, std::optional<double> ms, QWidget* parent)
    : QWidget(parent), finding_(finding) {
    // Has no parent yet, because the Disclosure that receives it is built only after the rows are
    // in place.
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 4, 0, 0);
    stack->setSpacing(4);
    summary_ = new HelpText(evidenceSummary(finding_, ms), HelpTextStyle::caption, HelpColor::secondaryText, true, content);
    stack->addWidget(summary_);
    const auto rules = LogCheck::Rules::builtIn();
    for (const EvidenceLine& line : evidenceLines(finding_, rules.get())) stack->addWidget(evidenceRow(line, content));
    if (auto more = moreLine(finding_))
        stack->addWidget(new HelpText(*more, HelpTextStyle::caption, HelpColor::secondaryText, true, content));
    disclosure_ = new Disclosure("Show the log lines (for support)", HelpTextStyle::caption, HelpColor::secondaryText,
                                 content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(disclosure_);
}

std::string Evidence::summary() const { return summary_->textValue(); }

// Replaces the summary text alone, so the evidence rows and the disclosure stay as they are.
void Evidence::setMilliseconds(std::optional<double> ms) { summary_->setText(qt(evidenceSummary(finding_, ms))); }

LeadCard::LeadCard(const Lead& lead, CardActions& actions, QWidget* parent)
    : Tinted(HelpColor::cardFill, HelpColor::amberStroke, HelpColor::amber, std::nullopt, 6, parent), lead_(lead) {
    column()->addWidget(new Kicker("Here's what's been happening", HelpColor::amber, this));
    column()->addWidget(new Answer(lead_.finding, true, actions, this));
    column()->addWidget(new Evidence(lead_.finding, std::nullopt, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(0, 6, 0, 0);
    QPushButton* notNow = pushButton("Not now", this);
    // Captures a copy of the lead instead of this, so the handler reads nothing from the card when
    // it is pressed.
    onClick(notNow, [&actions, lead = lead_] { actions.notNow(lead); });
    row->addWidget(notNow);
    if (auto more = leadMoreText(lead_.more))
        row->addWidget(new HelpText(*more, HelpTextStyle::caption, HelpColor::secondaryText, false, this));
    row->addStretch();
    column()->addLayout(row);
}

}  // namespace quendra::GetHelp
