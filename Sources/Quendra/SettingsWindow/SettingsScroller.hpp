#pragma once
// The scrolling area of a settings page: when it comes on screen, and whenever the highlight
// names another row afterwards, it scrolls 0.15 s later so that the row carrying that anchor id
// (the property "settingsAnchor") stands in the middle of the view. An id no row carries
// scrolls nothing.
#include "Platform/Foundation/Observers.hpp"
#include "Platform/Foundation/TimerHandle.hpp"

#include <QScrollArea>
#include <optional>
#include <string>

namespace foundation {
class MainLoop;
}

namespace quendra {

class SettingsHighlight;

class SettingsScroller final : public QScrollArea {
public:
    // Takes over `content`.
    SettingsScroller(QWidget* content, SettingsHighlight& highlight, foundation::MainLoop& loop,
                     QWidget* parent = nullptr);
    ~SettingsScroller() override;

    static constexpr double kScrollDelay = 0.15;
    // The row of `content` carrying the anchor id, if any.
    QWidget* row(const std::string& anchorID) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scrollSoon(const std::optional<std::string>& target);
    void scrollTo(const std::string& anchorID);

    SettingsHighlight& highlight_;
    foundation::MainLoop& loop_;
    foundation::TimerHandle pending_;
    foundation::Subscription subscription_;
};

}  // namespace quendra
