// Fails the allocations of a play one at a time. The play (memory_scene.h) opens a busy effect, loads it,
// gives it physics and atlases, updates and draws it, unloads it and tears the library down; run number N
// fails its Nth allocation and lets every other one through. Each run must end without a crash, an abort or
// a sanitizer's report; must leave nothing allocated once Kyrel_DestroyAll has run; and must leave the library
// able to play the scene again exactly as before. Runs go on until one reaches the end of the play with
// nothing failed. Each run is a child process, so one fault does not hide the next.
//
//     kyrel_allocation_sweep [--first N] [--last N] [--step S] [--jobs J] [--list] [--only N [--trap M]]
//
// --list prints every run that did not end cleanly, not just the first of each kind; a leak is shown with the
// numbers of the allocations that made the blocks left. --only runs one number in this process, for a
// debugger, and --trap stops that run with SIGTRAP at allocation M, which is how a leaked block is traced to
// its maker. The exit status is 0 only when every run ended cleanly.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "memory/allocation_hook.h"
#include "memory/scene_host.h"

namespace {

using memory_scene::kStageCount;
using memory_scene::Outcome;
using memory_scene::Stage;

/// What a run came to, as its child reports it.
enum class Ending : int {
    kClean,         // a failure value where the allocation failed, nothing left over, the library as before
    kSwallowed,     // clean, but the call whose allocation failed answered success
    kPastTheEnd,    // the play had fewer allocations: the sweep is over
    kLeaked,        // blocks were left allocated after Kyrel_DestroyAll
    kNotRecovered,  // the next play did not give what a play gives
    kCrashed,       // no report: a signal, an abort or a sanitizer's exit
    kCount
};
constexpr int kEndingCount = static_cast<int>(Ending::kCount);

constexpr const char* kEndingNames[kEndingCount] = {"clean",  "swallowed",     "past the end",
                                                    "leaked", "not recovered", "crashed"};

bool IsFault(Ending ending) {
    return ending == Ending::kLeaked || ending == Ending::kNotRecovered || ending == Ending::kCrashed;
}

/// The record a child writes into its pipe.
struct Verdict {
    Ending ending = Ending::kCrashed;
    int stage = -1;
    int64_t leaked_blocks = 0;
    /// The allocations, numbered as the run numbers them, that made the first of the blocks left.
    std::array<uint64_t, 4> leaked_attempts{};
    int status = 0;
};

struct Options {
    uint64_t first = 1;
    uint64_t last = UINT64_MAX;
    uint64_t step = 1;
    int jobs = 1;
    uint64_t only = 0;
    uint64_t trap = 0;
    bool list = false;
};

[[noreturn]] void Usage() {
    std::fprintf(
        stderr,
        "usage: kyrel_allocation_sweep [--first N] [--last N] [--step S] [--jobs J] [--list] [--only N [--trap M]]\n");
    std::exit(2);
}

Options ReadOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto number = [&]() -> uint64_t {
            if (i + 1 >= argc) {
                Usage();
            }
            return std::strtoull(argv[++i], nullptr, 10);
        };
        if (argument == "--first") {
            options.first = number();
        } else if (argument == "--last") {
            options.last = number();
        } else if (argument == "--step") {
            options.step = number();
        } else if (argument == "--jobs") {
            options.jobs = static_cast<int>(number());
        } else if (argument == "--only") {
            options.only = number();
        } else if (argument == "--trap") {
            options.trap = number();
        } else if (argument == "--list") {
            options.list = true;
        } else {
            Usage();
        }
    }
    if (options.first == 0 || options.step == 0 || options.jobs < 1) {
        Usage();
    }
    return options;
}

uint64_t Total(const Outcome& outcome) {
    uint64_t total = 0;
    for (const uint64_t attempts : outcome.attempts) {
        total += attempts;
    }
    return total;
}

/// A play that shows the scene: completed, nothing refused, particles walked and indices drawn.
bool Shows(const Outcome& outcome) {
    for (const int refusals : outcome.refusals) {
        if (refusals != 0) {
            return false;
        }
    }
    return outcome.completed && outcome.particles > 0 && outcome.indices > 0;
}

/// Notes how many blocks are left over and which allocations made the first of them.
bool LeftOver(Verdict& verdict, int64_t live_before, uint64_t base) {
    verdict.leaked_blocks = allocation_hook::Live() - live_before;
    if (verdict.leaked_blocks == 0) {
        return false;
    }
    verdict.ending = Ending::kLeaked;
    std::array<uint64_t, 4> made{};
    const size_t found = allocation_hook::LiveBlocksSince(base + 1, made.data(), made.size());
    for (size_t i = 0; i < made.size() && i < found; ++i) {
        verdict.leaked_attempts[i] = made[i] - base;
    }
    return true;
}

/// One run: the play with allocation `number` failed, then a plain play.
Verdict Run(memory_scene::Host& host, const Outcome& reference, uint64_t number, uint64_t trap = 0) {
    Verdict verdict;
    const int64_t live_before = allocation_hook::Live();
    const uint64_t base = allocation_hook::Attempts();
    if (trap != 0) {
        allocation_hook::TrapAttempt(base + trap);
    }
    allocation_hook::FailAttempt(base + number);
    const Outcome injured = host.Play();
    const bool failed = allocation_hook::Failed();
    allocation_hook::FailAttempt(0);
    verdict.stage = injured.failure_stage;
    if (!failed) {
        verdict.ending = Ending::kPastTheEnd;
        return verdict;
    }
    if (LeftOver(verdict, live_before, base)) {
        return verdict;
    }
    const Outcome again = host.Play();
    if (!Shows(again) || again.digest != reference.digest) {
        verdict.ending = Ending::kNotRecovered;
        return verdict;
    }
    if (LeftOver(verdict, live_before, base)) {
        return verdict;
    }
    verdict.ending = injured.failure_reported ? Ending::kClean : Ending::kSwallowed;
    return verdict;
}

/// A run in flight.
struct Child {
    pid_t pid = -1;
    int pipe = -1;
    uint64_t number = 0;
};

Child Start(memory_scene::Host& host, const Outcome& reference, uint64_t number) {
    int ends[2];
    if (pipe(ends) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (pid == 0) {
        close(ends[0]);
        const Verdict verdict = Run(host, reference, number);
        const ssize_t written = write(ends[1], &verdict, sizeof(verdict));
        _exit(written == static_cast<ssize_t>(sizeof(verdict)) ? 0 : 3);
    }
    close(ends[1]);
    return {pid, ends[0], number};
}

Verdict Finish(const Child& child) {
    Verdict verdict;
    const ssize_t got = read(child.pipe, &verdict, sizeof(verdict));
    close(child.pipe);
    int status = 0;
    waitpid(child.pid, &status, 0);
    if (got != static_cast<ssize_t>(sizeof(verdict)) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        verdict = Verdict{};
        verdict.status = status;
    }
    return verdict;
}

std::string Describe(uint64_t number, const Verdict& verdict) {
    char line[160];
    const char* stage = verdict.stage >= 0 ? memory_scene::StageName(static_cast<Stage>(verdict.stage)) : "?";
    if (verdict.ending == Ending::kCrashed) {
        const int signal = WIFSIGNALED(verdict.status) ? WTERMSIG(verdict.status) : 0;
        const int code = WIFEXITED(verdict.status) ? WEXITSTATUS(verdict.status) : -1;
        std::snprintf(line, sizeof(line), "allocation %" PRIu64 ": crashed (signal %d, exit %d)", number, signal, code);
    } else {
        std::snprintf(line, sizeof(line), "allocation %" PRIu64 " (%s): %s", number, stage,
                      kEndingNames[static_cast<int>(verdict.ending)]);
    }
    std::string text = line;
    if (verdict.ending == Ending::kLeaked) {
        text += ", " + std::to_string(verdict.leaked_blocks) + " blocks left, made by";
        for (const uint64_t made : verdict.leaked_attempts) {
            if (made != 0) {
                text += " " + std::to_string(made);
            }
        }
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ReadOptions(argc, argv);
    memory_scene::Host host;

    // The first play makes what lives as long as the program (tables built on first use); the second is the
    // one every run is held against.
    const Outcome warm = host.Play();
    const Outcome reference = host.Play();
    if (!Shows(warm) || !Shows(reference) || warm.digest != reference.digest) {
        std::fprintf(stderr, "the scene does not play: %s, %d particles, %d indices, refusals",
                     reference.completed ? "completed" : "stopped", reference.particles, reference.indices);
        for (int stage = 0; stage < kStageCount; ++stage) {
            std::fprintf(stderr, " %s %d", memory_scene::StageName(static_cast<Stage>(stage)),
                         reference.refusals[static_cast<size_t>(stage)]);
        }
        std::fprintf(stderr, "\n");
        return 1;
    }
    std::printf("allocations of one play (%s):", allocation_hook::CountsCAllocations() ? "new and malloc" : "new");
    for (int stage = 0; stage < kStageCount; ++stage) {
        std::printf(" %s %" PRIu64, memory_scene::StageName(static_cast<Stage>(stage)),
                    reference.attempts[static_cast<size_t>(stage)]);
    }
    std::printf(", total %" PRIu64 "\n", Total(reference));
    if (reference.attempts[static_cast<size_t>(Stage::kLoad)] == 0) {
        std::fprintf(stderr, "the library's allocations do not reach the hook\n");
        return 1;
    }

    if (options.only != 0) {
        const Verdict verdict = Run(host, reference, options.only, options.trap);
        std::printf("%s\n", Describe(options.only, verdict).c_str());
        return IsFault(verdict.ending) ? 1 : 0;
    }

    std::array<int, kEndingCount> endings{};
    std::array<std::array<int, kEndingCount>, kStageCount> by_stage{};
    std::array<bool, kEndingCount> shown{};
    std::vector<Child> running;
    bool over = false;
    uint64_t next = options.first;
    while (!running.empty() || (!over && next <= options.last)) {
        while (!over && next <= options.last && static_cast<int>(running.size()) < options.jobs) {
            running.push_back(Start(host, reference, next));
            next = options.last - next < options.step ? options.last + 1 : next + options.step;
        }
        const Child child = running.front();
        running.erase(running.begin());
        const Verdict verdict = Finish(child);
        const int ending = static_cast<int>(verdict.ending);
        if (verdict.ending == Ending::kPastTheEnd) {
            over = true;
            continue;
        }
        ++endings[static_cast<size_t>(ending)];
        if (verdict.stage >= 0) {
            ++by_stage[static_cast<size_t>(verdict.stage)][static_cast<size_t>(ending)];
        }
        if (verdict.ending != Ending::kClean && (options.list || !shown[static_cast<size_t>(ending)])) {
            shown[static_cast<size_t>(ending)] = true;
            std::printf("  %s\n", Describe(child.number, verdict).c_str());
        }
    }

    int runs = 0;
    for (const int count : endings) {
        runs += count;
    }
    std::printf("%d runs:", runs);
    for (int ending = 0; ending < kEndingCount; ++ending) {
        if (ending != static_cast<int>(Ending::kPastTheEnd)) {
            std::printf(" %s %d", kEndingNames[ending], endings[static_cast<size_t>(ending)]);
        }
    }
    std::printf("\n");
    for (int stage = 0; stage < kStageCount; ++stage) {
        const auto& counts = by_stage[static_cast<size_t>(stage)];
        int failed = 0;
        for (const int count : counts) {
            failed += count;
        }
        if (failed == 0) {
            continue;
        }
        std::printf("  %-8s %5d failed:", memory_scene::StageName(static_cast<Stage>(stage)), failed);
        for (int ending = 0; ending < kEndingCount; ++ending) {
            if (counts[static_cast<size_t>(ending)] != 0) {
                std::printf(" %s %d", kEndingNames[ending], counts[static_cast<size_t>(ending)]);
            }
        }
        std::printf("\n");
    }
    int faults = 0;
    for (int ending = 0; ending < kEndingCount; ++ending) {
        if (IsFault(static_cast<Ending>(ending))) {
            faults += endings[static_cast<size_t>(ending)];
        }
    }
    if (!over && options.last == UINT64_MAX) {
        std::printf("the sweep stopped before the play's end\n");
        return 1;
    }
    return faults == 0 ? 0 : 1;
}
