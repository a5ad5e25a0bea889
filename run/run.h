// The conversion run: a batch of OPT files through load, geometry, MAT files (with texture
// support) and the 3DO file, each file along one road on one thread, with a progress step
// after every stage. One file at a time unless the settings ask for more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "model/engine_limits.h"
#include "model/paths.h"
#include "model/result.h"
#include "run/settings.h"

namespace kesh {

struct FileOutcome;

// The four operations of a progress bar that the run drives.
class Progress {
  public:
    virtual ~Progress() = default;
    virtual void SetStep(int step) = 0;
    // Lower and upper bound, each 16 bits, as a standard progress control takes them.
    virtual void SetRange(uint16_t lower, uint16_t upper) = 0;
    virtual void Step() = 0;
    virtual void SetPosition(int position) = 0;
    // Called after the last stage of each file with what became of it, so a front end can
    // show its messages while the run goes on.
    virtual void FileDone(const FileOutcome& /*outcome*/) {}
};

// A progress bar that shows nothing.
class NoProgress final : public Progress {
  public:
    void SetStep(int) override {}
    void SetRange(uint16_t, uint16_t) override {}
    void Step() override {}
    void SetPosition(int) override {}
};

// What was read and written for one input file.
struct FileStats {
    int64_t meshes = 0;
    int64_t faces = 0;
    int64_t levels = 0;  // levels of detail
    int64_t textures = 0;
    int64_t matFiles = 0;               // MAT files written
    std::vector<std::string> matPaths;  // their paths, in the order of the textures
    int64_t bytesWritten = 0;           // the 3DO file and the MAT files together
    double seconds = 0.0;
};

// What became of one input file.
struct FileOutcome {
    std::string inputPath;
    std::string outputPath;                   // the 3DO path formed from the input path
    StageResult load;                         // did the input open, was it an OPT (and whole)
    StageResult model3do;                     // was the 3DO written, and why not
    std::vector<OutputFailure> matFailures;   // MAT files that could not be written
    std::vector<LimitWarning> limitWarnings;  // what the target engine will refuse
    // The prefix of its material names (empty when it has no texture); changed when an
    // earlier file of the batch used the one its name gives and unique names were asked for.
    std::string materialPrefix;
    bool materialPrefixChanged = false;
    // The earlier input of the batch that used the prefix this file's name gives.
    std::string materialNamesClashWith;
    // The earlier input of the batch whose 3DO file this file's replaced (two inputs of one
    // name converted into one output folder).
    std::string outputClashWith;
    FileStats stats;
    std::vector<std::string> fitChanges;  // with fitEngine: what fitting changed, one line each
    FitTally fitTally;                    // the same changes, counted

    // The 3DO file was written and every MAT file with it.
    bool converted() const { return load.ok() && model3do.ok() && matFailures.empty(); }
};

struct RunReport {
    StageResult colourMap;  // only with texture support: did the colour map load (and whole)
    std::vector<FileOutcome> files;

    // Every file converted. A colour map that did not load is a warning, not a failure.
    bool allConverted() const;
};

// Whether the colour map of `settings` is fit for a batch: it opens (else CannotOpen) and
// holds all 832 bytes (else the result is marked damaged). Success without texture support.
StageResult CheckColourMap(const RunSettings& settings);

// Stages per file: 4 with texture support, 3 without.
int StagesPerFile(const RunSettings& settings);

// Converts every file of `inputFiles`. The run goes on after any failure; the report says
// what happened to each file.
//
// With `settings.jobs` 1 (or less) the files are converted one after the other on the
// calling thread, and `progress` steps as each stage ends. With more, up to that many
// worker threads convert a file each, each holding one model; what depends on the order of
// the batch (the material prefixes and their clashes, whose 3DO file replaced whose) is
// decided in input order, files that write the same 3DO or MAT files write them in input
// order, and `progress` is called on the calling thread only, a file at a time in input
// order, with each file's steps just before its FileDone. The files written, the report
// and the calls on `progress` are then those of one file at a time; only the timings
// differ. An exception from a file's conversion is thrown from here at that file's turn to
// be reported, once the files in flight are done.
RunReport RunConversion(const RunSettings& settings, const std::vector<std::string>& inputFiles,
                        Progress& progress);

}  // namespace kesh
