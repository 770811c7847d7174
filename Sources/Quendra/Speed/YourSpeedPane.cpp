/*
 * Builds the speed pane: the tracking switch, then a notice, an empty card or the numbers, as the
 * model decides. Widgets are not updated in place. A change in the store or the settings, or a
 * click on a period, queues one rebuild, which deletes the content widget and builds a new one
 * from the model. The typing buttons open a modal sheet, one at a time, whose answer goes to the
 * model before the sheet is closed. The free functions at the top hold no state; what they build
 * belongs to the parent passed in.
 */
#include "Sources/Quendra/Speed/YourSpeedPane.hpp"

#include "Sources/Quendra/Basics/PlainDivider.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Speed/SpeedChart.hpp"
#include "Sources/Quendra/Speed/SpeedPaneParts.hpp"
#include "Sources/Quendra/Speed/SpeedStore.hpp"
#include "Sources/Quendra/Speed/TypingSheetViews.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quendra {
namespace {


QLabel* text(const std::string& words, double points, QFont::Weight weight, QWidget* parent, bool secondary = false) {
    return SpeedPaneParts::label(words, points, weight, parent, secondary);
}

// A leading column of a title and its caption, one point apart.
QWidget* titled(const std::string& title, QWidget* captionWidget, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(new QLabel(QString::fromStdString(title), box));
    // Callers create the caption as a child of the row; from here on it belongs to the box and is
    // deleted with it.
    captionWidget->setParent(box);
    column->addWidget(captionWidget);
    return box;
}

// For text that goes into rich-text labels: a "<" or "&" in it must show as itself and not be read
// as markup.
QString escaped(const std::string& words) { return QString::fromStdString(words).toHtmlEscaped(); }

QWidget* emptyCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName("speedEmptyCard");
    // The selector names the card by its object name, so the border stays on the card. A rule
    // without a selector would also reach the labels inside, and so would one for QFrame, as
    // QLabel derives from it.
    card->setStyleSheet("#speedEmptyCard { border: 1.5px dashed palette(placeholder-text); border-radius: 12px; }");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 26, 16, 26);
    column->setSpacing(4);
    auto* title = text("Dictate a few times and your speed shows here", 17, QFont::Bold, card);
    auto* detail = text("Then you'll see how much time you've saved compared with typing.", 13, QFont::Normal, card, true);
    for (QLabel* label : {title, detail}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    return card;
}

// The card has a fixed light background, so its text colours are fixed dark ones too. Colours from
// the palette could turn light in a dark theme and become unreadable here.
QWidget* heroCard(const SpeedSummary& summary, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName("speedHero");
    card->setStyleSheet("#speedHero { background: rgb(238, 247, 240); border: 1px solid rgb(185, 220, 194);"
                        " border-radius: 12px; }");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(2);
    auto* title = text(summary.heroTitle, 13, QFont::DemiBold, card);
    title->setStyleSheet("color: rgb(15, 61, 28);");
    auto* value = text(summary.heroValue, 44, QFont::Black, card);
    value->setStyleSheet("color: rgb(15, 90, 37);");
    value->setObjectName("speedHeroValue");
    // Each run is escaped before the tags go around it, so the bold tags are the only markup in
    // the label. A plain "at " followed by a bold "40 wpm" becomes "at <b>40 wpm</b>".
    QString baseline;
    for (const auto& run : summary.baseline)
        baseline += run.bold ? "<b>" + escaped(run.text) + "</b>" : escaped(run.text);
    auto* compared = new QLabel(baseline, card);
    compared->setTextFormat(Qt::RichText);
    compared->setObjectName("speedBaseline");
    QFont comparedFont = compared->font();
    comparedFont.setPointSizeF(14);
    compared->setFont(comparedFont);
    compared->setStyleSheet("color: rgb(26, 26, 26);");
    // Long values ("Less than a minute") wrap inside the card instead of running past its edges.
    for (QLabel* label : {title, value, compared}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    return card;
}

// Unlike the hero card, a tile takes its background and border from the palette, so it follows the
// theme.
QWidget* tile(const SpeedSummary::Tile& content, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName("speedTile");
    box->setStyleSheet("#speedTile { background: palette(base); border: 1px solid palette(mid); border-radius: 10px; }");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 9, 12, 9);
    column->setSpacing(1);
    column->addWidget(text(content.title, 12, QFont::DemiBold, box, true));
    column->addWidget(text(content.value, 22, QFont::Bold, box));
    column->addWidget(text(content.detail, 12, QFont::Normal, box, true));
    return box;
}

}  // namespace

// The model is given a function that asks the dispatcher's clock for the time whenever it needs
// it. The function and dispatcher_ refer to the dispatcher without owning it, so it must outlive
// the pane.
YourSpeedPane::YourSpeedPane(Settings& settings, SpeedStore& store, KeyValueStore& defaults,
                             foundation::Dispatcher& dispatcher, Decor decor, QWidget* parent)
    : QWidget(parent), model_(settings, defaults, store, [&dispatcher] { return dispatcher.clock().now(); }),
      dispatcher_(dispatcher), decor_(std::move(decor)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(20, 16, 20, 16);
    setMaximumWidth(640);
    // Both subscriptions go through rebuildSoon, so the model is read again only after the code
    // that reported the change has returned to the event loop, and several changes in one turn
    // cost one rebuild.
    storeChanges_ = store.subscribe([this](const SpeedLog&) { rebuildSoon(); });
    settingsChanges_ = settings.subscribeWillChange([this] { rebuildSoon(); }, foundation::Delivery::immediate);
    // The first build can run directly, as no content exists yet whose slots could be on the call
    // stack.
    rebuild();
}

YourSpeedPane::~YourSpeedPane() = default;

// A caption function in the decor takes the place of the plain caption; an empty one selects the
// default.
QWidget* YourSpeedPane::caption(const std::string& words, QWidget* parent) const {
    return decor_.caption ? decor_.caption(words, parent) : SpeedPaneParts::caption(words, parent);
}

// Without a decor function the row itself is tagged with its anchor name as a Qt property. Callers
// must lay out the widget returned and not `row`, since the decor may hand back a different one.
QWidget* YourSpeedPane::anchored(const std::string& anchor, QWidget* row) const {
    if (decor_.anchored) return decor_.anchored(anchor, row);
    row->setProperty("settingsAnchor", QString::fromStdString(anchor));
    return row;
}

// Merges requests: while a rebuild is pending, further calls do nothing.
void YourSpeedPane::rebuildSoon() {
    if (rebuildPending_) return;
    rebuildPending_ = true;
    // Passing `this` as the context drops the call if the pane is destroyed first. The flag is
    // checked again inside, because a direct rebuild in between clears it and leaves the queued
    // one nothing to do.
    QTimer::singleShot(0, this, [this] {
        if (rebuildPending_) rebuild();
    });
}

// Clearing the flag first lets a change reported during the build queue another rebuild. Deleting
// the old content takes all its rows, cards and connections with it, so no widget pointer from an
// earlier build may be kept across this call.
void YourSpeedPane::rebuild() {
    rebuildPending_ = false;
    delete content_;  // never from inside one of its own slots: changes rebuild on the next turn
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* track = new QWidget(content_);
    auto* trackColumn = new QVBoxLayout(track);
    trackColumn->setContentsMargins(0, 0, 0, 0);
    trackColumn->setSpacing(10);
    trackColumn->addWidget(trackingRow(track));
    trackColumn->addWidget(plainDivider(track));
    column->addWidget(track);

    // The tracking row above is built in every state, so the switch stays within reach when
    // tracking is off. The empty state shows the short typing row, without "Set my own"; the full
    // one comes with the numbers.
    switch (model_.shows()) {
        case YourSpeedPaneModel::Shows::off: {
            auto* off = text("Nothing is being counted. Switch on to see your speed and the time you save.", 13,
                             QFont::Normal, content_, true);
            off->setObjectName("speedOff");
            off->setAlignment(Qt::AlignHCenter);
            off->setWordWrap(true);
            off->setContentsMargins(0, 22, 0, 22);
            column->addWidget(off);
            break;
        }
        case YourSpeedPaneModel::Shows::empty:
            column->addWidget(emptyCard(content_));
            column->addWidget(typingRow(false, content_));
            break;
        case YourSpeedPaneModel::Shows::numbers: addNumbers(column, content_); break;
    }
    // The stretch takes up the spare height, which keeps short content at the top of the pane.
    column->addStretch(1);
    layout_->addWidget(content_);
}

QWidget* YourSpeedPane::trackingRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(titled("Track my speed", caption("Counts words and seconds on this computer. Never your words.", row), row));
    line->addStretch(1);
    auto* toggle = new QCheckBox(row);
    toggle->setObjectName("speedTrack");
    toggle->setAccessibleName("Track my speed");
    // The state is set before the signal is connected, so building the row does not write the
    // setting back to the model.
    toggle->setChecked(model_.tracking());
    // This slot asks for no rebuild itself; a redraw comes through the subscriptions made in the
    // constructor.
    QObject::connect(toggle, &QCheckBox::toggled, this, [this](bool on) { model_.setTracking(on); });
    line->addWidget(toggle);
    return anchored("speed.track", row);
}

// Shows the model's hint beside the test button; `fullForm` adds the button for entering a number
// by hand. Both buttons only open a sheet, and the speed changes once that sheet answers.
QWidget* YourSpeedPane::typingRow(bool fullForm, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* hint = caption(model_.typingHint(), row);
    hint->setObjectName("speedTypingHint");
    // The stretch factor gives the spare width to the text, which pushes the buttons to the right
    // edge.
    line->addWidget(titled("Your typing speed", hint, row), 1);
    auto* test = new QPushButton("Take a 1-minute test", row);
    test->setDefault(true);
    QObject::connect(test, &QPushButton::clicked, this, [this] { openTypingTest(); });
    line->addWidget(test);
    if (fullForm) {
        auto* own = new QPushButton("Set my own", row);
        QObject::connect(own, &QPushButton::clicked, this, [this] { openOwnSpeed(); });
        line->addWidget(own);
    }
    return anchored("speed.typing", row);
}

QWidget* YourSpeedPane::resetRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(titled("Start again from zero", caption("Clears the totals and the weekly line.", row), row));
    line->addStretch(1);
    auto* reset = new QPushButton("Reset…", row);
    QObject::connect(reset, &QPushButton::clicked, this, [this] { askToReset(); });
    line->addWidget(reset);
    return anchored("speed.reset", row);
}

void YourSpeedPane::addNumbers(QVBoxLayout* column, QWidget* parent) {
    // One summary serves the whole build, so the hero value, the tiles and the what-if line agree
    // with each other.
    const SpeedSummary summary = model_.summary();

    auto* picker = new QWidget(parent);
    picker->setObjectName("speedPeriod");
    auto* choices = new QHBoxLayout(picker);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setSpacing(0);
    // A button group is exclusive by default: checking one period unchecks the others, and
    // clicking the checked one leaves it checked.
    auto* group = new QButtonGroup(picker);
    const std::pair<const char*, SpeedLog::Period> periods[] = {
        {"This week", SpeedLog::Period::week}, {"This month", SpeedLog::Period::month}, {"All time", SpeedLog::Period::all}};
    for (const auto& [title, period] : periods) {
        auto* choice = new QPushButton(title, picker);
        choice->setCheckable(true);
        choice->setChecked(model_.period() == period);
        group->addButton(choice);
        // The period is copied into the slot, which runs long after the local array is gone. The
        // clicked button is part of the content that a rebuild deletes, so the rebuild has to wait
        // until this slot has returned.
        QObject::connect(choice, &QPushButton::clicked, this, [this, period = period] {
            model_.choosePeriod(period);
            rebuildSoon();
        });
        choices->addWidget(choice);
    }
    choices->addStretch(1);
    column->addWidget(picker);

    column->addWidget(heroCard(summary, parent));
    // Tiles fill two columns row by row: index 3 lands in row 1, column 1, and an odd count leaves
    // the last cell empty. Equal stretch factors share the spare width evenly between the columns.
    if (!summary.tiles.empty()) {
        auto* tiles = new QWidget(parent);
        auto* grid = new QGridLayout(tiles);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(10);
        for (size_t i = 0; i < summary.tiles.size(); ++i)
            grid->addWidget(tile(summary.tiles[i], tiles), int(i / 2), int(i % 2));
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        column->addWidget(tiles);
    }
    if (summary.whatIf) {
        auto* whatIf = text(*summary.whatIf, 12.5, QFont::Normal, parent, true);
        whatIf->setObjectName("speedWhatIf");
        whatIf->setWordWrap(true);
        whatIf->setContentsMargins(9, 6, 9, 6);
        whatIf->setStyleSheet("#speedWhatIf { background: rgba(128, 128, 128, 0.12); border-radius: 7px; }");
        column->addWidget(whatIf);
    }
    column->addWidget(new SpeedChart(model_.chart(), parent));
    column->addWidget(typingRow(true, parent));
    column->addWidget(plainDivider(parent));
    column->addWidget(resetRow(parent));
    const std::string explanation = YourSpeedPaneModel::explanation();
    // The explanation has to begin with exactly this lead. Its length is cut off the front
    // unchecked and the lead is put back in bold, so a change to the wording in the model must be
    // made here too.
    const std::string lead = "How this is counted: ";
    auto* how = new QLabel("<b>" + escaped(lead) + "</b>" + escaped(explanation.substr(lead.size())), parent);
    how->setObjectName("speedExplanation");
    how->setTextFormat(Qt::RichText);
    how->setWordWrap(true);
    QFont howFont = how->font();
    howFont.setPointSizeF(12.5);
    how->setFont(howFont);
    how->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(how);
}

// Does nothing when no sheet is open. The sheet's own callbacks call this, so the dialog is hidden
// at once but deleted later: deleting it here would destroy the view, and the callback it holds,
// while that callback is still running. Clearing sheet_ first makes a nested call return early.
void YourSpeedPane::closeSheet() {
    if (!sheet_) return;
    QDialog* closing = sheet_;
    sheet_ = nullptr;
    closing->hide();
    closing->deleteLater();
}

// `content` is called once, before this returns, with the dialog as parent, so the dialog owns the
// view it makes. show() does not wait for an answer; that arrives later through the callbacks
// given to the view.
void YourSpeedPane::openSheet(const std::function<QWidget*(QWidget* sheet)>& content) {
    // A dialog dismissed with Escape is hidden by Qt but not deleted, so an old one may still be
    // held here.
    closeSheet();
    sheet_ = new QDialog(this);
    sheet_->setModal(true);
    auto* column = new QVBoxLayout(sheet_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content(sheet_));
    sheet_->show();
}

// The unit is read when the sheet opens and stays the same for that test. The view gets the main
// loop and the clock from the dispatcher.
void YourSpeedPane::openTypingTest() {
    openSheet([this](QWidget* sheet) {
        return new TypingTestView(model_.mainUnit(), [this](std::optional<int64_t> speed) {
            // An empty answer, which TypingTestModel gives on cancel, is passed on as it is; what
            // it means is left to the model.
            model_.testAnswered(speed);
            closeSheet();
        }, dispatcher_.mainLoop(), dispatcher_.clock(), sheet);
    });
}

// The sheet starts from the current speed and has two callbacks: one for a number or an empty
// answer, one for going back to the estimate. Both tell the model first and then close the sheet.
// They may hold `this`, since the dialog is a child of the pane.
void YourSpeedPane::openOwnSpeed() {
    openSheet([this](QWidget* sheet) {
        return new OwnTypingSpeedView(
            model_.mainUnit(), model_.typingSpeed(),
            [this](std::optional<int64_t> speed) {
                model_.ownAnswered(speed);
                closeSheet();
            },
            [this] {
                model_.useEstimate();
                closeSheet();
            },
            sheet);
    });
}

// Builds the question without showing it. The caller owns the box despite its Qt parent;
// destroying it first removes it from the parent. Cancel is both the default and the escape
// button, so neither Enter nor Escape clears the totals by accident.
std::unique_ptr<QMessageBox> YourSpeedPane::resetAlert(QWidget* parent) {
    auto alert = std::make_unique<QMessageBox>(parent);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(YourSpeedPaneModel::resetTitle());
    alert->setInformativeText(YourSpeedPaneModel::resetMessage());
    QPushButton* cancel = alert->addButton("Cancel", QMessageBox::RejectRole);
    alert->addButton("Reset", QMessageBox::DestructiveRole);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    return alert;
}

void YourSpeedPane::askToReset() {
    bool confirmed = false;
    // When set, confirmReset answers in place of the message box, and no dialog is shown.
    if (confirmReset) {
        confirmed = confirmReset(this);
    } else {
        auto alert = resetAlert(window());
        // exec() blocks until a button is chosen, so the result can be read straight after it.
        alert->exec();
        // The choice is recognised by the button's role and not its text, so the title can change
        // freely. The null check comes first because clickedButton() can be null; that counts as
        // not confirmed.
        confirmed = alert->clickedButton() && alert->buttonRole(alert->clickedButton()) == QMessageBox::DestructiveRole;
    }
    if (confirmed) model_.reset();
}

}  // namespace quendra
