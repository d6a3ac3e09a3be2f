// Drawing at the interface: preparing an emitter's arrays, filling them, the portions and their state changes,
// the global switches of drawing and the materials a host draws by.

#include <kyrel/kyrel.h>

#include <array>
#include <cstddef>

#include "bridge/api_data.h"
#include "bridge/emitter_access.h"
#include "bridge/export_guard.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/result_codes.h"
#include "render/host_materials.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"
#include "render/render_switches.h"

using namespace Quenvaro;

namespace {

/// The render context a host hands back is the work context. Its preparation is trusted only while it is
/// the library's current context, its arrays are laid out, the emitter it drew is still loaded under its
/// handle and neither that emitter nor its render program has changed in a way that voids the preparation.
/// Answers the sorter then, else null. Nothing is read through the host's pointer itself.
CParticleSorter* LivePreparation(const void* render_context) {
    if (render_context == nullptr) {
        return nullptr;
    }
    Context* context = GetApiData().GetContext();
    if (context == nullptr || render_context != static_cast<const void*>(context)) {
        return nullptr;
    }
    CParticleSorter& sorter = GetSorter(*context);
    if (!sorter.laid_out || sorter.emitter == nullptr) {
        return nullptr;
    }
    CKyrelEmitter* emitter = FindEmitter(sorter.emitter_handle);
    if (emitter != sorter.emitter || emitter->render_generation != sorter.emitter_generation) {
        return nullptr;
    }
    CRenderChanges* program = emitter->GetRenderChanges(sorter.second_program);
    if (program == nullptr || program != sorter.program || program->generation != sorter.program_generation) {
        return nullptr;
    }
    return &sorter;
}

}  // namespace

extern "C" {

KYREL_API void* Kyrel_PrepareRenderArrays(int emitter, KYREL_RENDERING_START* out, int arrays, int colour_order,
                                          bool wide_indices) {
    return Guarded(static_cast<void*>(nullptr), [&]() -> void* {
        CKyrelEmitter* own = FindEmitter(emitter);
        if (own == nullptr || out == nullptr) {
            return nullptr;
        }
        // The interface asks for no vertex alignment and no extra position floats.
        own->PrepareVertexBuffer(out, false, 0, 0, arrays, colour_order, wide_indices);
        return GetApiData().GetContext();
    });
}

KYREL_API int Kyrel_GetRenderArrayData(void* context, int index, KYREL_ARRAY_INFO* out) {
    return Guarded(kResultError, [&] {
        CParticleSorter* sorter = LivePreparation(context);
        if (sorter == nullptr || out == nullptr) {
            return kResultError;
        }
        return sorter->GetVertexArrayData(index, out);
    });
}

KYREL_API int Kyrel_SetRenderArrayData(void* context, int index, void* buffer, int offset, int stride) {
    return Guarded(kResultError, [&] {
        CParticleSorter* sorter = LivePreparation(context);
        if (sorter == nullptr) {
            return kResultError;
        }
        return sorter->SetVertexArrayData(index, buffer, offset, stride);
    });
}

KYREL_API int Kyrel_FillRenderArrays(void* context) {
    return Guarded(kResultError, [&] {
        CParticleSorter* sorter = LivePreparation(context);
        if (sorter == nullptr) {
            return kResultError;
        }
        return sorter->FillBuffer();
    });
}

KYREL_API int Kyrel_GetVertices(void* context, KYREL_PORTION* out) {
    return Guarded(kResultError, [&] {
        CParticleSorter* sorter = LivePreparation(context);
        if (sorter == nullptr) {
            return kResultError;
        }
        return sorter->GetVertices(out);
    });
}

KYREL_API int Kyrel_GetNextRenderState(void* context, KYREL_RENDER_STATE* out) {
    return Guarded(kResultError, [&] {
        CParticleSorter* sorter = LivePreparation(context);
        if (sorter == nullptr) {
            return kResultError;
        }
        return sorter->GetNextRenderState(out);
    });
}

KYREL_API void Kyrel_SetRenderStateFilter(const bool* kinds, bool optimise) {
    Guarded([&] {
        if (kinds == nullptr) {
            SetChangesFilter(nullptr, optimise);
            return;
        }
        // The host's bools are read as bytes: any byte but 0 reports its kind, and a byte that is no valid
        // bool is never loaded as one.
        const auto* bytes = reinterpret_cast<const unsigned char*>(kinds);
        std::array<bool, kChangeKindCount> reported{};
        for (size_t kind = 0; kind < reported.size(); ++kind) {
            reported[kind] = bytes[kind] != 0;
        }
        SetChangesFilter(reported.data(), optimise);
    });
}

KYREL_API void Kyrel_EnableZBuffer(bool on) {
    is_depth_enabled = on;
}

KYREL_API bool Kyrel_IsZBufferEnabled(void) {
    return is_depth_enabled;
}

KYREL_API int Kyrel_GetMaterialCount(void) {
    return GetAPIMaterials().GetCount();
}

KYREL_API int Kyrel_GetMaterial(int index, KYREL_MATERIAL* out) {
    return Guarded(kResultError, [&] {
        const API_KYREL_MATERIAL* material = GetAPIMaterials().Get(index);
        if (material == nullptr || out == nullptr) {
            return kResultError;
        }
        material->ToPublic(out);
        return kResultSuccess;
    });
}

}  // extern "C"
