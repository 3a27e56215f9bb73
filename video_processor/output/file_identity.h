#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

// Telling files apart by what they are rather than how they are named: the same
// file reached through "./x.wav", another spelling or a hard link is one file.
namespace file_identity {

// True when both paths exist and name the same file.
bool same_file(const QString& a, const QString& b);

// What is enough to notice that a file was changed or replaced.
struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    qint64 size = -1;
    QDateTime modified;

    bool operator==(const Stamp&) const = default;
};

// Absent when the path names nothing.
std::optional<Stamp> stamp(const QString& path);

}  // namespace file_identity
