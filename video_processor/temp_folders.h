#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The jobs' temporary folders ("orvane-job-XXXXXX" in the system's temporary
// area). Each holds a lock file of its owner (process id, program name, host),
// so that a folder left by a process that died can be told from one in use.
namespace temp_folders {

inline const QString JOB_FOLDER_PREFIX = QStringLiteral("orvane-job-");

class JobFolder {
public:
    // Creates and locks a new folder in `root` (the system's temporary folder
    // when empty). Throws JobError naming the folder when that fails.
    explicit JobFolder(const QString& root = {});
    // Removes the folder with everything in it; a failure is ignored.
    ~JobFolder();
    JobFolder(const JobFolder&) = delete;
    JobFolder& operator=(const JobFolder&) = delete;

    QString path() const { return path_; }
    QString file_path(const QString& name) const;

    // Files outside the folder that belong to this job: the reserved output
    // (removed with an abandoned folder while it is still empty) and the
    // temporary output being written beside it (removed with it).
    void record_outputs(const QString& reserved_output, const QString& pending_output);

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};

// Removes the folders in `root` (the system's temporary folder when empty)
// whose owner is gone, with the outputs they recorded. Folders without a lock
// file (left by older versions) go once untouched for a day. Returns how many
// folders were removed. Never throws.
int remove_abandoned(const QString& root = {});

}  // namespace temp_folders
