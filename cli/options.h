// The command line of kesh-convert: the readings of its option values and of its FILE
// arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/run.h"
#include "run/settings.h"

namespace kesh {

// The texture group named by `text`: red, gold, blue, green (any case) or 0..3.
std::optional<int32_t> ParseGroup(const std::string& text);

// Why `text` is refused as the value of --scale: it is not wholly a decimal or hexadecimal
// number as the C library reads one (empty, letters, a decimal comma, trailing junk), or it
// is not finite as a 32-bit float (inf, nan, 1e39), which would write a model of nothing but
// infinities. Leading and trailing blanks are allowed. Empty when the text is a scale, e.g.
// "1e-3", ".5", "+2", "0x1p-8".
std::string ScaleProblem(const std::string& text);

// Why `text` is refused as the value of --max-geo: it is not wholly a decimal integer (an
// optional sign, digits, blanks around them), or it lies outside the 32-bit range. Empty
// when it is one; a negative value means every geometry set.
std::string MaxGeoProblem(const std::string& text);

// Why `text` is refused as the value of -j/--jobs: it is not wholly a decimal integer, or
// it is below 1 or beyond the 32-bit range. Empty when it is a number of files at once.
std::string JobsProblem(const std::string& text);

// The number of files converted at once without -j: one per processor, at least 1.
int DefaultJobs();

// A warning for a --max-geo value that writes no geometry set at all; empty otherwise.
std::string MaxGeoWarning(int32_t maxGeo);

// The input files that the FILE arguments stand for, with any warnings about them.
struct InputList {
    std::vector<std::string> files;
    std::vector<std::string> warnings;
};

// Every argument as it is, except that with `recursive` a folder stands for every file below
// it whose name ends in ".opt" in any case, in sorted order (a folder with none gets a
// warning). Without `recursive` a folder stays an argument, which the run reports.
InputList ExpandInputs(const std::vector<std::string>& arguments, bool recursive);

// The failures of one file in kesh-convert's words: those of FailuresOf, except that a
// folder named without -r says "a folder, not an OPT file; -r converts the OPT files below
// it".
std::vector<std::string> FailuresOnCommandLine(const FileOutcome& file);

// Creates `folder` and its parents when missing; an error text for `option` when it cannot,
// e.g. "--output-dir out: cannot create the folder: Permission denied". Empty on success.
std::string MakeFolder(const std::string& option, const std::string& folder);

// Whether files can be created in `folder` ("" for the current one), proved by creating and
// removing a file of a name no other file has there. The reason when they cannot, e.g.
// "Permission denied"; empty when they can.
std::string WhyNotWritable(const std::string& folder);

}  // namespace kesh
