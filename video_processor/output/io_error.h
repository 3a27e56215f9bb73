#pragma once

#include <QString>

class QFileDevice;

inline const QString PATH_TOO_LONG = QStringLiteral("路径或文件名太长，超出了系统允许的长度");

// What went wrong with a file operation, in words a user can act on: the
// system's reason, or "磁盘空间不足" when the device is full, or PATH_TOO_LONG. Call it at once
// after the failing call, before anything else can change the system's error.
QString io_failure_text(const QFileDevice& file);

// The same for a system error number (errno).
QString io_failure_text(int system_error);
