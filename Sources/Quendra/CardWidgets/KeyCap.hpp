#pragma once
// A key or shortcut drawn as a key cap ("Ctrl+Alt+W", "Esc"): the label in small semibold type on a
// rounded, outlined box.
#include <QLabel>
#include <string>

namespace quendra {

class KeyCap final : public QLabel {
public:
    explicit KeyCap(const std::string& label, QWidget* parent = nullptr);
    std::string label() const;
};

}  // namespace quendra
