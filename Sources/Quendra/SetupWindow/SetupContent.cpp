/*
 * Shows the current page of a setup run and passes clicks and typing on to the model. A change
 * notice from the model asks `redrawSoon_` for a redraw, and `rebuild` then throws away the page
 * and the footer and builds both again from the model's present state. The three practice inputs
 * are the exception: they are made once and wait in the hidden `parking_` widget while the old
 * page is deleted. The model is held by reference and must outlive this content.
 */
#include "Sources/Quendra/SetupWindow/SetupContent.hpp"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Sources/Quendra/SetupWindow/OnboardingModel.hpp"
#include "Sources/Quendra/SetupWindow/SetupBlocks.hpp"
#include "Sources/Quendra/SetupWindow/SetupPageViews.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {

// The order matters: the inputs get their texts before they are connected, so filling them is not
// reported to the model as typing, and they exist before the first `rebuild`, which moves them
// without a null check.
SetupContent::SetupContent(OnboardingModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A child of the content but not in its layout, so emptying the layout in `rebuild` leaves it
    // and the inputs inside it alive.
    parking_ = new QWidget(this);
    parking_->hide();
    const Practice& practice = model_.practice();
    inputs_.startStop = new QPlainTextEdit(parking_);
    inputs_.startStop->setObjectName("startStopBox");
    inputs_.startStop->setPlainText(QString::fromStdString(practice.startStopText));
    // Tab moves the focus on instead of typing a tab character, so the keyboard can leave the
    // editor.
    inputs_.startStop->setTabChangesFocus(true);
    inputs_.chat = new QLineEdit(QString::fromStdString(practice.draft), parking_);
    inputs_.chat->setObjectName("chatField");
    inputs_.wake = new QLineEdit(QString::fromStdString(practice.wakeText), parking_);
    inputs_.wake->setObjectName("wakeField");
    // What is typed or pasted goes straight into the run's practice, without a redraw.
    connect(inputs_.startStop, &QPlainTextEdit::textChanged, this,
            [this] { model_.setStartStopText(inputs_.startStop->toPlainText().toStdString()); });
    connect(inputs_.chat, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.setDraft(text.toStdString()); });
    connect(inputs_.wake, &QLineEdit::textChanged, this,
            [this](const QString& text) { model_.setWakeText(text.toStdString()); });
    subscriptions_.push_back(model_.subscribeChanges([this] { redrawSoon_.request(); }));
    subscriptions_.push_back(model_.subscribeFocus([this](const PracticeField& field) { focus(field); }));
    rebuild();
}

// Members are destroyed in reverse order, so `redrawSoon_`, which the change callback uses, would
// go before the subscriptions. Clearing them here ends them while everything they touch still
// exists.
SetupContent::~SetupContent() { subscriptions_.clear(); }

void SetupContent::focus(PracticeField field) {
    QWidget* target = field == PracticeField::startStop ? static_cast<QWidget*>(inputs_.startStop)
                      : field == PracticeField::chat    ? static_cast<QWidget*>(inputs_.chat)
                                                        : static_cast<QWidget*>(inputs_.wake);
    // An input in the hidden parking widget is not visible, nor is one in a window that is not
    // shown. The request is then dropped and not kept for later.
    if (target->isVisible()) target->setFocus(Qt::OtherFocusReason);
}

void SetupContent::rebuild() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // The inputs step out of the old page first (with whether they had the keyboard).
    QWidget* focused = nullptr;
    for (QWidget* input : {static_cast<QWidget*>(inputs_.startStop), static_cast<QWidget*>(inputs_.chat),
                           static_cast<QWidget*>(inputs_.wake)}) {
        // The focus has to be asked for before the move, because changing the parent hides a
        // widget and takes its focus away.
        if (input->hasFocus()) focused = input;
        // Whatever is still inside the old page is deleted with it below, so each input has to
        // leave first.
        input->setParent(parking_);
    }
    const Practice& practice = model_.practice();
    // The model can change the draft itself, so the field is brought up to date here. It is set
    // only when it differs, since `setText` moves the cursor to the end and clears the undo
    // history.
    if (inputs_.chat->text().toStdString() != practice.draft) inputs_.chat->setText(QString::fromStdString(practice.draft));
    // Never inside a handler of the content: changes redraw on the next turn of the loop.
    while (QLayoutItem* item = layout->takeAt(0)) {
        // `takeAt` only takes the item out of the layout. The widget would stay a child of the
        // content and remain on screen, so both are deleted.
        delete item->widget();
        delete item;
    }
    // The button actions capture this reference. It stands for the model itself, so they stay
    // valid after `rebuild` returns.
    OnboardingModel& model = model_;
    auto* area = new QWidget;
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(36, 14, 36, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(new StepBar(static_cast<int>(model.stepIndex()), static_cast<int>(model.pages().size()),
                                  model.stepLabel()));
    column->addSpacing(16);
    column->addWidget(makeSetupPageBody(model, inputs_, area));
    column->addStretch();
    layout->addWidget(area, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    auto* footer = new QWidget;
    footer->setObjectName("footer");
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    if (model.showsBack()) row->addWidget(button("Back", [&model] { model.back(); }));
    if (model.showsModelStatusLine()) row->addWidget(makeModelStatusLine(model.settings().modelStatus.get()));
    row->addStretch();
    if (auto title = model.openSettingsButton())
        row->addWidget(button(*title, [&model] { model.openSystemSettings(); }));
    if (model.showsSkip()) {
        auto* skip = button("Skip", [&model] { model.skip(); });
        skip->setFlat(true);
        skip->setStyleSheet("text-decoration: underline;");
        row->addWidget(skip);
    }
    auto* main = button(model.mainButtonTitle(), [&model] { model.next(); });
    main->setObjectName("mainButton");
    main->setEnabled(model.mainButtonEnabled());
    // `button()` switches auto-default off, and only the main button gets it back, together with
    // being the default, when the model says so.
    main->setDefault(model.mainButtonIsDefault());
    main->setAutoDefault(model.mainButtonIsDefault());
    row->addWidget(main);
    layout->addWidget(footer);
    // The focus goes back only if the new page took the input out of `parking_`; one still parked
    // does not belong to this page.
    if (focused && focused->parent() != parking_) focused->setFocus(Qt::OtherFocusReason);
}

QPushButton* SetupContent::button(const std::string& title, std::function<void()> action) {
    auto* button = new QPushButton(QString::fromStdString(title));
    // Qt makes buttons in a dialog auto-default, which would let Back or Skip answer Return.
    button->setAutoDefault(false);
    // The model may end the run (and this content) inside its action.
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}

}  // namespace quendra
