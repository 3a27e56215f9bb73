#pragma once

#include <QString>

#include <cstdint>
#include <system_error>

// A new file held by its creator for as long as it writes it, so that a sweep
// of abandoned files, in this process or in another one, can tell it is in
// use: on POSIX an exclusive flock() on a descriptor of our own, on Windows a
// handle that does not share deletion. Whoever writes the file opens it again
// by its name; the hold only marks it as alive.
class HeldFile {
public:
    HeldFile() = default;
    // Creates `path`, which must not exist, and holds it. On failure holds
    // nothing and `error` says why: std::errc::file_exists when the name is
    // taken (also when a sweep removed the new file before it was held: pick
    // another name either way).
    HeldFile(const QString& path, std::error_code& error);
    ~HeldFile();
    HeldFile(HeldFile&& other) noexcept;
    HeldFile& operator=(HeldFile&& other) noexcept;
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return handle_ != NONE; }
    // Puts what was written to the file, by any handle, on the disk, and
    // returns once it is there. A write the system took into its cache and
    // could not place (a full disk found late) fails here.
    std::error_code flush() const;
    // Lets go of the file where a held file cannot be renamed (Windows).
    // Elsewhere the hold lasts through the rename, so no sweep ever finds the
    // finished file unheld under its temporary name.
    void release_for_rename();
    void release();

    // Removes the regular file `path` unless a HeldFile (of any process)
    // holds it. Returns whether it was removed. Never follows a link.
    static bool remove_if_abandoned(const QString& path);

private:
    static constexpr std::intptr_t NONE = -1;
    // The platform's side: held_file_posix.cpp, held_file_win.cpp.
    static std::intptr_t _create_held(const QString& path, std::error_code& error);
    static void _close(std::intptr_t handle);
    static std::error_code _flush(std::intptr_t handle);
    static bool _remove_unheld(const QString& path);
    static const bool _RENAME_NEEDS_RELEASE;

    std::intptr_t handle_ = NONE;  // a descriptor, or a HANDLE on Windows
    QString path_;
};
