/*
 * Answers what particle sets need from outside their own emitter: a particle type in another
 * emitter, an obstacle or wind, or the source of a magnet. Type searches widen from the asking
 * emitter to its folder and then to all registered emitters. Objects asked for by events are read
 * from the file being loaded, put in the live registries and then kept by reference count.
 * Registries and objects are looked up by handle on each call, since an object may have gone in
 * between. A missing particle type is reported as -1, a missing physics object as 0 or null.
 */
#include "bridge/emitter_world.h"

#include <algorithm>

#include "animation/timeline.h"
#include "animation/track.h"
#include "bridge/api_data.h"
#include "bridge/bridge_physics.h"
#include "effect/effect_file.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "effect/record_stream.h"
#include "emitter/kyrel_emitter.h"
#include "items/physics_items.h"
#include "particles/particle_system.h"

namespace Quenvaro {

namespace {

// Stands for both outputs of a type search; 0 would not do, being the index of a template's first
// type.
constexpr int kNotFound = -1;

}  // namespace

// Searches a single emitter, or the direct children of a folder in order. The first type with the
// ID settles it: if that type refuses, both outputs stay at -1 and no later child is tried. On
// success the handle is the child's, not the folder's. For a folder 9 with children 8 and 7, where
// only 7 has the type, as its third, the answer is 7 and index 2.
void GetParticlesID_Local(CKyrelEmitter& emitter, unsigned type_id, bool magnet, const CParticleSystemLib* own,
                          int& emitter_handle, int& type_index) {
    emitter_handle = kNotFound;
    type_index = kNotFound;
    const int count = emitter.IsLeaf() ? 1 : static_cast<int>(emitter.children.size());
    for (int i = 0; i < count; ++i) {
        CKyrelEmitter& visited = emitter.IsLeaf() ? emitter : *emitter.children[static_cast<size_t>(i)];
        CParticleSystemLib* system = visited.GetParticleSystem();
        // An excluded template is passed over whole, so a type with the right ID inside it does
        // not end the search.
        if (system == nullptr || system->target_exclusion) {
            continue;
        }
        for (int index = 0; index < system->GetParticlesCount(); ++index) {
            CParticlesLib* type = system->GetParticles(index);
            if (type == nullptr || type->id != type_id) {
                continue;
            }
            // 0 means the type may serve. The emitter test also needs the searcher's own template;
            // the magnet test does not.
            const int refusal = magnet ? type->MaybeMagnet() : type->MaybeEmitter(own);
            if (refusal == 0) {
                emitter_handle = visited.handle;
                type_index = index;
            }
            return;
        }
    }
}

CDimensionSystem* CBridgeEmitterWorld::FindParticleSets(int handle) {
    CKyrelEmitter* emitter = GetApiData().GetBridgeEmitter()->GetEmitter(handle);
    return emitter != nullptr ? emitter->GetDimensionSystem() : nullptr;
}

void CBridgeEmitterWorld::FindParticleTypeById(CDimensionSystem* searcher, unsigned type_id, bool magnet,
                                               int& emitter_handle, int& type_index) {
    emitter_handle = kNotFound;
    type_index = kNotFound;
    if (searcher == nullptr || searcher->emitter == nullptr) {
        return;
    }
    CKyrelEmitter& own = *searcher->emitter;
    const CParticleSystemLib* own_template = searcher->particle_system;
    // A type found but not allowed to serve counts as none found: the search goes on further out.
    GetParticlesID_Local(own, type_id, magnet, own_template, emitter_handle, type_index);
    // The parent's children include the searcher itself, so a type refused above can end this pass
    // too. Siblings after it still get their turn, one by one, in the walk below.
    if (emitter_handle == kNotFound && own.parent != nullptr) {
        GetParticlesID_Local(*own.parent, type_id, magnet, own_template, emitter_handle, type_index);
    }
    if (emitter_handle != kNotFound) {
        return;
    }
    // The dimensionality is that of the searcher's root, and it limits this last walk only; the
    // searcher and its folder were tried without the test.
    const bool searching_3d = own.GetRoot()->Is3d();
    GetApiData().GetBridgeEmitter()->ForEach([&](int, CKyrelEmitter& candidate) {
        // The visit cannot be stopped, so after a hit the remaining emitters are skipped here.
        // Folders have no template and drop out, but their children are visited under their own
        // handles.
        if (emitter_handle != kNotFound || candidate.GetParticleSystem() == nullptr ||
            candidate.Is3d() != searching_3d) {
            return;
        }
        GetParticlesID_Local(candidate, type_id, magnet, own_template, emitter_handle, type_index);
    });
}

}  // namespace Quenvaro

// ---- physics objects --------------------------------------------------------------------------------------------

namespace Quenvaro {

namespace {

// A registry that is not there counts as one without the object, so callers have a single null
// case to handle.
CPhysicBase* FindPhysicObject(bool obstacle, int handle) {
    if (obstacle) {
        CBridgeObstacle* obstacles = LiveObstacles();
        return obstacles != nullptr ? obstacles->GetObstacle(handle) : nullptr;
    }
    CBridgeWind* winds = LiveWinds();
    return winds != nullptr ? winds->GetWind(handle) : nullptr;
}

/// Reads item `Item` at entry `operand_index` of the physics table of the file being loaded, the file's
/// stream put back where it was; false when there is no such record or it makes no sense.
template <class Item>
bool ReadPhysicItem(int operand_index, Item& item) {
    // The index has meaning only within the file being loaded, so outside a load there is nothing
    // to read.
    CKyrelFile* file = current_kyrel_file;
    if (file == nullptr || file->GetStream() == nullptr) {
        return false;
    }
    const std::vector<CPhysicFileData::Entry>& entries = file->GetPhysicData().entries;
    // The index is checked against the table before use, and an entry with record offset 0 counts
    // as having no record.
    if (operand_index < 0 || operand_index >= static_cast<int>(entries.size())) {
        return false;
    }
    const uint32_t offset = entries[static_cast<size_t>(operand_index)].record_offset;
    if (offset == 0) {
        return false;
    }
    CKyrelStream& stream = *file->GetStream();
    // The loader is in the middle of this same stream. If it stands at 500 and the record lies at
    // 1200, it must find itself at 500 again, or it would go on reading from inside the item. The
    // position is put back before the damage test, so a bad record does not upset the loader
    // either.
    const uint32_t position = stream.GetPosition();
    CRecordStream record(stream, offset);
    item.Serialize(record, false);
    stream.SetPosition(position);
    return !record.IsDamaged();
}

/// Gives an object made from an item the item's animation, dimensionality and ID, and lets it go with its last
/// reference.
void AnimateFromItem(CPhysicBase& object, CItem2& item, bool item_3d) {
    // Must come first: the next line dereferences the timeline data without a test.
    object.CreateTimelineData();
    TIMELINE_PHYSIC_DATA& data = *object.GetTimelineData();
    object.is_3d = item_3d;
    data.timeline = std::make_unique<CTimeline>();
    item.InitTimeline(data.timeline.get());
    // The track is moved out, so the item has none afterwards; whatever a caller needs from it
    // must be read before this function is called.
    data.TakeTrack(item_3d ? std::move(item.track_3d) : std::move(item.track_2d));
    // This ID is what `FindById` compares, so later lookups by ID can find the object.
    FIND_EDITOR_DATA find{item.GetID(), item.name};
    object.SetFindData(&find);
    object.UpdatePhysicData();
    object.destroy_when_unreferenced = true;
}

}  // namespace

// The flag chooses the table, so the object is known to be of this type and the cast needs no
// check.
CKyrelObstacle* CBridgeEmitterWorld::FindObstacle(int handle) {
    return static_cast<CKyrelObstacle*>(FindPhysicObject(true, handle));
}

CKyrelWind* CBridgeEmitterWorld::FindWind(int handle) {
    return static_cast<CKyrelWind*>(FindPhysicObject(false, handle));
}

int CBridgeEmitterWorld::FindObstacleById(unsigned id) {
    CBridgeObstacle* obstacles = LiveObstacles();
    return obstacles != nullptr ? obstacles->FindById(id) : 0;
}

int CBridgeEmitterWorld::FindWindById(unsigned id) {
    CBridgeWind* winds = LiveWinds();
    return winds != nullptr ? winds->FindById(id) : 0;
}

// Answers the new handle, or 0 when nothing is made. The object starts without a reference from
// here; `IncPhysicReference` is the separate step that counts a holder.
int CBridgeEmitterWorld::CreatePhysicFromEvent(bool obstacle, int operand_index, bool top_3d) {
    if (obstacle) {
        CBridgeObstacle* obstacles = LiveObstacles();
        CObstacle item;
        // Only 3D obstacle items are made: a 2D effect's obstacles reach its particles only from the host.
        if (obstacles == nullptr || !ReadPhysicItem(operand_index, item) || item.is_3d != top_3d || !item.is_3d ||
            !item.track_3d) {
            return 0;
        }
        CTrack& track = *item.track_3d;
        // Rotation and size are read now, while the item still has its track.
        const KYREL_QUATERNION rotation = track.GetKeysRotation(0, 0.0)->quaternion;
        const KeyVector size = track.GetKeysScale(0, 0.0)->scale;
        KYREL_OBSTACLE shape{};
        Fill_KYREL_OBSTACLE(&shape, item.kind, true, static_cast<float>(size.x), static_cast<float>(size.y),
                            static_cast<float>(size.z), 0.0f, &rotation);
        // The obstacle is made at the origin, and the cell of 0 asks for no grid.
        const KYREL_POSITION origin{0.0f, 0.0f, 0.0f};
        const int handle = obstacles->CreateObstacle(&shape, &origin, 0);
        // A refused shape comes back as -2, which is turned into the 0 that means no object here.
        if (handle < 1) {
            return 0;
        }
        AnimateFromItem(*obstacles->GetObstacle(handle), item, true);
        return handle;
    }
    CBridgeWind* winds = LiveWinds();
    CWind item;
    // Winds may be 2D or 3D, but the item must match the effect and have the track of its own
    // kind: a 2D item with only a 3D track gives 0.
    if (winds == nullptr || !ReadPhysicItem(operand_index, item) || item.is_3d != top_3d ||
        !(item.is_3d ? item.track_3d : item.track_2d)) {
        return 0;
    }
    // A neutral start, pointing along y with velocity 0; the item's timeline and track are
    // attached right after. `CreateWind` has no refusal, so its handle is used untested.
    const KYREL_WIND still{0.0f, 1.0f, 0.0f, 0.0f};
    const int handle = winds->CreateWind(&still);
    AnimateFromItem(*winds->GetWind(handle), item, item.is_3d);
    return handle;
}

// A handle with no object behind it is ignored, and without sets the reference is counted for a
// null emitter.
void CBridgeEmitterWorld::IncPhysicReference(bool obstacle, int handle, CDimensionSystem* sets) {
    if (CPhysicBase* object = FindPhysicObject(obstacle, handle)) {
        object->IncReferences(sets != nullptr ? sets->emitter : nullptr);
    }
}

void CBridgeEmitterWorld::DecPhysicReference(bool obstacle, int handle, CDimensionSystem* sets) {
    if (CPhysicBase* object = FindPhysicObject(obstacle, handle)) {
        // May destroy the object: it is not touched again.
        object->DecReferences(sets != nullptr ? sets->emitter : nullptr);
    }
}

void CBridgeEmitterWorld::DeletePhysicControl(bool obstacle, int handle, CDimensionSystem* sets) {
    CPhysicBase* object = FindPhysicObject(obstacle, handle);
    // The hook takes the emitter by reference, so it can be called only when the sets lead to one;
    // the hook itself may also be unset.
    if (object != nullptr && sets != nullptr && sets->emitter != nullptr &&
        physics_hooks.delete_physic_control != nullptr) {
        physics_hooks.delete_physic_control(*sets->emitter, *object);
    }
}

CDimensionSystem* CBridgeEmitterWorld::FindMagnetSource(int emitter_handle) {
    CBridgeEmitter* emitters = GetApiData().GetBridgeEmitter();
    CKyrelEmitter* emitter = emitters != nullptr ? emitters->GetEmitter(emitter_handle) : nullptr;
    if (emitter == nullptr) {
        return nullptr;
    }
    // A magnet may name a folder; its first leaf then supplies the particle sets.
    CKyrelEmitter* leaf = emitter->GetFirstLeaf();
    return leaf != nullptr ? leaf->GetDimensionSystem() : nullptr;
}

// The count is kept on the emitter behind the handle itself, not on its first leaf. It stops at
// zero: a count of 1 with a delta of -2 becomes 0, not -1.
void CBridgeEmitterWorld::ChangeMagnetLinks(int emitter_handle, int delta) {
    CBridgeEmitter* emitters = GetApiData().GetBridgeEmitter();
    CKyrelEmitter* emitter = emitters != nullptr ? emitters->GetEmitter(emitter_handle) : nullptr;
    if (emitter == nullptr) {
        return;
    }
    // A link count below zero would read as links that no magnet holds.
    emitter->magnet_link_count = std::max(0, emitter->magnet_link_count + delta);
    // Only a gained link calls for new fast parameters, worked out for the emitter's current
    // `percent`; a lost link leaves them as they are.
    if (delta > 0 && emitter->GetCompiSystem() != nullptr) {
        emitter->GetCompiSystem()->CalculateFastParams(emitter->percent);
    }
}

}  // namespace Quenvaro
