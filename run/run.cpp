// The road of one file (ConvertFile: load, geometry and fitting, the file's turn in the
// batch, its MAT files and its 3DO file) and the batch around it (RunConversion), which tells
// the front end what happened as it happens.
#include "run/run.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "fit/fit.h"
#include "geometry/geometry.h"
#include "model/model.h"
#include "model/platform.h"
#include "model/read_file.h"
#include "opt/load_opt.h"
#include "opt/opt_check.h"
#include "run/batch_order.h"
#include "textures/colour_map.h"
#include "textures/mat_writer.h"
#include "writer3do/material_name.h"
#include "writer3do/writer3do.h"

namespace kesh {

namespace {

// Reads the input as LoadOpt does, and tells a file that is not an OPT model from a damaged
// one, or from one without faces, while its bytes are at hand.
StageResult LoadInput(OptModel& model, const std::string& path) {
    FileBytes file;
    if (StageResult read = ReadFile(path.c_str(), file); !read) return read;
    StageResult loaded = LoadOptBytes(model, file.span());
    if (const NotOptReason why = WhyNotOpt(file.span(), model, loaded); why != NotOptReason::None) {
        return NotOpt(why);
    }
    loaded.noFaces = HoldsNoFaces(model);
    return loaded;
}

bool SameFile(const std::string& a, const std::string& b) {
    return a == b || NameTheSameFile(a, b);
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The material prefixes of a batch, each with the first input that used it. Compared
// without regard to case: the game's file systems do not tell "Corv" from "corv". On
// Windows, where the MAT files named by two prefixes are one file when the system's file
// names say so, a prefix is compared as a file name too (so "ÉCLA" is "écla" there).
class PrefixRegistry {
  public:
    // The first input that used `prefix`, or null.
    const std::string* UserOf(const std::string& prefix) const {
        const auto found = users_.find(Key(prefix));
        return found == users_.end() ? nullptr : &found->second;
    }
    void Add(const std::string& prefix, const std::string& input) {
        users_.emplace(Key(prefix), input);
    }
    // A prefix no file has used: the first three characters of `prefix` and a digit or a
    // letter, then the first two and two of them; empty when every one is taken.
    std::string FreeVariant(const std::string& prefix) const {
        static constexpr std::string_view kSymbols = "0123456789abcdefghijklmnopqrstuvwxyz";
        for (size_t kept : {size_t{3}, size_t{2}}) {
            const std::string stem = prefix.substr(0, std::min(kept, prefix.size()));
            const size_t free = 4 - stem.size();
            size_t combinations = 1;
            for (size_t k = 0; k < free; ++k)
                combinations *= kSymbols.size();
            for (size_t n = 0; n < combinations; ++n) {
                std::string candidate = stem;
                for (size_t k = 0, rest = n; k < free; ++k, rest /= kSymbols.size())
                    candidate += kSymbols[rest % kSymbols.size()];
                if (UserOf(candidate) == nullptr) return candidate;
            }
        }
        return {};
    }

  private:
    static std::string Key(const std::string& prefix) { return FileNameKey(Lower(prefix)); }

    std::map<std::string, std::string> users_;
};

// Chooses the material prefix of the writers: the one the output name gives, or, for a model
// with textures and unique names asked for, a free one when an earlier file used that.
std::string ChoosePrefix(const RunSettings& settings, PrefixRegistry& prefixes, bool hasTextures,
                         FileOutcome& outcome) {
    std::string own = MaterialPrefix(BaseName(outcome.outputPath));
    if (!hasTextures) return own;
    outcome.materialPrefix = own;
    // The same input given twice writes the same MAT files again: no clash.
    const std::string* earlier = prefixes.UserOf(outcome.materialPrefix);
    if (earlier != nullptr && !SameFile(*earlier, outcome.inputPath)) {
        outcome.materialNamesClashWith = *earlier;
        const std::string free =
            settings.uniqueMatNames ? prefixes.FreeVariant(outcome.materialPrefix) : std::string();
        if (!free.empty()) {
            outcome.materialPrefix = free;
            outcome.materialPrefixChanged = true;
        }
    }
    prefixes.Add(outcome.materialPrefix, outcome.inputPath);
    return outcome.materialPrefix;
}

// The folder entry that a write of `path` replaces, named the same way however the batch
// spells the path: its folder resolved, its own name kept, since an output replaces a link
// of its name rather than writing through it; in the form in which two names of one file
// compare equal (on Windows whatever their case).
std::string OutputEntry(const std::string& path) {
    const std::filesystem::path entry = PathFromUtf8(path);
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(
        entry.has_parent_path() ? entry.parent_path() : std::filesystem::path("."), error);
    return FileNameKey(error ? path : Utf8FromPath(folder / entry.filename()));
}

// Records the input that wrote the outcome's 3DO file, and notes the earlier input whose
// file it replaced. The same input given twice replaces nothing of value. Paths are
// compared as the file system compares them: on Windows without regard to case, so that
// c1/ship.opt and c2/SHIP.opt written into one folder are seen to replace each other.
void NoteOutputUser(std::map<std::string, std::string>& users, FileOutcome& outcome) {
    // The entry, not the file it may link to: a later write replaces a link itself. Its
    // name is not resolved by opening it, which would make a concurrent replace fail on
    // Windows.
    const auto [found, added] = users.emplace(OutputEntry(outcome.outputPath), outcome.inputPath);
    if (added || SameFile(found->second, outcome.inputPath)) return;
    outcome.outputClashWith = found->second;
    found->second = outcome.inputPath;
}

// Counts what was read, and what the writers say they wrote.
void CountWork(const OptModel& model, const std::vector<WrittenFile>& mats,
               const WrittenFile& model3do, FileOutcome& outcome) {
    FileStats& stats = outcome.stats;
    if (!outcome.load.ok()) return;  // nothing was read, and so nothing written
    stats.meshes = static_cast<int64_t>(model.meshes.size());
    for (const OptMesh& mesh : model.meshes)
        stats.faces += static_cast<int64_t>(mesh.faces.size());
    stats.levels = static_cast<int64_t>(model.lodMeshes.size());
    stats.textures = static_cast<int64_t>(model.textures.size());
    if (model3do.result.ok()) stats.bytesWritten += model3do.bytes;
    for (const WrittenFile& mat : mats) {
        if (!mat.result.ok()) continue;
        ++stats.matFiles;
        stats.matPaths.push_back(mat.path);
        stats.bytesWritten += mat.bytes;
    }
}

// What the files of one run share. The order-dependent decisions (the prefixes) are
// taken in each file's turn of `order`, one file at a time.
struct Batch {
    const RunSettings& settings;
    const std::vector<std::string>& inputs;
    const ColourMap* colourMap;  // only with texture support
    BatchOrder order;
    PrefixRegistry prefixes;
};

// The stages of every file of a run, in order.
std::vector<Stage> StagesOf(const RunSettings& settings) {
    if (settings.allowTextures)
        return {Stage::Load, Stage::Geometry, Stage::MatFiles, Stage::Model3do};
    return {Stage::Load, Stage::Geometry, Stage::Model3do};
}

// The outputs a file writes, as BatchOrder names them: its 3DO file and, with textures, its
// material prefix (compared as the registry compares prefixes), which stands for all of its
// MAT files in the batch's one MAT folder.
std::vector<std::string> OutputsOf(const Batch& batch, const OptModel& model,
                                   const std::string& entry3do, const std::string& prefix) {
    std::vector<std::string> outputs = {"3do " + entry3do};
    if (batch.colourMap != nullptr && !model.textures.empty())
        outputs.push_back("mat " + Lower(prefix));
    return outputs;
}

// The road of one file: load, geometry (and fitting), its turn for what depends on the
// earlier files, then the MAT files and the 3DO file, once every earlier file that writes
// one of them has. `stageDone` is called after each stage, in the order of the stages,
// `StagesPerFile` times in all.
FileOutcome ConvertFile(Batch& batch, size_t index, const std::function<void(Stage)>& stageDone) {
    const RunSettings& settings = batch.settings;
    const auto start = std::chrono::steady_clock::now();
    FileOutcome outcome;
    outcome.inputPath = batch.inputs[index];
    outcome.outputPath = OutputPathFor(outcome.inputPath, settings.outputDir);
    const std::vector<Stage> stages = StagesOf(settings);
    if (SameFile(outcome.inputPath, outcome.outputPath)) {
        // Nothing is read or written: the input stays as it is.
        outcome.model3do = Fail(Failure::OutputIsInput);
        batch.order.TakeTurn(index, [] { return std::vector<std::string>(); });
        batch.order.DoneWriting(index);
        for (const Stage stage : stages)
            stageDone(stage);
    } else {
        OptModel model;
        model.textureGroup = settings.textureGroup;
        model.lodCount = 1;
        model.paletteOffset = settings.paletteOffset;
        model.readPixels = settings.allowTextures;

        outcome.load = LoadInput(model, outcome.inputPath);
        const bool loadedTextures = !model.textures.empty();
        stageDone(Stage::Load);
        // Nothing of a file that is not an OPT model is written, not even a 3DO of empty
        // meshes: the 3DO fails for the reason the load did, so no front end reports it.
        const bool notOpt = outcome.load.failure == Failure::NotOpt;
        if (!notOpt) {
            ConvertGeometry(model, settings.scale);
            if (settings.fitEngine) {
                FitReport fitted = FitToEngine(model, settings.maxGeo);
                outcome.fitChanges = std::move(fitted.changes);
                outcome.fitTally = fitted.tally;
            }
            stageDone(Stage::Geometry);
        }

        const std::string entry3do = OutputEntry(outcome.outputPath);
        std::string prefix;
        const std::vector<size_t> earlierWriters = batch.order.TakeTurn(index, [&] {
            prefix = ChoosePrefix(settings, batch.prefixes, loadedTextures, outcome);
            return notOpt ? std::vector<std::string>() : OutputsOf(batch, model, entry3do, prefix);
        });

        if (notOpt) {
            outcome.model3do = outcome.load;
            batch.order.DoneWriting(index);
            for (size_t s = 1; s < stages.size(); ++s)
                stageDone(stages[s]);
        } else {
            batch.order.WaitForWriters(earlierWriters);
            std::vector<WrittenFile> mats;
            if (batch.colourMap != nullptr) {
                mats = WriteMATs(model, *batch.colourMap, prefix, settings.matDir, settings.dither);
                for (const WrittenFile& mat : mats) {
                    if (!mat.result.ok()) outcome.matFailures.push_back({mat.path, mat.result});
                }
                stageDone(Stage::MatFiles);
            }
            const WrittenFile written3do =
                Write3DO(model, outcome.outputPath, prefix, settings.maxGeo);
            batch.order.DoneWriting(index);
            outcome.model3do = written3do.result;
            if (outcome.model3do.ok()) {
                outcome.limitWarnings = CheckEngineLimits(model, settings.maxGeo);
                for (const LimitWarning& name : CheckNameLength(BaseName(outcome.outputPath)))
                    outcome.limitWarnings.push_back(name);
            }
            CountWork(model, mats, written3do, outcome);
            stageDone(Stage::Model3do);
        }
    }  // the model and everything it owns is released here
    outcome.stats.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

}  // namespace

bool RunReport::allConverted() const {
    for (const FileOutcome& file : files) {
        if (!file.converted()) return false;
    }
    return true;
}

StageResult CheckColourMap(const RunSettings& settings) {
    if (!settings.allowTextures) return {};
    ColourMap map;
    return map.Load(settings.colourMapFile.c_str());
}

int StagesPerFile(const RunSettings& settings) {
    return static_cast<int>(StagesOf(settings).size());
}

RunReport RunConversion(const RunSettings& settings, const std::vector<std::string>& inputFiles,
                        RunEvents& events) {
    RunReport report;

    // One colour map for the whole batch; it starts cleared, so a map that fails to load
    // still gives defined MAT files.
    std::unique_ptr<ColourMap> colourMap;
    if (settings.allowTextures) {
        colourMap = std::make_unique<ColourMap>();
        report.colourMap = colourMap->Load(settings.colourMapFile.c_str());
    }

    const int64_t files = static_cast<int64_t>(inputFiles.size());
    const int stages = StagesPerFile(settings);
    const int64_t total = files * stages;
    events.BatchStarted({files, stages, total});

    Batch batch{settings, inputFiles, colourMap.get(), BatchOrder(inputFiles.size()), {}};
    std::map<std::string, std::string> outputUsers;  // each 3DO path with its latest input
    int64_t done = 0;
    const auto startFile = [&](size_t index) { events.FileStarted({index, inputFiles[index]}); };
    const auto stageDone = [&](size_t index, Stage stage) {
        events.StageDone({index, stage, ++done, total});
    };
    const auto reportFile = [&](FileOutcome& outcome) {
        if (outcome.model3do.ok()) NoteOutputUser(outputUsers, outcome);
        events.FileDone(outcome);
        report.files.push_back(std::move(outcome));
    };
    report.files.reserve(inputFiles.size());

    const size_t jobs =
        std::min(static_cast<size_t>(std::max(settings.jobs, 1)), inputFiles.size());
    if (jobs <= 1) {
        for (size_t index = 0; index < inputFiles.size(); ++index) {
            startFile(index);
            FileOutcome outcome =
                ConvertFile(batch, index, [&](Stage stage) { stageDone(index, stage); });
            reportFile(outcome);
        }
    } else {
        // Each file's outcome and the stages it did wait in its slot until the files before
        // it are reported; the events are those of one file at a time, only later.
        std::vector<FileOutcome> outcomes(inputFiles.size());
        std::vector<std::vector<Stage>> stagesDone(inputFiles.size());
        ConvertInParallel(
            inputFiles.size(), jobs, batch.order,
            [&](size_t index) {
                outcomes[index] = ConvertFile(
                    batch, index, [&](Stage stage) { stagesDone[index].push_back(stage); });
            },
            [&](size_t index) {
                startFile(index);
                for (const Stage stage : stagesDone[index])
                    stageDone(index, stage);
                reportFile(outcomes[index]);
            });
    }

    events.BatchDone();
    return report;
}

}  // namespace kesh
