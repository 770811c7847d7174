#pragma once
// The Troubleshooting page as a Qt widget over its view model: the intro, the microphone section
// (notice, allow row, problems, the test row or the running check with its meter), the speech
// model's row and the log and setup rows, then the sections other folders give it: Get Help, and
// last the previous version. Rows the settings search can point at carry the property
// "settingsAnchor". It tells the model when it is shown and hidden. Qt stays out of this header.
#include <memory>

class QWidget;

namespace quendra {

class TroubleshootingSettings;

// The sections the page hosts after its own rows; either may be none. The page owns them.
struct TroubleshootingSections {
    std::unique_ptr<QWidget> getHelp;          // under the header "Get Help"
    std::unique_ptr<QWidget> previousVersion;  // the last section, with its own header
};

// The view model must outlive the page.
std::unique_ptr<QWidget> makeTroubleshootingPage(TroubleshootingSettings& model, QWidget* parent = nullptr);
std::unique_ptr<QWidget> makeTroubleshootingPage(TroubleshootingSettings& model, TroubleshootingSections sections,
                                                 QWidget* parent = nullptr);

}  // namespace quendra
