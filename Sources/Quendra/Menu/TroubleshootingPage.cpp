/*
 * Builds the Troubleshooting page as a view over TroubleshootingSettings, which holds all the
 * state. The constructor lays out the fixed sections once and leaves two empty layouts, for the
 * microphone and the speech model, that are filled and refilled later. Buttons and the picker only
 * call the model; its change notice then asks `refreshSoon_` for a redraw, and `refreshRows`
 * compares what should be shown with what was last drawn and rebuilds only the part that differs.
 * Showing and hiding the page is passed on to the model as well.
 */
#include "Sources/Quendra/Menu/TroubleshootingPage.hpp"

#include "Sources/Quendra/Menu/TroubleshootingSettings.hpp"
#include "Sources/Quendra/CardWidgets/Card.hpp"
#include "Sources/Quendra/CardWidgets/LevelMeter.hpp"
#include "Sources/Quendra/CardWidgets/Problem.hpp"
#include "Sources/Quendra/CardWidgets/SymbolLine.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra {
namespace {

namespace T = TroubleshootingTexts;
using Rows = TroubleshootingSettings::MicRows;

QString qt(const std::string& text) { return QString::fromStdString(text); }

QLabel* wrappingLabel(const std::string& text, QWidget* parent) {
    auto* label = new QLabel(qt(text), parent);
    label->setWordWrap(true);
    return label;
}

QLabel* sectionHeader(const char* text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet("font-weight: 600; margin-top: 10px;");
    return label;
}

// `parent` is also the context of the connection, so the click handler is dropped when that widget
// is destroyed. What `action` captures must live at least as long as `parent`, even if the button
// is later moved into another widget.
template <class Action>
QPushButton* button(const std::string& title, QWidget* parent, Action action) {
    auto* made = new QPushButton(qt(title), parent);
    QObject::connect(made, &QPushButton::clicked, parent, action);
    return made;
}

// A row: a title over a caption (or a plain text) on the left, a flexible space, a button.
QWidget* buttonRow(const char* anchor, QWidget* left, QPushButton* right, QWidget* parent) {
    auto* row = new QWidget(parent);
    if (anchor) row->setProperty("settingsAnchor", anchor);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    left->setParent(row);
    layout->addWidget(left, 1);
    right->setParent(row);
    layout->addWidget(right, 0, Qt::AlignVCenter);
    return row;
}

// The column is returned without a parent, and the caller must put it into a row or layout that
// will own it. The caption becomes a child of the column when it is added to the layout.
QWidget* titleOverCaption(const std::string& title, Caption* caption) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(qt(title), column));
    layout->addWidget(caption);
    return column;
}

class TroubleshootingPage final : public QWidget {
public:
    // `model` is kept by reference and must outlive the page. The optional sections are handed
    // over for good.
    TroubleshootingPage(TroubleshootingSettings& model, TroubleshootingSections sections, QWidget* parent)
        : QWidget(parent), model_(model) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(wrappingLabel(T::intro, this));
        layout->addWidget(sectionHeader(T::microphoneSection, this));
        microphone_ = new QVBoxLayout;
        layout->addLayout(microphone_);
        layout->addWidget(sectionHeader(T::modelSection, this));
        model_row_ = new QVBoxLayout;
        layout->addLayout(model_row_);
        layout->addWidget(sectionHeader(T::logsSection, this));
        layout->addWidget(buttonRow(TroubleshootingSettings::logAnchor, titleOverCaption(T::logTitle, new Caption(T::logCaption)),
                                    button(T::logButton, this, [this] { model_.openLog(); }), this));
        // Kept in a field because its text can change while the page is open; `refreshRows` sets
        // it again each time.
        fullLogCaption_ = new Caption(model_.fullLogCaption());
        layout->addWidget(buttonRow(TroubleshootingSettings::fullLogAnchor, titleOverCaption(T::fullLogTitle, fullLogCaption_),
                                    button(T::fullLogButton, this, [this] { model_.openFullLog(); }), this));
        layout->addWidget(buttonRow(TroubleshootingSettings::setupAnchor, wrappingLabel(T::setupText, this),
                                    button(T::setupButton, this, [this] { model_.runSetupAgain(); }), this));
        if (sections.getHelp) {
            layout->addWidget(sectionHeader(T::getHelpSection, this));
            // The page becomes the parent before `release` gives up the pointer, so the widget has
            // an owner at every moment.
            sections.getHelp->setParent(this);
            layout->addWidget(sections.getHelp.release());
        }
        if (sections.previousVersion) {
            sections.previousVersion->setParent(this);
            layout->addWidget(sections.previousVersion.release());
        }
        layout->addStretch(1);
        // A change only requests a redraw and does not rebuild inside the model's notification.
        subscription_ = model_.subscribeChanges([this] { refreshSoon_.request(); });
        // Called directly, so that the two empty layouts are filled before the page is first
        // shown.
        refreshRows();
    }
    // The callback captures `this`, so it is cut off before the members it uses are destroyed.
    ~TroubleshootingPage() override { subscription_.cancel(); }

protected:
    // Qt also sends show and hide events when the window is minimised and restored, so the model
    // can get `appeared` and `disappeared` many times during the life of one page.
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        model_.appeared();
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        model_.disappeared();
    }

private:
    // The rows are rebuilt only when what they say changes; a running test's level only moves
    // the meter.
    void refreshRows() {
        fullLogCaption_->setText(qt(model_.fullLogCaption()));
        const std::string microphoneShape = microphoneKey();
        // The stored shape starts as "-". Each key contains a "|", so the first refresh never
        // matches and always builds the rows.
        if (microphoneShape != microphoneShape_) {
            microphoneShape_ = microphoneShape;
            rebuildMicrophone();
        }
        // Comes after the rebuild, which may have removed the meter or put a new one in its place.
        if (meter_) meter_->setLevel(model_.micTest().level());
        const auto row = T::modelRow(model_.modelStep(), model_.modelDownloadSize(), model_.modelDownload());
        // An empty `modelRow_` means that nothing has been drawn yet.
        if (!modelRow_ || !(row == *modelRow_)) {
            modelRow_ = row;
            rebuildModel(row);
        }
    }

    // Joins the texts and choices the microphone rows are drawn from into one string, to be
    // compared with the last one. With choices a/A and b/B and b chosen, it ends in "|aA|bB|b".
    // The level is left out: with it, each movement of the meter would replace the picker, even
    // while its list is open. A new value shown in these rows has to be added here, or its changes
    // will not be drawn.
    std::string microphoneKey() const {
        std::string key = std::to_string(int(model_.micRows()));
        if (auto notice = model_.micNotice()) key += "|" + notice->title + notice->text;
        if (model_.micRows() == Rows::check) {
            const auto result = model_.micResult();
            key += "|" + std::to_string(int(model_.verdict() == MicVerdict::noDevice)) + result.title + result.text;
        }
        for (const auto& choice : model_.microphoneChoices()) key += "|" + choice.value + choice.label;
        return key + "|" + model_.choice();
    }

    // `takeAt` hands the item over, so it must be deleted here. Widgets belong to their parent
    // widget and not to the layout, and would stay on the page if only the layout went; nested
    // layouts are emptied first for the same reason. `deleteLater` keeps a widget alive until
    // control is back in the event loop, even if one of its own signals is still being handled.
    static void clear(QLayout* layout) {
        while (auto* item = layout->takeAt(0)) {
            if (auto* widget = item->widget()) widget->deleteLater();
            if (auto* inner = item->layout()) clear(inner);
            delete item;
        }
    }

    QComboBox* picker(QWidget* parent) {
        auto* combo = new QComboBox(parent);
        combo->setAccessibleName("Microphone");
        for (const auto& choice : model_.microphoneChoices()) {
            combo->addItem(qt(choice.label), qt(choice.value));
            // The item just added is the last one, at `count() - 1`. If no value equals the
            // model's choice, the combo box stays on its first entry.
            if (choice.value == model_.choice()) combo->setCurrentIndex(combo->count() - 1);
        }
        // `activated` is sent for a user's choice only, so filling the list or setting the index
        // does not call the model. The value comes from the item data, as the label is just for
        // display.
        connect(combo, &QComboBox::activated, this,
                [this, combo](int index) { model_.chooseMicrophone(combo->itemData(index).toString().toStdString()); });
        return combo;
    }

    void rebuildMicrophone() {
        clear(microphone_);
        // The old meter is about to be deleted, and `refreshRows` would otherwise still set its
        // level. Only `addCheck` creates a new one.
        meter_ = nullptr;
        // The notice stands above whichever rows follow, in every state.
        if (auto notice = model_.micNotice())
            microphone_->addWidget(new Problem(notice->title, notice->text, Problem::Tone::warn, nullptr, this));
        switch (model_.micRows()) {
        case Rows::allow:
            microphone_->addWidget(buttonRow(nullptr, new Caption(T::notAllowedCaption),
                                             button(T::allowButton, this, [this] { model_.askForMicrophone(); }), this));
            break;
        case Rows::denied:
            microphone_->addWidget(new Problem(T::deniedTitle, T::deniedText(), Problem::Tone::bad,
                                               button(T::openSystemSettingsButton(), this, [this] { model_.openSystemSettings(); }),
                                               this));
            break;
        case Rows::noMicrophone:
            microphone_->addWidget(new Problem(T::noMicrophoneTitle, T::noMicrophoneText, Problem::Tone::bad, nullptr, this));
            break;
        case Rows::testRow: {
            // Laid out by hand because the picker sits between the text and the button, which
            // `buttonRow` has no place for.
            auto* row = new QWidget(this);
            row->setProperty("settingsAnchor", TroubleshootingSettings::micAnchor);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            layout->addWidget(titleOverCaption(T::testRowTitle, new Caption(T::testRowCaption)), 1);
            layout->addWidget(picker(row));
            layout->addWidget(button(T::testButton, row, [this] { model_.startTest(); }));
            microphone_->addWidget(row);
            break;
        }
        case Rows::check: addCheck(); break;
        }
    }

    // The rows of a running test. Without a device there is no picker and no meter, so `meter_`
    // stays null and level updates are skipped; the stop button is added in both cases, so the
    // test can always be ended.
    void addCheck() {
        if (model_.verdict() == MicVerdict::noDevice) {
            microphone_->addWidget(new Problem(T::noMicrophoneTitle, T::noMicrophoneText, Problem::Tone::bad, nullptr, this));
        } else {
            auto* pickerRow = new QHBoxLayout;
            pickerRow->setSpacing(10);
            pickerRow->addWidget(new QLabel(T::testRowTitle, this));
            auto* combo = picker(this);
            combo->setFixedWidth(280);
            pickerRow->addWidget(combo);
            pickerRow->addStretch(1);
            microphone_->addLayout(pickerRow);

            auto* card = new Card(this);
            auto* cardLayout = new QHBoxLayout(card);
            cardLayout->setContentsMargins(12, 10, 12, 10);
            cardLayout->setSpacing(10);
            auto* symbol = new QLabel(QString::fromUtf8("\U0001F3A4"), card);
            symbol->setAccessibleName("mic");
            cardLayout->addWidget(symbol);
            meter_ = new LevelMeter(card);
            meter_->setLevel(model_.micTest().level());
            cardLayout->addWidget(meter_, 1);
            microphone_->addWidget(card);
            addResult(model_.micResult());
        }
        auto* stopRow = new QHBoxLayout;
        stopRow->addStretch(1);
        stopRow->addWidget(button(T::stopButton, this, [this] { model_.stopTest(); }));
        microphone_->addLayout(stopRow);
    }

    // The three warnings differ only in their texts and share one box. `done` shows just the
    // title, and `prompt` is plain text without a box.
    void addResult(const T::MicResult& result) {
        using Look = T::MicResult::Look;
        switch (result.look) {
        case Look::done: microphone_->addWidget(new Done(result.title, this)); break;
        case Look::quietProblem:
        case Look::silentProblem:
        case Look::lidClosed:
            microphone_->addWidget(new Problem(result.title, result.text, Problem::Tone::warn, nullptr, this));
            break;
        case Look::prompt: {
            auto* prompt = new QVBoxLayout;
            prompt->setSpacing(3);
            auto* headline = wrappingLabel(result.title, this);
            headline->setStyleSheet("font-weight: 600;");
            prompt->addWidget(headline);
            prompt->addWidget(new Caption(result.text, this));
            microphone_->addLayout(prompt);
            break;
        }
        }
    }

    void rebuildModel(const T::ModelRow& row) {
        clear(model_row_);
        // One holder carries the anchor and owns everything in the row, so the next `clear` has a
        // single widget to remove.
        auto* holder = new QWidget(this);
        holder->setProperty("settingsAnchor", TroubleshootingSettings::modelAnchor);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        using Look = T::ModelRow::Look;
        if (row.look == Look::problem) {
            layout->addWidget(new Problem(row.title, row.caption.value_or(""), Problem::Tone::bad,
                                          button(T::tryAgainButton, holder, [this] { model_.tryAgain(); }), holder));
        } else {
            // Any look other than `problem` and `done` is drawn as work in progress.
            if (row.look == Look::done) layout->addWidget(new Done(row.title, holder));
            else layout->addWidget(new Working(row.title, holder));
            if (row.caption) layout->addWidget(new Caption(*row.caption, holder));
        }
        model_row_->addWidget(holder);
    }

    TroubleshootingSettings& model_;
    QVBoxLayout* microphone_ = nullptr;
    QVBoxLayout* model_row_ = nullptr;
    Caption* fullLogCaption_ = nullptr;
    LevelMeter* meter_ = nullptr;
    // What the microphone rows and, below, the model row were last built from.
    std::string microphoneShape_ = "-";
    std::optional<T::ModelRow> modelRow_;
    // Declared before the subscription, whose callback uses it, so it is created earlier and
    // destroyed later.
    RedrawSoon refreshSoon_{this, [this] { refreshRows(); }};
    foundation::Subscription subscription_;
};

}  // namespace

std::unique_ptr<QWidget> makeTroubleshootingPage(TroubleshootingSettings& model, QWidget* parent) {
    // The empty sections hold two null pointers, so the constructor adds neither of the optional
    // parts.
    return makeTroubleshootingPage(model, {}, parent);
}

std::unique_ptr<QWidget> makeTroubleshootingPage(TroubleshootingSettings& model, TroubleshootingSections sections,
                                                 QWidget* parent) {
    // Moved, because the sections own their widgets and cannot be copied.
    return std::make_unique<TroubleshootingPage>(model, std::move(sections), parent);
}

}  // namespace quendra
