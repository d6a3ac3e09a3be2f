// A host that loads the library at run time and lets it go again, many times: each load plays a little
// through the symbols it looks up, and once unloaded the library must be gone from the process and must have
// given back all it took, whether the host tore it down first or left that to the unloading.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <kyrel/kyrel.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "memory/allocation_hook.h"
#include "memory/scene_effect.h"

namespace {

constexpr int kWarmUpCycles = 5;
constexpr int kCycles = 200;
constexpr int kFrames = 3;
constexpr double kFrameMs = 33.0;
// The C allocator's own bookkeeping may move a little; the blocks themselves are counted one by one.
constexpr size_t kHeapSlack = 16 * 1024;
// Resident memory also holds pages the allocator keeps for reuse and what the loader keeps of each load, some
// 10 kB a load here; a library left mapped would cost megabytes a load.
constexpr long kResidentSlackKb = 8192;

/// The exports the test plays through, looked up afresh in each load.
struct Exports {
    decltype(&Kyrel_GetVersion) get_version = nullptr;
    decltype(&Kyrel_OpenFileInMemory) open_file_in_memory = nullptr;
    decltype(&Kyrel_LoadEmitter) load_emitter = nullptr;
    decltype(&Kyrel_Update) update = nullptr;
    decltype(&Kyrel_PrepareRenderArrays) prepare_render_arrays = nullptr;
    decltype(&Kyrel_DestroyAll) destroy_all = nullptr;
};

template <class Function>
bool Find(void* library, const char* name, Function& out) {
    out = reinterpret_cast<Function>(dlsym(library, name));
    return out != nullptr;
}

bool FindAll(void* library, Exports& exports) {
    return Find(library, "Kyrel_GetVersion", exports.get_version) &&
           Find(library, "Kyrel_OpenFileInMemory", exports.open_file_in_memory) &&
           Find(library, "Kyrel_LoadEmitter", exports.load_emitter) && Find(library, "Kyrel_Update", exports.update) &&
           Find(library, "Kyrel_PrepareRenderArrays", exports.prepare_render_arrays) &&
           Find(library, "Kyrel_DestroyAll", exports.destroy_all);
}

/// Whether a file of that name is mapped into the process.
bool Mapped(const std::string& file_name) {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) {
        return false;
    }
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof(line), maps) != nullptr) {
        found = std::strstr(line, file_name.c_str()) != nullptr;
    }
    std::fclose(maps);
    return found;
}

long ResidentKb() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return 0;
    }
    char line[256];
    long resident = 0;
    while (std::fgets(line, sizeof(line), status) != nullptr) {
        if (std::sscanf(line, "VmRSS: %ld kB", &resident) == 1) {
            break;
        }
    }
    std::fclose(status);
    return resident;
}

class LibraryReload : public ::testing::Test {
protected:
    /// Loads the library, plays the scene a few frames and draws it once, tears down or not, and unloads it.
    void Cycle(bool tear_down) {
        void* library = dlopen(KYREL_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        Exports kyrel;
        ASSERT_TRUE(FindAll(library, kyrel));
        EXPECT_NE(kyrel.get_version(), nullptr);
        const int file = kyrel.open_file_in_memory(bytes_.data());
        ASSERT_GE(file, 1);
        const int emitter = kyrel.load_emitter(file, "scene");
        ASSERT_GE(emitter, 1);
        for (int frame = 0; frame < kFrames; ++frame) {
            EXPECT_TRUE(kyrel.update(emitter, kFrameMs));
        }
        KYREL_RENDERING_START start{};
        EXPECT_NE(kyrel.prepare_render_arrays(emitter, &start, 1, KYREL_COLOUR_ARGB, true), nullptr);
        if (tear_down) {
            kyrel.destroy_all();
        }
        ASSERT_EQ(dlclose(library), 0) << dlerror();
    }

    const std::vector<uint8_t> bytes_ = memory_scene::SceneBytes();
};

TEST_F(LibraryReload, EachUnloadTakesTheLibraryAndAllItAllocatedAway) {
    const std::string file = KYREL_LIBRARY_FILE;
    const std::string base = file.substr(file.find_last_of('/') + 1);
    for (int cycle = 0; cycle < kWarmUpCycles; ++cycle) {
        Cycle(cycle % 2 == 0);
    }
    ASSERT_FALSE(Mapped(base)) << "the library stays loaded after dlclose, so nothing here tests its unloading";
    const uint64_t attempts = allocation_hook::Attempts();
    const int64_t live = allocation_hook::Live();
    const size_t in_use = mallinfo2().uordblks;
    const long resident = ResidentKb();

    for (int cycle = 0; cycle < kCycles && !HasFatalFailure(); ++cycle) {
        Cycle(cycle % 2 == 0);
    }
    EXPECT_FALSE(Mapped(base));
    EXPECT_GT(allocation_hook::Attempts() - attempts, static_cast<uint64_t>(kCycles));
    EXPECT_EQ(allocation_hook::Live() - live, 0) << "blocks left behind by " << kCycles << " loads";
    // A sanitizer's heap keeps freed memory in quarantine, so the C allocator's figures and the resident size
    // mean something only without one.
    if (allocation_hook::CountsCAllocations()) {
        const size_t now = mallinfo2().uordblks;
        EXPECT_LE(now, in_use + kHeapSlack) << "the heap grew from " << in_use << " to " << now << " bytes";
        EXPECT_LE(ResidentKb(), resident + kResidentSlackKb) << "resident memory began at " << resident << " kB";
    }
}

}  // namespace
