#include "Sources/Quendra/Help/GetHelpSection.hpp"

#include "Sources/Quendra/Help/GetHelpPanel.hpp"

#include <QVBoxLayout>

namespace quendra {

GetHelpSection::GetHelpSection(Services services, QWidget* parent)
    : QWidget(parent),
      model_(std::make_unique<GetHelpModel>(services.defaults, std::move(services.log), std::move(services.live))) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_ = new GetHelp::GetHelpPanel(*model_, std::move(services.help), services.pasteboard, services.dispatcher, this);
    // The cards scroll inside the panel, which the page gives room to.
    panel_->setMinimumHeight(420);
    layout->addWidget(panel_);
}

// The panel goes first: it watches the model.
GetHelpSection::~GetHelpSection() { delete panel_; }

}  // namespace quendra
