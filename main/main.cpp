#include "app.h"
#include "dialogs.h"
#include "temp_folders.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    temp_folders::remove_abandoned();  // job folders of runs that were killed

    // Qt's own dialogs (file pickers) in Chinese, like the rest of the interface.
    QTranslator qt_chinese;
    if (qt_chinese.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_chinese);

    QtDialogs dialogs;
    AppOptions options;
    options.dialogs = &dialogs;
    App app(std::move(options));
    return app.run();
}
