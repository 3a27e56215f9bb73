/*
 * Carries an output from an empty temporary file to its final name. The constructor claims a
 * random name in the destination folder, the caller writes to path(), and commit() checks that
 * file and renames it into place. The committed_ flag links commit() to the destructor, which
 * deletes the temporary file while the flag is unset.
 */
#include "pending_output.h"

#include "io_error.h"
#include "job_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace {

constexpr int NAME_ATTEMPTS = 100;

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// A short name, whatever the length of the final one, so it always fits.
QString temp_name(const QString& suffix)
{
    const quint32 n = QRandomGenerator::global()->generate();
    // A 32-bit number needs at most 7 base-36 digits (36^7 is about 78 billion), so padding gives
    // a fixed width: 35 becomes "000000z".
    QString name = PENDING_OUTPUT_PREFIX + QString::number(n, 36).rightJustified(7, QLatin1Char('0'));
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

}  // namespace

PendingOutput::PendingOutput(const QString& final_path) : final_path_(QFileInfo(final_path).absoluteFilePath())
{
    const QFileInfo final_info(final_path_);
    if (final_info.exists() && !final_info.isFile())
        throw JobError(QStringLiteral("无法写入输出文件 %1: 它不是普通文件").arg(shown(final_path_)));
    const QDir folder = final_info.absoluteDir();
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const QString candidate = folder.filePath(temp_name(final_info.suffix()));
        // Created exclusively, with the permissions a new file gets here.
        QFile file(candidate);
        // NewOnly fails if the name exists, so two jobs can't share a file. It closes on return
        // and stays as an empty placeholder for the writer.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            temp_path_ = candidate;
            return;
        }
        // A candidate that exists means the name was taken, so another is drawn; otherwise the
        // folder itself refused the file and retrying won't help.
        if (!QFileInfo::exists(candidate))
            throw JobError(QStringLiteral("无法在文件夹 %1 中写入输出文件: %2")
                               .arg(shown(folder.absolutePath()), io_failure_text(file)));
    }
    throw JobError(
        QStringLiteral("无法在文件夹 %1 中写入输出文件: 找不到空闲的临时文件名").arg(shown(folder.absolutePath())));
}

PendingOutput::~PendingOutput()
{
    if (!committed_ && !temp_path_.isEmpty())
        QFile::remove(temp_path_);
}

void PendingOutput::commit(bool allow_empty)
{
    const QFileInfo written(temp_path_);
    if (!written.isFile())
        throw JobError(QStringLiteral("输出文件 %1 写入后不见了（文件夹可能已被删除或移动）").arg(shown(final_path_)));
    // The size comes from the file system, so the writer must have flushed its data before this
    // call.
    if (!allow_empty && written.size() == 0)
        throw JobError(QStringLiteral("输出文件 %1 是空的").arg(shown(final_path_)));
    // Checked again because a folder may have appeared under the final name since construction.
    const QFileInfo final_info(final_path_);
    if (final_info.exists() && !final_info.isFile())
        throw JobError(QStringLiteral("无法写入输出文件 %1: 它不是普通文件").arg(shown(final_path_)));
    // std::filesystem::rename replaces an existing file in one step on every
    // platform, which QFile::rename does not.
    std::error_code error;
    std::filesystem::rename(written.filesystemFilePath(), final_info.filesystemFilePath(), error);
    if (error == std::errc::no_space_on_device)
        throw JobError(QStringLiteral("无法写入输出文件 %1: 磁盘空间不足").arg(shown(final_path_)));
    if (error)
        throw JobError(
            QStringLiteral("无法写入输出文件 %1: %2").arg(shown(final_path_), QString::fromLocal8Bit(error.message())));
    // Set last, so every throw above leaves the temporary file to the destructor.
    committed_ = true;
}
