/*
 * Gives a job a locked working folder and clears away folders whose owner died. A JobFolder holds
 * its lock from construction to destruction and can list two outside outputs in a file inside the
 * folder. remove_abandoned takes over a dead owner's lock, deletes the outputs listed there and
 * then the folder, so the list has to outlast the process that wrote it. A normal end deletes the
 * list with the folder and leaves the outputs alone.
 */
#include "temp_folders.h"

#include "io_error.h"
#include "job_error.h"
#include "pending_output.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

Q_LOGGING_CATEGORY(lcTempFolders, "orvane.engine.temp")

namespace temp_folders {
namespace {

const QString LOCK_FILE = QStringLiteral("owner.lock");
const QString OUTPUTS_FILE = QStringLiteral("outputs");
constexpr qint64 UNMARKED_AGE_SECONDS = 24 * 60 * 60;

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString root_or_temp(const QString& root) { return root.isEmpty() ? QDir::tempPath() : root; }

// Why no folder can be made in `root`, in words that name it.
QString unusable_root(const QString& root)
{
    const QFileInfo info(root);
    QString reason;
    if (!info.exists())
        reason = QStringLiteral("文件夹不存在");
    else if (!info.isDir())
        reason = QStringLiteral("它不是文件夹");
    else if (!info.isWritable())
        reason = QStringLiteral("没有写入权限");
    else
        reason = QStringLiteral("无法创建");
    // Both values go into one arg() call, so a path that itself contains "%2" is not taken for a
    // placeholder.
    return QStringLiteral("无法在临时文件夹 %1 中创建工作文件夹: %2").arg(shown(root), reason);
}

// Only what the job itself made: a temporary output, and a reservation that
// never received a byte.
void remove_recorded_outputs(const QString& folder)
{
    QFile record(QDir(folder).filePath(OUTPUTS_FILE));
    if (!record.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // record_outputs writes two newline-ended paths, reserved first. Another count, from a
    // half-written record or a path with a newline in it, means the lines can't be matched to
    // files, so nothing is deleted.
    if (lines.size() != 2)
        return;
    const QFileInfo reserved(lines[0]);
    if (reserved.isFile() && !reserved.isSymLink() && reserved.size() == 0)
        QFile::remove(reserved.absoluteFilePath());
    const QFileInfo pending(lines[1]);
    if (pending.fileName().startsWith(PENDING_OUTPUT_PREFIX) && pending.isFile() && !pending.isSymLink())
        QFile::remove(pending.absoluteFilePath());
}

}  // namespace

JobFolder::JobFolder(const QString& root)
{
    const QString where = root_or_temp(root);
    QTemporaryDir folder(QDir(where).filePath(JOB_FOLDER_PREFIX + QStringLiteral("XXXXXX")));
    if (!folder.isValid())
        throw JobError(unusable_root(where));
    // Without this the directory would vanish with the local QTemporaryDir at the end of the
    // constructor; from here on ~JobFolder removes it.
    folder.setAutoRemove(false);
    path_ = folder.path();
    lock_ = std::make_unique<QLockFile>(file_path(LOCK_FILE));
    lock_->setStaleLockTime(0);  // held for as long as the job runs, however long
    if (!lock_->tryLock(0)) {
        // The destructor does not run for an object whose constructor throws, so the new folder is
        // removed here.
        QDir(path_).removeRecursively();
        throw JobError(QStringLiteral("无法在临时文件夹 %1 中创建工作文件夹: 无法写入锁文件").arg(shown(where)));
    }
}

JobFolder::~JobFolder()
{
    QDir dir(path_);
    // The contents go while the lock still marks the folder as owned. Once unlock() has deleted
    // the lock file, remove_abandoned sees an unmarked folder, and one changed this recently is
    // too young for it to touch.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name != LOCK_FILE)
            dir.remove(name);
    }
    lock_->unlock();
    if (!dir.removeRecursively())
        qCWarning(lcTempFolders) << "could not remove" << path_;
}

QString JobFolder::file_path(const QString& name) const { return QDir(path_).filePath(name); }

void JobFolder::record_outputs(const QString& reserved_output, const QString& pending_output)
{
    // Paths are stored absolute because the process that reads them may have another working
    // directory. Truncating makes a second call replace the first record, and flush() hands the
    // bytes to the system so they survive a crash of this process.
    QFile record(file_path(OUTPUTS_FILE));
    if (!record.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        record.write((QFileInfo(reserved_output).absoluteFilePath() + QLatin1Char('\n') +
                      QFileInfo(pending_output).absoluteFilePath() + QLatin1Char('\n'))
                         .toUtf8()) < 0 ||
        !record.flush())
        throw JobError(QStringLiteral("无法写入临时文件夹 %1: %2").arg(shown(path_), io_failure_text(record)));
}

int remove_abandoned(const QString& root)
{
    const QDir dir(root_or_temp(root));
    int removed = 0;
    const QFileInfoList folders =
        dir.entryInfoList({JOB_FOLDER_PREFIX + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink())
            continue;
        const QString path = folder.absoluteFilePath();
        const QString lock_path = QDir(path).filePath(LOCK_FILE);
        if (QFileInfo::exists(lock_path)) {
            QLockFile lock(lock_path);
            lock.setStaleLockTime(0);
            // Succeeds only when the owner is gone: its lock is stale and ours now.
            if (!lock.tryLock(0))
                continue;
            // Runs under the lock taken over above and before the folder is removed, since the
            // list of outputs lives inside it.
            remove_recorded_outputs(path);
            lock.unlock();
        } else if (folder.lastModified().secsTo(QDateTime::currentDateTime()) < UNMARKED_AGE_SECONDS) {
            continue;  // perhaps being made right now, or an older version's job still running
        }
        if (QDir(path).removeRecursively())
            ++removed;
        else
            qCWarning(lcTempFolders) << "could not remove abandoned" << path;
    }
    return removed;
}

}  // namespace temp_folders
