// File names are UTF-8 text inside the front ends, on every system.
#pragma once

#include <filesystem>
#include <string>

namespace kesh {

// The path that the UTF-8 text `text` names. On Linux the bytes are the name as they are,
// also when they are not valid UTF-8.
std::filesystem::path PathFromUtf8(const std::string& text);

// The UTF-8 text of `path`.
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace kesh
