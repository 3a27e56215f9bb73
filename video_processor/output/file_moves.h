#pragma once

#include <QString>

#include <system_error>

// The file system steps that put a finished output in place, each done so
// that it survives a power cut once it returned: the platform's side lives in
// file_moves_posix.cpp and file_moves_win.cpp.

// Moves `from` to `to` in the same folder only when nothing is at `to` (no
// file, no folder, not even a dangling link): it never replaces anything, and
// the check and the move are one step, so no other program can slip a file in
// between. Returns std::errc::file_exists when `to` is taken, another error
// when the move failed otherwise, and no error when it is done.
std::error_code rename_noreplace(const QString& from, const QString& to);

// Moves `from` to `to` in the same folder, replacing a file at `to` in one
// step.
std::error_code rename_replacing(const QString& from, const QString& to);

// Removes the file `path`.
std::error_code remove_file(const QString& path);

// Makes the names in `folder` durable: after a rename into it, the new name
// survives a power cut once this returned. Where a rename is durable by itself
// (Windows, renaming with write-through), does nothing.
std::error_code sync_folder(const QString& folder);

// Whether a rename or removal failed because another program has the file
// open for a moment (a virus scanner, a search indexer, a sync client): a
// sharing violation or an access denied on Windows, EBUSY elsewhere.
bool held_by_another_program(const std::error_code& error);
