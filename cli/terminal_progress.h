// What kesh-convert shows while a run goes on: each file's messages as soon as the file is
// done and, on a terminal, a one-line progress bar below them, redrawn after every stage.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "run/run.h"

namespace kesh {

enum class Verbosity {
    Quiet,     // failures only
    Problems,  // failures and warnings: quiet, when warnings fail the run
    Normal,    // failures, warnings and what fitting changed, in one line a file
    Verbose,   // also each change fitting made, and what was read and written
};

// The bar counts the files done, from the stages the run says are done of how many, and
// names the file at work: after a file's last stage, the next one of the batch.
class TerminalProgress final : public RunEvents {
  public:
    // Writes to `out`; draws the bar only when `bar` is set (for a terminal). `files` is the
    // run's list of input files, which names the file at work on the bar.
    TerminalProgress(std::FILE* out, const std::vector<std::string>& files, bool bar,
                     Verbosity verbosity);

    void BatchStarted(const BatchStart& batch) override;
    void StageDone(const StageProgress& progress) override;
    void FileDone(const FileOutcome& outcome) override;
    void BatchDone() override;

    // Prints one line above the bar.
    void Print(const std::string& line);

  private:
    void Draw();
    void Clear();

    std::FILE* out_;
    const std::vector<std::string>& files_;
    bool bar_;
    Verbosity verbosity_;
    int64_t done_ = 0;   // stages done in the batch
    int64_t total_ = 0;  // stages of the batch
    bool drawn_ = false;
};

}  // namespace kesh
