#include "held_file.h"

#include <utility>

// The parts of HeldFile that are the same everywhere; the rest lives in
// held_file_posix.cpp and held_file_win.cpp.

HeldFile::~HeldFile() { release(); }

HeldFile::HeldFile(HeldFile&& other) noexcept : handle_(std::exchange(other.handle_, NONE)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept
{
    if (this != &other) {
        release();
        handle_ = std::exchange(other.handle_, NONE);
    }
    return *this;
}
