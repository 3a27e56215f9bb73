/*
 * Lays tiles out in equal cells, row by row, with as many columns as the width holds. The cell is
 * the largest size hint among the shown items; it is worked out on demand and cached until
 * invalidate(). Width and height questions are answered from that cell, and setGeometry() fixes
 * the column count that position_of() uses afterwards. Hidden items keep their index but take no
 * cell, so an index and a cell number can differ.
 */
#include "workspace/tile_grid_layout.h"

#include <QWidget>

#include <algorithm>

TileGridLayout::TileGridLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(PAD, PAD, PAD, PAD);
    setSpacing(2 * PAD);
}

TileGridLayout::~TileGridLayout()
{
    // Deletes the layout items, not the widgets they hold.
    for (QLayoutItem* item : std::as_const(items_))
        delete item;
}

void TileGridLayout::addItem(QLayoutItem* item)
{
    // The layout owns the item from here until takeAt() gives it away.
    items_.append(item);
    invalidate();
}

int TileGridLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* TileGridLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* TileGridLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

int TileGridLayout::indexOf(const QWidget* widget) const
{
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (items_.at(i)->widget() == widget)
            return static_cast<int>(i);
    return -1;
}

// The items between the two places shift by one and keep their order. An index out of range is
// ignored.
void TileGridLayout::move_item(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= items_.size() || to >= items_.size())
        return;
    items_.move(from, to);
    invalidate();
}

QPair<int, int> TileGridLayout::position_of(const QWidget* widget) const
{
    // Hidden tiles take no cell: count only the ones laid out before it.
    int cell = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        // Gives row and column: the fifth shown tile in four columns is cell 4, so {1, 0}. A
        // hidden or unknown widget ends at {-1, -1}.
        if (item->widget() == widget)
            return {cell / columns_, cell % columns_};
        ++cell;
    }
    return {-1, -1};
}

void TileGridLayout::invalidate()
{
    // A tile added, taken or resized can change the largest size, so the cached cell goes with
    // Qt's own cached data.
    cell_ = QSize();
    QLayout::invalidate();
}

QSize TileGridLayout::cell_size() const
{
    if (cell_.isEmpty()) {
        QSize cell(0, 0);
        for (const QLayoutItem* item : items_)
            if (!item->isEmpty())
                cell = cell.expandedTo(item->sizeHint());
        // With nothing to measure the cell is 1 by 1 rather than empty, since an empty size would
        // count as "not worked out yet".
        cell_ = cell.isEmpty() ? QSize(1, 1) : cell;
    }
    return cell_;
}

int TileGridLayout::width_for_columns(int columns) const
{
    const QMargins m = contentsMargins();
    return m.left() + m.right() + columns * cell_size().width() + (columns - 1) * spacing();
}

int TileGridLayout::columns_for(int width) const
{
    // n columns take margins + n cells + (n - 1) gaps.
    const QMargins m = contentsMargins();
    // One gap is added to the width because the last column has none after it. With margins of 5,
    // gaps of 10 and cells 200 wide, 840 gives 840 / 210 = 4 columns and 839 gives 3. The result
    // has a lower limit but no upper one.
    const int fitting = (width - m.left() - m.right() + spacing()) / (cell_size().width() + spacing());
    return std::max(fitting, NARROW_COLUMNS);
}

int TileGridLayout::height_for_columns(int columns) const
{
    int shown = 0;
    for (const QLayoutItem* item : items_)
        shown += item->isEmpty() ? 0 : 1;
    const QMargins m = contentsMargins();
    // Rounds up: nine tiles in four columns give 12 / 4 = 3 rows. No rows are handled apart, as
    // the gap term would turn negative.
    const int rows = (shown + columns - 1) / columns;
    if (rows == 0)
        return m.top() + m.bottom();
    return m.top() + m.bottom() + rows * cell_size().height() + (rows - 1) * spacing();
}

int TileGridLayout::heightForWidth(int width) const { return height_for_columns(columns_for(width)); }

QSize TileGridLayout::sizeHint() const { return {width_for_columns(WIDE_COLUMNS), height_for_columns(WIDE_COLUMNS)}; }

QSize TileGridLayout::minimumSize() const
{
    // The narrow arrangement's width; the height follows the width given.
    return {width_for_columns(NARROW_COLUMNS), 0};
}

void TileGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // Takes the full width, because columns_for() subtracts the margins itself.
    columns_ = columns_for(rect.width());
    const QSize cell = cell_size();
    const QRect inside = rect.marginsRemoved(contentsMargins());
    int at = 0;
    for (QLayoutItem* item : std::as_const(items_)) {
        if (item->isEmpty())
            continue;
        // Counted over shown tiles only, so a hidden one leaves no hole; the sixth shown, at 5,
        // lands in row 1, column 1 of four columns.
        const int row = at / columns_;
        const int column = at % columns_;
        ++at;
        // Each tile at its own size, at the top left of its cell. A tile whose
        // cell did not change keeps its geometry and is not touched by Qt.
        const QPoint corner(inside.left() + column * (cell.width() + spacing()),
                            inside.top() + row * (cell.height() + spacing()));
        item->setGeometry(QRect(corner, item->sizeHint().boundedTo(cell)));
    }
}
