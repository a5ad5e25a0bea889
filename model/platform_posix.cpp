/*
 * Names pass through as bytes, file identity is the device and inode pair, and error words and
 * kinds come from errno.
 */
#include "model/platform.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kesh {

std::filesystem::path PathFromUtf8(std::string_view name) {
    return std::filesystem::path(name);
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    return path.string();
}

std::string FileNameKey(std::string_view name) {
    return std::string(name);
}

bool NameTheSameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    // A name that stat cannot reach matches nothing, so two missing names are not the same file.
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void UseUtf8Console() {}

std::string SystemErrorText(int systemError) {
    return std::strerror(systemError);
}

bool IsNoSuchFile(int systemError) {
    return systemError == ENOENT || systemError == ENOTDIR;
}

}  // namespace kesh
