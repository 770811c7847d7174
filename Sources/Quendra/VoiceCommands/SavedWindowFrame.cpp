/*
 * Stores a window's frame as text and brings it back. keep() is the entry: it reads the stored
 * text, lets restorable() check it against the screens, applies it and then installs a filter that
 * writes each later change. encode() and decode() must agree on the format.
 */
#include "Sources/Quendra/VoiceCommands/SavedWindowFrame.hpp"

#include "Sources/Quendra/Settings/KeyValueStore.hpp"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <array>
#include <charconv>

namespace quendra::SavedWindowFrame {
namespace {

// Writes the window's frame under the name after every move and resize.
class FrameWriter final : public QObject {
public:
    // The window is the parent, so the writer is deleted along with it.
    FrameWriter(QWidget& window, KeyValueStore& store, std::string name)
        : QObject(&window), window_(window), store_(store), name_(std::move(name)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Changes made while the window is hidden are not stored. The filter returns false in
        // every case, so the window still gets its events.
        if (watched == &window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            window_.isVisible())
            store_.set(DefaultsValue(encode(window_.geometry())), name_);
        return false;
    }

private:
    QWidget& window_;
    KeyValueStore& store_;
    std::string name_;
};

std::vector<QRect> screenAreas() {
    std::vector<QRect> areas;
    for (QScreen* screen : QGuiApplication::screens()) areas.push_back(screen->availableGeometry());
    return areas;
}

}  // namespace

std::string encode(const QRect& frame) {
    std::string text;
    for (int value : {frame.x(), frame.y(), frame.width(), frame.height()}) {
        // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion fits.
        std::array<char, 16> digits{};
        auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        if (!text.empty()) text += ' ';
        text.append(digits.data(), end);
    }
    return text;
}

// Accepts just what encode() writes, such as "10 -20 300 200". A doubled space, trailing text or a
// number too large for int gives nothing.
std::optional<QRect> decode(const std::string& text) {
    std::array<int, 4> values{};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            if (at == end || *at != ' ') return std::nullopt;
            ++at;
        }
        auto [next, error] = std::from_chars(at, end, values[i]);
        if (error != std::errc()) return std::nullopt;
        at = next;
    }
    if (at != end || values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

std::optional<QRect> restorable(const std::optional<std::string>& stored, const std::vector<QRect>& screens) {
    if (!stored) return std::nullopt;
    std::optional<QRect> frame = decode(*stored);
    if (!frame) return std::nullopt;
    // Any overlap is enough: on a screen 1920 wide at 0, a frame starting at x 1900 is kept, and
    // one at 1920 is not.
    for (const QRect& screen : screens)
        if (screen.intersects(*frame)) return frame;
    return std::nullopt;
}

void keep(QWidget& window, KeyValueStore& store, std::string name) {
    // Restoring comes before the filter is installed, so it is not itself written back.
    if (std::optional<QRect> frame = restorable(store.string(name), screenAreas())) window.setGeometry(*frame);
    window.installEventFilter(new FrameWriter(window, store, std::move(name)));
}

}  // namespace quendra::SavedWindowFrame
