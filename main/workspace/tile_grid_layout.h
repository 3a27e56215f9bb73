#pragma once

#include <QLayout>
#include <QList>

// The card grid's layout: tiles in rows from the top left in the order they
// were added, 8 px of padding on every side of every cell. As many columns as
// the width holds, and never fewer than three (the narrow window's count), so
// no column is cut off and a wide window leaves no more than a tile's width
// empty. A change of width moves the tiles; none is rebuilt.
//
// Adding appends; taking a tile out shifts only the items after it, and the
// next layout pass moves only the tiles whose cell changed: the cost of a
// change follows the change, not the size of the grid.
class TileGridLayout : public QLayout {
public:
    static constexpr int PAD = 8;
    static constexpr int WIDE_COLUMNS = 4;    // the preferred width holds this many
    static constexpr int NARROW_COLUMNS = 3;  // the fewest, however narrow

    explicit TileGridLayout(QWidget* parent = nullptr);
    ~TileGridLayout() override;

    // Columns used at `width` (the width the layout is given, margins included).
    int columns_for(int width) const;
    // Columns of the last layout pass (WIDE_COLUMNS before the first).
    int columns() const { return columns_; }
    // (row, column) of `widget` in the current arrangement; (-1, -1) when absent.
    QPair<int, int> position_of(const QWidget* widget) const;
    // Moves the item at `from` to `to` (both indexes into the current order).
    void move_item(int from, int to);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int indexOf(const QWidget* widget) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    QSize cell_size() const;  // the widest and tallest tile
    int height_for_columns(int columns) const;
    int width_for_columns(int columns) const;

    QList<QLayoutItem*> items_;
    int columns_ = WIDE_COLUMNS;
    mutable QSize cell_;  // cached until invalidate(); empty when stale
};
