/*
 * Lets the window close unless a set on_close_ callback returns false.
 */
#include "app/main_window.h"

#include <QCloseEvent>

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (on_close_ && !on_close_()) {
        event->ignore();
        return;
    }
    event->accept();
}
