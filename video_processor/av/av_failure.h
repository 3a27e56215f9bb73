#pragma once

#include <QString>

// The readable reasons for a failed library call, by its error code: the
// causes users meet in plain Chinese, anything else in the library's words.
namespace av_failure {

inline const QString READ_FAILED = QStringLiteral("分析视频失败: ");
inline const QString WRITE_FAILED = QStringLiteral("合成视频失败: ");

inline const QString NO_SOUND = QStringLiteral("源视频没有音频流");
inline const QString NO_PICTURE = QStringLiteral("源文件没有视频画面");
inline const QString PICTURE_BROKEN = QStringLiteral("源视频的画面已损坏，无法读取");
inline const QString CODEC_NOT_IN_MP4 = QStringLiteral("视频编码格式无法放入 MP4 文件");
inline const QString DISK_FULL = QStringLiteral("磁盘空间不足");

// The library's own text for `code` (av_strerror).
QString library_text(int code);

// Why the source file did not open: the one place that speaks of the
// user's permissions.
QString open_reason(int code);
// Why the header of an opened source could not be read: a refused format
// (EINVAL) is not a video.
QString header_reason(int code);
// Why reading an opened source failed. A code that reads like a permission
// is the library meeting damage here: the file opened.
QString source_reason(int code);
// The cause of a read error, for a reason that names it.
QString read_error_text(int code);
// Why writing the output failed.
QString output_reason(int code);

// A failed reading step: throws JobError(READ_FAILED + reason), with the job's
// library log as its details.
[[noreturn]] void throw_reading(const QString& reason);
// A failed encoding or writing step: throws JobError(WRITE_FAILED + reason).
[[noreturn]] void throw_writing(const QString& reason);

}  // namespace av_failure
