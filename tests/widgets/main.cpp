#include "tst_widgets.h"

#include "styles.h"
#include "test_classes.h"

#include <QApplication>
#include <QDir>
#include <QTest>

QStringList temp_jpgs() { return QDir(QDir::tempPath()).entryList({QStringLiteral("*.jpg")}, QDir::Files); }

int main(int argc, char* argv[])
{
    // Every temporary file of this run lands in a folder of its own.
    QTemporaryDir temp_root;
    if (!temp_root.isValid() || !qputenv("TMPDIR", QFile::encodeName(temp_root.path())))
        return 1;

    QApplication app(argc, argv);
    install_styles(app);

    return run_test_classes<VideoCardTest, ThumbnailTest, ThumbnailPoolTest>(argc, argv);
}
