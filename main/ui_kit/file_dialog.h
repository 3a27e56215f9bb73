#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Qt's file dialog at a size that shows all its columns, with sizes and dates
// written the Chinese way whatever the system's locale.
QStringList choose_files(QWidget* parent, const QString& title, const QString& filters);
QString choose_folder(QWidget* parent, const QString& title);

// Qt's file dialog saves its history and last folder in the user's settings
// when it closes. Nothing of this app may outlive a run, so Qt's user settings
// are pointed at a place where no file can be created.
void keep_qt_settings_off_disk();
