/*
 * Merges a group of techniques into one vertex and one pixel program, so that their passes share
 * textures, vertex format and shaders and differ by a technique number. ShaderMerge works in
 * phases that feed one another: it checks the records, shares out textures and coordinates, names
 * the parameters, packs them into four-float slots, then gathers uniforms and constants. What the
 * group shares goes into the context, and what belongs to one technique goes into its own record.
 * Passes are written after the last limit check, so a refused merge leaves them as they were. The
 * program text is built at the end, because it depends on the finished layout.
 */
#include "render/shader_merge.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "effect/particle_type.h"
#include "emitter/kyrel_emitter.h"
#include "materials/material.h"
#include "materials/material_link.h"
#include "materials/render_passes.h"
#include "materials/texture_use.h"
#include "materials/track_material.h"
#include "models/mesh_list.h"
#include "render/render_program.h"
#include "render/render_state.h"
#include "resources/picture_list.h"
#include "shaders/shader.h"
#include "shaders/shader_parameters.h"
#include "shaders/shader_value.h"
#include "shaders/technique.h"
#include "shaders/variable_types.h"

namespace Quenvaro {

namespace {

/// What a merged pass's fill copies: nothing, the per-particle values, or those after the technique number.
enum ShaderCopyMode : int {
    kCopyNothing = 0,
    kCopyValues = 1,
    kCopyValuesAndTechnique = 2,
};

/// The getter of the technique number: it yields 0, since the technique number itself is the merged value.
constexpr int kGetterTechniqueNumber = 17;
// Part of the key in FindOrAddShaderParam, so requests for one getter without an argument must all
// use this value to share an entry.
constexpr int kNoArgument = -1;
// Technique numbers run from 0 upwards, so a negative value cannot be taken for one of them.
constexpr float kNoMergedValue = -1.0f;
/// Floats of a texture-coordinate pair and of a frame-rectangle coordinate.
constexpr int kCoordinateFloats = 2;
// Packed positions count single floats: position 6 is component 2 of slot 1.
constexpr int kFloatsPerSlot = 4;
/// The varying that carries back-buffer coordinates to a post-effect pixel program.
constexpr const char* kBackBufferVarying = "uv_backbuffer";
// A varying's type is its float count less one, so 1 declares a pair.
constexpr int kBackBufferVaryingType = 1;
// Types 0 to 3 stand for one to four floats, which is as much as one slot holds.
constexpr int kLargestVaryingType = 3;
constexpr int kLargestConstantType = 4;

// Collects the properties of the particle type that GetAtlasType is given along with the material
// when a layer's atlas type is chosen.
TextureUse UseOf(const CParticlesLib& type) {
    TextureUse use;
    use.image_pivot = type.image_pivot;
    use.has_meshes = type.mesh_count != 0;
    use.particle_kind = type.type_mode;
    use.texture_repeat = type.surface.texture_repeat;
    return use;
}

// The mesh texture-coordinate sets a pass of `type` can follow: 1 without meshes.
int MeshCoordinateSets(CParticlesLib& type) {
    // A missing list and an empty one both give 1, so TargetSet finds at least set 0 valid.
    auto* meshes = static_cast<CMeshListLib*>(type.meshes.GetThis());
    return meshes != nullptr && meshes->GetCount() > 0 ? meshes->greatest_uv_set_count : 1;
}

// A value outside the range falls back to set 0 and is not clamped to the nearest: with two sets,
// 1 stays 1 but 2 gives 0. A null layer also gives 0.
int TargetSet(const CTrackMaterial* coordinates, int sets) {
    const int value = coordinates != nullptr ? coordinates->data.pass_value : 0;
    return value >= 0 && value < sets ? value : 0;
}

// A null layer counts as not animated, which lets SameCoordinates join it with a layer that has no
// animation.
bool HasUv(const CTrackMaterial* layer) {
    return layer != nullptr && layer->HasUvAnimation();
}

// Two coordinate layers give the same coordinates when they are one layer or neither animates them.
bool SameCoordinates(const CTrackMaterial* a, const CTrackMaterial* b) {
    // Two different layers that are both animated never match, even if their animations are equal,
    // because the comparison is by address.
    return a == b || (!HasUv(a) && !HasUv(b));
}

// Returns null for a type without a layout, so the result must be tested before use.
const VARIABLE_TYPE* TypeOf(const CValue& value) {
    return CVariableType::GetInstance().Get(value.type);
}

// Goes by the layout's kind and so accepts host textures too; callers test external_texture beside
// it where the difference matters.
bool IsTextureKind(const CValue& value) {
    const VARIABLE_TYPE* type = TypeOf(value);
    return type != nullptr && type->kind == kVariableTexture;
}

// Parameters outside this range are skipped when ShaderMerge gathers them, and so get neither a
// packed position nor a name.
bool IsUsableParameter(const SHADER_PARAMETER& parameter) {
    return parameter.parameter >= kParamRandom && parameter.parameter <= kParamUser;
}

// The stored values a merge uses as counts and indices: a technique whose values make no sense is not merged.
bool IsSound(const SHADER_MERGE_TECHNIQUE& record) {
    // These tests come first because the rest of the function, and later ShaderMerge, dereference
    // the pointers without looking again.
    if (record.technique == nullptr || record.vertex_shader == nullptr || record.pixel_shader == nullptr ||
        record.pass == nullptr || record.pass->material_pass == nullptr || record.particles == nullptr ||
        record.particle_type == nullptr) {
        return false;
    }
    const CTechnique& technique = *record.technique;
    const std::vector<PASS_LAYER>& layers = record.pass->material_pass->layers;
    const int sets = technique.texture_coord_count;
    // ShaderMerge indexes the layers by set number, so there must be at least as many layers as
    // sets. Surplus layers are allowed.
    if (sets < 0 || sets > static_cast<int>(layers.size())) {
        return false;
    }
    for (int k = 0; k < sets; ++k) {
        // The picture layer is required, but the coordinates layer beside it may be null: HasUv
        // and TargetSet both accept that.
        if (layers[static_cast<size_t>(k)].layer == nullptr) {
            return false;
        }
    }
    for (const SHADER_VARYING& varying : technique.varyings) {
        // The type plus one is later added to packed positions as a float count, so a negative
        // type would disturb the layout.
        if (varying.type < 0 || varying.type > kLargestVaryingType) {
            return false;
        }
    }
    for (const CShader* shader : {record.vertex_shader, record.pixel_shader}) {
        for (const SHADER_CONST& constant : shader->constants) {
            if (constant.type < 0 || constant.type > kLargestConstantType) {
                return false;
            }
        }
    }
    return true;
}

// The post-effect varying is the techniques' own for the length of one merge: added once to each technique
// (several passes may share one) and removed again on every way out.
class BackBufferVaryings {
public:
    // Reads the records without testing them, so it must be built after the whole group has passed
    // IsSound.
    BackBufferVaryings(bool post_effect, int n, SHADER_MERGE_TECHNIQUE** techniques) {
        if (!post_effect) {
            return;
        }
        for (int i = 0; i < n; ++i) {
            CTechnique* technique = techniques[i]->technique;
            if (std::find(added_.begin(), added_.end(), technique) != added_.end()) {
                continue;
            }
            // The destructor deletes the last varying of each technique listed, so nothing else
            // may append one while this object lives.
            SHADER_VARYING* varying = technique->AddVarying();
            varying->type = kBackBufferVaryingType;
            varying->name = kBackBufferVarying;
            added_.push_back(technique);
        }
    }
    // A copy would run the destructor twice and take a second varying away from each technique.
    BackBufferVaryings(const BackBufferVaryings&) = delete;
    BackBufferVaryings& operator=(const BackBufferVaryings&) = delete;
    ~BackBufferVaryings() {
        for (CTechnique* technique : added_) {
            technique->DeleteVarying(static_cast<int>(technique->varyings.size()) - 1);
        }
    }

private:
    std::vector<CTechnique*> added_;
};

// Appends the uniforms `shader` reads to `list`, each value once.
void GatherUniforms(const std::vector<uint32_t>& extra_ids, CShader& shader, CShaderFolder* values, CMaterialLink* link,
                    std::vector<SHADER_MERGE_UNIFORM>& list) {
    // The list belongs to the whole group and stage. A value already listed by an earlier
    // technique is skipped, so it keeps that technique's link.
    auto add = [&](VARIABLE_ID& reference) {
        const bool listed = std::any_of(list.begin(), list.end(), [&](const SHADER_MERGE_UNIFORM& entry) {
            return entry.value.id == reference.id;
        });
        if (listed) {
            return;
        }
        CValue* value = reference.GetValue(values);
        // A value of a type without a layout cannot be declared.
        if (value == nullptr || TypeOf(*value) == nullptr) {
            return;
        }
        // A texture of the material's own that names no picture has nothing to show.
        if (IsTextureKind(*value) && !value->external_texture &&
            value->texture.picture_list_id == VARIABLE_TEXTURE::kNoPicture) {
            return;
        }
        SHADER_MERGE_UNIFORM entry;
        entry.value.id = reference.id;
        // The sampler and stage steps of ShaderMerge cast this pointer and use it without a null
        // test. They rely on unresolved values having been turned away above.
        entry.value.cached = value;
        entry.link = link;
        list.push_back(entry);
    };
    for (VARIABLE_ID& reference : shader.uniforms) {
        add(reference);
    }
    // Extra ids have no reference stored in a shader, so a temporary one resolves them. The entry
    // copies the id and the value pointer and does not refer to the temporary.
    for (uint32_t id : extra_ids) {
        VARIABLE_ID reference;
        reference.id = id;
        add(reference);
    }
}

// Lists functions in the order they are first met, once per id. A new entry takes over the id
// alone, without any other state of the shader's reference.
void GatherFunctions(const CShader& shader, std::vector<VARIABLE_ID>& list) {
    for (const VARIABLE_ID& reference : shader.functions) {
        const bool listed =
            std::any_of(list.begin(), list.end(), [&](const VARIABLE_ID& entry) { return entry.id == reference.id; });
        if (!listed) {
            VARIABLE_ID entry;
            entry.id = reference.id;
            list.push_back(entry);
        }
    }
}

// Appends exactly one entry per constant, in shader order and without merging equal ones. That is
// what lets a technique find its constant i at its first index plus i.
void GatherConstants(const CShader& shader, const std::vector<SHADER_CONST_TECH>& technique_values, int leaf_index,
                     CKyrelEmitter* leaf, std::vector<SHADER_MERGE_CONSTANT>& list) {
    for (const SHADER_CONST& constant : shader.constants) {
        SHADER_MERGE_CONSTANT entry;
        // A bindable constant is listed as type 1 unless a diagram variable turns up for it below,
        // which changes the type to kDiagram.
        entry.type = constant.type == SHADER_CONST::kBindable ? 1 : constant.type;
        entry.values = constant.values;
        entry.leaf = leaf_index;
        // The technique's own value is matched by the constant's id. Without one, the values
        // stored in the shader stand.
        const auto own = std::find_if(technique_values.begin(), technique_values.end(),
                                      [&](const SHADER_CONST_TECH& value) { return value.id == constant.id; });
        if (own != technique_values.end()) {
            if (constant.type != SHADER_CONST::kBindable) {
                // A plain constant takes all of the technique's values at once; a bindable one
                // treats the technique's entry as the name of an emitter variable.
                entry.values = own->values;
            } else if (leaf != nullptr) {
                const std::vector<CMeta>& variables = leaf->variables.variables;
                for (size_t v = 0; v < variables.size(); ++v) {
                    const CMeta& variable = variables[v];
                    // A variable with the right name but another kind is passed over and the
                    // search goes on, so the first float or diagram of that name wins.
                    if (variable.name != own->name ||
                        (variable.kind != KYREL_VARIABLE_FLOAT && variable.kind != KYREL_VARIABLE_DIAGRAM)) {
                        continue;
                    }
                    if (variable.kind == KYREL_VARIABLE_DIAGRAM) {
                        entry.type = SHADER_MERGE_CONSTANT::kDiagram;
                        // The index counts all variables of the leaf, not just its diagrams,
                        // unlike the result of DiagramOrdinal.
                        entry.variable_index = static_cast<int>(v);
                        entry.values = own->values;
                    } else {
                        // A float variable replaces the first component with its value at the time
                        // of the merge. The other components keep the shader's values.
                        entry.values[0] = variable.float_value;
                    }
                    break;
                }
            }
        }
        list.push_back(entry);
    }
}

// The user parameter reads the particle type's diagram variable of its name: its ordinal among the type's
// diagram variables, or -1.
int DiagramOrdinal(const CParticlesLib& type, const CKyrelString& name) {
    // Variables of other kinds do not advance the count: for a float, diagram A and diagram B, the
    // name B gives 1, although it stands at index 2.
    int ordinal = 0;
    for (const CMeta& variable : type.variables.variables) {
        if (variable.kind != KYREL_VARIABLE_DIAGRAM) {
            continue;
        }
        if (variable.name == name) {
            return ordinal;
        }
        ++ordinal;
    }
    return -1;
}

// Passes that draw the same particles share this list. Entries are appended and never moved here,
// so an index already stored in a pass stays valid when another pass adds its own.
int FindOrAddShaderParam(RENDER_PARTICLES& particles, int getter, int argument) {
    std::vector<RENDER_SHADER_PARAM>& list = particles.shader_params;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].getter == getter && list[i].argument == argument) {
            return static_cast<int>(i);
        }
    }
    list.push_back({getter, argument});
    return static_cast<int>(list.size()) - 1;
}

// The inverse of Place: slot 1, component 2 gives position 6.
int PackedPosition(int slot, int component) {
    return slot * kFloatsPerSlot + component;
}

// Splits a float position into slot and component: 6 becomes slot 1, component 2. Positions must
// not be negative.
void Place(int position, int& slot, int& component) {
    slot = position / kFloatsPerSlot;
    component = position % kFloatsPerSlot;
}

// Rounds up, so that a partly filled slot counts in full: 8 floats take 2 slots, 9 take 3 and 0
// take none.
int SlotsFor(int floats) {
    return (floats + kFloatsPerSlot - 1) / kFloatsPerSlot;
}

}  // namespace

// Counts the technique's current list, so the back-buffer varying is included while a post-effect
// merge is running.
int SHADER_MERGE_TECHNIQUE::GetVaryingCount() const {
    return technique != nullptr ? static_cast<int>(technique->varyings.size()) : 0;
}

// Resets the results of a merge and leaves the technique, shaders, pass and particles in place, so
// the same record can be merged again. A new result field has to be reset here as well, or its old
// value survives into the next merge.
void SHADER_MERGE_TECHNIQUE::Clear() {
    set_count = 0;
    set_texture_slot.clear();
    set_coordinate_reference.clear();
    set_coordinate_position.clear();
    first_frame_rectangle = 0;
    coordinates.clear();
    frame_rectangles.clear();
    vertex_parameters.clear();
    pixel_parameters.clear();
    parameters.clear();
    interpolated.clear();
    vertex_program = -1;
    pixel_program = -1;
    first_vertex_constant = 0;
    first_pixel_constant = 0;
}

// Assigning a fresh object resets every field to its default without naming it, which is possible
// because the context holds no inputs that must be kept.
void SHADER_MERGE::Clear() {
    *this = SHADER_MERGE();
}

// Returns false for bad arguments, an unsound record or an exceeded limit. The context and records
// may then be partly filled and must not be used. With glsl set, the slot checks that involve
// parameters and packed values are skipped, while the limits on textures and coordinate records
// still apply.
bool CShaderManager::ShaderMerge(SHADER_MERGE* context, bool frame_rectangles, bool post_effect, CKyrelEmitter* emitter,
                                 int n, SHADER_MERGE_TECHNIQUE** techniques, CShaderFolder* shaders,
                                 CShaderFolder* values, bool glsl, int max_textures, int max_interpolators) {
    if (context == nullptr || techniques == nullptr || n <= 0) {
        return false;
    }
    context->Clear();
    // The whole group is checked before any record is cleared, so an unsound member leaves the
    // earlier results of all records alone.
    for (int i = 0; i < n; ++i) {
        if (techniques[i] == nullptr || !IsSound(*techniques[i])) {
            return false;
        }
    }
    const std::span<SHADER_MERGE_TECHNIQUE*> group(techniques, static_cast<size_t>(n));

    // Sets and the vertex data the group asks for.
    int total_sets = 0;
    for (SHADER_MERGE_TECHNIQUE* record : group) {
        record->Clear();
        const CTechnique& technique = *record->technique;
        const int sets = technique.texture_coord_count;
        record->set_count = sets;
        record->set_texture_slot.assign(static_cast<size_t>(sets), 0);
        record->set_coordinate_reference.assign(static_cast<size_t>(sets), 0);
        record->set_coordinate_position.assign(static_cast<size_t>(sets), 0);
        // One vertex format serves the whole group, so these take the union: if one technique
        // needs normals, all passes are given them.
        context->max_set_count = std::max(context->max_set_count, sets);
        context->normals = context->normals || technique.normal;
        context->tangents = context->tangents || technique.tangent_binormal;
        context->colour = context->colour || technique.colour;
        total_sets += sets;
    }

    // Textures: layers of one atlas type share a sampler; own-page layers share one only with the same pictures.
    std::vector<std::vector<int>> atlas_types(group.size());
    // Without any sets the texture list stays empty and atlas_types keeps one empty list per
    // technique, which the coordinate step never indexes.
    if (total_sets != 0) {
        for (size_t t = 0; t < group.size(); ++t) {
            SHADER_MERGE_TECHNIQUE& record = *group[t];
            const TextureUse use = UseOf(*record.particle_type);
            const CMaterial* material = record.particle_type->material.GetMaterial();
            const std::vector<PASS_LAYER>& layers = record.pass->material_pass->layers;
            for (int k = 0; k < record.set_count; ++k) {
                CTrackMaterial* layer = layers[static_cast<size_t>(k)].layer;
                const int type = layer->GetAtlasType(use, material);
                atlas_types[t].push_back(type);
                CPictureListLib* pictures = &layer->GetPictureList();
                int slot = -1;
                for (size_t s = 0; s < context->textures.size(); ++s) {
                    const SHADER_MERGE_TEXTURE& texture = context->textures[s];
                    // For other types an equal type is enough, while own-page layers are compared
                    // by their picture lists' contents. Two layers of type A and two own-page
                    // layers with different pictures therefore get slots 0, 0, 1 and 2.
                    if (texture.atlas_type == type && (type != kFrameOwnPage || *texture.pictures == *pictures)) {
                        slot = static_cast<int>(s);
                        break;
                    }
                }
                if (slot < 0) {
                    slot = context->GetTextureCount();
                    // Slots count from 0, so a limit of 4 admits slots 0 to 3 and refuses the
                    // layer that would need slot 4.
                    if (slot >= max_textures) {
                        return false;
                    }
                    // The first layer to need the slot stands for it in the context. A pass that
                    // uses the slot puts its own layer there later.
                    context->textures.push_back({type, layer, pictures, &record.particle_type->material});
                }
                record.set_texture_slot[static_cast<size_t>(k)] = slot;
            }
        }
    }

    // Coordinate sources: computed frame rectangles where the layer allows, coordinate records otherwise.
    for (size_t t = 0; t < group.size(); ++t) {
        SHADER_MERGE_TECHNIQUE& record = *group[t];
        const bool meshes = record.particle_type->mesh_count != 0;
        const std::vector<PASS_LAYER>& layers = record.pass->material_pass->layers;
        // Rectangles are numbered across the group but never shared, so a technique's numbers form
        // one unbroken run from here.
        record.first_frame_rectangle = context->GetFrameRectangleCount();
        for (int k = 0; k < record.set_count; ++k) {
            CTrackMaterial* layer = layers[static_cast<size_t>(k)].layer;
            CTrackMaterial* coordinates = layers[static_cast<size_t>(k)].coordinates;
            // A computed rectangle needs coordinates that are not animated, no random flip, a
            // single picture or atlas type 0, and no meshes. A set that fails one of these takes a
            // coordinate record.
            const bool rectangle = frame_rectangles && !HasUv(coordinates) && !layer->IsFlipRandom() &&
                                   (layer->GetPictureCount() == 1 || atlas_types[t][static_cast<size_t>(k)] == 0) &&
                                   !meshes;
            if (rectangle) {
                const int number = context->GetFrameRectangleCount();
                context->frame_rectangles.push_back(number);
                // The complement keeps rectangles apart from coordinate indices by sign: rectangle
                // 0 is stored as -1 and rectangle 2 as -3. The position beside it is the index
                // within this technique's own rectangles.
                record.set_coordinate_reference[static_cast<size_t>(k)] = ~number;
                record.set_coordinate_position[static_cast<size_t>(k)] = record.GetFrameRectangleCount();
                record.frame_rectangles.push_back(layer);
                continue;
            }
            int index = -1;
            // With meshes each set keeps its own record. TargetSet picks the mesh set from the
            // layer, which SameCoordinates does not look at, so joined layers could end up
            // following the wrong mesh set.
            if (!meshes) {
                for (size_t c = 0; c < record.coordinates.size(); ++c) {
                    if (SameCoordinates(record.coordinates[c].layer, coordinates)) {
                        index = static_cast<int>(c);
                        break;
                    }
                }
            }
            if (index < 0) {
                index = static_cast<int>(record.coordinates.size());
                if (index >= max_interpolators) {
                    return false;
                }
                SHADER_MERGE_COORDINATE entry;
                entry.layer = coordinates;
                record.coordinates.push_back(entry);
            }
            record.set_coordinate_reference[static_cast<size_t>(k)] = index;
            record.set_coordinate_position[static_cast<size_t>(k)] = index;
        }
        // The second level of sharing: the technique's records are matched with those of the whole
        // group, and merge_index links the two lists. The records of a mesh technique are appended
        // without a search.
        for (SHADER_MERGE_COORDINATE& entry : record.coordinates) {
            int index = -1;
            if (!meshes) {
                for (size_t c = 0; c < context->coordinates.size(); ++c) {
                    if (SameCoordinates(context->coordinates[c], entry.layer)) {
                        index = static_cast<int>(c);
                        break;
                    }
                }
            }
            if (index < 0) {
                index = context->GetCoordinateCount();
                if (index >= max_interpolators) {
                    return false;
                }
                context->coordinates.push_back(entry.layer);
            }
            entry.merge_index = index;
        }
    }
    if (context->GetFrameRectangleCount() > kShaderMergeMaxNamed) {
        return false;
    }

    // Parameters. Within a technique they are told apart by object, so that each shader reads its own packed
    // copy; across the merge by the name the code reads them by, so that each name is declared once.
    const CUniform& names = GetUniforms();
    // Runs parallel to the context's parameters: both lists grow together, so an index found here
    // is valid there.
    std::vector<CKyrelString> merge_names;
    for (SHADER_MERGE_TECHNIQUE* record : group) {
        // Finds a parameter by its address or adds it, and returns its index. Two objects with the
        // same name thus get two entries here, each with its own packed float, and come together
        // again through merge_index below.
        auto distinct = [&](SHADER_PARAMETER* parameter, bool pixel) {
            for (size_t d = 0; d < record->parameters.size(); ++d) {
                if (record->parameters[d].parameter == parameter) {
                    (pixel ? record->parameters[d].pixel : record->parameters[d].vertex) = true;
                    return static_cast<int>(d);
                }
            }
            SHADER_MERGE_DISTINCT_PARAMETER entry;
            entry.parameter = parameter;
            entry.vertex = !pixel;
            entry.pixel = pixel;
            record->parameters.push_back(entry);
            return static_cast<int>(record->parameters.size()) - 1;
        };
        for (SHADER_PARAMETER& parameter : record->vertex_shader->parameters) {
            if (IsUsableParameter(parameter)) {
                record->vertex_parameters.push_back({&parameter, distinct(&parameter, false)});
            }
        }
        for (SHADER_PARAMETER& parameter : record->pixel_shader->parameters) {
            if (IsUsableParameter(parameter)) {
                record->pixel_parameters.push_back({&parameter, distinct(&parameter, true)});
            }
        }
        for (SHADER_MERGE_DISTINCT_PARAMETER& entry : record->parameters) {
            const CKyrelString name = names.GetParamValue(*entry.parameter);
            const auto found = std::find(merge_names.begin(), merge_names.end(), name);
            if (found != merge_names.end()) {
                entry.merge_index = static_cast<int>(found - merge_names.begin());
                SHADER_MERGE_PARAMETER& shared = context->parameters[static_cast<size_t>(entry.merge_index)];
                // The stage flags are joined, so a name read by the vertex program of one
                // technique and the pixel program of another is marked for both.
                shared.vertex = shared.vertex || entry.vertex;
                shared.pixel = shared.pixel || entry.pixel;
                continue;
            }
            entry.merge_index = static_cast<int>(merge_names.size());
            merge_names.push_back(name);
            context->parameters.push_back({entry.parameter, entry.vertex, entry.pixel});
        }
    }
    const int parameter_count = context->GetParameterCount();
    const int coordinate_count = context->GetCoordinateCount();
    // An early estimate with integer division: 2 coordinates and 5 parameters count as 2 + 1 + 1 =
    // 4 interpolators.
    if (!glsl && parameter_count != 0 && coordinate_count + parameter_count / 4 + 1 > max_interpolators) {
        return false;
    }

    // Interpolated values: frame rectangles, then the pixel shader's parameters, then the varyings.
    const BackBufferVaryings back_buffer(post_effect, n, techniques);
    int largest_interpolated = 0;
    for (SHADER_MERGE_TECHNIQUE* record : group) {
        int sum = 0;
        // The order of these entries is their index: the first varying stands at the number of
        // rectangles plus the number of pixel parameters. Changing the order of the three loops
        // moves all of them.
        auto add = [&](int components) {
            SHADER_MERGE_INTERPOLATED entry;
            entry.component_count = components;
            record->interpolated.push_back(entry);
            sum += components;
        };
        for (int f = 0; f < record->GetFrameRectangleCount(); ++f) {
            add(kCoordinateFloats);
        }
        for (size_t p = 0; p < record->pixel_parameters.size(); ++p) {
            add(1);
        }
        for (const SHADER_VARYING& varying : record->technique->varyings) {
            add(varying.type + 1);
        }
        // The techniques overlay one another in the same slots, so the largest one counts and not
        // their sum.
        largest_interpolated = std::max(largest_interpolated, sum);
    }
    if (largest_interpolated != 0 && !glsl && parameter_count != 0 &&
        coordinate_count + parameter_count / 4 + largest_interpolated / 4 + 2 > max_interpolators) {
        return false;
    }

    // Packed layout: every technique from the same start, after the technique number when there are several.
    const int start = n > 1 ? 1 : 0;
    // Both counts begin at the start, so the technique number has its float even when no technique
    // packs anything else.
    context->packed_input_count = start;
    context->packed_interpolator_count = start;
    for (SHADER_MERGE_TECHNIQUE* record : group) {
        int position = start;
        // Pairs are packed without alignment: with several techniques the first takes positions 1
        // and 2, and the second takes 3 and 4, which lie in slots 0 and 1.
        for (SHADER_MERGE_COORDINATE& entry : record->coordinates) {
            Place(position, entry.slot, entry.component);
            position += kCoordinateFloats;
        }
        const int values_start = position;
        // Three parameters after those two pairs take positions 5 to 7, for an input count of 8.
        for (SHADER_MERGE_DISTINCT_PARAMETER& entry : record->parameters) {
            Place(position++, entry.slot, entry.component);
        }
        context->packed_input_count = std::max(context->packed_input_count, position);
        // The interpolators reuse the places of the parameters, while the coordinates keep the
        // same place in both layouts. In the same example, one pixel parameter at 5 and a varying
        // of type 2 at 6 to 8 give an interpolator count of 9, or 3 slots.
        position = values_start;
        for (SHADER_MERGE_INTERPOLATED& entry : record->interpolated) {
            Place(position, entry.slot, entry.component);
            position += entry.component_count;
        }
        context->packed_interpolator_count = std::max(context->packed_interpolator_count, position);
    }
    // The checks above estimate; the interpolator slots the programs declare are the real limit.
    if (!glsl && SlotsFor(context->packed_interpolator_count) > max_interpolators) {
        return false;
    }

    // Uniforms, functions and constants of each stage.
    const CVariableType& types = CVariableType::GetInstance();
    const std::vector<CKyrelEmitter*> leaves = DrawnLeaves(emitter);
    for (size_t t = 0; t < group.size(); ++t) {
        SHADER_MERGE_TECHNIQUE& record = *group[t];
        CMaterialLink* link = &record.particle_type->material;
        std::vector<uint32_t> extra;
        // The uniform lists are shared by the group, so asking for the two sizes once, with the
        // first technique, declares them for all.
        if (post_effect && t == 0) {
            extra = {static_cast<uint32_t>(types.scene_size_value_id),
                     static_cast<uint32_t>(types.back_buffer_size_value_id)};
        }
        GatherUniforms(extra, *record.vertex_shader, values, link, context->vertex_uniforms);
        GatherUniforms({}, *record.pixel_shader, values, link, context->pixel_uniforms);
        GatherFunctions(*record.vertex_shader, context->vertex_functions);
        GatherFunctions(*record.pixel_shader, context->pixel_functions);
        const int leaf_index = record.particles->leaf;
        // An index outside the drawn leaves gives no leaf, and bindable constants then keep the
        // shader's values.
        CKyrelEmitter* leaf = leaf_index >= 0 && leaf_index < static_cast<int>(leaves.size())
                                  ? leaves[static_cast<size_t>(leaf_index)]
                                  : nullptr;
        // Both indices must be read before GatherConstants appends, since they mark where this
        // technique's constants begin.
        record.first_vertex_constant = static_cast<int>(context->vertex_constants.size());
        record.first_pixel_constant = static_cast<int>(context->pixel_constants.size());
        GatherConstants(*record.vertex_shader, record.technique->vertex_constants, leaf_index, leaf,
                        context->vertex_constants);
        GatherConstants(*record.pixel_shader, record.technique->pixel_constants, leaf_index, leaf,
                        context->pixel_constants);
    }
    if (static_cast<int>(context->vertex_constants.size()) > kShaderMergeMaxNamed ||
        static_cast<int>(context->pixel_constants.size()) > kShaderMergeMaxNamed) {
        return false;
    }

    // Samplers: the merged textures first, then the material's texture uniforms, then the host's own ones.
    const int texture_count = context->GetTextureCount();
    int own_textures = 0;
    // Registers follow the order of the vertex list and then the pixel list. With 2 merged
    // textures and 3 of these, they are 2 to 4. A texture listed in both stages takes a register
    // in each and counts twice towards the limit.
    for (std::vector<SHADER_MERGE_UNIFORM>* list : {&context->vertex_uniforms, &context->pixel_uniforms}) {
        for (SHADER_MERGE_UNIFORM& entry : *list) {
            const CValue* value = static_cast<const CValue*>(entry.value.cached);
            if (value->IsTexture()) {
                entry.sampler_register = texture_count + own_textures++;
            }
        }
    }
    if (texture_count + own_textures > max_textures) {
        return false;
    }
    // Host textures are numbered in a second round, so that they come after all the others; the
    // check above does not count them.
    int host_textures = 0;
    for (std::vector<SHADER_MERGE_UNIFORM>* list : {&context->vertex_uniforms, &context->pixel_uniforms}) {
        for (SHADER_MERGE_UNIFORM& entry : *list) {
            const CValue* value = static_cast<const CValue*>(entry.value.cached);
            if (IsTextureKind(*value) && value->external_texture) {
                entry.sampler_register = texture_count + own_textures + host_textures++;
            }
        }
    }

    // Everything fits: the passes take their results.
    for (size_t t = 0; t < group.size(); ++t) {
        SHADER_MERGE_TECHNIQUE& record = *group[t];
        RENDER_PASS& pass = *record.pass;
        const std::vector<PASS_LAYER>& layers = pass.material_pass->layers;
        CMaterialLink* own_link = &record.particle_type->material;
        pass.first_layer = layers.empty() ? nullptr : layers.front().layer;

        // A stage's index has to equal its sampler register, so the stages are pushed in the order
        // in which the registers were given out.
        pass.stages.clear();
        for (const SHADER_MERGE_TEXTURE& texture : context->textures) {
            pass.stages.push_back({texture.layer, -1, texture.link});
        }
        for (int k = 0; k < record.set_count; ++k) {
            // Replaces the group's layer with this technique's own, and its own link. Slots the
            // technique does not use keep the layer that first claimed them. If two sets share a
            // slot, the later one stays.
            pass.stages[static_cast<size_t>(record.set_texture_slot[static_cast<size_t>(k)])] = {
                layers[static_cast<size_t>(k)].layer, -1, own_link};
        }
        // Must walk the lists in the same order and with the same IsTexture test as the register
        // loop above, or stages and samplers would no longer agree.
        for (const std::vector<SHADER_MERGE_UNIFORM>* list : {&context->vertex_uniforms, &context->pixel_uniforms}) {
            for (const SHADER_MERGE_UNIFORM& entry : *list) {
                if (static_cast<const CValue*>(entry.value.cached)->IsTexture()) {
                    pass.stages.push_back({nullptr, static_cast<int>(entry.value.id), entry.link});
                }
            }
        }

        pass.coordinates.clear();
        const int sets = MeshCoordinateSets(*record.particle_type);
        for (size_t c = 0; c < record.coordinates.size(); ++c) {
            const SHADER_MERGE_COORDINATE& entry = record.coordinates[c];
            int slot = 0;
            // Takes the texture slot of the first set that uses this record. There is at least
            // one, because records are created by sets, and the negative references of rectangles
            // never match.
            for (int k = 0; k < record.set_count; ++k) {
                if (record.set_coordinate_reference[static_cast<size_t>(k)] == static_cast<int>(c)) {
                    slot = record.set_texture_slot[static_cast<size_t>(k)];
                    break;
                }
            }
            pass.coordinates.push_back(
                {entry.layer, slot, PackedPosition(entry.slot, entry.component), TargetSet(entry.layer, sets)});
        }

        // Reset first, since the pass may still hold the values of an earlier merge and the block
        // below may be skipped.
        pass.shader_copy_mode = kCopyNothing;
        pass.merged_shader_value = kNoMergedValue;
        pass.shader_values.clear();
        // A group of several needs the technique number in its vertices even if none of its
        // techniques has a parameter.
        if (!record.parameters.empty() || n > 1) {
            RENDER_PARTICLES& particles = *record.particles;
            if (n > 1) {
                pass.shader_copy_mode = kCopyValuesAndTechnique;
                // The number is the technique's place in the group, so the third one gets 2.0. It
                // follows the same 0 to n - 1 order that CreateShaderFork is given.
                pass.merged_shader_value = static_cast<float>(t);
                // Position 0 is the float that the packed layout set aside by starting at 1.
                pass.shader_values.push_back({FindOrAddShaderParam(particles, kGetterTechniqueNumber, kNoArgument), 0});
            } else {
                pass.shader_copy_mode = kCopyValues;
            }
            for (const SHADER_MERGE_DISTINCT_PARAMETER& entry : record.parameters) {
                int getter = entry.parameter->parameter;
                int argument = kNoArgument;
                if (getter == kParamUser) {
                    argument = DiagramOrdinal(*record.particle_type, entry.parameter->text);
                    // Without a diagram variable of that name the getter that yields 0 stands in,
                    // so the packed float still has a defined source and the layout does not
                    // shift.
                    if (argument < 0) {
                        getter = kGetterTechniqueNumber;
                        argument = kNoArgument;
                    }
                }
                pass.shader_values.push_back(
                    {FindOrAddShaderParam(particles, getter, argument), PackedPosition(entry.slot, entry.component)});
            }
        }

        // Built from the context alone, so all passes of the group end up with the same format. A
        // technique that packs less than the largest still has the full input count.
        uint32_t format = 0;
        SetVertexFormatColor(format, context->colour);
        SetVertexFormatNormal(format, context->normals);
        SetVertexFormatBinormal(format, context->tangents);
        SetVertexFormatTexture(format, context->packed_input_count);
        pass.vertex_format = format;
    }

    // The two programs.
    CKyrelString vertex_text;
    CKyrelString pixel_text;
    // Both beginnings leave the main function open; the fork's code follows and the closing brace
    // is added below. Records, layout and registers must be complete by now.
    context->GetShaderTextBeginning(glsl, false, emitter, n, techniques, vertex_text, shaders, values);
    context->GetShaderTextBeginning(glsl, true, emitter, n, techniques, pixel_text, shaders, values);
    CKyrelString vertex_fork;
    CKyrelString pixel_fork;
    // The range is inclusive, so a single technique is passed as 0 to 0.
    CreateShaderFork(post_effect, 0, n - 1, glsl, techniques, shaders, vertex_fork, pixel_fork);
    vertex_text = vertex_text + vertex_fork + "}";
    pixel_text = pixel_text + pixel_fork + "}";

    const int vertex_index = Add(vertex_text, n, techniques, kShaderStageVertex);
    const int pixel_index = Add(pixel_text, n, techniques, kShaderStagePixel);
    // All passes get the same two programs but keep their own technique, so at draw time the
    // merged shader value is what tells them apart.
    for (SHADER_MERGE_TECHNIQUE* record : group) {
        record->vertex_program = vertex_index;
        record->pixel_program = pixel_index;
        record->pass->vertex_program = vertex_index;
        record->pass->pixel_program = pixel_index;
        record->pass->technique = record->technique;
    }
    return true;
}

}  // namespace Quenvaro
