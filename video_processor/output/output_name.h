#pragma once

#include <QString>

// Output naming shared by the batch runner and the command-line tool.
// "{name}{suffix}.mp4" in `out_dir` (or beside the source when `out_dir` is
// empty), then "{name}{suffix}_1.mp4", "_2", ... while the name is taken.
// `name` is the source's last component without its extension; leading dots
// never start an extension (".mp4" keeps its whole name). A name too long for
// the file system (255 bytes) loses characters at the end of `name`, never
// the suffix, the number or the extension.
namespace output_name {

inline const QString PROCESSED_SUFFIX = QStringLiteral("_已处理");
inline const QString RESTORED_SUFFIX = QStringLiteral("_已还原");

QString base_name(const QString& source_path);
QString choose(const QString& source_path, const QString& out_dir, const QString& suffix);

// True when `path`'s file name is one a job of this system may have written:
// "…_已处理.mp4" or "…_已处理_{n}.mp4" (case aside), or anything with
// "_已还原" in it.
bool looks_like_output(const QString& path);

// A name held for one output until the job that writes it ends. Holding is in
// memory only, in one registry for the whole process, so nothing sits under
// the name until the output is complete and put there (see PendingOutput).
// Released when destroyed.
class Reservation {
public:
    Reservation();
    ~Reservation();
    Reservation(Reservation&& other) noexcept;
    Reservation& operator=(Reservation&& other) noexcept;

    // The absolute path held; empty for a default-constructed one.
    const QString& path() const { return path_; }
    // The name turned out to be taken (another program wrote there after it
    // was chosen): holds the first free name of the same numbering instead.
    void advance();

private:
    friend Reservation reserve(const QString& source_path, const QString& out_dir, const QString& suffix);
    void _release();

    QString source_path_;
    QString out_dir_;
    QString suffix_;
    QString path_;
};

// As choose(), but also skips the names other reservations of this process
// hold, and holds the one chosen. Thread-safe: reservations made side by side
// never get the same name.
Reservation reserve(const QString& source_path, const QString& out_dir, const QString& suffix);

}  // namespace output_name
