#include "cli/terminal_progress.h"

#include <algorithm>

#include "cli/options.h"
#include "frontend/run_messages.h"

namespace kesh {

namespace {

constexpr int kBarWidth = 30;
constexpr size_t kNameWidth = 36;

}  // namespace

TerminalProgress::TerminalProgress(std::FILE* out, const std::vector<std::string>& files, bool bar,
                                   Verbosity verbosity)
    : out_(out), files_(files), bar_(bar), verbosity_(verbosity) {}

void TerminalProgress::BatchStarted(const BatchStart& batch) {
    done_ = 0;
    total_ = batch.total;
    Draw();
}

void TerminalProgress::StageDone(const StageProgress& progress) {
    done_ = progress.done;
    total_ = progress.total;
    Draw();
}

void TerminalProgress::BatchDone() {
    // The summary follows on the bar's line: clear it instead of drawing a full bar.
    Clear();
}

void TerminalProgress::FileDone(const FileOutcome& outcome) {
    for (const std::string& failure : FailuresOnCommandLine(outcome))
        Print(outcome.inputPath + ": " + failure);
    if (verbosity_ == Verbosity::Verbose) {
        for (const std::string& change : outcome.fitChanges)
            Print(outcome.inputPath + ": " + change);
    } else if (verbosity_ == Verbosity::Normal) {
        // One line a file: a model of many meshes changes in dozens of places.
        const std::string fitted = DescribeFit(outcome.fitTally);
        if (!fitted.empty()) Print(outcome.inputPath + ": " + fitted + "; -v lists each change");
    }
    if (verbosity_ >= Verbosity::Problems) {
        for (const FileWarning& warning : WarningsOf(outcome))
            Print(outcome.inputPath + ": warning: " + Describe(warning));
    }
    if (verbosity_ == Verbosity::Verbose) {
        for (const std::string& line : DescribeWork(outcome))
            Print(line);
    }
}

void TerminalProgress::Print(const std::string& line) {
    const bool redraw = drawn_;
    Clear();
    std::fprintf(out_, "%s\n", line.c_str());
    if (redraw) Draw();
    std::fflush(out_);
}

void TerminalProgress::Clear() {
    if (!drawn_) return;
    std::fprintf(out_, "\r\033[K");
    std::fflush(out_);
    drawn_ = false;
}

void TerminalProgress::Draw() {
    if (!bar_ || files_.empty()) return;
    const int64_t total = static_cast<int64_t>(files_.size());
    // Every file has the same number of stages: each multiple of them done is a file done.
    const int64_t stagesPerFile = std::max<int64_t>(total_ / total, 1);
    const int64_t done = std::clamp<int64_t>(done_ / stagesPerFile, 0, total);
    const int filled = static_cast<int>(done * kBarWidth / total);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), '-');
    std::string name = files_[static_cast<size_t>(std::min(done, total - 1))];
    // A line longer than the terminal would wrap, and '\r' could no longer clear it.
    if (name.size() > kNameWidth) name = "..." + name.substr(name.size() - (kNameWidth - 3));
    std::fprintf(out_, "\r\033[K[%s] %lld/%lld %s", bar.c_str(), static_cast<long long>(done),
                 static_cast<long long>(total), name.c_str());
    std::fflush(out_);
    drawn_ = true;
}

}  // namespace kesh
