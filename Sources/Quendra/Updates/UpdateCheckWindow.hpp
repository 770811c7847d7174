#pragma once
// The window of a check for updates (Qt 6 Widgets over UpdateCheck): "Checking for updates…"
// while the service is asked, then "You're up to date" with this version, the newer version with
// its notes and "Open Download Page" (the feed's https address, opened in the browser), or the
// failure in words with "Try Again". One window per check object, rebuilt at every change. Never
// lower than its texts need at its width, whatever width the window manager gives it, so a long
// error is never cut nor drawn under the buttons.
#include "Sources/Quendra/Updates/UpdateCheck.hpp"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace appkit {
class Workspace;
}

namespace quendra {

class UpdateCheckWindow final : public QWidget {
public:
    // The check and the workspace outlive the window.
    UpdateCheckWindow(UpdateCheck& check, appkit::Workspace& workspace, QWidget* parent = nullptr);

    // The texts on show, top to bottom (title, text, notes), and the buttons' titles.
    std::vector<std::string> texts() const;
    std::vector<std::string> buttonTitles() const;
    QPushButton* button(const std::string& title) const;

    // Makes the application's window on first use (over UpdateCheck::shared()), brings it
    // forward and starts a check.
    static void showWindow(appkit::Workspace& workspace);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void keepTextsWhole();
    QPushButton* addButton(const std::string& title, std::function<void()> action);

    UpdateCheck& check_;
    appkit::Workspace& workspace_;
    foundation::Subscription subscription_;
    QVBoxLayout* frame_ = nullptr;
    QWidget* content_ = nullptr;
};

}  // namespace quendra
