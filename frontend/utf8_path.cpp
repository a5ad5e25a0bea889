/*
 * Converts between UTF-8 text and filesystem paths: on Windows through std::u8string, so the bytes
 * are read and written as UTF-8; elsewhere the bytes pass unchanged.
 */
#include "frontend/utf8_path.h"

namespace kesh {

std::filesystem::path PathFromUtf8(const std::string& text) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(text);
#endif
}

std::string Utf8FromPath(const std::filesystem::path& path) {
#ifdef _WIN32
    // Copying the char8_t units into a plain std::string keeps each byte as it is.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

}  // namespace kesh
