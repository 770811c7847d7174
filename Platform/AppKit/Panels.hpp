#pragma once
// Alerts, the About panel and the floating panel of the recording bar. A modal alert answers
// with the index of the chosen button (0 is the first). The floating panel never takes the
// keyboard focus, sits above other windows at a given level and on every workspace. The Linux
// backend (Platform/Qt, QtPanels) uses QMessageBox for alerts and About, and a frameless Qt::Tool
// window with WA_ShowWithoutActivating that stays on top.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Geometry.hpp"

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

struct AboutPanelOptions {
    std::string applicationVersion;  // the short version text
    std::string version;             // the build number
    std::string credits;
    std::string creditsLink;  // a web address the credits link to; empty for none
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
};

class Panels {
public:
    virtual ~Panels() = default;
    virtual int runModal(const Alert& alert) = 0;  // blocks until a button is chosen
    virtual void showAboutPanel(const AboutPanelOptions& options) = 0;
    virtual std::shared_ptr<FloatingPanel> makeFloatingPanel(const FloatingPanelStyle& style, const Rect& frame) = 0;
};

}  // namespace appkit
