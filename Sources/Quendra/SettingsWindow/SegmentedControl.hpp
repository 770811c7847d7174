#pragma once
// A segmented control: side-by-side buttons of which exactly one is selected, at its natural
// size. A click on a segment reports its position; setting the selection reports nothing.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QButtonGroup;
class QHBoxLayout;
class QPushButton;

namespace quendra {

class SegmentedControl final : public QWidget {
public:
    // `name` is the accessible name (the control shows no title).
    SegmentedControl(const std::string& name, std::function<void(int)> chosen, QWidget* parent = nullptr);

    void setSegments(const std::vector<std::string>& titles);
    void setSelected(int index);
    int selected() const;
    std::vector<std::string> titles() const;
    QPushButton* segment(int index) const;

private:
    std::function<void(int)> chosen_;
    QButtonGroup* group_;
    QHBoxLayout* layout_;
};

}  // namespace quendra
