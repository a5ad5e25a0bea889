/*
 * Reads a regular file whole, or up to a limit, through POSIX calls. ReadFile opens the file and
 * ReadOpenFile checks its type, sizes the buffer and fills it. The descriptor is always closed,
 * and `file` is left empty on every failure.
 */
#include "model/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kesh {

namespace {

StageResult ReadOpenFile(int fd, FileBytes& file, size_t limit) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return Fail(Failure::CannotOpen, errno);
    if (S_ISDIR(info.st_mode)) return Fail(Failure::CannotOpen, EISDIR);
    if (!S_ISREG(info.st_mode)) return Fail(Failure::CannotOpen, EINVAL);
    // The size measured now bounds the buffer, so a file that grows meanwhile is read only up to
    // this size.
    const size_t size = std::min(static_cast<size_t>(info.st_size), limit);
    file.data = std::make_unique_for_overwrite<uint8_t[]>(size);
    while (file.size < size) {
        const ssize_t got = read(fd, file.data.get() + file.size, size - file.size);
        // A read cut off by a signal is retried, not reported as a failure.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Fail(Failure::CannotOpen, errno);
        if (got == 0) break;  // the file shrank since it was measured
        file.size += static_cast<size_t>(got);
    }
    return {};
}

}  // namespace

StageResult ReadFile(const char* path, FileBytes& file, size_t limit) {
    // Cleared first, so nothing from an earlier call survives a failure.
    file = {};
    if (path == nullptr) return Fail(Failure::CannotOpen, EINVAL);
    // Non-blocking, so that naming a FIFO by mistake cannot hang the run; it is refused.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Fail(Failure::CannotOpen, errno);
    const StageResult result = ReadOpenFile(fd, file, limit);
    // Closed on success and on failure alike, before the result is returned.
    close(fd);
    if (!result) file = {};
    return result;
}

}  // namespace kesh
