#pragma once
// The Troubleshooting page as a Qt widget over its view model: the intro, the microphone section
// (notice, allow row, problems, the test row or the running check with its meter), the speech
// model's row and the log and setup rows. Rows the settings search can point at carry the
// property "settingsAnchor". Until the settings window hosts it, it is a standalone widget; it
// tells the model when it is shown and hidden. Qt stays out of this header.
#include <memory>

class QWidget;

namespace quendra {

class TroubleshootingSettings;

// The view model must outlive the page.
std::unique_ptr<QWidget> makeTroubleshootingPage(TroubleshootingSettings& model, QWidget* parent = nullptr);

}  // namespace quendra
