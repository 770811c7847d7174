#pragma once
// The icon in the menu bar (the system tray on Linux) with its menu. The Linux backend
// (Platform/Qt, QtStatusBar) uses QSystemTrayIcon (StatusNotifierItem over D-Bus) with a QMenu
// drawn from the Menu.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace appkit {

class Menu;

// A small picture: a named symbol, or pixels (RGBA, row by row) when drawn by the application.
struct Image {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool isTemplate = false;  // only its alpha counts: the tray tints it in the panel's text colour
    std::string accessibilityDescription;  // what a screen reader says for it
    bool operator==(const Image&) const = default;
};

class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual void setImage(const Image& image) = 0;
    virtual void setToolTip(const std::string& toolTip) = 0;
    virtual void setMenu(std::shared_ptr<Menu> menu) = 0;
    virtual void setVisible(bool visible) = 0;
};

class StatusBar {
public:
    virtual ~StatusBar() = default;
    virtual std::shared_ptr<StatusItem> makeStatusItem() = 0;
};

}  // namespace appkit
