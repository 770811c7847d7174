#pragma once
// A window's size and place kept in the user defaults under a name of its own, as the text
// "x y width height": restored when the window is made, written whenever it moves or resizes.
// A stored frame that lies off every screen, or one that cannot be read, is left alone.
#include <QObject>
#include <QRect>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace quendra {

class KeyValueStore;

namespace SavedWindowFrame {

std::string encode(const QRect& frame);
// Nothing unless the text is four whole numbers with a positive width and height.
std::optional<QRect> decode(const std::string& text);
// The stored frame when it overlaps one of the screens' areas.
std::optional<QRect> restorable(const std::optional<std::string>& stored, const std::vector<QRect>& screens);

// Restores the window's frame from `name` (over the screens now connected) and keeps it there
// from now on; the store must outlive the window.
void keep(QWidget& window, KeyValueStore& store, std::string name);

}  // namespace SavedWindowFrame
}  // namespace quendra
