// Per-particle values of merged shader programs. A group computes each of its particle type's shader
// parameters once per record; every pass of the group then copies the values its program reads into the
// packed texture-coordinate floats of the record's vertices. Both steps are chosen once per group or pass:
// a group without shader parameters and a pass without values cost one test.

#include <kyrel/kyrel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "effect/particle_type.h"
#include "foundation/numeric.h"
#include "foundation/random.h"
#include "items/user_variables.h"
#include "particles/compiled_params.h"
#include "particles/particle.h"
#include "particles/particle_set.h"
#include "render/particle_sorter.h"
#include "render/render_program.h"

namespace Quenvaro {

namespace {

constexpr int kQuadVertices = 4;
constexpr float kPerCent = 100.0f;
constexpr float kPerCentFraction = 0.01f;

/// What a getter reads: the particle, and what its parameter's argument resolved to for the group.
struct FAST_CALC_SHADER_PARAM {
    CKyrelEmitter* emitter = nullptr;
    CDimension* dimension = nullptr;
    int particle_index = 0;
    int argument = 0;
    /// A user parameter: the life table of the particle type's diagram variable number `argument`, or null.
    const CCompilatorArray* user_table = nullptr;
};

using ShaderParamGetter = float (*)(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN&);

/// A value of a side array the set may not keep; 0.0 where it keeps none.
template <class T>
const T* SideEntry(const std::vector<T>& array, int index) {
    return static_cast<size_t>(index) < array.size() ? &array[static_cast<size_t>(index)] : nullptr;
}

float ShaderParamNone(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN&) {
    return 0.0f;
}
float ShaderParamRnd(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN&) {
    return GetRndFloat(0.0f, 1.0f);
}
float ShaderParamLife(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN& f) {
    const uint32_t life = f.TotalLife();
    if (life == 0) {
        return 0.0f;
    }
    return static_cast<float>((static_cast<double>(life) - static_cast<double>(f.life_left)) /
                              static_cast<double>(life));
}
float ShaderParamWidth(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN& f) {
    return f.size;
}
float ShaderParamHeight(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN& f) {
    return f.size * f.size_factor;
}
float ShaderParamOrientation(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN& f) {
    return f.angle;
}
float ShaderParamVelocity(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN& f) {
    return f.speed;
}
float ShaderParamAngularVelocity(const FAST_CALC_SHADER_PARAM& p, const PARTICLE_MAIN&) {
    const PARTICLE_ANGULAR_VELOCITY* entry = SideEntry(p.dimension->angular_velocity, p.particle_index);
    return entry != nullptr ? entry->angle : 0.0f;
}
float ShaderParamDirection(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN& f) {
    return f.direction1;
}
float ShaderParamDirection3D(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN& f) {
    return f.direction2;
}
float ShaderParamWeight(const FAST_CALC_SHADER_PARAM& p, const PARTICLE_MAIN&) {
    const float* entry = SideEntry(p.dimension->weight, p.particle_index);
    return entry != nullptr ? *entry : 0.0f;
}
float ShaderParamSpin(const FAST_CALC_SHADER_PARAM& p, const PARTICLE_MAIN&) {
    const float* entry = SideEntry(p.dimension->spin, p.particle_index);
    return entry != nullptr ? *entry : 0.0f;
}
float ShaderParamX(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN& f) {
    return f.x;
}
// The shaders' y is the particle's depth axis and their z its height, as the programs were authored for.
float ShaderParamY(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN& f) {
    return f.z;
}
float ShaderParamZ(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN& f) {
    return f.y;
}
float ShaderParamDistance(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN& f) {
    return std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
}
float ShaderParamUser(const FAST_CALC_SHADER_PARAM& p, const PARTICLE_MAIN& f) {
    const CDimension& set = *p.dimension;
    const uint32_t life = f.TotalLife();
    if (p.user_table == nullptr || life == 0 || p.argument < 0 || p.argument >= set.user_diagram_count) {
        return 0.0f;
    }
    const size_t at = static_cast<size_t>(p.particle_index) * static_cast<size_t>(set.user_diagram_count) +
                      static_cast<size_t>(p.argument);
    if (at >= set.diagram_values.size()) {
        return 0.0f;
    }
    const float lived = kPerCent - static_cast<float>(f.life_left) * kPerCent / static_cast<float>(life);
    const int position = TruncateToInt(static_cast<float>(set.life_points) * kPerCentFraction * lived);
    return set.diagram_values[at] * p.user_table->GetYFromArray(position);
}
/// The technique number of a merged pass: the pass's own value, which the copy writes in its place.
float ShaderParamMerge(const FAST_CALC_SHADER_PARAM&, const PARTICLE_MAIN&) {
    return 0.0f;
}

/// The getters by parameter index: 0 none, 1 to 16 the shader parameters, 17 the technique number.
constexpr std::array<ShaderParamGetter, 18> function_shader_param = {
    ShaderParamNone,      ShaderParamRnd,         ShaderParamLife,     ShaderParamWidth,
    ShaderParamHeight,    ShaderParamOrientation, ShaderParamVelocity, ShaderParamAngularVelocity,
    ShaderParamDirection, ShaderParamDirection3D, ShaderParamWeight,   ShaderParamSpin,
    ShaderParamX,         ShaderParamY,           ShaderParamZ,        ShaderParamDistance,
    ShaderParamUser,      ShaderParamMerge};
constexpr int kUserParameter = 16;

/// A parameter of the group being filled: its getter and what the getter reads.
struct ResolvedParam {
    ShaderParamGetter getter = ShaderParamNone;
    FAST_CALC_SHADER_PARAM calc;
};

/// Grow-only room for the parameters of one group, so that a steady frame allocates nothing. One fill runs
/// at a time.
std::vector<ResolvedParam>& ResolvedParams() {
    static std::vector<ResolvedParam> resolved;
    return resolved;
}

/// What a copy of one record's values into the vertices of one pass needs.
struct FAST_COPY_SHADER_PARAM {
    const float* values = nullptr;
    const CParticleSorter::TEXTURE_TARGET* targets = nullptr;
    int target_count = 0;
    /// The vertex of the record's first corner.
    int first_vertex = 0;
    /// The vertices of the record in the pass: a quad's four, or a mesh's vertex count.
    int vertex_count = kQuadVertices;
};

inline void StoreFloat(uint8_t* at, float value) {
    std::memcpy(at, &value, sizeof value);
}

/// Writes `value` into packed float `target` of the record's vertices in the pass.
inline void StoreIntoQuad(const FAST_COPY_SHADER_PARAM& copy, int target, float value) {
    if (target < 0 || target >= copy.target_count) {
        return;
    }
    const CParticleSorter::TEXTURE_TARGET& to = copy.targets[target];
    uint8_t* at = to.first + static_cast<ptrdiff_t>(copy.first_vertex) * to.stride_bytes;
    for (int i = 0; i < copy.vertex_count; ++i) {
        StoreFloat(at, value);
        at += to.stride_bytes;
    }
}

void CopyShaderParamParticle_Empty(const RENDER_PASS&, const FAST_COPY_SHADER_PARAM&, int) {}

void CopyShaderParamParticle_Normal(const RENDER_PASS& pass, const FAST_COPY_SHADER_PARAM& copy, int per_record) {
    for (const RENDER_SHADER_VALUE& entry : pass.shader_values) {
        if (entry.value_slot >= 0 && entry.value_slot < per_record) {
            StoreIntoQuad(copy, entry.target, copy.values[entry.value_slot]);
        }
    }
}

// The technique number is the pass's own and heads its values; it goes straight to its float rather than
// through the record's values, which the group's other passes share and whose first slot may be another
// pass's parameter. The merged layout also holds the floats of the other techniques, which this pass's
// shader never reads: they are written as 0 so that no vertex byte keeps what the host's array held.
void CopyShaderParamParticle_ShaderMerge(const RENDER_PASS& pass, const FAST_COPY_SHADER_PARAM& copy, int per_record) {
    for (int target = 0; target < copy.target_count; ++target) {
        StoreIntoQuad(copy, target, 0.0f);
    }
    for (size_t e = 0; e < pass.shader_values.size(); ++e) {
        const RENDER_SHADER_VALUE& entry = pass.shader_values[e];
        if (e == 0) {
            StoreIntoQuad(copy, entry.target, pass.merged_shader_value);
        } else if (entry.value_slot >= 0 && entry.value_slot < per_record) {
            StoreIntoQuad(copy, entry.target, copy.values[entry.value_slot]);
        }
    }
}

using ShaderCopy = void (*)(const RENDER_PASS&, const FAST_COPY_SHADER_PARAM&, int);
constexpr std::array<ShaderCopy, 3> function_copy_shader_param_particles = {
    CopyShaderParamParticle_Empty, CopyShaderParamParticle_Normal, CopyShaderParamParticle_ShaderMerge};
// A mesh copies like a quad, into every vertex of the mesh in the pass.
constexpr auto CopyShaderParamMesh_Normal = CopyShaderParamParticle_Normal;
constexpr auto CopyShaderParamMesh_ShaderMerge = CopyShaderParamParticle_ShaderMerge;
constexpr std::array<ShaderCopy, 3> function_copy_shader_param_mesh = {
    CopyShaderParamParticle_Empty, CopyShaderParamMesh_Normal, CopyShaderParamMesh_ShaderMerge};

}  // namespace

void CParticleSorter::FillShaderValues(int g) {
    shader_values_per_record = 0;
    const RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
    const RENDER_PARTICLES* record = group.render_part != nullptr ? group.render_part->particles : nullptr;
    if (record == nullptr || record->shader_params.empty() || group.dimension == nullptr) {
        return;
    }
    // A mesh group has values per mesh particle, in the order of its mesh-part list.
    const MESH_PART_LIST* meshes = nullptr;
    if (group.mesh_group) {
        if (group.mesh_list_slot < 0 || static_cast<size_t>(group.mesh_list_slot) >= mesh_part_lists.size()) {
            return;
        }
        meshes = &mesh_part_lists[static_cast<size_t>(group.mesh_list_slot)];
    }
    const int record_count =
        meshes != nullptr ? std::min(group.mesh_particle_count, meshes->count) : group.record_count;
    const int per_record = static_cast<int>(record->shader_params.size());
    const size_t needed = static_cast<size_t>(record_count) * static_cast<size_t>(per_record);
    if (shader_values.size() < needed) {
        // Grow-only, and nothing of the last group is kept.
        shader_values = std::vector<float>(needed);
    }
    shader_values_per_record = per_record;

    // Each parameter's getter and its user table are settled once for the group.
    CDimension& set = *group.dimension;
    std::vector<ResolvedParam>& resolved = ResolvedParams();
    if (resolved.size() < static_cast<size_t>(per_record)) {
        resolved.resize(static_cast<size_t>(per_record));
    }
    for (int j = 0; j < per_record; ++j) {
        const RENDER_SHADER_PARAM& param = record->shader_params[static_cast<size_t>(j)];
        const bool known = param.getter >= 0 && param.getter < static_cast<int>(function_shader_param.size());
        ResolvedParam& r = resolved[static_cast<size_t>(j)];
        r = ResolvedParam{};
        r.getter = known ? function_shader_param[static_cast<size_t>(param.getter)] : ShaderParamNone;
        r.calc.emitter = group.emitter;
        r.calc.dimension = &set;
        r.calc.argument = param.argument;
        if (param.getter == kUserParameter && set.compi != nullptr && param.argument >= 0 &&
            param.argument < static_cast<int>(set.compi->user_diagrams.size()) && set.particles != nullptr) {
            const int variable = set.compi->user_diagrams[static_cast<size_t>(param.argument)].variable_index;
            if (const CMeta* meta = set.particles->variables.Get(variable)) {
                r.calc.user_table = meta->GetLifeTable();
            }
        }
    }

    const KYREL_PARTICLE_SORT_2D* records = meshes == nullptr ? quads.data() + group.first_record : nullptr;
    float* out = shader_values.data();
    for (int k = 0; k < record_count; ++k) {
        const int index =
            meshes != nullptr ? meshes->records[static_cast<size_t>(k)]->particle_index : records[k].particle_index;
        if (index < 0 || static_cast<size_t>(index) >= set.main.size()) {
            std::fill(out, out + per_record, 0.0f);
            out += per_record;
            continue;
        }
        const PARTICLE_MAIN& particle = set.main[static_cast<size_t>(index)];
        for (int j = 0; j < per_record; ++j) {
            ResolvedParam& r = resolved[static_cast<size_t>(j)];
            r.calc.particle_index = index;
            out[j] = r.getter(r.calc, particle);
        }
        out += per_record;
    }
}

void CParticleSorter::CopyShaderValues(int g, const RENDER_PASS& pass) {
    const int mode = pass.shader_copy_mode;
    if (mode <= 0 || mode >= static_cast<int>(function_copy_shader_param_particles.size())) {
        return;
    }
    const RENDER_LOCKER& group = groups[static_cast<size_t>(g)];
    // Values of another group, or none: the pass's copy has nothing of this group to copy.
    const int per_record = shader_values_per_record;
    FAST_COPY_SHADER_PARAM copy;
    copy.targets = texture_targets.data();
    copy.target_count = std::min(TargetsOfPass(pass), texture_target_count);
    const ShaderCopy function = function_copy_shader_param_particles[static_cast<size_t>(mode)];
    for (int k = 0; k < group.record_count; ++k) {
        copy.values = per_record > 0 ? shader_values.data() + static_cast<size_t>(k) * per_record : nullptr;
        copy.first_vertex = pass.first_vertex + kQuadVertices * k;
        function(pass, copy, per_record);
    }
}

void CParticleSorter::CopyMeshShaderValues(int, const RENDER_PASS& pass, int ordinal, int first_vertex,
                                           int vertex_count) {
    const int mode = pass.shader_copy_mode;
    if (mode <= 0 || mode >= static_cast<int>(function_copy_shader_param_mesh.size()) || vertex_count <= 0) {
        return;
    }
    const int per_record = shader_values_per_record;
    FAST_COPY_SHADER_PARAM copy;
    copy.targets = texture_targets.data();
    copy.target_count = std::min(TargetsOfPass(pass), texture_target_count);
    copy.values = per_record > 0 ? shader_values.data() + static_cast<size_t>(ordinal) * per_record : nullptr;
    copy.first_vertex = first_vertex;
    copy.vertex_count = vertex_count;
    function_copy_shader_param_mesh[static_cast<size_t>(mode)](pass, copy, per_record);
}

}  // namespace Quenvaro
