#pragma once
// Draws a Menu (data) into a QMenu and keeps it drawn: hidden items are left out, separators,
// submenus, enabled, checked, tool tips and key equivalents (Command is Ctrl on Linux) become
// the QAction's, each key as it reads where the menu is drawn (appkit::MenuItemKey: in a window
// a shortcut, in the tray the menu's own keys its access keys), a subtitle follows the title after " — ", an information line's weight and
// size become the action's font (a QMenu has no colour per action); the menu's delegate hears the QMenu open and close; a change of the Menu
// redraws it (soon after, on Qt's loop), also while it is open. A chosen item's action runs on the main loop after the
// click, when the menu has closed. Private to this folder: it includes Qt.
#include <QMenu>
#include <QPointer>
#include <memory>
#include <vector>

#include "Platform/AppKit/Menu.hpp"
#include "Platform/AppKit/MenuItemKey.hpp"

namespace qtdesktop {

class QtMenuRenderer {
public:
    explicit QtMenuRenderer(QMenu& target);
    ~QtMenuRenderer();
    QtMenuRenderer(const QtMenuRenderer&) = delete;
    QtMenuRenderer& operator=(const QtMenuRenderer&) = delete;

    void show(std::shared_ptr<appkit::Menu> menu);  // none leaves the QMenu empty
    // Where the QMenu is shown (a window until told otherwise); a change redraws it.
    void drawFor(appkit::MenuPlace place);
    void redraw();
    void redrawSoon();  // once, however many changes come before it

private:
    void fill(QMenu& into, appkit::Menu& menu);
    void watch(appkit::Menu& menu);
    void unwatch(appkit::Menu& menu);

    QMenu& target_;
    QObject context_;  // the queued redraws die with the renderer
    bool redrawQueued_ = false;
    appkit::MenuPlace place_ = appkit::MenuPlace::window;
    std::shared_ptr<appkit::Menu> menu_;
    std::vector<QPointer<QMenu>> submenus_;
    std::vector<std::weak_ptr<appkit::Menu>> watched_;
};

}  // namespace qtdesktop
