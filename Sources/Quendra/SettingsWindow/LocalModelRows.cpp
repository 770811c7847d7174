/*
 * Two fields write their settings when editing ends and are refilled from the settings by refresh.
 * Both commit methods work alike: trim the entry, have it checked, then either show the refusal
 * and leave the text as typed, or store it and clear the problem line. The flag refusedEntry_
 * links them to refresh, which does nothing while the flag is set, so a rejected entry and its
 * reason stay on screen.
 */
#include "Sources/Quendra/SettingsWindow/LocalModelRows.hpp"

#include "Platform/FoundationModels/LocalModelAddress.hpp"
#include "Sources/Quendra/Finishing/LocalModelSettings.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quendra {
namespace {

std::string trimmed(const QLineEdit* field) { return field->text().trimmed().toStdString(); }

}  // namespace

LocalModelRows::LocalModelRows(Settings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(2);
    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    address_ = new QLineEdit(this);
    address_->setAccessibleName("Model server");
    // The size is passed with the data, so the conversion does not depend on a terminating null.
    address_->setPlaceholderText(QString::fromUtf8(foundationmodels::kDefaultLocalModelAddress.data(),
                                                   static_cast<int>(foundationmodels::kDefaultLocalModelAddress.size())));
    address_->setMaxLength(2048);
    form->addRow("Model server", address_);
    name_ = new QLineEdit(this);
    name_->setAccessibleName("Model");
    name_->setPlaceholderText("The server's first model");
    name_->setMaxLength(256);
    form->addRow("Model", name_);
    column->addLayout(form);
    problem_ = new Caption("", this);
    problem_->setVisible(false);
    column->addWidget(problem_);
    column->addWidget(new Caption(kExplanation, this));

    connect(address_, &QLineEdit::editingFinished, this, [this] { commitAddress(); });
    connect(name_, &QLineEdit::editingFinished, this, [this] { commitName(); });
    // Neither field has the focus yet, so this fills both and reports a stored address that is
    // refused.
    refresh();
}

void LocalModelRows::commitAddress() {
    std::string text = trimmed(address_);
    // Clearing the field stores the default address itself, and the last line of this method then
    // shows it in the field.
    if (text.empty()) text = std::string(foundationmodels::kDefaultLocalModelAddress);
    foundationmodels::LocalModelAddress checked = foundationmodels::checkLocalModelAddress(text);
    // Set before the early return, so that a refresh arriving after the refusal leaves the field
    // as typed.
    refusedEntry_ = !checked.base;
    if (!checked.base) {
        showProblem("Not saved: " + checked.refusal);
        return;
    }
    showProblem("");
    // editingFinished also comes when the field is left without a change; the comparison keeps
    // that from writing the setting again.
    if (text != settings_.localModelURL.get()) settings_.localModelURL = text;
    address_->setText(QString::fromStdString(text));
}

void LocalModelRows::commitName() {
    std::string text = trimmed(name_);
    auto refusal = modelNameRefusal(text);
    refusedEntry_ = refusal.has_value();
    if (refusal) {
        showProblem("Not saved: " + *refusal);
        return;
    }
    showProblem("");
    if (text != settings_.localModelName.get()) settings_.localModelName = text;
    name_->setText(QString::fromStdString(text));
}

void LocalModelRows::refresh() {
    if (refusedEntry_) return;  // a refused entry stays in its field until it is mended
    const std::string& stored = settings_.localModelURL.get();
    // Replacing the text of a focused field would discard what is being typed. setText does not
    // emit editingFinished, so filling a field here never leads back into a commit.
    if (!address_->hasFocus()) address_->setText(QString::fromStdString(stored));
    if (!name_->hasFocus()) name_->setText(QString::fromStdString(settings_.localModelName.get()));
    // The stored address is checked, not the field's text, so during typing the line still speaks
    // of the setting.
    foundationmodels::LocalModelAddress checked = foundationmodels::checkLocalModelAddress(stored);
    showProblem(checked.base ? std::string()
                             : "Not used: " + checked.refusal + " Quendra uses " +
                                   std::string(foundationmodels::kDefaultLocalModelAddress) + " instead.");
}

void LocalModelRows::showProblem(const std::string& text) {
    problem_->setTextValue(text);
    problem_->setVisible(!text.empty());
}

}  // namespace quendra
