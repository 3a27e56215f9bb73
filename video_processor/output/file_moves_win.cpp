#include "video_processor/output/file_moves.h"

#include "video_processor/output/long_path_win.h"
#include "video_processor/output/win_error.h"

#include <windows.h>

namespace {

// With write-through the move returns only once it is on the disk, so no
// flush of the folder is needed after it.
std::error_code move(const QString& from, const QString& to, DWORD flags)
{
    if (::MoveFileExW(long_path(from).c_str(), long_path(to).c_str(), flags | MOVEFILE_WRITE_THROUGH))
        return {};
    return win_error(::GetLastError());
}

}  // namespace

std::error_code rename_noreplace(const QString& from, const QString& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    return move(from, to, 0);
}

std::error_code rename_replacing(const QString& from, const QString& to)
{
    return move(from, to, MOVEFILE_REPLACE_EXISTING);
}

std::error_code remove_file(const QString& path)
{
    if (::DeleteFileW(long_path(path).c_str()))
        return {};
    return win_error(::GetLastError());
}

std::error_code sync_folder(const QString&) { return {}; }

bool held_by_another_program(const std::error_code& error)
{
    // win_error() turns ERROR_SHARING_VIOLATION and ERROR_LOCK_VIOLATION into
    // the first, ERROR_ACCESS_DENIED into the second: a file that another
    // program opened without delete sharing, or one whose removal it has
    // pending, answers either way.
    return error == std::errc::device_or_resource_busy || error == std::errc::permission_denied;
}
