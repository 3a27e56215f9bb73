// Windows only; empty elsewhere.
#include "signin/shortcut_platform.h"

#ifdef Q_OS_WIN

#include <QProcess>
#include <QSettings>

#include <windows.h>

namespace shortcut_platform {

QString desktop_folder()
{
    const QSettings folders(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
        QSettings::NativeFormat);
    // A missing value reads as an empty string, on which create_shortcut_at stops before running
    // anything.
    return folders.value(QStringLiteral("Desktop")).toString();
}

void run_hidden(const ShortcutCommand& command)
{
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    // The script takes its paths from this environment, so it has to be in place before start().
    process.setProcessEnvironment(command.env);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* arguments) { arguments->flags |= CREATE_NO_WINDOW; });
    process.start();
    // -1 waits without a time limit; if PowerShell does not start, there is no end to wait for.
    if (process.waitForStarted(-1))
        process.waitForFinished(-1);
}

}  // namespace shortcut_platform

#endif  // Q_OS_WIN
