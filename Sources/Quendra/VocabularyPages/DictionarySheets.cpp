/*
 * Builds the two dialogs and keeps their widgets in step with the models they hold. Typing goes
 * from a field into `sheet_`, and the redraw methods then copy the model's texts, chips and
 * problems back to the widgets. A dialog ends by saving or adding, by deleting the word, or by
 * `reject()`. Each way sets `finished_` before the dialog hides and then runs one of the page's
 * callbacks, so a later `reject()` does not report a cancel as well.
 */
#include "Sources/Quendra/VocabularyPages/DictionarySheets.hpp"

#include "Sources/Quendra/SettingsWindow/ChipFlow.hpp"
#include "Sources/Quendra/VocabularyPages/DictionaryChip.hpp"
#include "Sources/Quendra/VocabularyPages/PaneWidgets.hpp"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra {

using namespace PaneWidgets;

namespace {

// Window-modal blocks the parent window but not the rest of the application. Qt needs the modality
// set before the dialog is shown, so the constructors call this first.
void makeSheet(QDialog& dialog) {
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setFixedWidth(440);
}

QLabel* note(const std::string& text, QWidget* parent) { return secondaryLabel(text, 12, true, parent); }

// A sheet's button: Return stays with the fields, which have their own meaning for it.
QPushButton* sheetButton(const QString& title, QDialog* sheet, std::function<void()> action) {
    auto* button = new QPushButton(title, sheet);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return in a line edit
    // would then also click one of them.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, sheet, [action = std::move(action)] { action(); });
    return button;
}

}  // namespace

// Builds the widgets once; what changes later is filled in by the two redraws at the end, which
// need all the fields to exist. `sheet_.isEditing()` picks the explanation label or the help box,
// so `explanation_` stays null for a new word.
WordSheetDialog::WordSheetDialog(WordSheet sheet, Actions actions, QWidget* parent)
    : QDialog(parent), sheet_(std::move(sheet)), actions_(std::move(actions)) {
    makeSheet(*this);
    setWindowTitle(qs(sheet_.title()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(0);
    column->addWidget(boldLabel(sheet_.title(), 14, this));
    column->addSpacing(12);
    column->addWidget(boldLabel("Word or phrase", 12, this));
    column->addSpacing(4);
    term_ = new QLineEdit(qs(sheet_.draft().term), this);
    term_->setPlaceholderText("e.g. Kubernetes");
    // `textEdited` fires for the user's typing only, not for `setText`.
    connect(term_, &QLineEdit::textEdited, this, [this](const QString& text) {
        sheet_.setTerm(text.toStdString());
        redrawNote();
    });
    connect(term_, &QLineEdit::returnPressed, this, [this] { saveWord(); });
    column->addWidget(term_);
    column->addSpacing(5);
    termNote_ = note("", this);
    column->addWidget(termNote_);
    column->addSpacing(12);
    auto* heardLabel = new QLabel("<b>Heard as </b>(optional)", this);
    QFont small = heardLabel->font();
    small.setPixelSize(12);
    heardLabel->setFont(small);
    column->addWidget(heardLabel);
    column->addSpacing(4);

    chipBox_ = new QWidget(this);
    chipBox_->setObjectName("chipBox");
    chipBox_->setMinimumHeight(26);
    flow_ = new ChipFlow(4, chipBox_);
    flow_->setContentsMargins(8, 4, 8, 4);
    heard_ = new QLineEdit(chipBox_);
    heard_->setFrame(false);
    connect(heard_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The model may turn typed text into a chip, for instance at a comma. The chips are
        // redrawn only if their number changed or no pending text is left, because the redraw
        // calls `setText`, which moves the cursor to the end while someone may be typing in the
        // middle.
        const size_t chips = sheet_.draft().heard.size();
        sheet_.setPending(text.toStdString());
        if (sheet_.draft().heard.size() != chips || sheet_.draft().pending.empty()) redrawChips();
    });
    connect(heard_, &QLineEdit::returnPressed, this, [this] { submitHeard(); });
    column->addWidget(chipBox_);

    if (sheet_.isEditing()) {
        column->addSpacing(5);
        explanation_ = note(sheet_.heardExplanation(), this);
        column->addWidget(explanation_);
    } else {
        column->addSpacing(6);
        auto* help = box(8, 0.16, this);
        auto* helpColumn = new QVBoxLayout(help);
        helpColumn->setContentsMargins(11, 9, 11, 9);
        helpColumn->setSpacing(6);
        auto* what = note("", help);
        what->setTextFormat(Qt::RichText);
        what->setText("<b>What goes here?</b> If you say this word and Quendra writes something else, type what it "
                      "writes. Next time it is swapped for your spelling.");
        helpColumn->addWidget(what);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(2);
        grid->addWidget(note("You say", help), 0, 0);
        grid->addWidget(boldLabel("\u201cKubernetes\u201d", 12, help), 0, 1);
        grid->addWidget(note("It writes", help), 1, 0);
        grid->addWidget(boldLabel("\u201ccooper netties\u201d", 12, help), 1, 1);
        // The empty third column takes the spare width, which keeps the two example columns
        // together at the left.
        grid->setColumnStretch(2, 1);
        helpColumn->addLayout(grid);
        helpColumn->addWidget(note("Press Return or type a comma to add another. Leave it empty if the word only "
                                   "needs the right spelling.",
                                   help));
        column->addWidget(help);
    }

    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The page leaves this action empty for a new word, and the button is then not made.
    if (actions_.remove) {
        auto* remove = sheetButton("Delete Word", this, [this] {
            finished_ = true;
            hide();  // the sheet closes first, then the page asks
            // A local copy keeps the callable alive even if the callback destroys the dialog, and
            // `actions_` with it. `finish` and both `reject` methods do the same.
            auto remove = actions_.remove;
            remove();
        });
        remove->setStyleSheet("color: #d70015;");
        buttons->addWidget(remove);
    }
    buttons->addStretch();
    buttons->addWidget(sheetButton("Cancel", this, [this] { reject(); }));
    buttons->addWidget(sheetButton(qs(sheet_.saveTitle()), this, [this] { saveWord(); }));
    column->addLayout(buttons);

    redrawChips();
    redrawNote();
}

// Empties the flow and rebuilds it from the model. `takeAt` hands over the layout item, which is
// deleted here, while the chip widgets go through `deleteLater`. The input `heard_` is the one
// widget kept and is put back after the last chip.
void WordSheetDialog::redrawChips() {
    while (flow_->count() > 0) {
        QLayoutItem* item = flow_->takeAt(0);
        if (item->widget() && item->widget() != heard_) item->widget()->deleteLater();
        delete item;
    }
    for (const auto& chip : sheet_.draft().heard)
        flow_->addWidget(new DictionaryChip(chip, [this, chip] {
                             // `chip` is captured by value, as the model's list changes under this
                             // call. The redraw is queued so that the chip is not replaced while
                             // its own handler is still running.
                             sheet_.removeChip(chip);
                             QMetaObject::invokeMethod(this, [this] { redrawChips(); }, Qt::QueuedConnection);
                         }, chipBox_));
    flow_->addWidget(heard_, 100);
    // Emits no `textEdited`, so the model is not called back from here.
    heard_->setText(qs(sheet_.draft().pending));
    heard_->setPlaceholderText(qs(sheet_.heardPlaceholder()));
}

// An empty note is hidden and takes up no row. Red marks a problem found by the model; any other
// note has the secondary text colour.
void WordSheetDialog::redrawNote() {
    termNote_->setText(qs(sheet_.termNote()));
    termNote_->setVisible(!sheet_.termNote().empty());
    termNote_->setStyleSheet(sheet_.problem().empty() ? "color: " + css(textColour(*termNote_, 0.8)) + ";"
                                                      : QString("color: #d70015;"));
    if (explanation_) explanation_->setText(qs(sheet_.heardExplanation()));
}

// Reads the field again first, since text set by code never reached the model through
// `textEdited`. The model decides what Return means: a returned dictionary ends the sheet, no
// value leaves it open with chips and note redrawn.
void WordSheetDialog::submitHeard() {
    sheet_.setPending(heard_->text().toStdString());
    if (auto saved = sheet_.submitHeard()) return finish(std::move(*saved));
    redrawChips();
    redrawNote();
}

void WordSheetDialog::saveWord() {
    // Heard text not yet made into a chip is passed on too, so it takes part in the save.
    sheet_.setPending(heard_->text().toStdString());
    if (auto saved = sheet_.saveWord()) return finish(std::move(*saved));
    redrawChips();
    redrawNote();
}

// The callers return straight after this and touch no member again, as the callback may have
// destroyed the dialog.
void WordSheetDialog::finish(std::vector<DictionaryEntry> dictionary) {
    finished_ = true;
    hide();
    auto save = actions_.save;
    save(std::move(dictionary));
}

void WordSheetDialog::reject() {
    // The flag is read and set before `QDialog::reject()`, so a second reject during that call
    // can't run the cancel callback twice.
    const bool first = !finished_;
    finished_ = true;
    QDialog::reject();
    if (first && actions_.cancel) {
        auto cancel = actions_.cancel;
        cancel();
    }
}

// `panels_` is kept as a reference and must outlive the dialog. `redraw()` comes last because it
// needs both `status_` and `add_`.
BulkSheetDialog::BulkSheetDialog(BulkSheet sheet, appkit::Panels& panels, std::function<void(std::string)> add,
                                 std::function<void()> cancel, QWidget* parent)
    : QDialog(parent), sheet_(std::move(sheet)), panels_(panels), addAction_(std::move(add)), cancel_(std::move(cancel)) {
    makeSheet(*this);
    setWindowTitle("Add several words");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(0);
    column->addWidget(boldLabel("Add several words", 14, this));
    column->addSpacing(6);
    column->addWidget(note("One word per line. To say how it's heard, add a comma after the word.", this));
    column->addSpacing(8);
    text_ = new QPlainTextEdit(this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    text_->setFont(mono);
    text_->setFixedHeight(120);
    text_->setPlaceholderText("Kubernetes, cooper netties\nGrafana");
    // `textChanged` also fires when code sets the text, so an imported list reaches the model the
    // same way as typing.
    connect(text_, &QPlainTextEdit::textChanged, this, [this] {
        sheet_.setText(text_->toPlainText().toStdString());
        redraw();
    });
    column->addWidget(text_);
    column->addSpacing(5);
    status_ = note(" ", this);
    column->addWidget(status_);
    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* import = sheetButton("Import from File\u2026", this, [this] { importWordList(); });
    import->setFlat(true);
    import->setToolTip("Loads a .txt or .csv file into the box, so you can check it before adding");
    buttons->addWidget(import);
    buttons->addStretch();
    buttons->addWidget(sheetButton("Cancel", this, [this] { reject(); }));
    add_ = sheetButton("", this, [this] {
        finished_ = true;
        hide();
        auto add = addAction_;
        // Hands over the raw text; splitting it and skipping known words is left to the receiver.
        add(sheet_.text());
    });
    buttons->addWidget(add_);
    column->addLayout(buttons);
    redraw();
}

void BulkSheetDialog::redraw() {
    status_->setText(qs(sheet_.statusLine()));
    status_->setStyleSheet(sheet_.importProblem().empty() ? "color: " + css(textColour(*status_, 0.8)) + ";"
                                                          : QString("color: #d70015;"));
    add_->setText(qs(sheet_.addTitle()));
    add_->setEnabled(sheet_.canAdd());
}

void BulkSheetDialog::importWordList() {
    sheet_.importWordList(panels_);
    // `setPlainText` resets the cursor and the undo history, so it is called only when the text
    // differs. The redraw after it still matters when the text stayed the same, as it shows an
    // import problem.
    if (text_->toPlainText().toStdString() != sheet_.text()) text_->setPlainText(qs(sheet_.text()));
    redraw();
}

void BulkSheetDialog::reject() {
    const bool first = !finished_;
    finished_ = true;
    QDialog::reject();
    if (first && cancel_) {
        auto cancel = cancel_;
        cancel();
    }
}

}  // namespace quendra
