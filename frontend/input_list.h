// The dialog's list of input files: the full paths in the order added, each row's file name,
// and what the last run made of it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "frontend/run_summary.h"

namespace kesh {

// The file name shown for a path: the text after its last '/' or '\', the whole path when
// it has neither.
std::string DisplayName(const std::string& path);

// The texts of one row of the list.
struct InputRow {
    std::string name;    // the file name
    std::string result;  // empty until a run has converted the file
    std::string tip;     // the full path until then; afterwards the run's tooltip
};

// Entry n of paths() is the file of row n of rows(); both always hold the same files in the
// same order. Files are never de-duplicated: a file added twice is converted twice.
class InputList {
  public:
    // Appends the paths, in their order, with no result. The current directory becomes the
    // folder of the first, where the next run's MAT files land (as after a file picker).
    // Returns the row of the first path added.
    size_t Add(const std::vector<std::string>& paths);

    // Removes the rows named, in any order; repeated and unknown rows are ignored.
    void Remove(std::vector<size_t> rows);

    void Clear();

    // Gives row n the result and tooltip of summary file n; rows the summary does not cover
    // (none, when the list and the run agree) show no result.
    void ShowResults(const RunSummary& summary);

    const std::vector<std::string>& paths() const { return paths_; }
    const std::vector<InputRow>& rows() const { return rows_; }
    size_t size() const { return paths_.size(); }
    bool empty() const { return paths_.empty(); }

  private:
    std::vector<std::string> paths_;
    std::vector<InputRow> rows_;
};

}  // namespace kesh
