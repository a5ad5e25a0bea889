#include "frontend/input_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "model/paths.h"
#include "model/platform.h"

namespace kesh {

std::string DisplayName(const std::string& path) {
    return std::string(BaseName(path));
}

size_t InputList::Add(const std::vector<std::string>& paths) {
    const size_t first = paths_.size();
    for (const std::string& path : paths) {
        paths_.push_back(path);
        rows_.push_back({DisplayName(path), {}, path});
    }
    if (paths.empty()) return first;
    // A picker leaves the current directory in the folder of the chosen files; the MAT files
    // of the next run are created there, beside the models.
    const std::filesystem::path folder = PathFromUtf8(paths.front()).parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::current_path(folder, error);
    }
    return first;
}

void InputList::Remove(std::vector<size_t> rows) {
    // From the last row up, so that the rows still to go keep their numbers.
    std::sort(rows.rbegin(), rows.rend());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const size_t row : rows) {
        if (row >= paths_.size()) continue;
        paths_.erase(paths_.begin() + static_cast<std::ptrdiff_t>(row));
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
    }
}

void InputList::Clear() {
    paths_.clear();
    rows_.clear();
}

void InputList::ShowResults(const RunSummary& summary) {
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (i < summary.files.size()) {
            rows_[i].result = summary.files[i].result;
            rows_[i].tip = summary.files[i].tip;
        } else {
            rows_[i].result.clear();
            rows_[i].tip = paths_[i];
        }
    }
}

}  // namespace kesh
