#pragma once
// The tray on Linux: each status item is a QSystemTrayIcon (a StatusNotifierItem with its menu
// exported over D-Bus when a tray host watches the session bus, else the X11 tray) whose context
// menu holds the whole menu, drawn by the host (a click on the icon pops nothing of ours: on
// Wayland such a popup fails for want of a grab). When no tray exists the item says so once
// through the reporter (with the advice for the desktop found) and shows a small window of a
// fixed size with the menu's rows instead, which does not take the focus when it appears (a
// compositor that gives it all the same has the focus given back, else the window minimized and a
// desktop notice says where the menu is); when a
// tray host registers later (its StatusNotifierWatcher's name is watched), the item moves into
// the tray and the window goes. On X11 an XEmbed tray counts too. The menu's keys are drawn as
// each place delivers them (appkit::MenuItemKey): in the window every key is a shortcut, which
// works while the window is active; in the tray only the global ones are, and the menu's own
// keys are access keys of the open menu.
#include <functional>
#include <memory>
#include <string>

#include "Platform/AppKit/StatusItem.hpp"

class QMenu;
class QWidget;

namespace qtdesktop {

using Reporter = std::function<void(const std::string& message)>;
// Asked just before a window of ours appears that should not take the focus: what gives the
// focus back to the window that has it now (empty: nothing can).
using FocusKeeper = std::function<std::function<void()>()>;

// Shows a notice on the desktop (its notification server): a title and a body.
using Notifier = std::function<void(const std::string& title, const std::string& body)>;

// What the log says when no tray exists, with the advice for `desktop` (XDG_CURRENT_DESKTOP).
std::string noTrayMessage(const std::string& desktop);
// The notice when the window with the menu had to be minimized (it took the focus on a desktop
// that cannot give it back): its title says where the menu is, its body opens with where the
// window is found (a notice may show its first line only), then how `desktop` gets a tray.
struct MenuWindowNotice {
    std::string title, body;
};
MenuWindowNotice minimizedMenuNotice(const std::string& desktop);
// A moment after the window with the menu appeared: when it took the focus all the same, gives
// the focus back where `giveFocusBack` can, else minimizes the window and says so through the
// reporter and the desktop's notice (minimizedMenuNotice). Nothing while it has no focus.
void settleMenuWindowFocus(QWidget& window, const std::function<void()>& giveFocusBack, const Reporter& report,
                           const Notifier& notify);

class QtStatusItem final : public appkit::StatusItem {
public:
    explicit QtStatusItem(Reporter report, FocusKeeper keepFocus = {}, Notifier notify = {});
    ~QtStatusItem() override;
    void setImage(const appkit::Image& image) override;
    void setToolTip(const std::string& toolTip) override;
    void setMenu(std::shared_ptr<appkit::Menu> menu) override;
    void setVisible(bool visible) override;

    bool inTray() const;               // false: the fallback window stands in
    QMenu& menuWidget();               // the drawn menu
    QWidget* fallbackWindow() const;  // none while the tray shows the item

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class QtStatusBar final : public appkit::StatusBar {
public:
    explicit QtStatusBar(Reporter report, Notifier notify = {}) : report_(std::move(report)), notify_(std::move(notify)) {}
    std::shared_ptr<appkit::StatusItem> makeStatusItem() override;
    // For the items made from now on.
    void keepFocusWith(FocusKeeper keeper) { keepFocus_ = std::move(keeper); }

private:
    Reporter report_;
    Notifier notify_;
    FocusKeeper keepFocus_;
};

}  // namespace qtdesktop
