#include "tool_run.h"

#include "job_cancel.h"
#include "job_error.h"
#include "process_platform.h"

#include <QProcess>

namespace {

constexpr int WAIT_SLICE_MS = 50;

void stop(QProcess& process)
{
    // kill, not terminate: ffmpeg blocked on its input does not answer SIGTERM.
    process.kill();
    process.waitForFinished(-1);
}

}  // namespace

ToolRun run_tool(const QString& program, const QStringList& arguments, const CancelToken* cancel,
                 const ToolOutput& on_output)
{
    throw_if_cancelled(cancel);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    prepare_child(process);
    process.start();
    if (!process.waitForStarted(-1))
        throw JobError(process.errorString());

    ToolRun run;
    // Read every turn so that neither buffer grows; the standard output only
    // matters to `on_output`.
    const auto drain = [&] {
        run.standard_error += process.readAllStandardError();
        const QByteArray out = process.readAllStandardOutput();
        if (on_output && !out.isEmpty())
            on_output(out);
    };
    try {
        while (!process.waitForFinished(WAIT_SLICE_MS) && process.state() != QProcess::NotRunning) {
            drain();
            throw_if_cancelled(cancel);
        }
        drain();
    } catch (...) {
        stop(process);
        throw;
    }
    run.normal_exit = process.exitStatus() == QProcess::NormalExit;
    run.exit_code = process.exitCode();
    return run;
}
