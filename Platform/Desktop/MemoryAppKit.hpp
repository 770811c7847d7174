#pragma once
// The in-memory desktop's pasteboards, menu bar and panels. The status item's menu is opened
// and chosen from by the test as a user would click; alerts answer from a script of button
// indexes and file panels from a script of chosen files (one nobody scripted is a test error);
// panels keep their frames and visibility.
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/AppKit/Menu.hpp"
#include "Platform/AppKit/Panels.hpp"
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/AppKit/StatusItem.hpp"

namespace desktop {

class MemoryPasteboards final : public appkit::Pasteboards {
public:
    appkit::Pasteboard& general() override { return general_; }
    appkit::Pasteboard& named(const std::string& name) override;
    appkit::MemoryPasteboard& memoryGeneral() { return general_; }
    // The primary selection of X11, which the xterm family pastes.
    appkit::MemoryPasteboard& primarySelection() { return primary_; }

private:
    appkit::MemoryPasteboard general_;
    appkit::MemoryPasteboard primary_;
    std::map<std::string, std::unique_ptr<appkit::MemoryPasteboard>> named_;
};

class MemoryStatusItem final : public appkit::StatusItem {
public:
    void setImage(const appkit::Image& image) override { image_ = image; }
    void setToolTip(const std::string& toolTip) override { toolTip_ = toolTip; }
    void setMenu(std::shared_ptr<appkit::Menu> menu) override { menu_ = std::move(menu); }
    void setVisible(bool visible) override { visible_ = visible; }

    const appkit::Image& image() const { return image_; }
    const std::string& toolTip() const { return toolTip_; }
    bool isVisible() const { return visible_; }
    std::shared_ptr<appkit::Menu> menu() const { return menu_; }

    // A click on the item: the delegate is asked to update, told it opens; the open menu
    // counts its redraws.
    bool openMenu();
    // Chooses the shown, enabled item with that title (submenus searched too) and closes the
    // menu; false when there is no such item.
    bool choose(const std::string& title);
    void closeMenu();
    bool isMenuOpen() const { return open_; }
    int redrawCount() const { return redraws_; }
    // The visible titles as drawn ("-" for a separator, "✓ " before a checked item).
    std::vector<std::string> shownTitles() const;

private:
    appkit::Image image_;
    std::string toolTip_;
    bool visible_ = true;
    std::shared_ptr<appkit::Menu> menu_;
    bool open_ = false;
    int redraws_ = 0;
};

class MemoryStatusBar final : public appkit::StatusBar {
public:
    std::shared_ptr<appkit::StatusItem> makeStatusItem() override;
    const std::vector<std::shared_ptr<MemoryStatusItem>>& items() const { return items_; }

private:
    std::vector<std::shared_ptr<MemoryStatusItem>> items_;
};

// A panel in memory: its content widget is sized with it (so views can be grabbed) but never
// shown.
class MemoryFloatingPanel final : public appkit::FloatingPanel {
public:
    MemoryFloatingPanel(appkit::FloatingPanelStyle style, appkit::Rect frame) : style_(style), frame_(frame) {}
    ~MemoryFloatingPanel() override;
    void setFrame(const appkit::Rect& frame) override;
    appkit::Rect frame() const override { return frame_; }
    void orderFront() override { visible_ = true; }
    void orderOut() override { visible_ = false; }
    bool isVisible() const override { return visible_; }
    void setIgnoresMouseEvents(bool ignores) override { style_.ignoresMouseEvents = ignores; }
    bool ignoresMouseEvents() const override { return style_.ignoresMouseEvents; }
    void setAlphaValue(double alpha) override { alpha_ = alpha; }
    double alphaValue() const override { return alpha_; }
    void setContent(QWidget* content) override;
    void addChild(appkit::FloatingPanel& child) override;
    void removeChild(appkit::FloatingPanel& child) override;
    bool hasParent() const override { return parent_ != nullptr; }
    void setFrameObserver(std::function<void()> observer) override { frameObserver_ = std::move(observer); }
    const appkit::FloatingPanelStyle& style() const { return style_; }
    QWidget* content() const { return content_; }
    const std::vector<appkit::FloatingPanel*>& children() const { return children_; }

private:
    appkit::FloatingPanelStyle style_;
    appkit::Rect frame_;
    bool visible_ = false;
    double alpha_ = 1;
    QWidget* content_ = nullptr;
    MemoryFloatingPanel* parent_ = nullptr;
    std::vector<appkit::FloatingPanel*> children_;
    std::function<void()> frameObserver_;
};

class MemoryPanels final : public appkit::Panels {
public:
    enum class FilePanelKind { open, save };
    struct FilePanelShown {
        FilePanelKind kind;
        appkit::FilePanelOptions options;
        bool operator==(const FilePanelShown&) const = default;
    };

    // The next alert's answer: the button, and whether its checkbox is ticked.
    void scriptAnswer(int buttonIndex, bool suppressed = false) { answers_.push_back({buttonIndex, suppressed}); }
    // The next open or save panel answers this file; nothing is a cancel.
    void scriptFile(std::optional<std::filesystem::path> chosen) { files_.push_back(std::move(chosen)); }
    const std::vector<appkit::Alert>& alertsShown() const { return alerts_; }
    const std::vector<FilePanelShown>& filePanelsShown() const { return filePanels_; }
    const std::vector<appkit::AboutPanelOptions>& aboutPanelsShown() const { return about_; }
    const std::vector<std::shared_ptr<MemoryFloatingPanel>>& floatingPanels() const { return panels_; }

    int runModal(const appkit::Alert& alert) override;  // throws std::logic_error when unscripted
    appkit::AlertAnswer runAlert(const appkit::Alert& alert, const std::string& suppressionTitle) override;
    // The checkbox titles of the alerts shown, in order (empty for an alert without one).
    const std::vector<std::string>& suppressionTitlesShown() const { return suppressionTitles_; }
    // Both throw std::logic_error when unscripted. Neither checks the answer against the types.
    std::optional<std::filesystem::path> runOpenPanel(const appkit::FilePanelOptions& options) override;
    std::optional<std::filesystem::path> runSavePanel(const appkit::FilePanelOptions& options) override;
    void showAboutPanel(const appkit::AboutPanelOptions& options) override { about_.push_back(options); }
    std::shared_ptr<appkit::FloatingPanel> makeFloatingPanel(const appkit::FloatingPanelStyle& style,
                                                             const appkit::Rect& frame) override;
    appkit::Point mouseLocation() const override { return mouse_; }
    void moveMouse(appkit::Point location) { mouse_ = location; }

private:
    std::optional<std::filesystem::path> answerFilePanel(FilePanelKind kind, const appkit::FilePanelOptions& options);

    std::deque<appkit::AlertAnswer> answers_;
    std::vector<appkit::Alert> alerts_;
    std::vector<std::string> suppressionTitles_;
    std::deque<std::optional<std::filesystem::path>> files_;
    std::vector<FilePanelShown> filePanels_;
    std::vector<appkit::AboutPanelOptions> about_;
    std::vector<std::shared_ptr<MemoryFloatingPanel>> panels_;
    appkit::Point mouse_;
};

}  // namespace desktop
