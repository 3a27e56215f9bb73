#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What a listed file is: a clip that works, one without sound, a text file
// named like a video, or an hour-long clip whose job runs far longer than any
// test waits (the tests stop it).
enum class Source { good, silent, text, hour };
Q_DECLARE_METATYPE(Source)

// Files for batches, copied from clips made once in a temporary folder.
class BatchSources {
public:
    // Makes the clips and points the system's temporary folder into the same
    // place, so a test can see what jobs leave behind. Empty on success, else
    // what failed.
    QString prepare();
    // A fresh folder for one test row.
    QString folder(const QString& name);
    QString make(Source source, const QString& path) const;
    // a.mp4, b.mp4, … in `dir`, one per source.
    QStringList make_files(const QList<Source>& sources, const QString& dir) const;

private:
    QTemporaryDir base_;
    QString good_, silent_, hour_;
    int folders_ = 0;
};
