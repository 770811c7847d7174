#pragma once
// The bar ignores the mouse, so that it never takes a click from the app below; the grip panel
// is a tiny, practically invisible panel over the handle drawn at the bar's top left that does
// take it. It sets the cursor and reports hover, press, drag and release; the bar draws the
// handle's looks and moves itself.
#include <QWidget>

#include <functional>
#include <memory>

namespace appkit {
class FloatingPanel;
class Panels;
}  // namespace appkit

namespace quendra {

class GripPanel;

// The panel's content: it tracks the mouse over its bounds.
class GripView final : public QWidget {
public:
    explicit GripView(GripPanel* owner);
    void ownerGone() { owner_ = nullptr; }  // events then call nothing
    bool pressed() const { return pressed_; }
    bool hovering() const { return hovering_; }

    void enter();
    void leave();
    void press();
    void dragged();
    void release();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    GripPanel* owner_;
    bool pressed_ = false;
    bool hovering_ = false;
};

class GripPanel {
public:
    explicit GripPanel(appkit::Panels& panels);
    ~GripPanel();
    GripPanel(const GripPanel&) = delete;
    GripPanel& operator=(const GripPanel&) = delete;

    std::function<void(bool)> onHover = [](bool) {};
    std::function<void()> onDown = [] {};
    std::function<void()> onDrag = [] {};
    std::function<void()> onUp = [] {};

    appkit::FloatingPanel& panel() const { return *panel_; }
    GripView& view() const { return *view_; }

private:
    std::unique_ptr<GripView> view_;
    std::shared_ptr<appkit::FloatingPanel> panel_;
};

}  // namespace quendra
