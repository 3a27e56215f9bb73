/*
 * Turns the log text that the recording child appends into ChildRecord values, one per run, and
 * names the folder holding that child. A log that can't be opened gives an empty list.
 */
#include "child_log.h"

#include <QFile>
#include <QFileInfo>

QList<ChildRecord> read_child_log(const QString& path)
{
    QFile file(path);
    QList<ChildRecord> records;
    if (!file.open(QIODevice::ReadOnly))
        return records;
    // Filled line by line and stored only at "--", so an unclosed record is dropped.
    ChildRecord record;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line == QStringLiteral("--")) {
            records.append(record);
            record = {};
        } else if (line.startsWith(QStringLiteral("arg="))) {
            record.arguments.append(line.mid(4));
        } else if (line.startsWith(QStringLiteral("env "))) {
            // The first '=' ends the name: "env ORVANE_LNK=a=b" gives ORVANE_LNK and "a=b".
            const qsizetype eq = line.indexOf(u'=');
            record.env.insert(line.mid(4, eq - 4), line.mid(eq + 1));
        } else if (line.startsWith(QStringLiteral("console_window="))) {
            record.console_window = line.endsWith(u'1');
        } else if (line.startsWith(QStringLiteral("console_processes="))) {
            record.console_processes = line.mid(18).toInt();
        }
    }
    return records;
}

QString stand_in_folder() { return QFileInfo(QStringLiteral(ORVANE_FAKE_POWERSHELL_DIR)).absoluteFilePath(); }
