/*
 * Shows the settings row and keeps its button and sheet in step with the model. A click calls
 * check, and changes come back through refresh, which creates or removes the sheet to match the
 * model's state.
 */
#include "Sources/Quendra/Updates/PreviousVersionSection.hpp"

#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/Updates/PreviousVersionSheet.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra {

namespace PV = PreviousVersion;

PreviousVersionSection::PreviousVersionSection(PreviousVersionModel::Services services, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<PreviousVersionModel>(std::move(services))) {
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(PV::Texts::section);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLabel(PV::Texts::rowTitle));
    texts->addWidget(new Caption(PV::Texts::rowSubtitle));
    row->addLayout(texts, 1);
    button_ = new QPushButton;
    connect(button_, &QPushButton::clicked, this, [this] { model_->check(); });
    row->addWidget(button_);
    layout->addLayout(row);
    subscription_ = model_->onChange([this] { refresh(); });
    // Observers hear only of changes, so the first button text has to be set here.
    refresh();
}

PreviousVersionSection::~PreviousVersionSection() {
    // Cancelled first so that nothing calls refresh during teardown. The sheet uses the model and
    // must go before it; if the window already deleted it, the pointer is null.
    subscription_.cancel();
    delete sheet_.data();
}

void PreviousVersionSection::refresh() {
    button_->setText(model_->checking() ? PV::Texts::buttonAsking : PV::Texts::button);
    button_->setEnabled(!model_->checking());
    if (model_->sheet() && !sheet_) {
        sheet_ = new PreviousVersionSheet(*model_, window());
        sheet_->open();
    } else if (!model_->sheet() && sheet_) {
        sheet_->hide();
        // The change may come from the sheet's own handler, so deletion waits for the event loop,
        // while the cleared pointer reports it gone at once.
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
}

}  // namespace quendra
