#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The records that recording_child (the tests' powershell.exe) leaves.
struct ChildRecord {
    QStringList arguments;
    QMap<QString, QString> env;  // the ORVANE_* variables it saw
    bool console_window = false;
    int console_processes = -1;

    // Started with CREATE_NO_WINDOW: a console of its own, without a window.
    bool hidden_console() const { return console_processes == 1 && !console_window; }
};

QList<ChildRecord> read_child_log(const QString& path);

// The folder of the stand-in powershell.exe, as an absolute Windows path (the
// build names it by its Unix path under Wine).
QString stand_in_folder();
