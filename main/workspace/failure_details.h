#pragma once

#include <QList>
#include <QString>

// One failed file of a batch, as the summary's details list it.
struct FailedFile {
    QString name;    // the file's last path component
    QString reason;  // one plain line
    QString output;  // the job's library log (any length; only its end is shown)
};

// Lines of the job's log kept per failed file.
inline constexpr int DETAIL_LINES = 8;

// The summary's details: for each failed file in list order its name, its
// reason and the last DETAIL_LINES non-empty lines of its job's log, a blank
// line between files. Every piece is outside text: cleaned and bounded.
QString failure_details(const QList<FailedFile>& fails);

// The last `count` non-empty lines of `output` (carriage returns end lines
// too), each cleaned and bounded.
QStringList last_lines(const QString& output, int count);
