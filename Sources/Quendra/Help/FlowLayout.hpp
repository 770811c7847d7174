#pragma once
// Chips laid out as words flow in a paragraph: left to right at their ideal sizes, a new row
// when the next chip would end beyond the width, rows top-aligned and stacked from the top, the
// same spacing between chips and between rows. A chip wider than the width gets a row of its
// own. Without an offered width everything shares one row. Rows are broken afresh at every
// query; nothing is cached.
#include <QLayout>
#include <optional>
#include <vector>

namespace quendra::GetHelp {

class FlowLayout final : public QLayout {
public:
    struct Row {
        std::vector<size_t> items;  // positions in the list, in order
        int y = 0;                  // from the layout's top
        int width = 0;
        int height = 0;
        bool operator==(const Row&) const = default;
    };
    // Breaks the ideal sizes into rows for `maxWidth` (none: unlimited). A row closes before a
    // chip only when it holds one already and the chip would end beyond `maxWidth`.
    static std::vector<Row> rows(const std::vector<QSize>& sizes, std::optional<int> maxWidth, int spacing);
    // The size the rows take: 0 by 0 without chips.
    static QSize fittingSize(const std::vector<QSize>& sizes, std::optional<int> maxWidth, int spacing);

    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;  // one row
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    std::vector<QSize> measured() const;
    std::vector<QLayoutItem*> shown() const;

    QList<QLayoutItem*> items_;
};

}  // namespace quendra::GetHelp
