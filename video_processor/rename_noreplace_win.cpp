/*
 * Moves a file through a single MoveFileExW call on native wide paths; flags of 0 leave out
 * copying too, so a file move to another volume fails.
 */
#include "video_processor/rename_noreplace.h"

#include "video_processor/win_error.h"

#include <QDir>

#include <string>

#include <windows.h>

std::error_code rename_noreplace(const QString& from, const QString& to)
{
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    if (::MoveFileExW(source.c_str(), target.c_str(), 0))
        return {};
    return win_error(::GetLastError());
}
