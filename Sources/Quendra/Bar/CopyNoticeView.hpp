#pragma once
// The notice of a dictation that was not typed while its text waits on the clipboard: why, in
// the notice's body, and a "Copy" button that puts the text there again (another copy may have
// replaced it since). Top-down, as Qt lays widgets out. It reports the press and does nothing
// else.
#include <QWidget>

#include <functional>
#include <string>

namespace quendra {

class BarButton;

class CopyNoticeView final : public QWidget {
public:
    CopyNoticeView(const std::string& message, double width, std::function<void()> onCopy, QWidget* parent = nullptr);

    BarButton& copyButton() const { return *copy_; }

private:
    BarButton* copy_;
};

}  // namespace quendra
