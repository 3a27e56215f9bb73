#pragma once

#include <QString>

#include <string>

// `path` as the Windows file functions take it: absolute, with backslashes,
// and past the classic 260-character limit marked "\\?\" (or "\\?\UNC\" for a
// share), which those functions accept whatever the system's long-path
// setting. FFmpeg's and Qt's own file functions do the same.
std::wstring long_path(const QString& path);
