// The Linux side of OutputFile; TemporaryNameFor is shared with Windows in output_file.cpp.
#include "model/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kesh {

namespace {

constexpr size_t kUniqueChars = 6;
constexpr int kAttempts = 100;

// Six characters from [0-9a-z], random where the system gives randomness.
std::string UniqueChars(int attempt) {
    unsigned char random[kUniqueChars] = {};
    // When getentropy fails, the characters come from the process id and the attempt number, so
    // each retry still tries another name.
    if (getentropy(random, sizeof random) != 0) {
        const unsigned seed =
            static_cast<unsigned>(getpid()) * 31u + static_cast<unsigned>(attempt);
        for (size_t i = 0; i < kUniqueChars; ++i)
            random[i] = static_cast<unsigned char>(seed >> (4 * i));
    }
    std::string text(kUniqueChars, '0');
    for (size_t i = 0; i < kUniqueChars; ++i)
        text[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[random[i] % 36];
    return text;
}

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

StageResult OutputFile::Open(const std::string& path) {
    // Any earlier temporary and error are dropped first, so one OutputFile can be opened again for
    // another target.
    Discard();
    error_ = {};
    target_ = path;

    // Used only for an existing target; a new file keeps open's 0666 as the umask narrows it.
    mode_t mode = 0666;
    bool keepMode = false;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return error_ = Fail(Failure::CannotCreate, EISDIR);
        // Refusing an unwritable target here fails before any temporary exists, so nothing is left
        // to clean up.
        if (access(path.c_str(), W_OK) != 0) return error_ = Fail(Failure::CannotCreate, errno);
        // A file that nobody may write is read-only, even for a user who could override it.
        if ((st.st_mode & 0222) == 0) return error_ = Fail(Failure::CannotCreate, EACCES);
        mode = st.st_mode & 07777;
        keepMode = true;
    }

    int error = EEXIST;
    // Retries only while the name is taken; any other error ends the loop and is reported, after
    // at most 100 attempts.
    for (int attempt = 0; attempt < kAttempts && error == EEXIST; ++attempt) {
        temp_ = TemporaryNameFor(path, UniqueChars(attempt));
        // O_EXCL makes creation fail on an existing name instead of opening a file someone else
        // made.
        fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        error = fd_ >= 0 ? 0 : errno;
    }
    if (fd_ < 0) {
        temp_.clear();
        return error_ = Fail(Failure::CannotCreate, error);
    }
    // A replaced file keeps its permissions, as it would when overwritten in place.
    if (keepMode) (void)fchmod(fd_, mode);
    return {};
}

StageResult OutputFile::Write(const void* data, size_t size) {
    if (!error_.ok()) return error_;
    // Write before a successful Open fails with EBADF.
    if (fd_ < 0) return error_ = Fail(Failure::CannotWrite, EBADF);
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd_, p, size);
        // An interrupted write is retried; a short write advances the pointer and the loop writes
        // the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error_ = Fail(Failure::CannotWrite, errno);
        // A write of zero bytes would repeat forever, so it is reported as a full disk.
        if (n == 0) return error_ = Fail(Failure::CannotWrite, ENOSPC);
        p += n;
        size -= static_cast<size_t>(n);
    }
    return {};
}

StageResult OutputFile::Commit() {
    if (!error_.ok()) {
        Discard();
        return error_;
    }
    if (fd_ < 0) return error_ = Fail(Failure::CannotWrite, EBADF);
    const int fd = fd_;
    // fd_ is cleared before close, so after a failed close Discard does not close it again but
    // still removes the temporary.
    fd_ = -1;
    if (close(fd) != 0) {
        error_ = Fail(Failure::CannotWrite, errno);
        Discard();
        return error_;
    }
    // The temporary lies in the target's folder, so the rename stays on one file system and
    // replaces the target in one step.
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = Fail(Failure::CannotCreate, errno);
        Discard();
        return error_;
    }
    // Clearing the name keeps the destructor from unlinking what is now the target.
    temp_.clear();
    return {};
}

void OutputFile::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    // An empty name means no temporary, so calling Discard twice, or after Commit, does nothing.
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

}  // namespace kesh
