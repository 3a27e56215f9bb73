#pragma once

#include "cancel_token.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// One run of an external program (ffmpeg), the way every run of the engine goes:
// the arguments as a list (no shell), standard input from the null device, both
// outputs drained while it runs, no console window on Windows, no time limit.
struct ToolRun {
    bool normal_exit = false;
    int exit_code = -1;
    QByteArray standard_error;  // complete

    bool succeeded() const { return normal_exit && exit_code == 0; }
};

// Pieces of the program's standard output as they arrive, on the calling thread.
using ToolOutput = std::function<void(const QByteArray& chunk)>;

// Throws JobError with QProcess's text when the program cannot start. When
// `cancel` is set while it runs, the child is killed and reaped, and a
// cancelled JobError is thrown; so is whatever `on_output` throws, after the
// child is killed and reaped.
ToolRun run_tool(const QString& program, const QStringList& arguments, const CancelToken* cancel = nullptr,
                 const ToolOutput& on_output = {});
