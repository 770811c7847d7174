#pragma once
// The one-line status of wake-word listening: a small dot beside a semibold title, with the
// detail as a caption below it and as the tooltip. The dot is orange while the wake word listens
// and greyed when listening is paused for want of a microphone. Hidden while there is no line.
#include "Sources/Quendra/Capture/MicRouter.hpp"

#include <QWidget>
#include <optional>
#include <string>

class QLabel;

namespace quendra {

class Caption;

class PowerStatusLine final : public QWidget {
public:
    struct Content {
        std::string title, detail;
        bool paused = false;
        bool operator==(const Content&) const = default;
    };
    // The Voice Commands page's line: the short listening line naming the microphone, the
    // longer status's detail, paused while no microphone serves the wake word.
    static std::optional<Content> pageLine(const MicRouter::WakeState& state, const std::string& quotedWakePhrase);
    // The wake practice's line: the longer status itself.
    static std::optional<Content> practiceLine(const MicRouter::WakeState& state);

    explicit PowerStatusLine(QWidget* parent = nullptr);

    void showContent(const std::optional<Content>& content);
    const std::optional<Content>& content() const { return content_; }
    // The dot's colour now.
    QColor dotColor() const;

private:
    std::optional<Content> content_;
    QWidget* dot_;
    QLabel* title_;
    Caption* detail_;
};

}  // namespace quendra
