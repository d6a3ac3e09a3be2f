// Opening an effect file and loading its emitters, as a game does when a level starts: the file opened, every
// entry of its root folder loaded (a folder with its children), then every entry loaded once more, as a game
// loads an effect again for the next explosion. Each round opens the file cold: the library keeps what it read
// of a file ID until it is torn down, so it is torn down after every round, outside the timing.
//
// The benchmark file is opened from memory; effect files named on the command line are opened from their
// paths, each as a benchmark of its own.

#include "open_benchmark.h"

#include <kyrel/kyrel.h>

#include <string>
#include <utility>
#include <vector>

#include "frame_figures.h"
#include "speed_fountain.h"

namespace Quenvaro::benchmarks {

namespace {

struct EffectSource {
    std::vector<uint8_t> image;  // opened from memory when there is no path
    std::string path;

    int Open() const { return path.empty() ? Kyrel_OpenFileInMemory(image.data()) : Kyrel_OpenFile(path.c_str()); }
};

/// The paths of the entries in the file's root folder.
std::vector<std::string> RootEntries(int file) {
    std::vector<std::string> paths;
    KYREL_FIND_DATA search{};
    for (const char* name = Kyrel_FindFirst(file, &search, KYREL_SEARCH_ALL); name != nullptr;
         name = Kyrel_FindNext(file, &search)) {
        paths.push_back(std::string("//") + name);
    }
    return paths;
}

double Microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

void OpenAndLoad(benchmark::State& state, const EffectSource& source) {
    Kyrel_DestroyAll();
    const int probe = source.Open();
    const std::vector<std::string> entries = probe > 0 ? RootEntries(probe) : std::vector<std::string>{};
    Kyrel_DestroyAll();
    if (entries.empty()) {
        state.SkipWithError("the file does not open or holds no entry");
        return;
    }
    std::vector<double> open_us;
    std::vector<double> first_load_us;
    std::vector<double> load_again_us;
    int failed = 0;
    for ([[maybe_unused]] auto _ : state) {
        const Clock::time_point start = Clock::now();
        const int file = source.Open();
        const Clock::time_point opened = Clock::now();
        for (const std::string& entry : entries) {
            failed += Kyrel_LoadEmitter(file, entry.c_str()) > 0 ? 0 : 1;
        }
        const Clock::time_point loaded = Clock::now();
        for (const std::string& entry : entries) {
            failed += Kyrel_LoadEmitter(file, entry.c_str()) > 0 ? 0 : 1;
        }
        const Clock::time_point loaded_again = Clock::now();
        Kyrel_DestroyAll();
        open_us.push_back(Microseconds(opened - start));
        first_load_us.push_back(Microseconds(loaded - opened));
        load_again_us.push_back(Microseconds(loaded_again - loaded));
        state.SetIterationTime(Seconds(loaded_again - start));
    }
    if (failed != 0) {
        state.SkipWithError("an entry does not load");
        return;
    }
    const auto per_entry = 1.0 / static_cast<double>(entries.size());
    state.counters["entries"] = static_cast<double>(entries.size());
    state.counters["open_us"] = Median(open_us);
    state.counters["first_load_us/entry"] = Median(first_load_us) * per_entry;
    state.counters["load_again_us/entry"] = Median(load_again_us) * per_entry;
}

void RegisterOpen(const std::string& name, EffectSource source) {
    benchmark::RegisterBenchmark(("open/" + name).c_str(),
                                 [source = std::move(source)](benchmark::State& state) { OpenAndLoad(state, source); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

void RegisterOpenBenchmarks(int argc, char** argv) {
    RegisterOpen("benchmark_file", EffectSource{BuildSpeedEffect(), {}});
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        RegisterOpen(path.substr(path.find_last_of('/') + 1), EffectSource{{}, path});
    }
}

}  // namespace Quenvaro::benchmarks
