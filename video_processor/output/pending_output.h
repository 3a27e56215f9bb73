#pragma once

#include "video_processor/output/held_file.h"

#include <QString>

namespace output_name {
class Reservation;
}

// An output written under a temporary name in its destination folder and put
// in place by one rename only when it is complete: until then the final name
// holds what it held before (an older file, or nothing), and a failure, an
// exception, a cancel or a killed process leaves no file that looks finished.
// The temporary file is held (see HeldFile) while it is written, so that the
// sweep of abandoned temporaries leaves it alone.
class PendingOutput {
public:
    // For an output at `final_path`, which commit() replaces. Creates the
    // temporary file beside it, keeping its extension (some writers pick the
    // container by it). Throws JobError when `final_path` is something other
    // than a regular file, or the folder is not writable.
    explicit PendingOutput(const QString& final_path);
    // For an output under a name the batch reserved: commit() never replaces
    // anything there; when another program took the name meanwhile, the
    // output goes under the reservation's next free name instead.
    explicit PendingOutput(output_name::Reservation& name);
    // Removes the temporary file unless commit() succeeded.
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    // Where to write.
    const QString& path() const { return temp_path_; }
    // Where the output goes; after commit(), where it went.
    const QString& final_path() const { return final_path_; }

    // Flushes the temporary file to the disk, renames it to the final name
    // and flushes the folder. Throws JobError when the temporary file has gone
    // or is empty and `allow_empty` is false, or when the flush or the rename
    // fails (a rename another program's open file blocks is tried again for
    // a few seconds first); the final name is then untouched.
    void commit(bool allow_empty = true);

private:
    void _create_temporary();
    void _rename_over();
    void _rename_claiming();

    QString final_path_;
    output_name::Reservation* claim_ = nullptr;
    QString temp_path_;
    HeldFile hold_;
    bool committed_ = false;
};

// Whether commit() puts the output on the disk before naming it and flushes
// its folder after: always, but for a benchmark that measures what it costs.
void set_flush_on_commit(bool flush);

// The reason given when another program kept a file open past the waits.
inline const QString HELD_BY_ANOTHER_PROGRAM =
    QStringLiteral("文件被其他程序占用（如杀毒软件、网盘同步），请关闭占用它的程序后重试");

// The prefix every temporary output name starts with.
inline const QString PENDING_OUTPUT_PREFIX = QStringLiteral(".orvane-");

// Removes the temporary outputs in `folder` that no live job holds: what
// killed jobs left behind. Returns how many it removed. Never throws.
int remove_abandoned_outputs(const QString& folder);
