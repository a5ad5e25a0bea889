// The JSON report of a kesh-convert run (--report).
#pragma once

#include <string>
#include <vector>

#include "run/run.h"

namespace kesh {

// What the command line asked of a run, as the report lists it beside the settings.
struct RunOptions {
    RunSettings settings;
    std::string scaleText;  // --scale as given
    bool recursive = false;
    bool strict = false;
};

// The report as JSON text: the program and its version, the options of the run, the warnings
// about the run itself (`runWarnings`), one object per input with its paths, outcome, error,
// what was read and written (the MAT files by path) and each warning with its kind and
// numbers, and the totals. Ends with a line end.
std::string ReportJson(const RunReport& report, const RunOptions& options,
                       const std::vector<std::string>& runWarnings, double seconds);

}  // namespace kesh
