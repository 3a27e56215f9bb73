#include "signin/shortcut.h"

#include <config.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include "signin/shortcut_platform.h"
#endif

namespace {

// Fixed: no value is ever spliced into this text. No double quotes, so the
// command line's own quoting cannot touch it.
const QString SCRIPT = QStringLiteral("$ErrorActionPreference = 'Stop'; "
                                      "$link = (New-Object -ComObject WScript.Shell).CreateShortcut($env:ORVANE_LNK); "
                                      "$link.TargetPath = $env:ORVANE_TARGET; "
                                      "$link.WorkingDirectory = $env:ORVANE_WORKDIR; "
                                      "$link.Description = $env:ORVANE_DESCRIPTION; "
                                      "if ($env:ORVANE_ICON) { $link.IconLocation = $env:ORVANE_ICON }; "
                                      "$link.Save()");

// Anything at all at the path: a dangling link or a broken shortcut counts
// too. Not QFileInfo: it follows links and, on Windows, ".lnk" shortcuts, so a
// shortcut to a missing program would read as no file.
bool something_at(const QString& path)
{
#ifdef Q_OS_WIN
    const std::filesystem::path native(path.toStdWString());
#else
    const std::filesystem::path native(QFile::encodeName(path).toStdString());
#endif
    std::error_code error;
    // Any error but "not there" counts as taken: never overwrite what we cannot see.
    return std::filesystem::symlink_status(native, error).type() != std::filesystem::file_type::not_found;
}

}  // namespace

ShortcutPaths shortcut_paths(const QString& desktop, const QString& program)
{
    const QFileInfo exe(program);
    const QString folder = exe.absolutePath();
    const QString icon = QDir(folder).filePath(QStringLiteral("logo.ico"));
    ShortcutPaths paths;
    paths.link = QDir::toNativeSeparators(desktop + u'/' + config::APP_NAME + QStringLiteral(".lnk"));
    paths.target = QDir::toNativeSeparators(exe.absoluteFilePath());
    paths.working_dir = QDir::toNativeSeparators(folder);
    paths.description = config::APP_NAME;
    if (QFileInfo(icon).isFile())
        paths.icon = QDir::toNativeSeparators(icon);
    return paths;
}

ShortcutCommand build_shortcut_command(const ShortcutPaths& paths, const QProcessEnvironment& base)
{
    ShortcutCommand command;
    command.program = QStringLiteral("powershell");
    command.arguments = {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-Command"),
                         SCRIPT};
    command.env = base;
    command.env.insert(QStringLiteral("ORVANE_LNK"), paths.link);
    command.env.insert(QStringLiteral("ORVANE_TARGET"), paths.target);
    command.env.insert(QStringLiteral("ORVANE_WORKDIR"), paths.working_dir);
    command.env.insert(QStringLiteral("ORVANE_DESCRIPTION"), paths.description);
    // Whatever the parent's environment holds under this name must not become the icon.
    command.env.remove(QStringLiteral("ORVANE_ICON"));
    if (!paths.icon.isEmpty())
        command.env.insert(QStringLiteral("ORVANE_ICON"), paths.icon);
    return command;
}

void create_shortcut_at(const QString& desktop, const QString& program, const QProcessEnvironment& base,
                        const std::function<void(const ShortcutCommand&)>& run)
{
    if (desktop.isEmpty())
        return;
    const ShortcutPaths paths = shortcut_paths(desktop, program);
    if (something_at(paths.link))
        return;
    run(build_shortcut_command(paths, base));
}

void create_shortcut()
{
#ifdef Q_OS_WIN
    create_shortcut_at(shortcut_platform::desktop_folder(), QCoreApplication::applicationFilePath(),
                       QProcessEnvironment::systemEnvironment(), shortcut_platform::run_hidden);
#endif
}
