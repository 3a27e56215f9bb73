#include "video_processor/output/held_file.h"

#include "video_processor/output/path_set.h"

#include <utility>

// The parts of HeldFile that are the same everywhere; the platform's side
// lives in held_file_posix.cpp and held_file_win.cpp.

namespace {

// The files held in this process. Some file systems (NFS, for one) emulate
// flock() with locks that belong to the whole process, which would not keep a
// sweep in this very process off a file another of its jobs writes.
PathSet& held_here()
{
    static PathSet paths;
    return paths;
}

}  // namespace

HeldFile::HeldFile(const QString& path, std::error_code& error) : handle_(_create_held(path, error))
{
    if (!held())
        return;
    path_ = path;
    held_here().insert(path_);
}

HeldFile::~HeldFile() { release(); }

HeldFile::HeldFile(HeldFile&& other) noexcept
    : handle_(std::exchange(other.handle_, NONE)), path_(std::exchange(other.path_, QString()))
{
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, NONE);
        path_ = std::exchange(other.path_, QString());
    }
    return *this;
}

std::error_code HeldFile::flush() const
{
    if (!held())
        return std::make_error_code(std::errc::bad_file_descriptor);
    return _flush(handle_);
}

void HeldFile::release_for_rename()
{
    if (_RENAME_NEEDS_RELEASE)
        release();
}

void HeldFile::release()
{
    if (!held())
        return;
    held_here().remove(std::exchange(path_, QString()));
    _close(std::exchange(handle_, NONE));
}

bool HeldFile::remove_if_abandoned(const QString& path) { return !held_here().contains(path) && _remove_unheld(path); }
