#include "video_processor/output/pending_output.h"

#include "video_processor/job_error.h"
#include "video_processor/output/file_moves.h"
#include "video_processor/output/held_retry.h"
#include "video_processor/output/io_error.h"
#include "video_processor/output/output_name.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace {

Q_LOGGING_CATEGORY(lcPending, "orvane.pending")

constexpr int NAME_ATTEMPTS = 100;
// Names another program takes while we claim one, one after another.
constexpr int CLAIM_ATTEMPTS = 1000;
constexpr int RANDOM_DIGITS = 7;

std::atomic<bool> flush_on_commit{true};

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// A short name, whatever the length of the final one, so it always fits.
QString temp_name(const QString& suffix)
{
    const quint32 n = QRandomGenerator::global()->generate();
    QString name = PENDING_OUTPUT_PREFIX + QString::number(n, 36).rightJustified(RANDOM_DIGITS, QLatin1Char('0'));
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

// Exactly the names temp_name() makes, so the sweep touches nothing else.
// Checked by hand: sweeps run on job threads (see remove_abandoned_outputs).
bool is_temp_name(const QString& name)
{
    if (!name.startsWith(PENDING_OUTPUT_PREFIX))
        return false;
    const QStringView rest = QStringView(name).mid(PENDING_OUTPUT_PREFIX.size());
    if (rest.size() < RANDOM_DIGITS || (rest.size() > RANDOM_DIGITS && rest[RANDOM_DIGITS] != QLatin1Char('.')))
        return false;
    for (const QChar c : rest.first(RANDOM_DIGITS)) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    }
    return true;
}

QString reason(const std::error_code& error)
{
    if (error.category() == std::generic_category())
        return io_failure_text(error.value());  // says "磁盘空间不足" when the disk is full
    if (error == std::errc::no_space_on_device)
        return io_failure_text(ENOSPC);
    return QString::fromLocal8Bit(error.message());
}

[[noreturn]] void throw_cannot_write(const QString& final_path, const QString& why)
{
    throw JobError(QStringLiteral("无法写入输出文件 %1: %2").arg(shown(final_path), why));
}

void throw_write_error(const std::error_code& error, const QString& final_path)
{
    throw_cannot_write(final_path, reason(error));
}

// A rename that held_retry gave up on. Only there does "held" mean another
// program had the file: elsewhere an access denied is just that (Windows
// gives the same code for both).
void throw_rename_error(const std::error_code& error, const QString& final_path)
{
    throw_cannot_write(final_path, held_by_another_program(error) ? HELD_BY_ANOTHER_PROGRAM : reason(error));
}

}  // namespace

PendingOutput::PendingOutput(const QString& final_path) : final_path_(QFileInfo(final_path).absoluteFilePath())
{
    const QFileInfo final_info(final_path_);
    if (final_info.exists() && !final_info.isFile())
        throw JobError(QStringLiteral("无法写入输出文件 %1: 它不是普通文件").arg(shown(final_path_)));
    _create_temporary();
}

PendingOutput::PendingOutput(output_name::Reservation& name) : final_path_(name.path()), claim_(&name)
{
    _create_temporary();
}

PendingOutput::~PendingOutput()
{
    if (committed_ || temp_path_.isEmpty())
        return;
    // Windows deletes no file that a handle without delete sharing keeps
    // open, our own hold included: let go of it first.
    hold_.release();
    // What another program keeps past the waits stays for the next sweep.
    const std::error_code error = held_retry::run([this] { return remove_file(temp_path_); });
    if (error && error != std::errc::no_such_file_or_directory)
        qCWarning(lcPending) << "could not remove the unfinished output" << temp_path_ << ":"
                             << error.message().c_str();
}

void PendingOutput::_create_temporary()
{
    const QFileInfo final_info(final_path_);
    const QDir folder = final_info.absoluteDir();
    remove_abandoned_outputs(folder.absolutePath());
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const QString candidate = folder.filePath(temp_name(final_info.suffix()));
        std::error_code error;
        HeldFile hold(candidate, error);
        if (!error) {
            temp_path_ = candidate;
            hold_ = std::move(hold);
            return;
        }
        if (error != std::errc::file_exists)
            throw JobError(
                QStringLiteral("无法在文件夹 %1 中写入输出文件: %2").arg(shown(folder.absolutePath()), reason(error)));
    }
    throw JobError(
        QStringLiteral("无法在文件夹 %1 中写入输出文件: 找不到空闲的临时文件名").arg(shown(folder.absolutePath())));
}

void PendingOutput::commit(bool allow_empty)
{
    const QFileInfo written(temp_path_);
    if (!written.isFile())
        throw JobError(QStringLiteral("输出文件 %1 写入后不见了（文件夹可能已被删除或移动）").arg(shown(final_path_)));
    if (!allow_empty && written.size() == 0)
        throw JobError(QStringLiteral("输出文件 %1 是空的").arg(shown(final_path_)));
    // On the disk before it gets its name: after a power cut the final name
    // holds the whole output or what it held before, never a hole.
    if (flush_on_commit) {
        if (const std::error_code error = hold_.flush())
            throw_write_error(error, final_path_);
    }
    hold_.release_for_rename();
    if (claim_)
        _rename_claiming();
    else
        _rename_over();
    committed_ = true;
    hold_.release();
    // The new name itself on the disk. The output is in place already, so a
    // failure here costs only that durability: logged, not a failed job.
    if (!flush_on_commit)
        return;
    if (const std::error_code error = sync_folder(QFileInfo(final_path_).absolutePath()))
        qCWarning(lcPending) << "could not flush the folder of" << final_path_ << ":" << error.message().c_str();
}

void PendingOutput::_rename_over()
{
    const QFileInfo final_info(final_path_);
    if (final_info.exists() && !final_info.isFile())
        throw JobError(QStringLiteral("无法写入输出文件 %1: 它不是普通文件").arg(shown(final_path_)));
    // Replaces an existing file in one step, which QFile::rename does not.
    const std::error_code error = held_retry::run([&] { return rename_replacing(temp_path_, final_path_); });
    if (error)
        throw_rename_error(error, final_path_);
}

void PendingOutput::_rename_claiming()
{
    for (int attempt = 0;; ++attempt) {
        const std::error_code error = held_retry::run([this] { return rename_noreplace(temp_path_, claim_->path()); });
        if (!error)
            break;
        if (error != std::errc::file_exists || attempt == CLAIM_ATTEMPTS)
            throw_rename_error(error, claim_->path());
        qCInfo(lcPending) << "output name taken meanwhile:" << claim_->path();
        claim_->advance();
    }
    final_path_ = claim_->path();
}

void set_flush_on_commit(bool flush) { flush_on_commit = flush; }

// Safe against live jobs: every job holds its temporary file from the moment it
// creates it until it is renamed or removed (HeldFile), and the hold ends only
// with that job or its process. What nobody holds was left by a job that can no
// longer finish it.
int remove_abandoned_outputs(const QString& folder)
{
    int removed = 0;
    const QDir dir(folder);
    // No name filter: QDir matches those with a regular expression, whose
    // per-thread JIT stack (a thread_local) crashed the Windows build's job
    // threads as they ended, in that thread_local's destructor.
    const QStringList names =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (!is_temp_name(name))
            continue;
        if (HeldFile::remove_if_abandoned(dir.filePath(name))) {
            qCInfo(lcPending) << "removed an abandoned temporary output:" << dir.filePath(name);
            ++removed;
        }
    }
    return removed;
}
