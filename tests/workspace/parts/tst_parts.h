#pragma once

#include <QObject>
#include <QTemporaryDir>

// The card grid's arrangement of tiles.
class TileGridTest : public QObject {
    Q_OBJECT
private slots:
    void columns_data();
    void columns();
    void removal_moves_only_later_tiles();
    void hidden_tiles_take_no_cell();
};

// Files a drop adds: real folders on disk.
class DroppedFilesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void collect_data();
    void collect();
    void extension_data();
    void extension();
    void stop_ends_the_walk();

private:
    QTemporaryDir dir_;
};

// Texts shown while and after a batch runs.
class BatchTextsTest : public QObject {
    Q_OBJECT
private slots:
    void count_text_data();
    void count_text();
    void remaining_text_data();
    void remaining_text();
    void details_list_each_failure();
    void details_keep_the_end_of_long_output();
};

// Tiles built a slice at a time.
class ChunkedBuilderTest : public QObject {
    Q_OBJECT
private slots:
    void builds_in_order_over_several_turns();
    void dropped_and_cleared_items_are_not_built();
};
