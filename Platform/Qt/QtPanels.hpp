#pragma once
// Alerts, the About panel and floating panels as ordinary Qt top-level windows. An alert is a
// modal QMessageBox with the alert's buttons in order (the first is the default; its cancel
// button, else the last, answers Escape) and answers the index of the one clicked; Qt's loop,
// and so the main loop's work, keeps running while it waits. The open and save panels are
// modal QFileDialogs (the desktop's own chooser where Qt's platform theme offers one), titled
// with the panel's message. The About panel is one window, raised when shown again.
// A floating panel is a frameless tool window above the others that shows without taking the
// focus, unless another source of floating panels is in use (the layer-shell surfaces of a
// Wayland compositor, Platform/Wayland).
#include <memory>
#include <optional>

#include "Platform/AppKit/Panels.hpp"

class QMessageBox;

namespace qtdesktop {

// Floating panels that are not Qt's own windows.
class FloatingPanelSource {
public:
    virtual ~FloatingPanelSource() = default;
    virtual std::shared_ptr<appkit::FloatingPanel> makeFloatingPanel(const appkit::FloatingPanelStyle& style,
                                                                     const appkit::Rect& frame) = 0;
    // Where the pointer is while it is over one of its panels, where Qt does not see it; none
    // elsewhere.
    virtual std::optional<appkit::Point> pointerLocation() const = 0;
    // False for panels that are never shown.
    virtual bool showsPanels() const { return true; }
};

// Panels that keep their content, frame and state but never map a window: for a compositor that
// gives every new window of ours the keyboard focus (mutter has no overlay surface for
// applications), where a shown bar would take the focus from the field being dictated into.
std::shared_ptr<FloatingPanelSource> unshownFloatingPanels();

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
    bool showsFloatingPanels() const override;
    // Floating panels made from now on come from `source`; null: Qt's own windows again.
    void useFloatingPanels(std::shared_ptr<FloatingPanelSource> source);

    QMessageBox* aboutPanel() const;  // none before the first showAboutPanel

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qtdesktop
