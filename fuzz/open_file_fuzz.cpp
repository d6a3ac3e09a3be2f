// Opens arbitrary bytes as an effect file from a bounded memory stream, walks
// every folder and entry of whatever opens, plays every entry that loads as an
// emitter for a few updates (short and long steps, a walk of its particles and
// its events, a restart and a duplicate), and reads the item record of every
// entry. Nothing may crash, hang, leak or allocate out of proportion to the
// input.

#include <kyrel/kyrel.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "effect/effect_file.h"
#include "effect/emitter_template.h"
#include "effect/folder.h"
#include "effect/record_load_context.h"
#include "effect/record_stream.h"
#include "effect/shared_cache.h"
#include "foundation/result_codes.h"

namespace {

// Item records read per input at the most: an index may list one record many
// times.
constexpr int kMostRecords = 256;

// Deeper trees than this are refused by the reader; the walk stops there too,
// and after this many folders.
constexpr int kDeepestWalk = 300;
constexpr int kMostFolders = 4096;
// Each input plays at most this many entries, and a walk reports at most this
// many particles of a type.
constexpr int kMostEmitters = 32;
constexpr int kMostWalked = 100000;
// Host steps in milliseconds: the start, ordinary frames, a long stall and one
// that takes no time at all.
constexpr double kSteps[] = {16.0, 16.0, 33.0, 250.0, 0.0, 16.0};

void WalkParticles(int emitter) {
    const int leaves = Kyrel_GetEmitterCount(emitter);
    for (int leaf = 0; leaf < leaves; ++leaf) {
        const int handle = Kyrel_GetEmitter(emitter, leaf);
        const int types = Kyrel_GetParticlesTypeCount(handle);
        for (int type = 0; type < types; ++type) {
            if (Kyrel_LockParticlesType(handle, type) != KYREL_RESULT_SUCCESS) {
                continue;
            }
            KYREL_PARTICLE particle{};
            for (int walked = 0; walked < kMostWalked && Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS;
                 ++walked) {
            }
            Kyrel_UnlockParticlesType();
        }
    }
}

void Play(int emitter) {
    for (const double step : kSteps) {
        Kyrel_Update(emitter, step);
        KYREL_EVENT event{};
        while (Kyrel_GetNextEvent(&event) == KYREL_RESULT_SUCCESS) {
        }
        WalkParticles(emitter);
    }
}

// Loads the entry `name` of the current folder and plays it, then, after a
// restart, a duplicate of it that outlives it.
void PlayEntry(int file, const char* name, int& emitters_left) {
    if (--emitters_left < 0) {
        return;
    }
    const int emitter = Kyrel_LoadEmitter(file, name);
    if (emitter < 1) {
        return;
    }
    Play(emitter);
    Kyrel_Restart(emitter);
    const int duplicate = Kyrel_DuplicateEmitter(emitter);
    Kyrel_UnloadEmitter(emitter);
    if (duplicate >= 1) {
        Play(duplicate);
        Kyrel_UnloadEmitter(duplicate);
    }
}

void WalkFolder(int file, int depth, int& folders_left, int& emitters_left) {
    if (depth > kDeepestWalk) {
        return;
    }
    std::vector<std::string> folders;
    std::vector<std::string> entries;
    KYREL_FIND_DATA search{};
    for (const char* name = Kyrel_FindFirst(file, &search, KYREL_SEARCH_ALL); name != nullptr;
         name = Kyrel_FindNext(file, &search)) {
        (search.type == KYREL_ENTRY_FOLDER ? folders : entries).emplace_back(name);
    }
    for (const std::string& entry : entries) {
        PlayEntry(file, entry.c_str(), emitters_left);
    }
    const char* here = Kyrel_GetCurrentFolder(file);
    const std::string current = here ? here : "";
    for (const std::string& folder : folders) {
        if (--folders_left < 0) {
            return;
        }
        // A folder loads as an emitter too.
        PlayEntry(file, folder.c_str(), emitters_left);
        if (Kyrel_SetCurrentFolder(file, folder.c_str()) != KYREL_RESULT_SUCCESS) {
            continue;
        }
        // Only a step down is walked: a name that keeps or leaves the folder would
        // walk in circles.
        const char* there = Kyrel_GetCurrentFolder(file);
        if (there != nullptr && std::string(there).size() > current.size()) {
            WalkFolder(file, depth + 1, folders_left, emitters_left);
        }
        Kyrel_SetCurrentFolder(file, current.empty() ? "//" : current.c_str());
    }
}

// Reads the record an entry points at as its kind says, then those of its
// children and attached entries.
void ReadRecords(Quenvaro::CKyrelFile& file, const Quenvaro::EmitterAT& entry, int& records_left) {
    using namespace Quenvaro;
    if (--records_left < 0 || file.GetStream() == nullptr) {
        return;
    }
    CRecordStream stream(*file.GetStream(), entry.offset);
    if (entry.IsFolder()) {
        CFolder folder;
        folder.Serialize(stream, false);
        for (const auto& child : static_cast<const FolderAT&>(entry).children) {
            ReadRecords(file, *child, records_left);
        }
    } else if (entry.kind == kEntryTemplate) {
        CParticleSystemLib item;
        item.Serialize(stream, false);
        if (!stream.IsDamaged()) {
            item.RefreshConstants(false, false);
        }
    }
    for (const auto& attached : entry.attached) {
        ReadRecords(file, *attached, records_left);
    }
}

// The library's own reading of every entry, below the interface, which loads
// nothing until an emitter asks.
void ReadEveryEntry(const uint8_t* data, size_t size) {
    using namespace Quenvaro;
    CQfxManager cache;
    CKyrelStreamMemory stream;
    stream.Open(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), kStreamRead);
    CKyrelFile file(&cache);
    if (file.OpenStream(&stream, true) != kResultSuccess) {
        return;
    }
    const RecordLoadContext context = file.GetRecordLoadContext();
    const ScopedRecordLoadContext installed(context);
    int records_left = kMostRecords;
    ReadRecords(file, file.GetIndex(), records_left);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A memory stream of length 0 reads without bound, so the empty input has
    // nothing to open.
    if (size == 0 || size > UINT32_MAX) {
        return 0;
    }
    const int stream =
        Kyrel_StreamOpenMemory(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), KYREL_STREAM_READ);
    const int file = Kyrel_OpenStream(stream);
    if (file >= 1) {
        (void)Kyrel_GetFileName(file);
        (void)Kyrel_HasTextures(file);
        const int atlases = Kyrel_GetStaticAtlasCount(file);
        for (int index = 0; index < atlases && index < 64; ++index) {
            KYREL_STATIC_ATLAS atlas{};
            Kyrel_GetStaticAtlas(file, index, &atlas);
        }
        int folders_left = kMostFolders;
        int emitters_left = kMostEmitters;
        WalkFolder(file, 0, folders_left, emitters_left);
        Kyrel_CloseFile(file);
        ReadEveryEntry(data, size);
    }
    Kyrel_DestroyAll();
    return 0;
}
