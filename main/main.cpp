#include "app/app.h"
#include "ui_kit/dialogs.h"

#include <temp_folders.h>

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    temp_folders::remove_abandoned();  // job folders of runs that were killed

    QtDialogs dialogs;
    AppOptions options;
    options.dialogs = &dialogs;
    App app(std::move(options));
    return app.run();
}
