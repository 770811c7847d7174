#pragma once
// A floating panel's content in its window: the caller's widget in a margin-free layout, so it
// follows the window's size. The window never owns it: it is handed back (unparented) when
// replaced or when the panel goes, and forgotten should the caller delete it first. Shared by
// Qt's own panel windows (QtPanels) and the layer-shell panels of Platform/Wayland.
#include <QPointer>
#include <QWidget>

namespace qtdesktop {

class PanelContent {
public:
    explicit PanelContent(QWidget& window) : window_(window) {}
    ~PanelContent();
    PanelContent(const PanelContent&) = delete;
    PanelContent& operator=(const PanelContent&) = delete;

    void set(QWidget* content);
    QWidget* get() const { return content_; }

private:
    QWidget& window_;
    QPointer<QWidget> content_;
};

}  // namespace qtdesktop
