// The conversion run: a batch of OPT files through load, geometry, MAT files (with texture
// support) and the 3DO file, each file along one road on one thread, telling what happened
// after every stage. One file at a time unless the settings ask for more.
#pragma once

#include <cstddef>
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

// The stages of one file, in the order the run takes them.
enum class Stage {
    Load,      // reading the OPT file
    Geometry,  // converting the geometry, and fitting it to the engine when asked
    MatFiles,  // writing the textures as MAT files: only with texture support
    Model3do,  // writing the 3DO file
};

// A batch about to be converted.
struct BatchStart {
    int64_t files = 0;
    int stagesPerFile = 0;
    int64_t total = 0;  // stages of the whole batch: files × stagesPerFile
};

// A file about to be converted.
struct FileStart {
    size_t index = 0;  // its place in the batch's input list
    std::string path;  // the input path as the list gives it
};

// A stage of a file done, and how far the batch has come.
struct StageProgress {
    size_t file = 0;  // the file's place in the input list
    Stage stage = Stage::Load;
    int64_t done = 0;   // stages done in the whole batch, this one included
    int64_t total = 0;  // stages of the whole batch, as BatchStart gave it
};

// What happens in a run, told as it happens: the batch starts, then each file starts, has
// each of its stages done in order (all of them, even when a failure left nothing to do in
// one) and is done with its outcome, and the batch ends. The calls come on the thread that
// called RunConversion, a file at a time in input order. A front end overrides what it
// shows.
class RunEvents {
  public:
    virtual ~RunEvents() = default;
    virtual void BatchStarted(const BatchStart& /*batch*/) {}
    virtual void FileStarted(const FileStart& /*file*/) {}
    virtual void StageDone(const StageProgress& /*progress*/) {}
    // Called after the last stage of each file, so a front end can show its messages while
    // the run goes on.
    virtual void FileDone(const FileOutcome& /*outcome*/) {}
    // Called once every file is done; not when a file's conversion threw.
    virtual void BatchDone() {}
};

// Events that nobody watches.
class NoEvents final : public RunEvents {};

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
// calling thread, and `events` hears of each stage as it ends. With more, up to that many
// worker threads convert a file each, each holding one model; what depends on the order of
// the batch (the material prefixes and their clashes, whose 3DO file replaced whose) is
// decided in input order, files that write the same 3DO or MAT files write them in input
// order, and `events` is called on the calling thread only, a file at a time in input
// order, with each file's start and stages just before its FileDone. The files written,
// the report and the events are then those of one file at a time; only the timings
// differ. An exception from a file's conversion is thrown from here at that file's turn to
// be reported, once the files in flight are done.
RunReport RunConversion(const RunSettings& settings, const std::vector<std::string>& inputFiles,
                        RunEvents& events);

}  // namespace kesh
