#pragma once

#include <QString>

#include <system_error>

// Moves `from` to `to` in the same folder only when nothing is at `to` (no
// file, no folder, not even a dangling link): it never replaces anything, and
// the check and the move are one step, so no other program can slip a file in
// between. Returns std::errc::file_exists when `to` is taken, another error
// when the move failed otherwise, and no error when it is done.
std::error_code rename_noreplace(const QString& from, const QString& to);
