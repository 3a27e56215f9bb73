/*
 * Checks where the grid layout puts tiles of a fixed size: how many columns fit a width, which
 * tiles move after a removal, and what hidden or reordered tiles do to the cells. Grid holds a
 * frame with its layout and tiles, and lay_out() sets a width and arranges them at once, so
 * positions can be read without waiting for the event loop. Expected corners come from two tables
 * of coordinates, indexed by column and by row.
 */
#include "workspace/tile_grid_layout.h"

#include <QHash>
#include <QTest>
#include <QWidget>

// The card grid's arrangement of tiles.
class TileGridTest : public QObject {
    Q_OBJECT
private slots:
    void columns_data();
    void columns();
    void removal_moves_only_later_tiles();
    void hidden_tiles_take_no_cell();
};

namespace {

// The corner tables below depend on this size: with gaps of 16 px, columns are 204 + 16 = 220 px
// apart and rows 180 + 16 = 196 px.
constexpr int TILE_W = 204;
constexpr int TILE_H = 180;

// Counts the moves each watched widget gets.
class MoveCounter : public QObject {
public:
    // A widget that never moved has no entry, and value() then gives 0.
    QHash<const QObject*, int> moves;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move)
            ++moves[watched];
        // False lets the event go on to the widget, so counting does not disturb the layout.
        return false;
    }
};

struct Grid {
    QWidget frame;
    // Declared after frame because it is made with frame as its parent. The frame owns the layout
    // and the tiles and deletes them with itself.
    TileGridLayout* layout = new TileGridLayout(&frame);
    QList<QWidget*> tiles;

    explicit Grid(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* tile = new QWidget(&frame);
            tile->setFixedSize(TILE_W, TILE_H);
            layout->addWidget(tile);
            tiles.append(tile);
        }
    }
    void lay_out(int width)
    {
        // The height follows from the width, so the layout is asked for it first. activate() then
        // arranges the tiles now instead of at a later layout event.
        frame.resize(width, layout->heightForWidth(width));
        layout->activate();
    }
};

// Where each cell's top-left corner lies: 8 px of padding round every tile.
constexpr int COLUMN_X[] = {8, 228, 448, 668, 888, 1108, 1328, 1548, 1768};
// Three rows are enough: the tests use at most nine tiles and expect at least three columns.
constexpr int ROW_Y[] = {8, 204, 400};

QPoint cell_corner(int row, int column) { return {COLUMN_X[column], ROW_Y[row]}; }

}  // namespace

void TileGridTest::columns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("height");
    // n tiles need 8 + n x 204 + (n - 1) x 16 + 8 px: 880 for four, 1100 for
    // five; each row of nine tiles takes 196 px.
    QTest::newRow("very wide") << 1980 << 9 << 196;
    // Nine tiles in five columns take two rows, 2 x 196 = 392 px; in four or three columns they
    // take three rows, 588 px.
    QTest::newRow("exactly five") << 1100 << 5 << 392;
    QTest::newRow("one pixel short of five") << 1099 << 4 << 588;
    QTest::newRow("roomy") << 1009 << 4 << 588;
    QTest::newRow("exactly four") << 880 << 4 << 588;
    QTest::newRow("one pixel short") << 879 << 3 << 588;
    QTest::newRow("smallest window") << 850 << 3 << 588;
    // Three columns need 660 px, so here the last one runs past the frame: the layout does not go
    // below three. columns() therefore checks the right edge only from 850 px up.
    QTest::newRow("narrower still") << 500 << 3 << 588;
}

void TileGridTest::columns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(int, height);

    Grid grid(9);
    grid.lay_out(width);
    QCOMPARE(grid.layout->columns(), columns);
    QCOMPARE(grid.frame.height(), height);
    for (int i = 0; i < grid.tiles.size(); ++i) {
        // Cells fill row by row: with four columns, tile 5 is at row 1, column 1, with its corner
        // at (228, 204).
        QCOMPARE(grid.layout->position_of(grid.tiles.at(i)), qMakePair(i / columns, i % columns));
        QCOMPARE(grid.tiles.at(i)->pos(), cell_corner(i / columns, i % columns));
        QCOMPARE(grid.tiles.at(i)->size(), QSize(TILE_W, TILE_H));
        if (width >= 850)  // every column inside the frame: no ✕ cut off
            QVERIFY(grid.tiles.at(i)->geometry().right() < width);
    }
}

void TileGridTest::removal_moves_only_later_tiles()
{
    Grid grid(9);
    grid.frame.show();  // hidden widgets get their move events only when shown
    grid.lay_out(1000);
    // Watching starts after the first arrangement, so the moves that one makes are not counted.
    MoveCounter counter;
    for (QWidget* tile : grid.tiles)
        tile->installEventFilter(&counter);

    QWidget* second = grid.tiles.takeAt(1);
    // removeWidget() only takes the tile out of the layout; it would remain a child of the frame,
    // so it is deleted as well.
    grid.layout->removeWidget(second);
    delete second;
    grid.lay_out(1000);

    QCOMPARE(counter.moves.value(grid.tiles.at(0)), 0);
    // The tile that was third is now at index 1 and moves from column 2 to column 1. Each later
    // tile moves up one cell too, in a single move without stops on the way.
    for (int i = 0; i < grid.tiles.size(); ++i) {
        QCOMPARE(grid.tiles.at(i)->pos(), cell_corner(i / 4, i % 4));
        if (i >= 1)
            QCOMPARE(counter.moves.value(grid.tiles.at(i)), 1);
    }
    QCOMPARE(grid.layout->count(), 8);
    QCOMPARE(grid.frame.height(), grid.layout->heightForWidth(1000));
    QCOMPARE(grid.layout->heightForWidth(1000), 392);
}

void TileGridTest::hidden_tiles_take_no_cell()
{
    Grid grid(6);
    grid.frame.show();
    grid.tiles.at(2)->hide();
    grid.lay_out(1000);
    // (-1, -1) stands for no cell. The visible tiles 0, 1, 3, 4 and 5 close up, so tile 3 takes
    // column 2 and tile 5, the fifth visible one, begins the second row.
    QCOMPARE(grid.layout->position_of(grid.tiles.at(2)), qMakePair(-1, -1));
    QCOMPARE(grid.layout->position_of(grid.tiles.at(3)), qMakePair(0, 2));
    QCOMPARE(grid.tiles.at(5)->pos(), cell_corner(1, 0));

    // Moving an item changes the order the cells are filled in.
    grid.layout->move_item(5, 0);
    grid.lay_out(1000);
    QCOMPARE(grid.tiles.at(5)->pos(), cell_corner(0, 0));
    QCOMPARE(grid.tiles.at(0)->pos(), cell_corner(0, 1));
}

QTEST_MAIN(TileGridTest)
#include "tst_tile_grid.moc"
