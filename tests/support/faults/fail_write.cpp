// Loaded with LD_PRELOAD: a disk that fails writing the temporary outputs
// (names starting ".orvane-") in the folder ORVANE_FAIL_WRITE_DIR, at the step
// ORVANE_FAIL_WRITE_AT names:
//   offset:N   the write that would reach past byte N of the file
//   flush      fsync() or fdatasync()
//   rename     rename(), renameat2() or link() of the file
// with the error number ORVANE_FAIL_WRITE_ERRNO (default EIO), for the first
// ORVANE_FAIL_WRITE_TIMES such calls (default: every one). Besides,
// ORVANE_FAIL_UNLINK_TIMES=N makes the first N unlink() calls on those files
// fail with EBUSY (-1: every one), as when another program holds them.
// With ORVANE_FAULT_LOG set, every flush and rename in that folder, and a
// flush of the folder itself, is appended to that file as a line
// ("flush NAME", "rename FROM TO", "flush-folder"), in the order they ran.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* env(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

std::string fd_path(int fd)
{
    char link[64];
    char path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n < 0)
        return {};
    return std::string(path, static_cast<std::size_t>(n));
}

// Paths as the program gave them may be relative or carry "./": compare
// absolute, resolved folders.
std::string folder_of(const char* path)
{
    std::string p(path);
    const std::size_t slash = p.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : p.substr(0, slash == 0 ? 1 : slash);
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved))
        return resolved;
    return folder;
}

std::string name_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_target(const std::string& path)
{
    const char* dir = env("ORVANE_FAIL_WRITE_DIR");
    if (!dir || path.empty())
        return false;
    return folder_of(path.c_str()) == dir && name_of(path).rfind(".orvane-", 0) == 0;
}

bool is_target_folder(int fd)
{
    const char* dir = env("ORVANE_FAIL_WRITE_DIR");
    return dir && fd_path(fd) == dir;
}

void log_line(const std::string& line)
{
    const char* log = env("ORVANE_FAULT_LOG");
    if (!log)
        return;
    if (FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

bool at(const char* step)
{
    const char* want = env("ORVANE_FAIL_WRITE_AT");
    return want && std::strncmp(want, step, std::strlen(step)) == 0;
}

// Whether this call fails, counting the failures handed out.
bool fail_now()
{
    static std::atomic<long> failed{0};
    const char* times = env("ORVANE_FAIL_WRITE_TIMES");
    const long limit = times ? std::strtol(times, nullptr, 10) : -1;
    if (limit >= 0 && failed.load() >= limit)
        return false;
    ++failed;
    const char* number = env("ORVANE_FAIL_WRITE_ERRNO");
    errno = number ? static_cast<int>(std::strtol(number, nullptr, 10)) : EIO;
    return true;
}

bool write_fails(int fd, off_t offset, size_t count)
{
    if (!at("offset:") || !is_target(fd_path(fd)))
        return false;
    const off_t limit = static_cast<off_t>(std::strtoll(env("ORVANE_FAIL_WRITE_AT") + 7, nullptr, 10));
    return offset + static_cast<off_t>(count) > limit && fail_now();
}

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int flush(int fd, int (*real_flush)(int))
{
    const std::string path = fd_path(fd);
    if (is_target(path)) {
        log_line("flush " + name_of(path));
        if (at("flush") && fail_now())
            return -1;
    } else if (is_target_folder(fd)) {
        log_line("flush-folder");
    }
    return real_flush(fd);
}

bool rename_fails(const char* from, const char* to)
{
    if (!is_target(from))
        return false;
    log_line("rename " + name_of(from) + " " + name_of(to));
    return at("rename") && fail_now();
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t count)
{
    static const auto real_write = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (write_fails(fd, ::lseek(fd, 0, SEEK_CUR), count))
        return -1;
    return real_write(fd, buf, count);
}

extern "C" ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset)
{
    static const auto real_pwrite = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (write_fails(fd, offset, count))
        return -1;
    return real_pwrite(fd, buf, count, offset);
}

extern "C" int fsync(int fd)
{
    static const auto real_fsync = real<int (*)(int)>("fsync");
    return flush(fd, real_fsync);
}

extern "C" int fdatasync(int fd)
{
    static const auto real_fdatasync = real<int (*)(int)>("fdatasync");
    return flush(fd, real_fdatasync);
}

extern "C" int rename(const char* from, const char* to)
{
    static const auto real_rename = real<int (*)(const char*, const char*)>("rename");
    return rename_fails(from, to) ? -1 : real_rename(from, to);
}

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags)
{
    static const auto real_renameat2 = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return rename_fails(from, to) ? -1 : real_renameat2(from_dir, from, to_dir, to, flags);
}

extern "C" int unlink(const char* path)
{
    static const auto real_unlink = real<int (*)(const char*)>("unlink");
    static std::atomic<long> failed{0};
    const char* times = env("ORVANE_FAIL_UNLINK_TIMES");
    if (times && is_target(path)) {
        const long limit = std::strtol(times, nullptr, 10);
        if (limit < 0 || failed.load() < limit) {
            ++failed;
            errno = EBUSY;
            return -1;
        }
    }
    return real_unlink(path);
}

extern "C" int link(const char* from, const char* to)
{
    static const auto real_link = real<int (*)(const char*, const char*)>("link");
    return rename_fails(from, to) ? -1 : real_link(from, to);
}
