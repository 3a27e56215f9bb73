/*
 * Hands four test classes to one runner, sharing a single QApplication that is made first.
 */
#include "tst_parts.h"

#include "test_classes.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return run_test_classes<TileGridTest, DroppedFilesTest, BatchTextsTest, ChunkedBuilderTest>(argc, argv);
}
