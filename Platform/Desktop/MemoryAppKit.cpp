/*
 * Stands in for pasteboards, the status menu, alerts, file panels and floating panels, without
 * showing them on a screen. The menu calls its delegate around opening and closing, and choosing
 * an item closes the menu before running the action. Alerts and file panels are recorded and then
 * answered from queues scripted beforehand, and an empty queue throws. Floating panels keep parent
 * and child links that must agree on both sides.
 */
#include "Platform/Desktop/MemoryAppKit.hpp"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace desktop {

appkit::Pasteboard& MemoryPasteboards::named(const std::string& name) {
    auto& pasteboard = named_[name];
    // Made on first use; later calls with the same name get the same pasteboard.
    if (!pasteboard) pasteboard = std::make_unique<appkit::MemoryPasteboard>();
    return *pasteboard;
}

bool MemoryStatusItem::openMenu() {
    if (!menu_ || open_) return false;
    auto delegate = menu_->delegate();
    // The delegate fills the menu before the change handler is set, so redraws_ counts only
    // changes made while the menu is open.
    if (delegate) delegate->menuNeedsUpdate(*menu_);
    if (delegate) delegate->menuWillOpen(*menu_);
    open_ = true;
    redraws_ = 0;
    menu_->onChange([this] { ++redraws_; });
    return true;
}

namespace {

std::shared_ptr<appkit::MenuItem> findShown(const appkit::Menu& menu, const std::string& title) {
    for (const auto& item : menu.items()) {
        // Skipping a hidden item skips its submenu as well, so nothing beneath it can be chosen.
        if (item->hidden || item->isSeparator) continue;
        if (item->title == title) return item;
        if (item->submenu)
            if (auto inner = findShown(*item->submenu, title)) return inner;
    }
    return nullptr;
}

}  // namespace

bool MemoryStatusItem::choose(const std::string& title) {
    if (!open_) return false;
    auto item = findShown(*menu_, title);
    // An unknown or disabled title leaves the menu open. The shared pointer keeps the item alive
    // even if closing the menu rebuilds it.
    if (!item || !item->enabled) return false;
    closeMenu();  // the menu closes before the action runs, as a click does
    if (item->action) item->action();
    return true;
}

void MemoryStatusItem::closeMenu() {
    if (!open_) return;
    // Cleared before the delegate is told, so a nested closeMenu returns at once; the handler goes
    // too, so changes made on closing are not counted.
    open_ = false;
    menu_->onChange(nullptr);
    if (auto delegate = menu_->delegate()) delegate->menuDidClose(*menu_);
}

std::vector<std::string> MemoryStatusItem::shownTitles() const {
    std::vector<std::string> titles;
    if (!menu_) return titles;
    for (const auto& item : menu_->items()) {
        if (item->hidden) continue;
        // A checked item titled "Wrap" is listed as "✓ Wrap"; submenu items are not listed.
        titles.push_back(item->isSeparator ? "-" : (item->checked ? "✓ " : "") + item->title);
    }
    return titles;
}

std::shared_ptr<appkit::StatusItem> MemoryStatusBar::makeStatusItem() {
    items_.push_back(std::make_shared<MemoryStatusItem>());
    return items_.back();
}

int MemoryPanels::runModal(const appkit::Alert& alert) { return runAlert(alert, {}).button; }

appkit::AlertAnswer MemoryPanels::runAlert(const appkit::Alert& alert, const std::string& suppressionTitle) {
    // Recorded before the answer is looked up, so an unexpected alert is still in the list when
    // this throws.
    alerts_.push_back(alert);
    suppressionTitles_.push_back(suppressionTitle);
    if (answers_.empty()) throw std::logic_error("alert shown with no scripted answer: " + alert.messageText);
    appkit::AlertAnswer answer = answers_.front();
    answers_.pop_front();
    // Only an alert with a checkbox can answer it ticked.
    if (suppressionTitle.empty()) answer.suppressed = false;
    return answer;
}

std::optional<std::filesystem::path> MemoryPanels::answerFilePanel(FilePanelKind kind,
                                                                    const appkit::FilePanelOptions& options) {
    filePanels_.push_back({kind, options});
    if (files_.empty())
        throw std::logic_error(std::string(kind == FilePanelKind::open ? "open" : "save") +
                               " panel shown with no scripted answer: " + options.message);
    auto chosen = std::move(files_.front());
    files_.pop_front();
    return chosen;
}

std::optional<std::filesystem::path> MemoryPanels::runOpenPanel(const appkit::FilePanelOptions& options) {
    return answerFilePanel(FilePanelKind::open, options);
}

std::optional<std::filesystem::path> MemoryPanels::runSavePanel(const appkit::FilePanelOptions& options) {
    return answerFilePanel(FilePanelKind::save, options);
}

MemoryFloatingPanel::~MemoryFloatingPanel() {
    // The links are raw pointers, so both directions are cut here: the parent forgets this panel,
    // and its children lose their parent but live on.
    if (parent_) parent_->removeChild(*this);
    for (auto* child : children_) static_cast<MemoryFloatingPanel*>(child)->parent_ = nullptr;
}

void MemoryFloatingPanel::setFrame(const appkit::Rect& frame) {
    frame_ = frame;
    // Rounded up so that the content covers the whole frame: a width of 200.4 gives 201.
    if (content_) content_->resize(static_cast<int>(std::ceil(frame.size.width)), static_cast<int>(std::ceil(frame.size.height)));
    // Called last, so the observer sees the new frame and the resized content.
    if (frameObserver_) frameObserver_();
}

void MemoryFloatingPanel::setContent(QWidget* content) {
    content_ = content;
    if (content_) content_->resize(static_cast<int>(std::ceil(frame_.size.width)), static_cast<int>(std::ceil(frame_.size.height)));
}

void MemoryFloatingPanel::addChild(appkit::FloatingPanel& child) {
    auto& memoryChild = static_cast<MemoryFloatingPanel&>(child);
    if (memoryChild.parent_ == this) return;
    // Leaves the old parent first, so a panel is in only one list of children.
    if (memoryChild.parent_) memoryChild.parent_->removeChild(child);
    memoryChild.parent_ = this;
    children_.push_back(&child);
}

void MemoryFloatingPanel::removeChild(appkit::FloatingPanel& child) {
    auto found = std::find(children_.begin(), children_.end(), &child);
    // A panel that is not a child here keeps the parent it has.
    if (found == children_.end()) return;
    children_.erase(found);
    static_cast<MemoryFloatingPanel&>(child).parent_ = nullptr;
}

std::shared_ptr<appkit::FloatingPanel> MemoryPanels::makeFloatingPanel(const appkit::FloatingPanelStyle& style,
                                                                       const appkit::Rect& frame) {
    // The list keeps a share, so the panel outlives the caller's pointer for as long as it stays
    // listed.
    panels_.push_back(std::make_shared<MemoryFloatingPanel>(style, frame));
    return panels_.back();
}

}  // namespace desktop
