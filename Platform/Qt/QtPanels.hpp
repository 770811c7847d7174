#pragma once
// Alerts, the About panel and floating panels as ordinary Qt top-level windows. An alert is a
// modal QMessageBox with the alert's buttons in order (the first is the default; its cancel
// button, else the last, answers Escape) and answers the index of the one clicked; Qt's loop,
// and so the main loop's work, keeps running while it waits. The open and save panels are
// modal QFileDialogs (the desktop's own chooser where Qt's platform theme offers one), titled
// with the panel's message. The About panel is one window, raised when shown again.
// A floating panel is a frameless tool window above the others that shows without taking the
// focus.
#include <memory>

#include "Platform/AppKit/Panels.hpp"

class QMessageBox;

namespace qtdesktop {

class QtPanels final : public appkit::Panels {
public:
    QtPanels();
    ~QtPanels() override;
    int runModal(const appkit::Alert& alert) override;
    appkit::AlertAnswer runAlert(const appkit::Alert& alert, const std::string& suppressionTitle) override;
    std::optional<std::filesystem::path> runOpenPanel(const appkit::FilePanelOptions& options) override;
    std::optional<std::filesystem::path> runSavePanel(const appkit::FilePanelOptions& options) override;
    void showAboutPanel(const appkit::AboutPanelOptions& options) override;
    std::shared_ptr<appkit::FloatingPanel> makeFloatingPanel(const appkit::FloatingPanelStyle& style,
                                                             const appkit::Rect& frame) override;
    appkit::Point mouseLocation() const override;

    QMessageBox* aboutPanel() const;  // none before the first showAboutPanel

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qtdesktop
