#pragma once
// Alerts, the open and save panels, the About panel and the floating panel of the recording bar.
// A modal alert answers with the index of the chosen button (0 is the first), and, when it has
// one, whether its checkbox was ticked. The open and save panels answer the file the user chose,
// or nothing when they cancelled. The floating panel never takes the keyboard focus, sits above
// other windows at a given level and on every workspace. The Linux backend (Platform/Qt,
// QtPanels) uses QMessageBox for alerts and About, QFileDialog for the file panels, and a
// frameless Qt::Tool window with WA_ShowWithoutActivating that stays on top.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Geometry.hpp"

class QWidget;  // a panel's content is a Qt widget; only the desktop backends and views name it

namespace appkit {

enum class AlertStyle { informational, warning, critical };

struct Alert {
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;  // none means one "OK"
    AlertStyle style = AlertStyle::warning;
    // The button Escape (and closing the alert) chooses; none means the last one.
    std::optional<size_t> cancelButton;
    bool operator==(const Alert&) const = default;
};

// The chosen button's index and whether the alert's checkbox was ticked.
struct AlertAnswer {
    int button = 0;
    bool suppressed = false;
    bool operator==(const AlertAnswer&) const = default;
};

// What an open or save panel offers. Types are file-name extensions without the dot ("txt",
// "csv"); none offers every file. A save panel adds the first type's
// extension to a name typed without one, and asks before it replaces a file.
struct FilePanelOptions {
    std::string message;                  // what the user is asked to choose; empty for none
    std::vector<std::string> types;       // the extensions offered
    std::filesystem::path directory;      // the folder it opens in; empty: the desktop's choice
    std::string prompt;                   // the confirming button's title; empty: the standard one
    std::string proposedName;             // the save panel's file name to start with
    bool operator==(const FilePanelOptions&) const = default;
};

struct AboutPanelOptions {
    std::string applicationVersion;  // the short version text
    std::string version;             // the build number
    std::string credits;
    std::string creditsLink;  // a web address the credits link to; empty for none
    std::string acknowledgements = {};  // plain text under the credits, its lines kept
    bool operator==(const AboutPanelOptions&) const = default;
};

struct FloatingPanelStyle {
    int level = 25;  // above normal windows and the menu bar's own
    bool joinsAllSpaces = true;
    bool fullScreenAuxiliary = true;  // may sit over a full-screen app
    bool ignoresMouseEvents = false;
};

class FloatingPanel {
public:
    virtual ~FloatingPanel() = default;
    virtual void setFrame(const Rect& frame) = 0;
    virtual Rect frame() const = 0;
    virtual void orderFront() = 0;  // shows it without activating the application
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setAlphaValue(double alpha) = 0;  // 0 transparent to 1 opaque
    virtual double alphaValue() const = 0;
    // The widget that fills the panel and follows its size; the panel does not own it.
    virtual void setContent(QWidget* content) = 0;
    // A child panel stays above this one; removing it lets it go its own way.
    virtual void addChild(FloatingPanel& child) = 0;
    virtual void removeChild(FloatingPanel& child) = 0;
    virtual bool hasParent() const = 0;
    // Called after the frame moved or changed size (by setFrame or by the window system).
    virtual void setFrameObserver(std::function<void()> observer) = 0;
};

class Panels {
public:
    virtual ~Panels() = default;
    virtual int runModal(const Alert& alert) = 0;  // blocks until a button is chosen
    // The same with a checkbox under the text titled `suppressionTitle` ("Don't ask at login
    // again"), answering whether it was ticked; a backend without checkboxes answers it unticked.
    virtual AlertAnswer runAlert(const Alert& alert, const std::string& suppressionTitle) {
        (void)suppressionTitle;
        return {runModal(alert), false};
    }
    // Modal: the existing file chosen, or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> runOpenPanel(const FilePanelOptions& options) = 0;
    // Modal: where to save (the file may not exist yet), or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> runSavePanel(const FilePanelOptions& options) = 0;
    virtual void showAboutPanel(const AboutPanelOptions& options) = 0;
    virtual std::shared_ptr<FloatingPanel> makeFloatingPanel(const FloatingPanelStyle& style, const Rect& frame) = 0;
    // Where the mouse pointer is, in screen coordinates.
    virtual Point mouseLocation() const = 0;
    // False where floating panels are kept but never shown (a desktop that would give a shown
    // one the keyboard focus): what they say has to reach the user another way.
    virtual bool showsFloatingPanels() const { return true; }
};

}  // namespace appkit
