/*
 * Creates the dialogs before the app, so they outlive the app given them.
 */
#include "app/app.h"
#include "ui_kit/dialogs.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);

    QtDialogs dialogs;
    AppOptions options;
    options.dialogs = &dialogs;
    App app(std::move(options));
    return app.run();
}
