#pragma once
// A word notice under the bar's head row: the body (plain, dictionary and dim words), an Undo
// beside it when it fits, a question, the buttons flowing onto rows, and a link under them.
// Top-down, as Qt lays widgets out. It reports the pressed button and does nothing else.
#include "Sources/Quendra/Bar/StyledText.hpp"
#include "Sources/Quendra/Sounds/WordNotices.hpp"

#include <QWidget>

#include <functional>

namespace quendra {

// Fixed text drawn wrapped into its bounds.
class NoticeText final : public QWidget {
public:
    NoticeText(StyledText text, QWidget* parent);
    const StyledText& text() const { return text_; }
    // The text's height wrapped at `width`, rounded up.
    static double heightFor(const StyledText& text, double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyledText text_;
};

class WordNoticeView final : public QWidget {
public:
    WordNoticeView(const WordNotices::Content& content, double width, std::function<void(WordNotices::Button)> onButton,
                   QWidget* parent = nullptr);

    static StyledText bodyText(const std::vector<WordNotices::Run>& runs);
};

}  // namespace quendra
