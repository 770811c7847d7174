#pragma once
// Menus as data: items with a title, an action, a key equivalent, tooltip, hidden, enabled,
// checked, a subtitle (a second line), a represented object (a text naming what the item stands
// for), the look of an information line's title, separators and submenus, and a delegate told when the menu opens, closes or needs an
// update. Items may change while the menu is open; whoever shows the menu subscribes with
// onChange and redraws. The Linux backend renders these as QMenu (tray) and the main menu.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AppKit/Events.hpp"

namespace appkit {

class Menu;

// The look of an information line (a disabled item that only tells something): its title's
// weight and size against the menu font, and its colour among the system's label colours.
struct InfoTitleStyle {
    enum class Color { label, secondaryLabel, tertiaryLabel, orange };
    bool bold = false;
    double pointSizeDelta = 0;  // -1 is a point smaller than the menu font
    Color color = Color::label;
    bool operator==(const InfoTitleStyle&) const = default;
};

struct MenuItem {
    std::string title;
    std::function<void()> action;
    std::string keyEquivalent;  // "q" is Command-Q (Ctrl+Q on Linux); empty for none
    uint64_t keyEquivalentModifiers = ModifierFlag::command;
    // The key is a global shortcut the desktop delivers from any app (grabbed elsewhere; the item
    // only shows it); false: the key of the menu itself (MenuItemKey says how each reads).
    bool keyIsGlobal = false;
    std::string toolTip;
    bool hidden = false;
    bool enabled = true;
    bool checked = false;
    bool isSeparator = false;
    int64_t tag = 0;
    std::string subtitle;            // empty for none
    std::string representedObject;   // empty for none
    std::optional<InfoTitleStyle> infoTitleStyle;  // set on information lines only
    std::shared_ptr<Menu> submenu;

    static std::shared_ptr<MenuItem> separator();
    static std::shared_ptr<MenuItem> make(std::string title, std::function<void()> action = {},
                                          std::string keyEquivalent = {});
};

class MenuDelegate {
public:
    virtual ~MenuDelegate() = default;
    virtual void menuNeedsUpdate(Menu&) {}
    virtual void menuWillOpen(Menu&) {}
    virtual void menuDidClose(Menu&) {}
};

class Menu {
public:
    explicit Menu(std::string title = {}) : title_(std::move(title)) {}
    const std::string& title() const { return title_; }

    const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
    void addItem(std::shared_ptr<MenuItem> item);
    void insertItem(std::shared_ptr<MenuItem> item, size_t index);  // clamped to the end
    void removeItem(const std::shared_ptr<MenuItem>& item);
    void removeAllItems();
    std::shared_ptr<MenuItem> itemWithTitle(const std::string& title) const;
    // Call after changing an item's fields in place, so an open menu redraws.
    void itemChanged();

    void setDelegate(std::weak_ptr<MenuDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<MenuDelegate> delegate() const { return delegate_.lock(); }
    // One observer: the view that shows the menu. Called after every change.
    void onChange(std::function<void()> observer) { observer_ = std::move(observer); }

private:
    void changed() const { if (observer_) observer_(); }
    std::string title_;
    std::vector<std::shared_ptr<MenuItem>> items_;
    std::weak_ptr<MenuDelegate> delegate_;
    std::function<void()> observer_;
};

}  // namespace appkit
