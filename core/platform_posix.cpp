/*
 * POSIX forms of the platform helpers: paths and UTF-8 text pass through unchanged, the console
 * needs no setup, and error codes become strerror text.
 */
#include "core/platform.h"

#include <cerrno>
#include <cstring>

namespace kesh {

std::filesystem::path PathFromUtf8(std::string_view name) {
    return std::filesystem::path(name);
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    return path.string();
}

// The name is its own key, so names differing only in case stay distinct.
std::string FileNameKey(std::string_view name) {
    return std::string(name);
}

void UseUtf8Console() {}

std::string SystemErrorText(int systemError) {
    return std::strerror(systemError);
}

bool IsNoSuchFile(int systemError) {
    return systemError == ENOENT || systemError == ENOTDIR;
}

}  // namespace kesh
