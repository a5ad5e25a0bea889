// Whole conversions of a large generated model: read, geometry pass, 3DO text, and the MAT
// stage. Throughput is counted in bytes of 3DO text (or MAT files); peak memory is reported
// as the process's maximum resident set size.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "geometry/geometry.h"
#include "model/model.h"
#include "opt/load_opt.h"
#include "test_support/large_model.h"
#include "textures/colour_map.h"
#include "textures/mat_writer.h"
#include "writer3do/writer3do.h"

namespace {

using kesh::OptModel;

// Built on the first call from the default shape and kept in a function-local static, so every
// benchmark shares one copy and the generation cost falls outside every timed loop.
const std::vector<uint8_t>& LargeOpt() {
    static const std::vector<uint8_t> bytes = kesh::bench::MakeLargeOpt({});
    return bytes;
}

// getrusage reports the peak resident size since the process started. Benchmarks run earlier in
// the same process therefore count too, and the figure never goes down from one benchmark to the
// next. Dividing KiB by 1024 gives MiB.
double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

std::string ScratchPath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

// Throughput is the output size times the iteration count, which assumes every iteration writes
// the same bytes. For example, 4,000,000 bytes over 10 iterations is reported as 40 MB processed.
// The input and output counters use decimal megabytes.
void Publish(benchmark::State& state, size_t bytesOut) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesOut));
    state.counters["input_MB"] = static_cast<double>(LargeOpt().size()) / 1e6;
    state.counters["output_MB"] = static_cast<double>(bytesOut) / 1e6;
    state.counters["peak_RSS_MiB"] = PeakResidentMiB();
}

void BM_LoadOpt(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = LargeOpt();
    for (auto _ : state) {
        // A fresh model in each iteration makes every load start from an empty OptModel.
        OptModel model;
        benchmark::DoNotOptimize(LoadOptBytes(model, bytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadOpt)->Unit(benchmark::kMillisecond);

// The OPT is loaded once, outside the loop. With timing paused, each iteration then copies the
// loaded model, so every timed ConvertGeometry call gets the same freshly loaded input, whatever
// the previous call did to its own copy.
void BM_ConvertGeometry(benchmark::State& state) {
    OptModel loaded;
    LoadOptBytes(loaded, LargeOpt());
    for (auto _ : state) {
        state.PauseTiming();
        OptModel model = loaded;
        state.ResumeTiming();
        ConvertGeometry(model, 0.00243902f);
        // Keeps the call's result observable so the conversion cannot be optimised away.
        benchmark::DoNotOptimize(model.radius);
    }
}
BENCHMARK(BM_ConvertGeometry)->Unit(benchmark::kMillisecond);

void BM_Format3DO(benchmark::State& state) {
    OptModel model;
    LoadOptBytes(model, LargeOpt());
    ConvertGeometry(model, 0.00243902f);
    // Only the formatting is timed. The size comes from the last iteration, since every iteration
    // formats the same converted model.
    size_t size = 0;
    for (auto _ : state) {
        const std::string text = kesh::Format3DO(model, "large.3do", 3);
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Format3DO)->Unit(benchmark::kMillisecond);

// The run of one file without textures: load from the disk, convert, write the 3DO.
void BM_WholeConversion(benchmark::State& state) {
    const std::string input = ScratchPath("kesh-bench-large.opt");
    const std::string output = ScratchPath("kesh-bench-large.3do");
    {
        std::FILE* f = std::fopen(input.c_str(), "wb");
        std::fwrite(LargeOpt().data(), 1, LargeOpt().size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        OptModel model;
        LoadOpt(model, input.c_str());
        ConvertGeometry(model, 0.00243902f);
        benchmark::DoNotOptimize(kesh::Write3DO(model, output, "larg", 3));
    }
    // Read after the loop, this is the size of the file the final iteration wrote.
    const size_t size = std::filesystem::file_size(output);
    Publish(state, size);
    std::filesystem::remove(input);
    std::filesystem::remove(output);
}
BENCHMARK(BM_WholeConversion)->Unit(benchmark::kMillisecond);

// The MAT stage alone: 20 textures of 256 x 256 matched to a colour map and written.
void BM_WriteMATs(benchmark::State& state) {
    OptModel model;
    LoadOptBytes(model, LargeOpt());
    kesh::ColourMap colourMap;
    // Fills all 768 entries with i * 37 truncated to a byte. For example, i = 7 gives 259, which
    // is stored as 3.
    for (int i = 0; i < 768; ++i)
        colourMap.entries[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kesh-bench-mats";
    std::filesystem::create_directories(dir);
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current directory is switched to the scratch folder for the loop, and the loop's output
    // is measured as the total size of what that folder holds afterwards.
    std::filesystem::current_path(dir);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kesh::WriteMATs(model, colourMap, "larg"));
    }
    size_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        bytes += entry.file_size();
    // The previous directory is restored before the folder is removed, so the process is not left
    // inside a deleted directory.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["textures"] = static_cast<double>(model.textures.size());
}
BENCHMARK(BM_WriteMATs)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
