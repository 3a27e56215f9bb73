/*
 * Finds the ffmpeg to run by trying fixed names in the given folders, then the search path. A file
 * in a folder is accepted on its attributes alone, without being started; the one from the search
 * path must also pass a run through run_tool(). A hit fills `command` and `program` together.
 * Otherwise both stay empty, and `probe_signal` can tell that a signal ended the probe.
 */
#include "ffmpeg_lookup.h"

#include "ffmpeg_log.h"
#include "job_error.h"
#include "tool_run.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

const QString FFMPEG_EXE = QStringLiteral("ffmpeg.exe");
const QString FFMPEG_IN_FOLDER = QStringLiteral("ffmpeg/ffmpeg.exe");
const QString FFMPEG_ON_PATH = QStringLiteral("ffmpeg");

// A folder, or a file without execute permission, named like ffmpeg would
// only make every run fail.
bool runnable(const QFileInfo& file) { return file.isFile() && file.isExecutable(); }

}  // namespace

FfmpegLookup locate_ffmpeg(const QString& program_dir, const QString& working_dir)
{
    QStringList folders{program_dir};
#ifdef Q_OS_WIN
    if (!working_dir.isEmpty())
        folders.append(working_dir);
#else
    Q_UNUSED(working_dir);
#endif
    FfmpegLookup found;
    for (const QString& folder : std::as_const(folders)) {
        // QDir takes an empty path as the current directory, so an empty folder would be searched
        // there.
        if (folder.isEmpty())
            continue;
        for (const QString& command : {FFMPEG_EXE, FFMPEG_IN_FOLDER}) {
            const QFileInfo candidate(QDir(folder).absoluteFilePath(command));
            if (runnable(candidate)) {
                found.command = command;
                found.program = candidate.absoluteFilePath();
                return found;
            }
        }
    }

    const QString program = QStandardPaths::findExecutable(FFMPEG_ON_PATH);
    if (program.isEmpty() || !runnable(QFileInfo(program)))
        return found;
    try {
        const ToolRun probe = run_tool(program, {QStringLiteral("-version")});
        if (probe.succeeded()) {
            found.command = FFMPEG_ON_PATH;
            found.program = program;
        } else {
            // ffmpeg can catch a signal and still exit normally, so in that case its log is asked
            // for the number.
            found.probe_signal = probe.normal_exit ? ffmpeg_log::received_signal(probe.standard_error, probe.exit_code)
                                                   : probe.exit_code;  // the signal that ended it
        }
    } catch (const JobError&) {
        // could not start: not available
    }
    return found;
}
