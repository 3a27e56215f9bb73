/*
 * Writes a shell script that poses as ffmpeg and holds each run until the test releases it. Script
 * and test talk through files in a state folder, named by the shell's process id: a run leaves its
 * arguments, a fifo and a running mark there, then blocks. release() writes to the fifo, and the
 * run makes its output and leaves a done mark. The other methods read those files.
 */
#include "fake_ffmpeg.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// Single-quoted for the shell: the folders come from QTemporaryDir.
QString quoted(const QString& text)
{
    QString escaped = text;
    // A quote cannot be escaped inside single quotes, so the text closes them, adds an escaped
    // quote and opens them again: it's becomes 'it'\''s'.
    escaped.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + escaped + u'\'';
}

}  // namespace

FakeFfmpeg::FakeFfmpeg(const QString& frame)
{
    if (!dir_.isValid() || !QDir(dir_.path()).mkdir(QStringLiteral("state")))
        return;
    // The script makes the fifo before the running mark, so a run listed by running() has
    // something to release, and it leaves the done mark after writing the output. It takes $2 as
    // the input and $8 as the output, so callers must keep that argument order.
    const QString state = dir_.filePath(QStringLiteral("state"));
    // The run blocks in reading its fifo until the test writes to it.
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "d=%1\n"
                                          "printf '%s\\n' \"$@\" > \"$d/args.$$\"\n"
                                          "mkfifo \"$d/release.$$\"\n"
                                          ": > \"$d/running.$$\"\n"
                                          "ls \"$d\" | grep -c '^running\\.' >> \"$d/at_once\"\n"
                                          "read -r line < \"$d/release.$$\"\n"
                                          "case \"$2\" in\n"
                                          "*undecodable*) printf 'no picture' > \"$8\" ;;\n"
                                          "*) cp %2 \"$8\" ;;\n"
                                          "esac\n"
                                          "rm -f \"$d/running.$$\" \"$d/release.$$\"\n"
                                          ": > \"$d/done.$$\"\n")
                               .arg(quoted(state), quoted(frame));
    QFile file(program());
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
        return;
    // Closing writes out the buffer and lets the script be executed, which Linux refuses while a
    // file is open for writing.
    file.close();
    ok_ = file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString FakeFfmpeg::program() const { return dir_.filePath(QStringLiteral("ffmpeg")); }

QStringList FakeFfmpeg::runs(const QString& prefix) const
{
    QStringList names =
        QDir(dir_.filePath(QStringLiteral("state"))).entryList({prefix + QStringLiteral(".*")}, QDir::Files);
    // With the prefix "args", "args.123" loses five characters and becomes the run "123".
    for (QString& name : names)
        name.remove(0, prefix.size() + 1);
    return names;
}

QStringList FakeFfmpeg::started() const { return runs(QStringLiteral("args")); }
QStringList FakeFfmpeg::running() const { return runs(QStringLiteral("running")); }
QStringList FakeFfmpeg::done() const { return runs(QStringLiteral("done")); }

QStringList FakeFfmpeg::arguments(const QString& run) const
{
    QFile file(dir_.filePath(QStringLiteral("state/args.") + run));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // printf ends each argument with a newline; without this a false empty argument would follow
    // the last one.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

QString FakeFfmpeg::run_for(const QString& input) const
{
    for (const QString& run : started()) {
        const QStringList args = arguments(run);
        if (args.size() > 1 && args[0] == u"-i" && args[1] == input)
            return run;
    }
    return {};
}

int FakeFfmpeg::most_at_once() const
{
    QFile file(dir_.filePath(QStringLiteral("state/at_once")));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    int most = 0;
    // Each run appended the number of running marks it saw, its own included. The empty piece
    // after the last newline counts as 0.
    for (const QByteArray& line : file.readAll().split('\n'))
        most = std::max(most, line.trimmed().toInt());
    return most;
}

bool FakeFfmpeg::release(const QString& run) const
{
    // Opening a fifo for writing waits for its reader, which the run already is or soon will be.
    QFile fifo(dir_.filePath(QStringLiteral("state/release.") + run));
    if (!fifo.open(QIODevice::WriteOnly))
        return false;
    // The script's read returns at the newline, so that has to be sent too.
    const bool written = fifo.write("go\n") == 3;
    fifo.close();
    return written;
}
