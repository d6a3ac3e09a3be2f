// Atlases at the interface: building the pages of the loaded emitters' frames and draining the change queue.

#include <kyrel/kyrel.h>

#include "atlas/texture_list.h"
#include "bridge/api_data.h"
#include "bridge/export_guard.h"
#include "bridge/file_emitters.h"
#include "foundation/result_codes.h"
#include "render/shader_merge.h"

using namespace Quenvaro;

namespace {

/// The starting scale the host chose. It is one of the library's switches, which outlive `Kyrel_DestroyAll`,
/// while the texture list that uses it is made afresh after it.
float starting_scale = 1.0f;

/// The library's texture list, with the registries it builds from in place and the host's starting scale.
CTextureList& AtlasList() {
    GetApiData();
    CTextureList& list = GetTextureList();
    list.SetStartingScale(starting_scale);
    return list;
}

/// Shader programs come first in the queue: each program registered since the last call is announced once,
/// before any atlas change. The registry outlives `Kyrel_DestroyAll`, as do the host's compiled programs.
bool NextShaderChange(KYREL_CHANGE_ATLAS* out) {
    return shader_manager.GetNextChange(out) == kResultSuccess;
}

}  // namespace

extern "C" {

KYREL_API int Kyrel_GetNextAtlasChange(KYREL_CHANGE_ATLAS* out) {
    return Guarded(kResultError, [&] {
        if (out == nullptr) {
            return kResultError;
        }
        if (NextShaderChange(out)) {
            return kResultSuccess;
        }
        return AtlasList().GetNextAtlasChange(out);
    });
}

KYREL_API float Kyrel_CreateAtlases(int width, int height, int gap, float scale_step) {
    return Guarded(0.0f, [&] {
        const float fill = AtlasList().Create(width, height, gap, scale_step, false);
        NoteLoadsWithoutPictures();
        return fill;
    });
}

KYREL_API float Kyrel_CreateAtlasesForEmitters(int width, int height, int count, const int* emitters, int gap,
                                               float scale_step) {
    return Guarded(0.0f, [&] {
        if (count > 0 && emitters == nullptr) {
            return 0.0f;
        }
        const float fill = AtlasList().CreateForEmitters(width, height, count, emitters, gap, scale_step, false);
        NoteLoadsWithoutPictures();
        return fill;
    });
}

KYREL_API void Kyrel_SetStartingScaleForAtlas(float scale) {
    Guarded([&] {
        starting_scale = scale;
        AtlasList();
    });
}

KYREL_API float Kyrel_GetStartingScaleForAtlas(void) {
    return Guarded(1.0f, [] { return AtlasList().GetStartingScale(); });
}

}  // extern "C"
