// The merge step of a render program: which passes are drawn by merged shader programs, and the set-up of
// every other pass for the fixed function.
//
// All technique passes of the emitter are first merged into one pair of programs. When they do not fit the
// limits, runs of passes with equal blending form groups (runs that touch a part's edge join the group of
// their blending, so that drawing can step from part to part without a program change), and each group is
// merged in chunks as large as the limits allow. A pass that ends up in no merged chunk is drawn by the fixed
// function, like every pass without a technique.

#include <kyrel/kyrel.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "materials/material_link.h"
#include "materials/picture_data.h"
#include "materials/render_passes.h"
#include "materials/track_material.h"
#include "models/colour_format.h"
#include "models/mesh_format.h"
#include "models/mesh_list.h"
#include "particles/auxiliary_data.h"
#include "render/render_program.h"
#include "render/render_state.h"
#include "render/shader_merge.h"
#include "shaders/shader.h"
#include "shaders/shader_library.h"
#include "shaders/shader_value.h"
#include "shaders/technique.h"
#include "shaders/variable_types.h"

namespace Quenvaro {

/// Techniques merged together, or tried together: a run's passes, or several runs of one blending.
struct SHADER_MERGE_GROUP {
    /// A group that takes no further runs.
    static constexpr int kClosed = -1;

    std::vector<SHADER_MERGE_TECHNIQUE*> techniques;
    /// The blending of its runs, or `kClosed`.
    int key = kClosed;
    /// The shader library its techniques come from.
    CShaderLibrary* library = nullptr;
};

namespace {

/// The stored argument value that names the vertex colour.
constexpr int kArgumentVertexColour = 1;
/// Coordinate sets of a fixed-function pass: a pair of floats per set, or four floats apart while merged
/// programs pack the coordinates.
constexpr int kFixedCoordinateStep = 2;
constexpr int kPackedCoordinateStep = 4;
constexpr int kPackedCoordinateFloats = 2;
/// The limits of a merged pair.
constexpr bool kFrameRectangles = true;
constexpr bool kGlsl = false;
/// The largest stored varying type (four floats) and constant type (four floats).
constexpr int kLargestVaryingType = 3;
constexpr int kLargestConstantType = 4;
/// The components of a frame rectangle: left, top, right and bottom.
constexpr int kFrameRectangleFields = 4;
constexpr int kBytesPerField = 4;

/// One pass of the program, in the order parts and passes are drawn.
struct SM_PASS {
    RENDER_PARTICLES* particles = nullptr;
    RENDER_PASS* pass = nullptr;
    CTechnique* technique = nullptr;
    /// The first or the last pass of its part.
    bool edge = false;
    CParticlesLib* particle_type = nullptr;
    int part_index = 0;
    /// The library of the particle type's own material link; null when it has none.
    CShaderLibrary* library = nullptr;
    /// Merged with other passes: a technique whose stored values a merge can use.
    bool mergeable = false;
    /// The head layer's blending.
    int key = 0;
};

bool ReadsVertexColour(const PICTURE_DATA& data) {
    return (data.colour_argument_1 == kArgumentVertexColour && data.colour_operation != 1) ||
           (data.colour_argument_2 == kArgumentVertexColour && data.colour_operation != 0) ||
           (data.alpha_argument_1 == kArgumentVertexColour && data.alpha_operation != 1) ||
           (data.alpha_operation != 0 && data.alpha_argument_2 == kArgumentVertexColour);
}

CShaderLibrary* LibraryOf(CParticlesLib& type) {
    return dynamic_cast<CShaderLibrary*>(type.material.shader_library.get());
}

bool ConstantsAreSound(const CShader& shader) {
    return std::all_of(shader.constants.begin(), shader.constants.end(), [](const SHADER_CONST& constant) {
        return constant.type >= 0 && constant.type <= kLargestConstantType;
    });
}

// A technique pass the merge can take: both shaders found, each of its own stage, and every stored count and
// type it indexes with within its bounds. Any other pass is drawn by the fixed function.
bool IsMergeable(const SM_PASS& entry) {
    if (entry.technique == nullptr || entry.library == nullptr || entry.pass->material_pass == nullptr) {
        return false;
    }
    const CTrackMaterial* head = entry.pass->material_pass->GetHead();
    if (head == nullptr || head->data.vertex_shader_id == 0 || head->data.pixel_shader_id == 0) {
        return false;
    }
    const CTechnique& technique = *entry.technique;
    const CShader* vertex = entry.library->shaders.FindShader(technique.vertex_shader_id);
    const CShader* pixel = entry.library->shaders.FindShader(technique.pixel_shader_id);
    // A function, or a shader of the other stage, makes no program of this stage.
    if (vertex == nullptr || pixel == nullptr || !vertex->IsShader() || !pixel->IsShader() ||
        !vertex->IsVertexShader() || pixel->IsVertexShader()) {
        return false;
    }
    const int layers = static_cast<int>(entry.pass->material_pass->layers.size());
    if (technique.texture_coord_count < 0 || technique.texture_coord_count > layers) {
        return false;
    }
    const bool varyings =
        std::all_of(technique.varyings.begin(), technique.varyings.end(),
                    [](const SHADER_VARYING& v) { return v.type >= 0 && v.type <= kLargestVaryingType; });
    return varyings && ConstantsAreSound(*vertex) && ConstantsAreSound(*pixel);
}

/// Every pass of every part, in the order the records, their existing parts and the parts' passes come.
std::vector<SM_PASS> ListPasses(std::vector<std::unique_ptr<RENDER_PARTICLES>>& particles) {
    std::vector<SM_PASS> list;
    for (const std::unique_ptr<RENDER_PARTICLES>& record : particles) {
        CParticlesLib* type = record->particle_type;
        CShaderLibrary* library = LibraryOf(*type);
        for (int index : record->existing) {
            RENDER_PART& part = *record->parts[static_cast<size_t>(index)];
            const int count = part.GetPassCount();
            for (int j = 0; j < count; ++j) {
                SM_PASS entry;
                entry.particles = record.get();
                entry.pass = &part.passes[static_cast<size_t>(j)];
                entry.edge = j == 0 || j == count - 1;
                entry.particle_type = type;
                entry.part_index = index;
                entry.library = library;
                // Techniques live in the library of the type's own file, whenever the program is built.
                const CTrackMaterial* head =
                    entry.pass->material_pass != nullptr ? entry.pass->material_pass->GetHead() : nullptr;
                if (head != nullptr && head->data.technique_id != 0 && library != nullptr) {
                    entry.technique = library->shaders.FindTechnique(head->data.technique_id);
                }
                entry.mergeable = IsMergeable(entry);
                entry.key = head != nullptr ? head->data.blending : 0;
                list.push_back(entry);
            }
        }
    }
    return list;
}

/// The technique records the groups point to, owned for the length of one attempt.
using TechniqueRecords = std::vector<std::unique_ptr<SHADER_MERGE_TECHNIQUE>>;

// Forms the groups of one attempt. The single attempt puts every run into one group; the fallback also ends
// a run where the blending changes. False when the single attempt cannot be made: its passes come from more
// than one library.
bool CreateGroupsFromTechniques(bool single, std::vector<SM_PASS>& passes, std::vector<SHADER_MERGE_GROUP>& groups,
                                TechniqueRecords& records) {
    groups.clear();
    records.clear();
    auto end_run = [&](int s, int m) {
        const SM_PASS& first = passes[static_cast<size_t>(s)];
        SHADER_MERGE_GROUP* group = nullptr;
        if (single) {
            if (groups.empty()) {
                groups.push_back({{}, first.key, first.library});
            }
            group = &groups.front();
            if (group->library != first.library) {
                return false;
            }
        } else {
            const bool touches_edge = first.edge || passes[static_cast<size_t>(s + m - 1)].edge;
            int key = touches_edge ? first.key : SHADER_MERGE_GROUP::kClosed;
            if (key != SHADER_MERGE_GROUP::kClosed) {
                for (SHADER_MERGE_GROUP& candidate : groups) {
                    if (candidate.key == key && candidate.library == first.library) {
                        group = &candidate;
                        break;
                    }
                }
            }
            if (group == nullptr) {
                groups.push_back({{}, key, first.library});
                group = &groups.back();
            }
        }
        for (int i = s; i < s + m; ++i) {
            const SM_PASS& entry = passes[static_cast<size_t>(i)];
            auto record = std::make_unique<SHADER_MERGE_TECHNIQUE>();
            record->particles = entry.particles;
            record->pass = entry.pass;
            record->technique = entry.technique;
            record->particle_type = entry.particle_type;
            record->part_index = entry.part_index;
            record->pass_number = entry.pass->pass_number;
            group->techniques.push_back(record.get());
            records.push_back(std::move(record));
        }
        return true;
    };

    const int n = static_cast<int>(passes.size());
    int start = -1;
    for (int i = 0; i < n; ++i) {
        const SM_PASS& entry = passes[static_cast<size_t>(i)];
        if (!entry.mergeable) {
            if (start >= 0 && !end_run(start, i - start)) {
                return false;
            }
            start = -1;
            continue;
        }
        if (start >= 0) {
            const SM_PASS& first = passes[static_cast<size_t>(start)];
            const bool breaks = entry.library != first.library || (!single && entry.key != first.key);
            if (breaks) {
                if (!end_run(start, i - start)) {
                    return false;
                }
                start = -1;
            }
        }
        if (start < 0) {
            start = i;
        }
    }
    if (start >= 0 && !end_run(start, n - start)) {
        return false;
    }
    return true;
}

// Records for the host of what one stage of a merged chunk reads: its uniforms, then (vertex stage) its frame
// rectangles, then its diagram constants.
void AppendStageLists(CKyrelEmitter& emitter, SHADER_MERGE& merge, bool pixel, SHADER_MERGE_TECHNIQUE** chunk,
                      int count, CShaderFolder* values) {
    const int program = pixel ? chunk[0]->pixel_program : chunk[0]->vertex_program;
    std::vector<EmitterUniform>& list = emitter.uniforms;
    auto append = [&](const char* name, const char* path, int kind, int fields, int bytes, const void* data) {
        EmitterUniform& uniform = list.emplace_back();
        uniform.record.program = program;
        uniform.record.name = name;
        uniform.record.path = path;
        uniform.record.kind = kind;
        uniform.record.field_count = fields;
        uniform.record.byte_size = bytes;
        uniform.record.data = data;
        uniform.record.host_value = -1;
        uniform.record.host_data = nullptr;
        return &uniform;
    };

    const CVariableType& types = CVariableType::GetInstance();
    for (SHADER_MERGE_UNIFORM& entry : pixel ? merge.pixel_uniforms : merge.vertex_uniforms) {
        CValue* value = entry.value.GetValue(values);
        const VARIABLE_TYPE* type = value != nullptr ? types.Get(value->type) : nullptr;
        if (type == nullptr) {
            continue;
        }
        if (type->kind == kVariableTexture) {
            // A texture of the material's own is bound with the pass's stages; the host binds an external
            // one itself, under the register the program declares it with.
            if (!value->external_texture) {
                continue;
            }
            append(value->code_name.c_str(), value->GetPath(), type->kind, 0, 0,
                   // The host's interface carries the register number in the pointer's place.
                   reinterpret_cast<const void*>(  // NOLINT(performance-no-int-to-ptr)
                       static_cast<intptr_t>(entry.sampler_register)));
            continue;
        }
        const int fields = type->GetFieldCount();
        const int bytes = type->kind == kVariableBool ? fields : fields * kBytesPerField;
        append(value->code_name.c_str(), value->GetPath(), type->kind, fields, bytes, value->data.data());
    }

    if (!pixel) {
        for (int t = 0; t < count; ++t) {
            SHADER_MERGE_TECHNIQUE& record = *chunk[t];
            CMaterialLink& link = record.particle_type->material;
            for (int j = 0; j < record.GetFrameRectangleCount(); ++j) {
                record.pass->corner_marker = true;
                const CKyrelString& name = GetShaderMergeFrameRectangleName(record.first_frame_rectangle + j);
                EmitterUniform* uniform =
                    append(name.c_str(), auximilary_data.uv_rect_name.c_str(), kVariableFloat, kFrameRectangleFields,
                           kFrameRectangleFields * kBytesPerField, nullptr);
                uniform->frame_link = &link;
                uniform->frame_group = link.FindGroup(record.frame_rectangles[static_cast<size_t>(j)]);
            }
        }
    }

    const std::vector<SHADER_MERGE_CONSTANT>& constants = pixel ? merge.pixel_constants : merge.vertex_constants;
    for (size_t q = 0; q < constants.size(); ++q) {
        const SHADER_MERGE_CONSTANT& constant = constants[q];
        if (constant.type != SHADER_MERGE_CONSTANT::kDiagram) {
            continue;
        }
        emitter.diagram_constants.push_back({constant.variable_index, constant.leaf, 0.0f});
        EmitterUniform* uniform =
            append(GetShaderMergeConstName(static_cast<int>(q)).c_str(), auximilary_data.diagram_constant_name.c_str(),
                   kVariableFloat, 1, kBytesPerField, nullptr);
        uniform->diagram = static_cast<int>(emitter.diagram_constants.size()) - 1;
    }
}

void ClearPassResults(RENDER_PASS& pass) {
    pass.vertex_program = -1;
    pass.pixel_program = -1;
    pass.technique = nullptr;
    pass.stages.clear();
    pass.coordinates.clear();
    pass.shader_values.clear();
    pass.shader_copy_mode = 0;
    pass.merged_shader_value = 0.0f;
    pass.corner_marker = false;
    pass.first_layer = nullptr;
}

// A pass drawn by the fixed function: one stage per layer, and layer k's coordinates at floats k x step.
void SetUpFixedFunction(RENDER_PASS& pass, CMaterialLink* link, int mesh_sets, bool packed, bool tangents) {
    ClearPassResults(pass);
    const int step = packed ? kPackedCoordinateStep : kFixedCoordinateStep;
    bool normal = false;
    bool colour = false;
    int layers = 0;
    if (pass.material_pass != nullptr && !pass.material_pass->layers.empty()) {
        const std::vector<PASS_LAYER>& pairs = pass.material_pass->layers;
        layers = static_cast<int>(pairs.size());
        for (int k = 0; k < layers; ++k) {
            const PASS_LAYER& pair = pairs[static_cast<size_t>(k)];
            CTrackMaterial* coordinates = pair.coordinates;
            const int target =
                coordinates != nullptr && coordinates->data.pass_value < mesh_sets ? coordinates->data.pass_value : 0;
            pass.stages.push_back({pair.layer, -1, link});
            pass.coordinates.push_back({coordinates, k, k * step, target});
            colour = colour || (pair.layer != nullptr && ReadsVertexColour(pair.layer->data));
        }
        pass.first_layer = pairs.front().layer;
        normal = pass.first_layer != nullptr && pass.first_layer->data.normals;
    }
    uint32_t format = 0;
    SetVertexFormatNormal(format, normal);
    SetVertexFormatBinormal(format, tangents);
    SetVertexFormatColor(format, colour);
    // Packed, layer k writes floats 4k and 4k + 1: the pass's floats end two after the last layer's start.
    const int texture_field =
        !packed ? layers : (layers == 0 ? 0 : kPackedCoordinateStep * (layers - 1) + kPackedCoordinateFloats);
    SetVertexFormatTexture(format, texture_field);
    pass.vertex_format = format;
}

int MeshCoordinateSets(CParticlesLib& type) {
    CMeshListLib* meshes = static_cast<CMeshListLib*>(type.meshes.GetThis());
    return meshes != nullptr && meshes->GetCount() > 0 ? meshes->greatest_uv_set_count : 1;
}

// Every pass of a mesh type names the compiled layout it is drawn with: positions, the normal and tangent
// sets its format word asks for, and the distinct mesh coordinate sets its entries follow.
void CompileMeshLayouts(RENDER_PARTICLES& record) {
    CParticlesLib& type = *record.particle_type;
    CMeshListLib* meshes = static_cast<CMeshListLib*>(type.meshes.GetThis());
    if (meshes == nullptr || meshes->GetCount() <= 0) {
        return;
    }
    const int material_parts = static_cast<int>(meshes->material_table.size());
    if (material_parts > 0) {
        type.colour_formats.GetPart(material_parts - 1);
    }
    MESH_FORMAT_COLOR_LIST colours;
    colours.Correction(&type.colour_formats);
    for (int j = 0; j < record.GetSlotCount(); ++j) {
        RENDER_PART* part = record.parts[static_cast<size_t>(j)].get();
        if (part == nullptr) {
            continue;
        }
        for (RENDER_PASS& pass : part->passes) {
            MESH_FORMAT request;
            request.set_indices[kFormatVertexSet] = 0;
            if (IsVertexFormatNormal(pass.vertex_format)) {
                request.set_indices[kFormatNormalSet] = 0;
            }
            if (IsVertexFormatBinormal(pass.vertex_format)) {
                request.set_indices[kFormatTangentSet] = 0;
            }
            request.colour = IsVertexFormatColor(pass.vertex_format);
            for (RENDER_COORDINATE_ENTRY& entry : pass.coordinates) {
                const auto set = static_cast<uint32_t>(std::max(entry.target_set, 0));
                auto found = std::find(request.uv_sets.begin(), request.uv_sets.end(), set);
                if (found == request.uv_sets.end()) {
                    request.uv_sets.push_back(set);
                    found = request.uv_sets.end() - 1;
                }
                entry.target_set = static_cast<int>(found - request.uv_sets.begin());
            }
            pass.vertex_layout = meshes->FindCompiFormat(&request, colours.GetPart(j));
        }
        part->CalculateVertexDataOfMeshFrames(meshes, j);
    }
}

}  // namespace

bool CRenderChanges::CreateShaderMergeForGroups(bool single, CKyrelEmitter* emitter,
                                                std::vector<SHADER_MERGE_GROUP>& groups) {
    SHADER_MERGE context;
    for (SHADER_MERGE_GROUP& group : groups) {
        if (group.library == nullptr) {
            return false;
        }
        CShaderFolder* shaders = &group.library->shaders;
        CShaderFolder* values = &group.library->values;
        for (SHADER_MERGE_TECHNIQUE* record : group.techniques) {
            record->vertex_shader = shaders->FindShader(record->technique->vertex_shader_id);
            record->pixel_shader = shaders->FindShader(record->technique->pixel_shader_id);
        }
        const int size = static_cast<int>(group.techniques.size());
        int s = 0;
        int c = size;
        while (s < size) {
            SHADER_MERGE_TECHNIQUE** chunk = group.techniques.data() + s;
            if (!shader_manager.ShaderMerge(&context, kFrameRectangles, second, emitter, c, chunk, shaders, values,
                                            kGlsl, kShaderMergeMaxTextures, kShaderMergeMaxInterpolators)) {
                if (single || --c == 0) {
                    return false;
                }
                continue;
            }
            AppendStageLists(*emitter, context, false, chunk, c, values);
            AppendStageLists(*emitter, context, true, chunk, c, values);
            s += c;
            c = size - s;
        }
    }
    return true;
}

void CRenderChanges::ShaderMerge(CKyrelEmitter* emitter) {
    normals = false;
    tangents = false;
    packed_coordinates = false;
    emitter->ClearMergeLists();
    if (particles.empty()) {
        return;
    }
    std::vector<SM_PASS> passes = ListPasses(particles);
    if (passes.empty()) {
        return;
    }

    std::vector<SHADER_MERGE_GROUP> groups;
    TechniqueRecords records;
    bool merged = CreateGroupsFromTechniques(true, passes, groups, records) && !groups.empty() &&
                  CreateShaderMergeForGroups(true, emitter, groups);
    if (!merged && std::any_of(passes.begin(), passes.end(), [](const SM_PASS& p) { return p.mergeable; })) {
        // A failed single attempt left no list entry and no pass changed; the fallback starts afresh.
        emitter->ClearMergeLists();
        CreateGroupsFromTechniques(false, passes, groups, records);
        CreateShaderMergeForGroups(false, emitter, groups);
    }
    packed_coordinates = !groups.empty();

    // The program's arrays follow its passes: a merged pass asks for normals or tangents through its format.
    auto follow_passes = [&](bool merged_only) {
        for (const SM_PASS& entry : passes) {
            if (merged_only && entry.pass->vertex_program < 0) {
                continue;
            }
            normals = normals || IsVertexFormatNormal(entry.pass->vertex_format);
            tangents = tangents || IsVertexFormatBinormal(entry.pass->vertex_format);
        }
    };
    follow_passes(true);

    for (const SM_PASS& entry : passes) {
        if (entry.pass->vertex_program >= 0) {
            continue;
        }
        CParticlesLib& type = *entry.particle_type;
        SetUpFixedFunction(*entry.pass, &type.material, MeshCoordinateSets(type), packed_coordinates, tangents);
    }
    // A fixed-function pass asks for normals through its first layer; the fill writes them only into an array
    // the program has.
    follow_passes(false);

    groups.clear();
    records.clear();
    emitter->BindUniformAddresses();

    for (const std::unique_ptr<RENDER_PARTICLES>& record : particles) {
        CompileMeshLayouts(*record);
    }
}

}  // namespace Quenvaro
