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
// As choose(), but creates the chosen file exclusively so that nothing can take
// the name before the job writes it. Throws JobError when no file can be created.
QString reserve(const QString& source_path, const QString& out_dir, const QString& suffix);

}  // namespace output_name
