#pragma once
// Get Help where the Troubleshooting page hosts it: the page's one model (over the tail of the
// application log and the live settings snapshots it is given) and the panel that asks it. The
// model lives exactly as long as the section; the Not-now key stays in `defaults`.
#include "Sources/Quendra/Help/GetHelpModel.hpp"
#include "Sources/Quendra/Help/HelpActions.hpp"

#include <QWidget>

namespace appkit {
class Pasteboard;
}
namespace foundation {
class Dispatcher;
}

namespace quendra {

namespace GetHelp {
class GetHelpPanel;
}

class GetHelpSection final : public QWidget {
public:
    struct Services {
        KeyValueStore& defaults;
        GetHelpModel::LiveSource live;
        GetHelp::HelpServices help;
        appkit::Pasteboard& pasteboard;  // the general one; outlives the section
        foundation::Dispatcher& dispatcher;
        GetHelpModel::LogSource log = GetHelpModel::applicationLog();
    };
    explicit GetHelpSection(Services services, QWidget* parent = nullptr);
    ~GetHelpSection() override;

    GetHelpModel& model() { return *model_; }
    GetHelp::GetHelpPanel& panel() { return *panel_; }

private:
    std::unique_ptr<GetHelpModel> model_;
    GetHelp::GetHelpPanel* panel_ = nullptr;
};

}  // namespace quendra
