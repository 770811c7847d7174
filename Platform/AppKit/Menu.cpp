#include "Platform/AppKit/Menu.hpp"

#include <algorithm>

namespace appkit {

std::shared_ptr<MenuItem> MenuItem::separator() {
    auto item = std::make_shared<MenuItem>();
    item->isSeparator = true;
    item->enabled = false;
    return item;
}

std::shared_ptr<MenuItem> MenuItem::make(std::string title, std::function<void()> action, std::string keyEquivalent) {
    auto item = std::make_shared<MenuItem>();
    item->title = std::move(title);
    item->action = std::move(action);
    item->keyEquivalent = std::move(keyEquivalent);
    return item;
}

void Menu::addItem(std::shared_ptr<MenuItem> item) {
    items_.push_back(std::move(item));
    changed();
}

void Menu::insertItem(std::shared_ptr<MenuItem> item, size_t index) {
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), std::move(item));
    changed();
}

void Menu::removeItem(const std::shared_ptr<MenuItem>& item) {
    items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
    changed();
}

void Menu::removeAllItems() {
    items_.clear();
    changed();
}

std::shared_ptr<MenuItem> Menu::itemWithTitle(const std::string& title) const {
    for (const auto& item : items_)
        if (!item->isSeparator && item->title == title) return item;
    return nullptr;
}

void Menu::itemChanged() { changed(); }

}  // namespace appkit
