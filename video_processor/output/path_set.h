#pragma once

#include <QSet>
#include <QString>

#include <mutex>

// A set of files that threads share, one entry per file however its path is
// spelled: paths are made absolute and clean (and case-folded on Windows,
// where names differing in case are one file).
class PathSet {
public:
    // False when the file is in already.
    bool insert(const QString& path);
    void remove(const QString& path);
    bool contains(const QString& path) const;

private:
    static QString _key(const QString& path);

    mutable std::mutex mutex_;
    QSet<QString> keys_;
};
