#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Makes sure the user's desktop holds a shortcut to this program, named after
// it; an existing file of that name is left alone. Windows only: elsewhere it
// does nothing. Waits for PowerShell to end; never fails outward.
void create_shortcut();

// ---- the parts, kept apart from Windows so they can be checked anywhere ----

// The values the shortcut is made of.
struct ShortcutPaths {
    QString link;         // the .lnk file
    QString target;       // the program, native separators
    QString working_dir;  // the program's folder, native separators
    QString description;
    QString icon;  // "logo.ico" beside the program; empty when there is none
};

// PowerShell's program, arguments and environment. The script is one fixed
// text: the values reach it only through the environment.
struct ShortcutCommand {
    QString program;
    QStringList arguments;
    QProcessEnvironment env;
};

// The values for a desktop folder and the program's full path.
ShortcutPaths shortcut_paths(const QString& desktop, const QString& program);

ShortcutCommand build_shortcut_command(const ShortcutPaths& paths, const QProcessEnvironment& base);

// The steps after the desktop folder is known: nothing when it is unknown or
// when anything is already at the link path; otherwise `run` gets the command.
void create_shortcut_at(const QString& desktop, const QString& program, const QProcessEnvironment& base,
                        const std::function<void(const ShortcutCommand&)>& run);
