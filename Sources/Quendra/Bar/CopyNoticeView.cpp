/*
 * Builds the notice once, in the constructor: the message is wrapped to the given width, and its
 * height then decides where the button goes and how tall the widget is.
 */
#include "Sources/Quendra/Bar/CopyNoticeView.hpp"

#include "Sources/Quendra/Bar/BarButton.hpp"
#include "Sources/Quendra/Bar/WordNoticeView.hpp"

#include <cmath>

namespace quendra {
namespace {

constexpr double kButtonGap = 9;

}  // namespace

CopyNoticeView::CopyNoticeView(const std::string& message, double width, std::function<void()> onCopy, QWidget* parent)
    : QWidget(parent) {
    const StyledText body = WordNoticeView::bodyText({{WordNotices::Run::Style::text, message}});
    const double height = NoticeText::heightFor(body, width);
    auto* text = new NoticeText(body, this);
    text->setGeometry(0, 0, static_cast<int>(std::ceil(width)), static_cast<int>(height));
    copy_ = new BarButton("Copy", BarButton::Style::normal, std::nullopt, std::move(onCopy), this);
    copy_->move(0, static_cast<int>(std::round(height + kButtonGap)));
    // A text 34 high puts the button at 43; a button 22 high then gives a height of 65.
    resize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height + kButtonGap + copy_->height())));
}

}  // namespace quendra
