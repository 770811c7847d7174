#pragma once
// A flow layout: its widgets side by side, wrapped onto further rows when the width runs out,
// rows stacked from the top and each widget centred in its row's height. A widget may fill the
// rest of its row (with a least width). The same spacing goes between widgets and between rows.
#include <QLayout>
#include <optional>
#include <vector>

namespace quendra {

class ChipFlow final : public QLayout {
public:
    struct Item {
        int width = 0;   // ideal size
        int height = 0;
        std::optional<int> fillsRow;  // fills the rest of its row, but takes at least this
    };
    struct Placed {
        size_t index = 0;
        int width = 0;  // the width it is given
        int height = 0;
        bool operator==(const Placed&) const = default;
    };
    using Row = std::vector<Placed>;

    // Breaks the items into rows for `maxWidth`: a row breaks before the first item that would
    // end beyond it; no item is given more than `maxWidth`.
    static std::vector<Row> rows(const std::vector<Item>& items, int maxWidth, int spacing);

    explicit ChipFlow(int spacing, QWidget* parent = nullptr);
    ~ChipFlow() override;

    void addWidget(QWidget* widget, std::optional<int> fillsRow = std::nullopt);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    std::vector<Item> measured() const;
    QSize sizeFor(int width) const;

    QList<QLayoutItem*> items_;
    std::vector<std::optional<int>> fills_;
};

}  // namespace quendra
