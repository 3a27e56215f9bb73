#pragma once

#include "test_media.h"
#include "ui_kit/styles.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The ".jpg" files in the temporary folder (which the test's main() points
// at a folder of this run): thumbnails must leave none behind.
QStringList temp_jpgs();

// main() of a widgets test: every temporary file of the run lands in a folder
// of its own, and the styles are set up as at start-up.
#define ORVANE_WIDGETS_TEST_MAIN(TestClass)                                                                            \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        QTemporaryDir temp_root;                                                                                       \
        if (!temp_root.isValid() || !test_media::use_temp_folder(temp_root.path()))                                    \
            return 1;                                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        install_styles(app);                                                                                           \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
