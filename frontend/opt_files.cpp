/*
 * Recognises OPT files by a suffix that ignores case, and gathers such files from a folder tree,
 * sorted, for the drop handling.
 */
#include "frontend/opt_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "model/platform.h"

namespace kesh {

bool HasOptSuffix(std::string_view path) {
    constexpr std::string_view kSuffix = ".opt";
    const size_t name = path.find_last_of("/\\") + 1;  // 0 when there is no separator
    // The name after the last separator must be longer than the suffix: "a.opt" has 5 characters
    // and goes on to the comparison, while a bare ".opt" is refused.
    if (path.size() - name <= kSuffix.size()) return false;
    const std::string_view end = path.substr(path.size() - kSuffix.size());
    // Only the path's characters are lowered, against the lower-case suffix, so ".OPT" and ".Opt"
    // match.
    return std::equal(end.begin(), end.end(), kSuffix.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

std::vector<std::string> OptFilesBelow(const std::string& folder, std::error_code& error) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    fs::recursive_directory_iterator entry(PathFromUtf8(folder),
                                           fs::directory_options::skip_permission_denied, error);
    // The first error, on opening or on stepping, ends the walk; what was found before it is still
    // returned, sorted.
    for (; !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        std::error_code typeError;
        const std::string path = Utf8FromPath(entry->path());
        if (HasOptSuffix(path) && entry->is_regular_file(typeError)) found.push_back(path);
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace kesh
