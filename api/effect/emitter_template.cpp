/*
 * Holds the working side of an effect template: its defaults, its deep copy, and the array of
 * particle types it owns. Types form a tree by ID rather than by pointer, a type's parent_id
 * naming the type it hangs from and 0 meaning none, so most of the code here looks up, repairs or
 * reorders that tree. IdIndexScope speeds up those lookups with a temporary table that
 * GetParticlesIndexID consults while the scope lives. A single type can also be shown alone, the
 * rest waiting in chosen_aside_ until they are restored. RefreshConstants settles the 3-D flags
 * and then passes each type its attached trail children.
 */
#include "effect/emitter_template.h"

#include <algorithm>
#include <unordered_map>

namespace Quenvaro {

// Clear runs first and the version numbers are set after it, so nothing it resets can undo them.
// The qualified name fixes the call to this class's own Clear.
CParticleSystemLib::CParticleSystemLib() {
    CParticleSystemLib::Clear();
    block_version = kCurrentVersion;
    sub_version = kSubVersion;
}

CParticleSystemLib::~CParticleSystemLib() = default;

// Goes back to the defaults and drops all particle types, those set aside by
// ChooseAloneParticlesTemporary included. Pointers to types obtained earlier are dangling
// afterwards.
void CParticleSystemLib::Clear() {
    ClearValues();
    colour = 0x808080;
    duration = 10000;
    creation_rate = 30;
    interval_1 = 0.0f;
    interval_2 = 100.0f;
    at_end = true;
    update_speed = 1.0f;
    draw_all_particles_always = false;
    frame_rate = 30;
    spare_flag = false;
    angle_step_count = 0;
    elevation_step_count = 0;
    elevation_range = {0.0f, 1.0f};
    first_orientation_range = {-1.0f, 1.0f};
    second_orientation_range = {0.0f, 360.0f};
    directed = true;
    clip = false;
    sub_step_factor = 1.0f;
    particle_time_factor = 1.0f;
    batch = true;
    no_created_copy = true;
    particle_limit = 5000;
    fixed_seed = 0;
    interpolation_mode = true;
    position_and_direction_mode = false;
    target_exclusion = false;
    loop_mode = kLoopRestart;
    random_mode = false;
    // A new holder replaces the old one, which is destroyed here. current_shape is read from it at
    // the end, after InitEmiter, so that the two agree.
    shape_holder = std::make_unique<CEmiterLib>();
    shape_holder->InitEmiter();
    name = CKyrelString();
    particle_types.clear();
    chosen_aside_.clear();
    current_shape = shape_holder->GetCurrentIndex();
}

// Makes a deep copy: the shape holder and each particle type are built anew, so the two templates
// share neither. The source must have a shape holder, since it is dereferenced without a test.
CParticleSystemLib& CParticleSystemLib::operator=(const CParticleSystemLib& source) {
    // Without this test, assigning a template to itself would clear the very particle types that
    // are about to be copied.
    if (this == &source) {
        return *this;
    }
    CopyItem2From(source);
    header_word = source.header_word;
    block_version = source.block_version;
    sub_version = source.sub_version;
    name = source.name;
    id = source.id;
    header_flag = source.header_flag;

    colour = source.colour;
    shape_holder = std::make_unique<CEmiterLib>(*source.shape_holder);
    current_shape = source.current_shape;
    duration = source.duration;
    creation_rate = source.creation_rate;
    interval_1 = source.interval_1;
    interval_2 = source.interval_2;
    at_end = source.at_end;
    update_speed = source.update_speed;
    draw_all_particles_always = source.draw_all_particles_always;
    frame_rate = source.frame_rate;
    spare_flag = source.spare_flag;
    angle_step_count = source.angle_step_count;
    elevation_step_count = source.elevation_step_count;
    elevation_range = source.elevation_range;
    first_orientation_range = source.first_orientation_range;
    second_orientation_range = source.second_orientation_range;
    directed = source.directed;
    clip = source.clip;
    sub_step_factor = source.sub_step_factor;
    particle_time_factor = source.particle_time_factor;
    batch = source.batch;
    no_created_copy = source.no_created_copy;
    particle_limit = source.particle_limit;
    fixed_seed = source.fixed_seed;
    position_mode = source.position_mode;
    direction_mode = source.direction_mode;
    interpolation_mode = source.interpolation_mode;
    position_and_direction_mode = source.position_and_direction_mode;
    target_exclusion = source.target_exclusion;
    loop_mode = source.loop_mode;
    random_mode = source.random_mode;
    drawn_in_3d = source.drawn_in_3d;
    flat_in_3d = source.flat_in_3d;

    direction_range = source.direction_range;
    start_angle_range = source.start_angle_range;
    colour_take_over = source.colour_take_over;
    colour_take_over_factor = source.colour_take_over_factor;
    life_factor = source.life_factor;
    number_factor = source.number_factor;
    size_factor = source.size_factor;
    velocity_factor = source.velocity_factor;
    weight_factor = source.weight_factor;
    spin_factor = source.spin_factor;
    angular_velocity_factor = source.angular_velocity_factor;
    motion_randomness_factor = source.motion_randomness_factor;
    visibility_factor = source.visibility_factor;

    particle_types.clear();
    chosen_aside_.clear();
    for (const std::unique_ptr<CParticlesLib>& type : source.particle_types) {
        // Each copy is constructed with this template, not the source, as its owner. The index and
        // flags are assigned after CopyFrom, so they match the source whatever CopyFrom does with
        // them. Array order is kept.
        auto copy = std::make_unique<CParticlesLib>(this);
        copy->CopyFrom(*type);
        copy->index = type->index;
        copy->flags = type->flags;
        particle_types.push_back(std::move(copy));
    }
    return *this;
}

// Inserts a new type and returns it; the array keeps ownership. An index outside the array
// appends: with three types, 1 puts the new one second, while -1 or 7 puts it last. The pointer
// survives later insertions, because the array holds pointers and the type itself does not move.
CParticlesLib* CParticleSystemLib::AddParticles(int index) {
    auto type = std::make_unique<CParticlesLib>(this);
    CParticlesLib* added = type.get();
    const int count = GetParticlesCount();
    const int at = index < 0 || index > count ? count : index;
    particle_types.insert(particle_types.begin() + at, std::move(type));
    return added;
}

CParticlesLib* CParticleSystemLib::GetParticles(int index) {
    if (index < 0 || index >= GetParticlesCount()) {
        return nullptr;
    }
    return particle_types[static_cast<size_t>(index)].get();
}

// Answers a pointer to the live curve, so edits through it change the template. Null means an
// unknown index or, for the shape size, that there is no current shape.
CParamLib* CParticleSystemLib::GetParam(int index) {
    switch (index) {
        case kShapeSize: {
            // The size curve belongs to the current shape rather than to the template, so after a
            // change of shape the caller must ask again to reach the new one.
            CEmiterTypeLib* shape = shape_holder ? shape_holder->GetCurrent() : nullptr;
            return shape != nullptr ? &shape->GetSizeCurve() : nullptr;
        }
        case kDirectionRange:
            return &direction_range;
        case kStartAngleRange:
            return &start_angle_range;
        case kColourTakeOver:
            return &colour_take_over;
        case kColourTakeOverFactor:
            return &colour_take_over_factor;
        case kLifeFactor:
            return &life_factor;
        case kNumberFactor:
            return &number_factor;
        case kSizeFactor:
            return &size_factor;
        case kVelocityFactor:
            return &velocity_factor;
        case kWeightFactor:
            return &weight_factor;
        case kSpinFactor:
            return &spin_factor;
        case kAngularVelocityFactor:
            return &angular_velocity_factor;
        case kMotionRandomnessFactor:
            return &motion_randomness_factor;
        case kVisibilityFactor:
            return &visibility_factor;
        default:
            return nullptr;
    }
}

// Hands the type over to the caller, or answers null for an index out of range. Children of the
// type stay in the array with their parent_id unchanged; DeleteParticle is the one that takes the
// subtree along.
std::unique_ptr<CParticlesLib> CParticleSystemLib::DeleteParticlesButSaveIt(int index) {
    if (index < 0 || index >= GetParticlesCount()) {
        return nullptr;
    }
    std::unique_ptr<CParticlesLib> taken = std::move(particle_types[static_cast<size_t>(index)]);
    particle_types.erase(particle_types.begin() + index);
    // Types cache their parent; none may keep pointing at one that left.
    taken->ResetParentCache();
    for (const std::unique_ptr<CParticlesLib>& type : particle_types) {
        type->ResetParentCache();
    }
    return taken;
}

// The returned owner is dropped at once, which destroys the type. An index out of range does
// nothing.
void CParticleSystemLib::DeleteParticlesIndirect(int index) {
    DeleteParticlesButSaveIt(index);
}

// Deletes a type and, by recursion, the types below it. The type goes before its children do, so
// even a parent loop ends: the search for a deleted type's children can no longer find that type.
void CParticleSystemLib::DeleteParticle(int index) {
    CParticlesLib* type = GetParticles(index);
    if (type == nullptr) {
        return;
    }
    // Both values are read now because the type no longer exists after the deletion below.
    const int child_count = type->GetChildrenCount();
    const uint32_t type_id = type->id;
    DeleteParticlesIndirect(index);
    for (int i = 0; i < child_count; ++i) {
        // The search starts afresh for each child, since each recursive call may remove several
        // types and shift the positions of the others.
        const auto child = std::find_if(
            particle_types.begin(), particle_types.end(),
            [&](const std::unique_ptr<CParticlesLib>& candidate) { return candidate->parent_id == type_id; });
        if (child == particle_types.end()) {
            break;
        }
        DeleteParticle(static_cast<int>(child - particle_types.begin()));
    }
}

CParticlesLib* CParticleSystemLib::GetParticlesID(uint32_t type_id) {
    const int index = GetParticlesIndexID(type_id);
    return index < 0 ? nullptr : particle_types[static_cast<size_t>(index)].get();
}

// Builds the ID table for the lifetime of the scope. When an outer scope has already installed
// one, this scope uses that and leaves installed_ unset, so only the outermost removes it. While a
// table is installed, no type may be added, removed, moved or given another ID, or lookups answer
// stale positions.
CParticleSystemLib::IdIndexScope::IdIndexScope(CParticleSystemLib& owner) : owner_(owner) {
    if (owner_.id_index_ != nullptr) {
        return;
    }
    index_.reserve(owner_.particle_types.size());
    for (size_t i = 0; i < owner_.particle_types.size(); ++i) {
        // emplace keeps the first entry for a repeated ID, the same type that the linear search in
        // GetParticlesIndexID finds.
        index_.emplace(owner_.particle_types[i]->id, static_cast<int>(i));
    }
    owner_.id_index_ = &index_;
    installed_ = true;
}

CParticleSystemLib::IdIndexScope::~IdIndexScope() {
    if (installed_) {
        owner_.id_index_ = nullptr;
    }
}

// Position of the first type with the ID, or -1. Both ways of searching give the same answer, so
// callers need not know whether a scope is active.
int CParticleSystemLib::GetParticlesIndexID(uint32_t type_id) const {
    if (id_index_ != nullptr) {
        const auto found = id_index_->find(type_id);
        return found != id_index_->end() ? found->second : -1;
    }
    for (size_t i = 0; i < particle_types.size(); ++i) {
        if (particle_types[i]->id == type_id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Looks at the stored parent ID alone; a type counts even when its parent is not in the array.
bool CParticleSystemLib::HasChildrenParticles() const {
    return std::any_of(particle_types.begin(), particle_types.end(),
                       [](const std::unique_ptr<CParticlesLib>& type) { return type->parent_id != 0; });
}

// Whether the template needs 3-D: through its own shape, or through a type whose parent has a 3-D
// shape. With `marked`, target_exclusion counts as well, so the two answers differ only for a
// template that is 3-D by that flag alone.
bool CParticleSystemLib::Is3d(bool marked) {
    // Only the unmarked answer is ever stored, by RefreshConstants for the length of its loop. The
    // marked one is worked out each time.
    if (!marked && own_3d_answer_ != kOwn3dUnknown) {
        return own_3d_answer_ != 0;
    }
    const CEmiterTypeLib* shape = shape_holder ? shape_holder->GetCurrent() : nullptr;
    if (shape != nullptr && shape->Is3d()) {
        return true;
    }
    if (target_exclusion && marked) {
        return true;
    }
    // Only a type with a 3-D shape of its own can give its children a 3-D birth; most templates have none, and
    // then no parent needs looking up.
    const auto own_shape_3d = [](const CParticlesLib& type) {
        const CEmiterTypeLib* own = type.shape_holder ? type.shape_holder->GetCurrent() : nullptr;
        return own != nullptr && own->Is3d();
    };
    if (std::none_of(particle_types.begin(), particle_types.end(),
                     [&](const std::unique_ptr<CParticlesLib>& type) { return own_shape_3d(*type); })) {
        return false;
    }
    const IdIndexScope index(*this);
    for (const std::unique_ptr<CParticlesLib>& type : particle_types) {
        const CParticlesLib* parent = type->GetParentParticles();
        if (parent != nullptr && own_shape_3d(*parent)) {
            return true;
        }
    }
    return false;
}

// Prepares the template's current shape first, then each type's. A shape holder must exist, though
// it may have no current shape.
void CParticleSystemLib::PrepareEmiter() {
    if (CEmiterTypeLib* shape = shape_holder->GetCurrent()) {
        shape->PrepareEmiterToCreateParticles();
    }
    for (const std::unique_ptr<CParticlesLib>& type : particle_types) {
        type->PrepareEmiter();
    }
}

// Leaves just the given type in the array. With A, B and C, choosing B gives chosen_index_ 1, an
// array of B alone, and A, an empty slot and C set aside. Until the restore, lookups by ID or
// index see only B.
void CParticleSystemLib::ChooseAloneParticlesTemporary(CParticlesLib* type) {
    // An earlier choice is undone first; otherwise the wanted type might be among those set aside
    // and not be found, and the move below would overwrite them. A type that is not found
    // therefore still ends the earlier choice.
    if (!chosen_aside_.empty()) {
        RestoreParticlesAfterChooseAlone();
    }
    const auto chosen = std::find_if(particle_types.begin(), particle_types.end(),
                                     [&](const std::unique_ptr<CParticlesLib>& held) { return held.get() == type; });
    if (chosen == particle_types.end()) {
        return;
    }
    chosen_index_ = static_cast<int>(chosen - particle_types.begin());
    chosen_aside_ = std::move(particle_types);
    // A vector that was moved from has no guaranteed contents, so it is emptied explicitly before
    // the chosen type goes in.
    particle_types.clear();
    particle_types.push_back(std::move(chosen_aside_[static_cast<size_t>(chosen_index_)]));
}

// Puts the chosen type back into its empty slot and the whole array back in its old order. The
// chosen type must still be first in the array; anything added beside it meanwhile is destroyed.
void CParticleSystemLib::RestoreParticlesAfterChooseAlone() {
    if (chosen_aside_.empty()) {
        return;
    }
    chosen_aside_[static_cast<size_t>(chosen_index_)] = std::move(particle_types.front());
    particle_types = std::move(chosen_aside_);
    // An empty chosen_aside_ is the sign that no type is shown alone, so it must be certain to be
    // empty after the move.
    chosen_aside_.clear();
}

// Reorders the array so that each parent comes directly before its subtree, with roots and
// siblings keeping their relative order. For example, a child of B, then B, then A becomes B, its
// child, A.
void CParticleSystemLib::AntiErrorMoveParticles() {
    const size_t count = particle_types.size();
    std::vector<CParticlesLib*> parents(count, nullptr);
    {
        // The scope closes before the array is reordered, because its table holds positions in the
        // old order.
        const IdIndexScope index(*this);
        for (size_t i = 0; i < count; ++i) {
            parents[i] = particle_types[i]->GetParentParticles();
        }
    }
    // Each type's children in array order, so that placing a subtree never searches the whole array.
    std::unordered_map<const CParticlesLib*, size_t> index_of;
    index_of.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        index_of.emplace(particle_types[i].get(), i);
    }
    std::vector<std::vector<size_t>> children(count);
    for (size_t i = 0; i < count; ++i) {
        // A parent outside the array (a type shown alone keeps its parent aside) leaves the type to the pass
        // over the unreached ones.
        const auto parent = parents[i] != nullptr ? index_of.find(parents[i]) : index_of.end();
        if (parent != index_of.end()) {
            children[parent->second].push_back(i);
        }
    }
    std::vector<bool> placed(count, false);
    std::vector<size_t> order;
    order.reserve(count);
    // Appends type `i`, then every type whose parent it is, depth-first, with an explicit stack so that a
    // deep tree costs no stack.
    const auto place_subtree = [&](size_t root) {
        std::vector<size_t> pending{root};
        while (!pending.empty()) {
            const size_t at = pending.back();
            pending.pop_back();
            if (placed[at]) {
                continue;
            }
            placed[at] = true;
            order.push_back(at);
            // Children are pushed in reverse because the stack gives back the last one first:
            // children 3 and 5 go in as 5, 3 and come out as 3, 5.
            for (auto child = children[at].rbegin(); child != children[at].rend(); ++child) {
                if (!placed[*child]) {
                    pending.push_back(*child);
                }
            }
        }
    };
    for (size_t i = 0; i < count; ++i) {
        if (parents[i] == nullptr && !placed[i]) {
            place_subtree(i);
        }
    }
    // Types caught in a parent loop are reached by no root; they keep their order behind the tree.
    for (size_t i = 0; i < count; ++i) {
        if (!placed[i]) {
            place_subtree(i);
        }
    }
    std::vector<std::unique_ptr<CParticlesLib>> sorted;
    sorted.reserve(count);
    // `placed` lets each position into `order` exactly once, so no type is lost or moved twice.
    for (size_t at : order) {
        sorted.push_back(std::move(particle_types[at]));
    }
    particle_types = std::move(sorted);
}

// Makes every parent chain end by cutting one link in each loop. If A's parent is B, B's is C and
// C's is A, the walk from A reaches C, finds A already on the chain, and turns C into a root. A
// type that is its own parent is cut the same way on its first step.
void CParticleSystemLib::BreakParentLoops() {
    const size_t count = particle_types.size();
    // 0 not yet walked, 1 on the chain being walked, 2 known to reach a root.
    std::vector<int> state(count, 0);
    // Cutting a loop changes a parent ID, never an ID, so the table of IDs holds throughout.
    const IdIndexScope index(*this);
    std::unordered_map<const CParticlesLib*, size_t> indices;
    indices.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        indices.emplace(particle_types[i].get(), i);
    }
    // Answers `count` for a null parent or one outside the array, which ends the walk as if a root
    // had been reached.
    const auto index_of = [&](const CParticlesLib* type) -> size_t {
        const auto found = indices.find(type);
        return found != indices.end() ? found->second : count;
    };
    for (size_t start = 0; start < count; ++start) {
        std::vector<size_t> chain;
        size_t at = start;
        while (at < count && state[at] == 0) {
            state[at] = 1;
            chain.push_back(at);
            const size_t parent = index_of(particle_types[at]->GetParentParticles());
            if (parent < count && state[parent] == 1) {
                // `at` closes the loop: its parent is already on the chain.
                particle_types[at]->parent_id = 0;
                // The type may still have its old parent cached, and that would keep the loop
                // alive for GetParentParticles.
                particle_types[at]->ResetParentCache();
                break;
            }
            at = parent;
        }
        // Types marked 2 stop later walks early, so each type is walked only once in all.
        for (size_t walked : chain) {
            state[walked] = 2;
        }
    }
}

// For each type, the array position of the parent it is attached to. It is -1 when has_parent is
// off, when there is no parent, or when the parent is not in the array.
std::vector<int> CParticleSystemLib::AttachedParentIndices() {
    const size_t count = particle_types.size();
    std::unordered_map<const CParticlesLib*, int> index_of;
    index_of.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        index_of.emplace(particle_types[i].get(), static_cast<int>(i));
    }
    const IdIndexScope index(*this);
    std::vector<int> parents(count, -1);
    for (size_t i = 0; i < count; ++i) {
        CParticlesLib& type = *particle_types[i];
        if (!type.has_parent) {
            continue;
        }
        const CParticlesLib* parent = type.GetParentParticles();
        const auto found = parent != nullptr ? index_of.find(parent) : index_of.end();
        if (found != index_of.end()) {
            parents[i] = found->second;
        }
    }
    return parents;
}

// Marks each type that has a trail somewhere below it along attached links. With type 1 attached
// to 0 and trail 2 attached to 1, the parents are -1, 0, 1 and types 0 and 1 are marked, but not
// the trail itself.
std::vector<bool> CParticleSystemLib::GetAttachedTrailBelow() {
    const std::vector<int> parents = AttachedParentIndices();
    std::vector<bool> below(particle_types.size(), false);
    // From every attached trail up its chain of attached parents; a type already marked has had its chain
    // marked, so each type is visited once, loops included.
    for (size_t i = 0; i < particle_types.size(); ++i) {
        if (particle_types[i]->type_mode != CParticlesLib::kModeTrail) {
            continue;
        }
        for (int parent = parents[i]; parent >= 0 && !below[static_cast<size_t>(parent)];
             parent = parents[static_cast<size_t>(parent)]) {
            below[static_cast<size_t>(parent)] = true;
        }
    }
    return below;
}

// For each type, the attached children that are trails or lead to one, so following these lists
// from a type reaches its attached trails without visiting other branches. In the example of
// GetAttachedTrailBelow, type 0 lists 1 and type 1 lists 2.
std::vector<std::vector<int>> CParticleSystemLib::GetAttachedTrailChildren() {
    const std::vector<int> parents = AttachedParentIndices();
    const std::vector<bool> below = GetAttachedTrailBelow();
    std::vector<std::vector<int>> children(particle_types.size());
    for (size_t i = 0; i < particle_types.size(); ++i) {
        const int parent = parents[i];
        if (parent >= 0 && (particle_types[i]->type_mode == CParticlesLib::kModeTrail || below[i])) {
            children[static_cast<size_t>(parent)].push_back(static_cast<int>(i));
        }
    }
    return children;
}

// Sets the 3-D flags, then refreshes every type. Without a parent emitter, a template that is 2-D,
// or 3-D by target_exclusion alone, ends up flat. With a 3-D parent only the second of these does,
// and with a 2-D parent any template is flat.
void CParticleSystemLib::RefreshConstants(bool has_parent_emitter, bool parent_is_3d) {
    // Held for the whole method, so that the scopes opened by Is3d and AttachedParentIndices reuse
    // this table instead of building their own.
    const IdIndexScope index(*this);
    flat_in_3d = false;
    if (has_parent_emitter) {
        drawn_in_3d = parent_is_3d;
        if (drawn_in_3d && Is3d(true) && !Is3d(false)) {
            flat_in_3d = true;
        }
    } else {
        drawn_in_3d = Is3d(true);
        if (drawn_in_3d && !Is3d(false)) {
            flat_in_3d = true;
        }
    }
    if (!drawn_in_3d) {
        // Every template is drawn in 3-D once bound; a 2-D one is marked flat.
        drawn_in_3d = true;
        flat_in_3d = true;
    }
    // Stores the unmarked Is3d answer while it lives and forgets it on every way out, exceptions
    // included, since later edits to the template could make it wrong.
    struct Own3dAnswer {
        explicit Own3dAnswer(CParticleSystemLib& owner) : owner_(owner) {
            owner_.own_3d_answer_ = owner_.Is3d(false) ? 1 : 0;
        }
        Own3dAnswer(const Own3dAnswer&) = delete;
        Own3dAnswer& operator=(const Own3dAnswer&) = delete;
        ~Own3dAnswer() { owner_.own_3d_answer_ = kOwn3dUnknown; }
        CParticleSystemLib& owner_;
    };
    const Own3dAnswer own_3d(*this);
    // Worked out once for all types before the loop; each list is then moved to the type at the
    // same position.
    std::vector<std::vector<int>> attached_trails = GetAttachedTrailChildren();
    for (size_t i = 0; i < particle_types.size(); ++i) {
        particle_types[i]->RefreshFlags();
        particle_types[i]->attached_trail_children = std::move(attached_trails[i]);
    }
}

}  // namespace Quenvaro
