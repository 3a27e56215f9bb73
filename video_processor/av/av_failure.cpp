/*
 * Translates FFmpeg error codes into the reasons users read, with one function per stage, because
 * the same code means different things at different stages. Opening and header errors are sorted
 * out first, and what they do not claim falls through to source_reason. The throwing functions add
 * the stage's prefix and the log of the job on the calling thread, so they belong on that job's
 * thread.
 */
#include "video_processor/av/av_failure.h"

#include "video_processor/av/library_log.h"
#include "video_processor/job_error.h"
#include "video_processor/output/io_error.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

namespace av_failure {
namespace {

const QString NOT_A_VIDEO = QStringLiteral("无法读取源文件：文件已损坏或不是视频");

QString details() { return LibraryLog::current_text(); }

}  // namespace

QString library_text(int code)
{
    // av_strerror returns a negative value for a code it has no text for, and the bare number is
    // shown instead.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0)
        return QStringLiteral("错误码 %1").arg(code);
    return QString::fromUtf8(text);
}

QString open_reason(int code)
{
    switch (code) {
    case AVERROR(ENOENT): return QStringLiteral("无法读取源文件：文件不存在");
    case AVERROR(ENAMETOOLONG): return QStringLiteral("无法读取源文件：") + PATH_TOO_LONG;
    // These must be caught before the default: source_reason would call the same codes a damaged
    // file.
    case AVERROR(EACCES):
    case AVERROR(EPERM): return QStringLiteral("无法读取源文件：没有权限");
    default: return source_reason(code);
    }
}

// Without this case EINVAL would reach source_reason's default and show the library's own wording.
QString header_reason(int code) { return code == AVERROR(EINVAL) ? NOT_A_VIDEO : source_reason(code); }

QString source_reason(int code)
{
    switch (code) {
    case AVERROR(EACCES):
    case AVERROR(EPERM):
    case AVERROR_INVALIDDATA:
    case AVERROR_EOF: return NOT_A_VIDEO;
    case AVERROR_DECODER_NOT_FOUND: return QStringLiteral("不支持源视频的音频编码格式");
    case AVERROR(EIO): return QStringLiteral("无法读取源文件：读取出错（%1）").arg(library_text(code));
    default: return QStringLiteral("无法读取源文件：%1").arg(library_text(code));
    }
}

QString read_error_text(int code)
{
    switch (code) {
    case AVERROR(EACCES):
    case AVERROR(EPERM):
    case AVERROR_INVALIDDATA: return QStringLiteral("数据已损坏");
    default: return library_text(code);
    }
}

QString output_reason(int code)
{
    switch (code) {
    // A file over the size limit and a used-up quota are told as a full disk too.
    case AVERROR(ENOSPC):
    case AVERROR(EFBIG):
#ifdef EDQUOT
    case AVERROR(EDQUOT):
#endif
        return DISK_FULL;
    case AVERROR(ENOENT): return QStringLiteral("无法写入输出文件：文件夹不存在");
    case AVERROR(ENAMETOOLONG): return QStringLiteral("无法写入输出文件：") + PATH_TOO_LONG;
    case AVERROR(EACCES):
    case AVERROR(EPERM):
#ifdef EROFS
    case AVERROR(EROFS):
#endif
        return QStringLiteral("无法写入输出文件：没有权限");
    default: return QStringLiteral("无法写入输出文件：%1").arg(library_text(code));
    }
}

// The log is read while the error is being built, before unwinding can destroy the LibraryLog it
// comes from.
void throw_reading(const QString& reason) { throw JobError(READ_FAILED + reason, false, details()); }

void throw_writing(const QString& reason) { throw JobError(WRITE_FAILED + reason, false, details()); }

}  // namespace av_failure
