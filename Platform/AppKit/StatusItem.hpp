#pragma once
// The icon in the menu bar (the system tray on Linux) with its menu. The Linux backend
// (Platform/Qt, QtStatusBar) uses QSystemTrayIcon (StatusNotifierItem over D-Bus) with a QMenu
// drawn from the Menu.
#include <memory>
#include <string>

#include "Platform/AppKit/Image.hpp"

namespace appkit {

class Menu;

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
