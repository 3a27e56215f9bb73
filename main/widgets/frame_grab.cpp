#include "widgets/frame_grab.h"

#include "widgets/thumb_image.h"

#include <job_error.h>
#include <tool_run.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

QImage grab_thumbnail(const QString& program, const QString& filepath, QSize thumb, const CancelToken& stop)
{
    if (program.isEmpty() || stop.cancelled())
        return {};
    QTemporaryFile frame_file(QDir::tempPath() + QStringLiteral("/orvane_thumb_XXXXXX.jpg"));
    if (!frame_file.open())
        return {};
    const QString frame_path = QFileInfo(frame_file.fileName()).absoluteFilePath();
    frame_file.close();

    // The same run as the engine's (null input, outputs drained, no console
    // window); its exit code is not looked at, only the file it leaves.
    try {
        run_tool(program,
                 {QStringLiteral("-i"), QFileInfo(filepath).absoluteFilePath(), QStringLiteral("-ss"),
                  QStringLiteral("00:00:01"), QStringLiteral("-vframes"), QStringLiteral("1"), QStringLiteral("-y"),
                  frame_path},
                 &stop);
    } catch (const JobError&) {
        // could not start, or stopped: no picture
    }

    QImage image;
    const QFileInfo written(frame_path);
    if (!stop.cancelled() && written.exists() && written.size() > 0)
        image = thumbnail_from_file(frame_path, thumb);
    frame_file.remove();
    QFile::remove(frame_path);
    return image;
}
