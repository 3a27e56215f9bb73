#include "frame_grab.h"

#include "thumb_image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// How often a waiting worker looks at the stop flag.
constexpr int STOP_POLL_MS = 50;

// Runs ffmpeg to its end (or until `stop`), dropping everything it prints.
void run_ffmpeg(const QString& program, const QStringList& arguments, const std::atomic<bool>& stop)
{
    QProcess child;
    child.setProgram(program);
    child.setArguments(arguments);
    child.setStandardInputFile(QProcess::nullDevice());
    child.setProcessChannelMode(QProcess::MergedChannels);
#ifdef Q_OS_WIN
    child.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
#endif
    child.start();
    if (!child.waitForStarted(-1))
        return;
    while (!child.waitForFinished(STOP_POLL_MS)) {
        child.readAll();
        if (child.state() == QProcess::NotRunning)
            break;
        if (stop.load()) {
            child.kill();
            child.waitForFinished(-1);
            break;
        }
    }
    child.readAll();
}

}  // namespace

QImage grab_thumbnail(const QString& program, const QString& filepath, QSize thumb, const std::atomic<bool>& stop)
{
    if (program.isEmpty() || stop.load())
        return {};
    QTemporaryFile frame_file(QDir::tempPath() + QStringLiteral("/orvane_thumb_XXXXXX.jpg"));
    if (!frame_file.open())
        return {};
    const QString frame_path = QFileInfo(frame_file.fileName()).absoluteFilePath();
    frame_file.close();

    run_ffmpeg(program,
               {QStringLiteral("-i"), QFileInfo(filepath).absoluteFilePath(), QStringLiteral("-ss"),
                QStringLiteral("00:00:01"), QStringLiteral("-vframes"), QStringLiteral("1"), QStringLiteral("-y"),
                frame_path},
               stop);

    QImage image;
    const QFileInfo written(frame_path);
    if (!stop.load() && written.exists() && written.size() > 0)
        image = thumbnail_from_file(frame_path, thumb);
    frame_file.remove();
    QFile::remove(frame_path);
    return image;
}
