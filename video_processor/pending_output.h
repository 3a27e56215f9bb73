#pragma once

#include <QString>

// An output written under a temporary name in its destination folder and put
// in place by one rename only when it is complete: until then the final name
// holds what it held before (an older file, a reservation, or nothing), and a
// failure, an exception or a cancel leaves no file that looks finished.
class PendingOutput {
public:
    // Creates the temporary file beside `final_path`, keeping its extension
    // (ffmpeg picks the container by it). Throws JobError when `final_path`
    // is something other than a regular file, or the folder is not writable.
    explicit PendingOutput(const QString& final_path);
    // Removes the temporary file unless commit() succeeded.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Where to write.
    const QString& path() const { return temp_path_; }
    const QString& final_path() const { return final_path_; }

    // Renames the temporary file over the final name. Throws JobError when the
    // temporary file has gone or is empty and `allow_empty` is false, or when
    // the rename fails.
    void commit(bool allow_empty = true);

private:
    QString final_path_;
    QString temp_path_;
    bool committed_ = false;
};

// The prefix every temporary output name starts with.
inline const QString PENDING_OUTPUT_PREFIX = QStringLiteral(".orvane-");
