/*
 * Builds a modal dialog whose content is discarded and built again from the model, never updated
 * in place. rebuild() copies the model's current sheet value and picks one form builder; the
 * builders assemble widgets from the small helpers at the top. Buttons only call model actions,
 * and what the user sees next arrives through the change subscription. Closing follows the same
 * path: the sheet value is cleared in the model, and rebuild() then hides the dialog.
 */
#include "Sources/Quendra/Updates/PreviousVersionSheet.hpp"

#include "Sources/Quendra/CardWidgets/SymbolLine.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/Updates/PreviousVersionRows.hpp"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra {
namespace {

namespace PV = PreviousVersion;
using Sheet = PreviousVersionModel::Sheet;

QLabel* wrapping(const std::string& text, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

QLabel* headline(const std::string& text) {
    auto* label = wrapping(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Buttons at the trailing edge; `main` takes Return.
QHBoxLayout* buttonRow(const std::vector<QPushButton*>& buttons, int spacing, QPushButton* main = nullptr) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->addStretch(1);
    for (auto* button : buttons) {
        // Push buttons inside a QDialog are auto-default, so whichever had focus would take
        // Return. Switching that off leaves Return to `main`; with a null `main` no button in the
        // row takes it.
        button->setAutoDefault(false);
        button->setDefault(button == main);
        row->addWidget(button);
    }
    return row;
}

QPushButton* button(const std::string& title, QWidget* receiver, std::function<void()> action, bool enabled = true) {
    auto* made = new QPushButton(QString::fromStdString(title));
    made->setEnabled(enabled);
    // `receiver` is the context object, so the connection ends with it as well as with the button,
    // and an action capturing the sheet cannot run after the sheet is gone.
    QObject::connect(made, &QPushButton::clicked, receiver, [action = std::move(action)] { action(); });
    return made;
}

// Hands back two things: the widget as result and its layout through the reference. Zero margins
// leave the spacing around a form to `frame_` alone, and the nested progress block stays flush
// with its form.
QWidget* column(int spacing, QVBoxLayout*& layout) {
    auto* widget = new QWidget;
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

}  // namespace

PreviousVersionSheet::PreviousVersionSheet(PreviousVersionModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setModal(true);
    setFixedWidth(440);
    frame_ = new QVBoxLayout(this);
    frame_->setContentsMargins(18, 16, 18, 14);
    // The listener only reports later changes, so the direct rebuild() below draws the form the
    // model already holds.
    subscription_ = model_.onChange([this] { rebuild(); });
    rebuild();
}

// Does not call QDialog::reject(), which would hide the dialog while the model still had a sheet
// set. While busy the call has no effect and the dialog stays open.
void PreviousVersionSheet::reject() {
    if (model_.busy()) return;
    model_.setSheet(std::nullopt);  // dismissed without a button: no log line
}

void PreviousVersionSheet::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps Qt from closing the window itself; reject() decides, so the close
    // button and Escape follow one rule.
    event->ignore();
    reject();
}

void PreviousVersionSheet::rebuild() {
    form_ = model_.sheet();
    if (content_) {
        // Out of the sheet at once; deleted later, since a button of it may be the caller.
        frame_->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
        // Cleared before the early return below, so that the next rebuild does not touch a widget
        // already handed to deleteLater().
        content_ = nullptr;
    }
    if (!form_) {
        hide();
        return;
    }
    // A new Sheet value needs its own case here, because addWidget() below relies on `content_`
    // having been set.
    switch (*form_) {
    case Sheet::confirm: content_ = confirmForm(); break;
    case Sheet::noneEligible: content_ = noneForm(); break;
    case Sheet::offline: content_ = offlineForm(); break;
    case Sheet::fallback: content_ = fallbackForm(); break;
    }
    frame_->addWidget(content_);
}

// A running attempt takes precedence over an earlier failure: steps are shown while line() has a
// value, the warning only when it has none. With neither, the block is empty and has no margins.
QWidget* PreviousVersionSheet::progressBlock() {
    QVBoxLayout* layout = nullptr;
    auto* block = column(6, layout);
    if (auto line = model_.line()) {
        layout->addWidget(new StepsLine(*line));
        // Dereferencing stage() relies on the model having a stage whenever line() has a value.
        if (std::holds_alternative<PV::Restarting>(*model_.stage()))
            layout->addWidget(new Caption(PV::getBackCaption(model_.running().version)));
    } else if (model_.failure()) {
        layout->addWidget(new Warning(*model_.failure()));
    }
    return block;
}

QWidget* PreviousVersionSheet::confirmForm() {
    QVBoxLayout* layout = nullptr;
    auto* form = column(10, layout);
    auto item = model_.selectedItem();
    // Nothing selected gives an empty form without buttons; Escape still goes through reject().
    if (!item) return form;
    const bool busy = model_.busy();
    const auto& current = model_.running().version;
    layout->addWidget(headline(PV::confirmTitle(item->version)));
    layout->addWidget(wrapping(PV::confirmText(current, item->version, item->length)));
    // With two or more versions the user gets a row for each, and a click reaches pick(). The
    // lambda copies the version string, since `offered` refers to an element of the model's list
    // that may be gone by the time of the click. A single version needs no choice, so only its
    // note is shown.
    if (model_.versions().size() >= 2) {
        for (const auto& offered : model_.versions())
            layout->addWidget(new VersionRow(offered, offered.version == item->version,
                                             [this, version = offered.version] { model_.pick(version); }));
    } else if (item->note) {
        layout->addWidget(new WarnBox(*item->note));
    }
    layout->addWidget(new Caption(PV::replaceText(current)));
    layout->addWidget(progressBlock());
    layout->addSpacing(2);
    // Both buttons use the same `busy` value, so an attempt can be neither started twice nor
    // cancelled from here while it runs.
    auto* restart = button(PV::restartLabel(item->version), this, [this] { model_.install(); }, !busy);
    layout->addLayout(buttonRow({button(PV::Texts::cancel, this, [this] { model_.sheetClosed(); }, !busy), restart}, 8, restart));
    return form;
}

QWidget* PreviousVersionSheet::noneForm() {
    QVBoxLayout* layout = nullptr;
    auto* form = column(10, layout);
    layout->addSpacing(6);
    layout->addWidget(headline(PV::Texts::noneTitle), 0, Qt::AlignHCenter);
    layout->addWidget(wrapping(PV::Texts::noneExplanation, Qt::AlignHCenter));
    auto* ok = button(PV::Texts::ok, this, [this] { model_.sheetClosed(); });
    layout->addLayout(buttonRow({button(PV::Texts::contactSupport, this, [this] { model_.contactSupport(); }), ok}, 8, ok));
    return form;
}

QWidget* PreviousVersionSheet::offlineForm() {
    QVBoxLayout* layout = nullptr;
    auto* form = column(10, layout);
    layout->addSpacing(6);
    layout->addWidget(wrapping(PV::offlineText(), Qt::AlignHCenter));
    auto* again = button(PV::Texts::tryAgain, this, [this] {
        // The sheet is cleared before check() starts, so a form that check() sets is not wiped
        // afterwards. This change can discard the very button being clicked, which is why
        // rebuild() defers deletion.
        model_.setSheet(std::nullopt);
        model_.check();
    });
    layout->addLayout(buttonRow({button(PV::Texts::cancel, this, [this] { model_.sheetClosed(); }), again}, 8, again));
    return form;
}

QWidget* PreviousVersionSheet::fallbackForm() {
    QVBoxLayout* layout = nullptr;
    auto* form = column(10, layout);
    layout->addWidget(headline(PV::Texts::fallbackTitle));
    const auto& current = model_.running().version;
    // Once a file is saved, the list of downloads gives way to the closing instructions, and the
    // rest of the builder is skipped.
    if (auto saved = model_.saved()) {
        layout->addWidget(new Done(PV::savedText(saved->filename().string())));
        layout->addWidget(new Caption(PV::getBackCaption(current)));
        auto* done = button(PV::Texts::done, this, [this] { model_.sheetClosed(); });
        layout->addLayout(buttonRow({button(PV::Texts::reveal, this, [this] { model_.revealSaved(); }), done}, 8, done));
        return form;
    }
    const bool busy = model_.busy();
    const auto& versions = model_.versions();
    layout->addWidget(wrapping(PV::listHeader(current, versions.size() > 1)));
    for (const auto& item : versions) {
        auto* row = new QFrame;
        // The name ties the style to this frame. A plain QFrame rule would also put borders around
        // the labels inside, because QLabel derives from QFrame.
        row->setObjectName("fallbackRow");
        row->setStyleSheet("#fallbackRow { border: 1px solid rgba(128, 128, 128, 89); border-radius: 8px; }");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(11, 9, 11, 9);
        line->setSpacing(10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(headline(PV::releaseName(item.version)));
        texts->addWidget(new Caption(PV::subtitle(item.publishedAt, item.length)));
        // A note appears in one place only: within its row when there are several versions, or in
        // the warning box below the list when there is one.
        if (versions.size() >= 2 && item.note) texts->addWidget(new Caption(*item.note));
        line->addLayout(texts, 1);
        line->addWidget(button(PV::Texts::download, this, [this, version = item.version] { model_.download(version); }, !busy),
                        0, Qt::AlignTop);
        layout->addWidget(row);
    }
    if (versions.size() == 1 && versions.front().note) layout->addWidget(new WarnBox(*versions.front().note));
    layout->addWidget(new Caption(PV::fallbackText(current)));
    layout->addWidget(progressBlock());
    // No main button is passed: Return should not pick among several downloads, nor cancel.
    layout->addLayout(buttonRow({button(PV::Texts::cancel, this, [this] { model_.sheetClosed(); }, !busy)}, 6));
    return form;
}

}  // namespace quendra
