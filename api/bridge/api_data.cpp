#include "bridge/api_data.h"

#include "atlas/texture_list.h"
#include "bridge/atlas_emitter_view.h"
#include "bridge/file_emitters.h"
#include "emitter/emitter_physics.h"
#include "emitter/kyrel_emitter.h"
#include "render/bounding_box.h"
#include "render/render_program.h"
#include "render/tail_spread.h"

namespace Quenvaro {

namespace {

/// A probe whose three components differ in size and sign, so that every convention moves it differently.
constexpr KYREL_POSITION kAxisProbe{1.0f, 2.0f, 3.0f};

int FindCameraSlot(unsigned int file_id, uint32_t camera_id) {
    const int slot = GetApiData().GetBridgeCamera()->Find(file_id, camera_id);
    return slot == CBridgeCamera::kNotFound ? 0 : slot;
}

bool ProvideCameraView(int slot, KYREL_VIEW* view, double seconds, bool& background_size) {
    CKyrelCamera* camera = GetApiData().GetBridgeCamera()->GetCamera(slot);
    if (camera == nullptr) {
        return false;
    }
    camera->GetPerspective(view, seconds);
    background_size = camera->background_size;
    return true;
}

template <class Registry>
void MakeIfMissing(std::unique_ptr<Registry>& registry) {
    if (!registry) {
        registry = std::make_unique<Registry>();
    }
}

bool SamePosition(const KYREL_POSITION& a, const KYREL_POSITION& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

CAPIData::CAPIData() {
    BuildInverseAxisTable();
    Init();
}

CAPIData::~CAPIData() {
    Clear();
}

void CAPIData::Init() {
    // The cache is made last: while it is missing, running out of memory part way left some registries unmade,
    // and the next call makes those it finds missing.
    if (cache_) {
        return;
    }
    MakeIfMissing(files_);
    MakeIfMissing(streams_);
    MakeIfMissing(emitters_);
    MakeIfMissing(snapshots_);
    MakeIfMissing(obstacles_);
    MakeIfMissing(winds_);
    MakeIfMissing(cameras_);
    MakeIfMissing(context_);
    MakeIfMissing(cache_);
    // The convention outlives the registries; the fresh context converts events by it too.
    context_->axis = axis_.index;
    context_->inverse_axis = axis_.back;
    // The layers below find emitters and cameras through these.
    SetEmitterWorld(&world_);
    camera_slot_finder = &FindCameraSlot;
    camera_view_provider = &ProvideCameraView;
    InstallAtlasEmitters();
    InstallRenderPrograms();
    InstallBoundingBoxes();
    InstallTailSpreading();
    InstallPhysicControls();
    InstallPhysicsRegistries();
}

void CAPIData::Clear() {
    // The atlas goes first: nothing of it may reach back into registries that are being torn down.
    DestroyTextureList();
    ForgetOwedPictures();
    snapshots_.reset();
    emitters_.reset();
    // The emitters let go of the obstacles and winds they held while they went.
    obstacles_.reset();
    winds_.reset();
    files_.reset();
    streams_.reset();
    cameras_.reset();
    context_.reset();
    cache_.reset();
}

// The inverse of a convention is the first convention that takes the probe back to where it was.
void CAPIData::BuildInverseAxisTable() {
    for (int convention = 0; convention < kAxisConventionCount; ++convention) {
        KYREL_POSITION converted = kAxisProbe;
        function_correct_axis[static_cast<size_t>(convention)](&converted);
        for (int candidate = 0; candidate < kAxisConventionCount; ++candidate) {
            KYREL_POSITION back = converted;
            function_correct_axis[static_cast<size_t>(candidate)](&back);
            if (SamePosition(back, kAxisProbe)) {
                inverse_axis_[static_cast<size_t>(convention)] = candidate;
                break;
            }
        }
    }
}

CAPIData& GetApiData() {
    // Built on first use, so that it exists before any other static object of the library calls into it.
    static CAPIData api_data;
    api_data.Init();
    return api_data;
}

}  // namespace Quenvaro
