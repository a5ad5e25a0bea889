/*
 * Turns dropped paths into OPT files: folders are searched through OptFilesBelow, other paths
 * count only by their suffix, and a filesystem error makes a path add nothing.
 */
#include "frontend/dropped_files.h"

#include <filesystem>
#include <system_error>

#include "frontend/opt_files.h"
#include "model/platform.h"

namespace kesh {

bool MayHoldOptFiles(const std::string& path) {
    std::error_code error;
    return HasOptSuffix(path) || std::filesystem::is_directory(PathFromUtf8(path), error);
}

std::vector<std::string> OptFilesIn(const std::vector<std::string>& paths) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code error;
        // The folder test comes first, so a folder whose name ends in .opt is searched rather than
        // added; the error of each folder's search is dropped.
        if (!fs::is_directory(PathFromUtf8(path), error)) {
            if (HasOptSuffix(path)) files.push_back(path);
            continue;
        }
        const std::vector<std::string> found = OptFilesBelow(path, error);
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

}  // namespace kesh
