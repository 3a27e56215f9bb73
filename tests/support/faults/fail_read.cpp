// Loaded with LD_PRELOAD: read() on the file named by ORVANE_FAIL_READ_PATH
// fails with EIO once the file offset has reached ORVANE_FAIL_READ_AFTER.

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using read_fn = ssize_t (*)(int, void*, size_t);

// Matches by the path the kernel reports for the open descriptor, so the variable must hold the
// absolute, symlink-free path.
bool is_target(int fd)
{
    const char* want = std::getenv("ORVANE_FAIL_READ_PATH");
    if (!want)
        return false;
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n < 0)
        return false;
    // readlink() writes no terminator; the size passed above leaves one byte for it.
    path[n] = '\0';
    return std::strcmp(path, want) == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buf, size_t count)
{
    // RTLD_NEXT skips this library's own read(), which would otherwise call itself.
    static const auto real_read = reinterpret_cast<read_fn>(::dlsym(RTLD_NEXT, "read"));
    if (is_target(fd)) {
        const char* after = std::getenv("ORVANE_FAIL_READ_AFTER");
        const off_t limit = after ? static_cast<off_t>(std::strtoll(after, nullptr, 10)) : 0;
        // Only the starting offset counts: with limit 100, a 4096-byte read from 0 goes through
        // whole and the next one, from 4096, fails.
        if (::lseek(fd, 0, SEEK_CUR) >= limit) {
            errno = EIO;
            return -1;
        }
    }
    return real_read(fd, buf, count);
}
