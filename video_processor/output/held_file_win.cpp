#include "video_processor/output/held_file.h"

#include "video_processor/output/long_path_win.h"
#include "video_processor/output/win_error.h"

#include <windows.h>

// A file open without FILE_SHARE_DELETE cannot be deleted until that handle
// closes, and Windows closes it when its process ends in any way. The hold
// shares reading and writing, so the job can still open the file by name to
// write it; a sweep's DeleteFileW fails on it with a sharing violation. It
// asks for writing itself only to flush the file (FlushFileBuffers needs it).

namespace {

HANDLE handle_of(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

std::intptr_t HeldFile::_create_held(const QString& path, std::error_code& error)
{
    error.clear();
    const HANDLE handle =
        ::CreateFileW(long_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = win_error(::GetLastError());
        return NONE;
    }
    return reinterpret_cast<std::intptr_t>(handle);
}

// A file open without FILE_SHARE_DELETE cannot be renamed either. Until the
// rename, another instance's sweep could now remove the finished file; the
// rename then fails and the job reports it, with nothing under a final name.
const bool HeldFile::_RENAME_NEEDS_RELEASE = true;

void HeldFile::_close(std::intptr_t handle) { ::CloseHandle(handle_of(handle)); }

std::error_code HeldFile::_flush(std::intptr_t handle)
{
    if (::FlushFileBuffers(handle_of(handle)))
        return {};
    return win_error(::GetLastError());
}

bool HeldFile::_remove_unheld(const QString& path)
{
    const std::wstring name = long_path(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return ::DeleteFileW(name.c_str()) != 0;
}
