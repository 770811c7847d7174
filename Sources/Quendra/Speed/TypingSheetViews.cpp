/*
 * Lays out the two sheets and passes input between their widgets and models. The models hold the
 * state and the rules: a handler hands the model new text or a click, then the widgets are set
 * again from what the model reports. The test view also feeds its model the time, from text
 * changes and from a repeating timer. Results leave through the callbacks given to the models at
 * construction.
 */
#include "Sources/Quendra/Speed/TypingSheetViews.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Speed/SpeedPaneParts.hpp"
#include "Sources/Quendra/Speed/TypingTest.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quendra {

// The clock is kept by reference and must outlive the view; the loop is used here only to schedule
// the timer.
TypingTestView::TypingTestView(SpeedUnit unit, TypingTestModel::Done done, foundation::MainLoop& loop,
                               foundation::Clock& clock, QWidget* parent)
    : QWidget(parent), model_(unit, std::move(done)), clock_(clock) {
    setObjectName("typingTest");
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(SpeedPaneParts::label("Type this as you normally would", 13, QFont::Bold, this));

    auto* sample = SpeedPaneParts::label(unit == SpeedUnit::japanese ? TypingTest::japaneseSample()
                                                                     : TypingTest::englishSample(),
                                         14, QFont::Normal, nullptr);
    sample->setWordWrap(true);
    sample->setContentsMargins(10, 8, 10, 8);
    // The scroll area takes ownership of the sample label in setWidget, which is why the label was
    // made without a parent.
    auto* box = new QScrollArea(this);
    box->setWidget(sample);
    box->setWidgetResizable(true);
    box->setFixedHeight(120);
    box->setObjectName("typingSample");
    box->setStyleSheet("#typingSample { border-radius: 8px; background: rgba(128, 128, 128, 0.12); }");
    column->addWidget(box);

    typing_ = new QPlainTextEdit(this);
    QFont typingFont = typing_->font();
    typingFont.setPointSizeF(14);
    typing_->setFont(typingFont);
    typing_->setMinimumHeight(70);
    typing_->setObjectName("typingArea");
    typing_->setStyleSheet("#typingArea { border: 1.5px solid palette(highlight); border-radius: 8px; }");
    column->addWidget(typing_);

    status_ = SpeedPaneParts::label("", 12.5, QFont::Normal, this, true);
    column->addWidget(status_);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel", this);
    // Escape triggers a click on this button, so the key and the mouse share one way out through
    // the model.
    cancel->setShortcut(Qt::Key_Escape);
    main_ = new QPushButton("Finish", this);
    main_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(main_);
    column->addLayout(buttons);

    // The text goes in together with the time of the change, so the model can judge it against
    // that moment and not against the last tick. The refresh follows at once, without waiting for
    // the timer.
    QObject::connect(typing_, &QPlainTextEdit::textChanged, this, [this] {
        model_.setTyped(typing_->toPlainText().toStdString(), clock_.now());
        refresh();
    });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { model_.cancel(); });
    // The button's title and enabled state come from the model, so what a click means is decided
    // there; the refresh then shows the new state.
    QObject::connect(main_, &QPushButton::clicked, this, [this] {
        model_.mainButton();
        refresh();
    });
    // Scheduled once the widgets exist, because a tick may refresh all three of them.
    timer_ = loop.scheduleRepeating(TypingTestModel::kTickSeconds, [this] { tick(); });
    refresh();
}

// The timer's callback holds a bare this, so it must be stopped before the view is gone.
TypingTestView::~TypingTestView() { timer_.invalidate(); }

void TypingTestView::tick() {
    // Read before the model advances: the tick that ends the test still refreshes and shows the
    // end, while later ticks leave the widgets alone. Before the start there is nothing new to
    // show either.
    const bool wasFinished = model_.finished();
    model_.tick(clock_.now());
    if (model_.started() && !wasFinished) refresh();
}

// Safe to call from the textChanged handler, since it never changes the typed text and so cannot
// set that handler off again. A finished test locks the typing area, which keeps the judged text
// as it was.
void TypingTestView::refresh() {
    status_->setText(QString::fromStdString(model_.statusLine()));
    main_->setText(QString::fromStdString(model_.mainButtonTitle()));
    main_->setEnabled(model_.mainButtonEnabled());
    typing_->setReadOnly(model_.finished());
    typing_->setEnabled(!model_.finished());
}

OwnTypingSpeedView::OwnTypingSpeedView(SpeedUnit unit, int64_t current, OwnTypingSpeedModel::Done done,
                                       std::function<void()> useEstimate, QWidget* parent)
    : QWidget(parent), model_(unit, current, std::move(done), std::move(useEstimate)) {
    setObjectName("ownTypingSpeed");
    setFixedWidth(380);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(SpeedPaneParts::label("Your typing speed", 13, QFont::Bold, this));

    auto* row = new QHBoxLayout();
    // The starting text is set before textChanged is connected, so it does not reach the handler
    // by itself.
    field_ = new QLineEdit(QString::fromStdString(model_.value()), this);
    field_->setFixedWidth(70);
    field_->setAlignment(Qt::AlignRight);
    row->addWidget(field_);
    row->addWidget(new QLabel(QString::fromStdString(model_.unitText()), this));
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(SpeedPaneParts::caption(model_.caption(), this));

    auto* buttons = new QHBoxLayout();
    auto* estimate = new QPushButton("Use the estimate", this);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setShortcut(Qt::Key_Escape);
    set_ = new QPushButton("Set", this);
    set_->setDefault(true);
    buttons->addWidget(estimate);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(set_);
    column->addLayout(buttons);

    // Writes the field's text to the model first, then asks whether it can be set; the other order
    // would judge the previous text.
    auto follow = [this] {
        model_.setValue(field_->text().toStdString());
        set_->setEnabled(model_.canSet());
    };
    QObject::connect(field_, &QLineEdit::textChanged, this, follow);
    QObject::connect(estimate, &QPushButton::clicked, this, [this] { model_.useEstimate(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { model_.cancel(); });
    QObject::connect(set_, &QPushButton::clicked, this, [this] {
        // Repeats the test behind the button's enabled state, so a value the model rejects is not
        // submitted.
        if (model_.canSet()) model_.submit();
    });
    // Run once by hand to give the Set button its right state for the starting value.
    follow();
}

}  // namespace quendra
