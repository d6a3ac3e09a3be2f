// Opens arbitrary bytes as an effect file from a bounded memory stream, walks
// every folder and entry of whatever opens, and plays every entry that loads
// as an emitter as a host would: a few updates (short and long steps, a walk
// of its particles and its events), its frames put in atlases whose changes
// are read through, and a drawing in every layout the interface offers (one
// interleaved array or one per attribute, 2- and 4-byte indices, each colour
// order); then the same again with interpolation switched and the particles
// sorted, after a restart and on a duplicate. Quads, ribbons and meshes are
// drawn as the file's particle types ask. The input's length also chooses
// whether the host draws by material and with a z-buffer. It reads the item
// record of every entry as well. Nothing may crash, hang, leak, write outside
// the arrays it was given or allocate out of proportion to the input.

#include <kyrel/kyrel.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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
// Steps that fall between the fixed steps of interpolation mode, so that drawings blend two of them.
constexpr double kOddSteps[] = {7.5, 21.25, 3.0};
// Portions and render-state changes read per drawing at the most, and the largest array handed over.
constexpr int kMostPortions = 100000;
constexpr int kMostStates = 1000000;
constexpr size_t kLargestArray = size_t{256} << 20;
// The layouts a drawing is asked for: arrays the host takes, colour order and index width.
struct Layout {
    int arrays;
    int colour_order;
    bool wide_indices;
};
constexpr Layout kLayouts[] = {
    {1, KYREL_COLOUR_ARGB, true},
    {16, KYREL_COLOUR_ABGR, false},
    {3, KYREL_COLOUR_BGRA, true},
    {16, KYREL_COLOUR_RGBA, true},
};

// Reads what the library hands out, so that a pointer into freed or foreign memory shows at once.
volatile uint32_t g_sink;

void Touch(const void* bytes, size_t size) {
    const auto* at = static_cast<const uint8_t*>(bytes);
    uint32_t sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum += at[i];
    }
    g_sink = g_sink + sum;
}

void Touch(const char* text) {
    if (text != nullptr) {
        Touch(text, std::strlen(text) + 1);
    }
}

// Reads the queue of texture changes to its end: every name and every byte of every picture.
void ReadAtlasChanges() {
    KYREL_CHANGE_ATLAS change{};
    while (Kyrel_GetNextAtlasChange(&change) == KYREL_RESULT_SUCCESS) {
        Touch(change.file_name);
        Touch(change.path);
        if (change.data != nullptr) {
            Touch(change.data, change.data_length);
        }
    }
}

// Draws the emitter once in a layout, into arrays of exactly the size the library asks for.
void Draw(int emitter, const Layout& layout) {
    KYREL_RENDERING_START start{};
    void* context = Kyrel_PrepareRenderArrays(emitter, &start, layout.arrays, layout.colour_order, layout.wide_indices);
    if (context == nullptr) {
        return;
    }
    std::vector<std::unique_ptr<uint8_t[]>> memory;
    for (int i = 0; i < start.arrays; ++i) {
        KYREL_ARRAY_INFO info{};
        if (Kyrel_GetRenderArrayData(context, i, &info) != KYREL_RESULT_SUCCESS || info.end < 0 ||
            info.element_size < 0) {
            return;
        }
        const size_t bytes = static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size);
        if (bytes > kLargestArray) {
            return;
        }
        memory.push_back(std::make_unique<uint8_t[]>(bytes == 0 ? 1 : bytes));
        Kyrel_SetRenderArrayData(context, i, memory.back().get(), 0, 0);
    }
    Kyrel_FillRenderArrays(context);
    KYREL_PORTION portion{};
    for (int portions = 0; portions < kMostPortions && Kyrel_GetVertices(context, &portion) == KYREL_RESULT_SUCCESS;
         ++portions) {
        if (portion.material >= 0) {
            KYREL_MATERIAL material{};
            if (Kyrel_GetMaterial(portion.material, &material) == KYREL_RESULT_SUCCESS && material.stages != nullptr &&
                material.stage_count > 0) {
                Touch(material.stages, sizeof(KYREL_MATERIAL_STAGE) * static_cast<size_t>(material.stage_count));
            }
        }
        KYREL_RENDER_STATE state{};
        for (int states = 0; states < kMostStates && Kyrel_GetNextRenderState(context, &state) == KYREL_RESULT_SUCCESS;
             ++states) {
        }
    }
}

void DrawEveryWay(int emitter) {
    for (const Layout& layout : kLayouts) {
        Draw(emitter, layout);
    }
}

// Sorts every leaf by the first mode it takes after its current one: 1 and 2 in 2D, 3 and 4 in 3D.
void SortLeaves(int emitter) {
    const int leaves = Kyrel_GetEmitterCount(emitter);
    for (int leaf = 0; leaf < leaves && leaf < 64; ++leaf) {
        const int handle = Kyrel_GetEmitter(emitter, leaf);
        const bool solid = Kyrel_Is3d(handle);
        const int now = Kyrel_GetSortingMode(handle);
        const int next = solid ? (now == 3 ? 4 : 3) : (now == 1 ? 2 : 1);
        Kyrel_SetSortingMode(handle, next);
    }
}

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

// Plays an emitter, puts its frames in atlases and draws it; then again with its
// interpolation switched and its particles sorted, on steps that fall between
// the fixed ones, into small pages that make its frames shrink.
void PlayAndDraw(int emitter) {
    Play(emitter);
    Kyrel_CreateAtlases(512, 512, 1, 0.5f);
    ReadAtlasChanges();
    DrawEveryWay(emitter);
    Kyrel_SetInterpolationMode(emitter, !Kyrel_IsInterpolationMode(emitter));
    SortLeaves(emitter);
    for (const double step : kOddSteps) {
        Kyrel_Update(emitter, step);
    }
    Kyrel_CreateAtlasesForEmitters(64, 64, 1, &emitter, 2, 0.5f);
    ReadAtlasChanges();
    DrawEveryWay(emitter);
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
    PlayAndDraw(emitter);
    Kyrel_Restart(emitter);
    const int duplicate = Kyrel_DuplicateEmitter(emitter);
    Kyrel_UnloadEmitter(emitter);
    if (duplicate >= 1) {
        PlayAndDraw(duplicate);
        Kyrel_UnloadEmitter(duplicate);
    }
    ReadAtlasChanges();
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
    // The host's switches, set before anything loads: drawing by material (the textures reported by the
    // material list instead of as state changes) and the z-buffer.
    bool kinds[KYREL_STATE_KIND_COUNT];
    for (bool& kind : kinds) {
        kind = true;
    }
    kinds[KYREL_STATE_TEXTURE] = (size & 1) == 0;
    Kyrel_SetRenderStateFilter(kinds, (size & 4) == 0);
    Kyrel_EnableZBuffer((size & 2) == 0);
    const int stream =
        Kyrel_StreamOpenMemory(const_cast<uint8_t*>(data), static_cast<uint32_t>(size), KYREL_STREAM_READ);
    const int file = Kyrel_OpenStream(stream);
    if (file >= 1) {
        Touch(Kyrel_GetFileName(file));
        (void)Kyrel_HasTextures(file);
        const int atlases = Kyrel_GetStaticAtlasCount(file);
        for (int index = 0; index < atlases && index < 64; ++index) {
            KYREL_STATIC_ATLAS atlas{};
            if (Kyrel_GetStaticAtlas(file, index, &atlas) == KYREL_RESULT_SUCCESS) {
                Touch(atlas.name);
                Touch(atlas.atlas_name);
            }
        }
        int folders_left = kMostFolders;
        int emitters_left = kMostEmitters;
        WalkFolder(file, 0, folders_left, emitters_left);
        Kyrel_CloseFile(file);
        ReadEveryEntry(data, size);
    }
    Kyrel_DestroyAll();
    ReadAtlasChanges();
    Kyrel_SetRenderStateFilter(nullptr, true);
    Kyrel_EnableZBuffer(true);
    return 0;
}
