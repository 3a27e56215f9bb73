/*
 * Walks the numeric folders of /proc and keeps the processes whose parent is this one, then
 * narrows them by name, state and command line.
 */
#include "child_processes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace test_media {

QList<int> child_pids(const ChildQuery& query)
{
    QList<int> pids;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray program = query.program.toUtf8();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process can end between the listing and this read; it is then skipped.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": comm may hold spaces, so split after the last ')'.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // Skipping ") " puts the state and the parent first: "42 (my tool) S 7 1" leaves "S", "7",
        // "1", so at(1) is the parent's pid.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 2 || rest.at(1) != self)
            continue;
        if (!program.isEmpty() && line.mid(open + 1, close - open - 1) != program)
            continue;
        if (query.live_only && rest.at(0) == "Z")
            continue;
        // Arguments in cmdline are separated by null bytes, so a text spanning two of them does
        // not match. A child whose cmdline cannot be opened stays in the list.
        if (!query.not_containing.isEmpty()) {
            QFile command_line(QStringLiteral("/proc/%1/cmdline").arg(entry));
            if (command_line.open(QIODevice::ReadOnly) &&
                command_line.readAll().contains(query.not_containing.toUtf8()))
                continue;
        }
        pids.append(pid);
    }
    return pids;
}

}  // namespace test_media
