#include <algorithm>
#include <cstdlib>
#include <memory>

#include "animation/track_kinds.h"
#include "effect/effect_file.h"
#include "effect/effect_index.h"
#include "effect/emitter_template.h"
#include "effect/particle_type.h"
#include "effect/record_load_context.h"
#include "effect/record_stream.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/random.h"
#include "items/graphics_items.h"
#include "materials/material.h"
#include "materials/texture_record.h"
#include "materials/track_material.h"
#include "models/mesh_list.h"
#include "models/model.h"
#include "particles/particle_system.h"

namespace Quenvaro {

namespace {

/// The render position a particle type is placed from: ordinary, path, and beam or trail types.
size_t RenderPositionGroup(const CParticlesLib& type) {
    if (type.type_mode == CParticlesLib::kModeParticles) {
        return 0;
    }
    return type.type_mode == CParticlesLib::kModePath ? 1 : 2;
}

/// Drops the reference a loader or builder held while it handed the template on.
void DropReference(CParticleSystemLib* system) {
    if (--system->reference_count < 1) {
        delete system;
    }
}

/// The loader's reference to a template it hands on, dropped when the loader is done, also when handing it on
/// fails part way.
class LoaderReference {
public:
    explicit LoaderReference(CParticleSystemLib* system) : system_(system) {}
    LoaderReference(const LoaderReference&) = delete;
    LoaderReference& operator=(const LoaderReference&) = delete;
    ~LoaderReference() { DropReference(system_); }

private:
    CParticleSystemLib* system_;
};

/// The three colour bytes of a 24-bit colour, low byte first.
std::array<uint8_t, 3> ColourBytes(uint32_t colour) {
    return {static_cast<uint8_t>(colour & 0xFFu), static_cast<uint8_t>((colour >> 8) & 0xFFu),
            static_cast<uint8_t>((colour >> 16) & 0xFFu)};
}

/// Gives a curve a single point at x 0.
void SetSinglePoint(CParamLib& curve, float y) {
    CPset point;
    point.point = {0.0f, y};
    std::vector<CPset> points;
    points.push_back(std::move(point));
    curve.SetPoints(std::move(points));
    curve.CreateBeziers();
    curve.MarkEdited();
}

/// Compiles the layers of the type's material and prepares its texture records.
void PrepareMaterial(CParticlesLib& type, CPictureManager* file_textures) {
    CMaterial* material = type.material.GetMaterial();
    if (material != nullptr) {
        material->timeline.DetectFirstMultitextureAndTextureCoordIndexed(type.material.shader_library.get());
        for (int layer = 0; layer < material->GetLayerCount(); ++layer) {
            material->GetLayer(layer)->Compilation(material);
        }
    }
    type.InitTextures(file_textures);
}

/// Points the picture list of every layer of the type's own material at `manager`.
void LinkOwnLayers(CParticlesLib& type, CManager* manager) {
    CMaterial* material = type.material.GetOwnMaterial();
    if (material == nullptr) {
        return;
    }
    for (int layer = 0; layer < material->GetLayerCount(); ++layer) {
        if (CPictureListLib* list = material->GetPictureList(layer)) {
            list->manager = manager;
        }
    }
}

/// The box a picture or text shows in: a cube of the largest frame's larger side in 3D, else its rectangle.
BBOX_MAX PictureBox(CParticlesLib& type, bool is_3d) {
    float w = 0.0f;
    float h = 0.0f;
    for (int group = 0; group < std::min(1, type.material.GetGroupCount()); ++group) {
        const KYREL_TEXTURE* frames = type.material.GetTexturePtr(group);
        for (int f = 0; f < type.material.GetFrameCount(group); ++f) {
            w = std::max(w, static_cast<float>(frames[f].frame_width));
            h = std::max(h, static_cast<float>(frames[f].frame_height));
        }
    }
    BBOX_MAX box;
    if (is_3d) {
        const float side = std::max(w, h);
        box.min_x = box.min_y = box.min_z = -side / 2.0f;
        box.max_x = box.max_y = box.max_z = side / 2.0f;
    } else {
        box.min_x = -w / 2.0f;
        box.max_x = w / 2.0f;
        box.min_y = -h / 2.0f;
        box.max_y = h / 2.0f;
    }
    return box;
}

/// The rotation keys of a track: fewer than two keys leave its rotation fixed.
int RotationKind(CTrack* track) {
    if (track == nullptr) {
        return 0;
    }
    KEY_ARRAY* rotation = track->Channel(kChannelRotation);
    return rotation != nullptr ? rotation->GetKeyCount() : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Binding a template.

void CKyrelEmitter::SetParticleSystem(CParticleSystemLib* system) {
    if (system == nullptr) {
        return;
    }
    // The particle sets are made anew, so a preparation that reads the old ones is void.
    InvalidateRenderPreparation();
    // A leaf bound anew lets go of its old template, whose sets and compiled curves would outlive it.
    if (particle_system != nullptr && particle_system != system) {
        DestroyParticleSystem();
    }
    is_3d = system->Is3d(true);
    if (particle_system != system) {
        particle_system = system;
        ++system->reference_count;
    }
    loop_mode = system->loop_mode;
    if (system->random_mode) {
        fixed_seed = false;
        random_state = static_cast<uint32_t>(std::rand());
        SetRndIndex(random_state);
    }
    user_tint_on = 0;
    user_tint_strength = 0.0f;
    template_colour = system->colour;
    system->RefreshConstants(parent != nullptr, parent != nullptr && parent->Is3d());

    own_compiled = std::make_unique<CCompiSystem>();
    own_compiled->Create(this, system, percent);
    current_compiled = own_compiled.get();
    // Binding the same template again also makes the sets anew: the mesh beams laid on the old ones go.
    beam_objects.clear();
    particle_sets = std::make_unique<CDimensionSystem>();
    // The file's events are installed by the dimensionality the top emitter has at the first binding, which a
    // later conversion to 3-D does not change.
    if (events_3d < 0) {
        events_3d = GetRoot()->is_3d ? 1 : 0;
    }
    particle_sets->frame.events_3d = events_3d;
    particle_sets->Create(this, GetParticleSystem(), current_compiled, kind);
    // Actions are checked against the emitter's dimensionality before its first update fills the frame.
    particle_sets->frame.is_3d = is_3d;

    sorting_mode = GetSortingDefault(nullptr);
    CreateMixer();
    item_flag = system->pass_order ? 1 : 0;
    for (int i = 0; i < system->GetParticlesCount(); ++i) {
        CParticlesLib* type = system->GetParticles(i);
        std::unique_ptr<RENDER_POSITION>& position = render_positions[RenderPositionGroup(*type)];
        if (!position) {
            position = std::make_unique<RENDER_POSITION>();
            position->Clear();
            position->absolute_scale = 1.0f;
        }
        if (CDimension* set = particle_sets->GetDimension(i)) {
            set->render_position = position.get();
        }
    }
    render_position_dirty = true;
}

// ---------------------------------------------------------------------------------------------------------
// Loading one index entry.

CKyrelEmitter* CKyrelEmitter::LoadedChild() {
    if (children.empty()) {
        return this;
    }
    return IsLeaf() ? children.front().get() : children.back().get();
}

void CKyrelEmitter::BecomeCompoundOfAttached(const CKyrelString& compound_title) {
    kind = kCompoundOfAttached;
    is_3d = true;
    title = compound_title;
    CopyTrack(nullptr);
    own_track->is_3d = true;
}

int CKyrelEmitter::LoadObject(CKyrelFile* source_file, EmitterAT* entry, bool as_child) {
    CKyrelStream* source = source_file != nullptr ? source_file->GetStream() : nullptr;
    if (source == nullptr || entry == nullptr) {
        return kFailed;
    }
    CRecordStream stream(*source, entry->offset);
    const CKyrelString folder_path(source_file->GetIndex().GetCurrentFolder());
    const bool with_attached = entry->GetAttachedCount() > 0;

    if (entry->kind == kEntryTemplate) {
        auto loaded = std::make_unique<CParticleSystemLib>();
        loaded->Serialize(stream, false);
        if (stream.IsDamaged()) {
            return kFailed;
        }
        largest_box = loaded->largest_box;
        for (int i = 0; i < loaded->GetParticlesCount(); ++i) {
            LinkOwnLayers(*loaded->GetParticles(i), &source_file->GetTextures());
        }
        CParticleSystemLib* system = loaded.release();
        const LoaderReference loader_reference(system);
        if (as_child) {
            AddEmitter(system);
            CKyrelEmitter* child = LoadedChild();
            child->file = source_file;
            child->name = folder_path;
        } else if (with_attached) {
            BecomeCompoundOfAttached(system->name);
            CKyrelEmitter* child = AddEmitter(system);
            child->file = source_file;
            child->name = folder_path;
            sorting_mode = child->sorting_mode;
            CreateMixer();
            largest_box = system->largest_box;
        } else {
            SetParticleSystem(system);
        }
        file = source_file;
        for (int i = 0; i < system->GetParticlesCount(); ++i) {
            PrepareMaterial(*system->GetParticles(i), &source_file->GetTextures());
        }
    } else if (entry->kind == kEntryPicture || entry->kind == kEntryText || entry->kind == kEntryModel) {
        std::unique_ptr<CGraphics> item;
        if (entry->kind == kEntryPicture) {
            item = std::make_unique<CGraphicsImage>();
        } else if (entry->kind == kEntryText) {
            item = std::make_unique<CGraphicsText>();
        } else {
            item = std::make_unique<CGraphicsModel>();
        }
        item->Serialize(stream, false);
        if (stream.IsDamaged()) {
            return kFailed;
        }
        CKyrelEmitter* built = this;
        if (as_child || with_attached) {
            if (!as_child) {
                BecomeCompoundOfAttached(item->name);
            }
            auto made = std::make_unique<CKyrelEmitter>();
            made->CreateFromGraphics(item.get());
            built = AddEmitter(made.release());
            built->file = source_file;
            built->name = folder_path;
            if (!as_child) {
                sorting_mode = built->sorting_mode;
                CreateMixer();
                if (built->particle_system != nullptr) {
                    largest_box = built->particle_system->largest_box;
                }
            }
        } else {
            CreateFromGraphics(item.get());
        }
        CParticleSystemLib* system = built->particle_system;
        CParticlesLib* type = system != nullptr ? system->GetParticles(0) : nullptr;
        if (type != nullptr) {
            // The one type was made here, not read: it learns the file's materials and shaders as a read one
            // would.
            const RecordLoadContext context = source_file->GetRecordLoadContext();
            type->material.material_manager = context.materials;
            type->material.shader_library = context.shader_library;
            LinkGraphicsPictures(*built, *item, *type, *source_file);
            PrepareMaterial(*type, &source_file->GetTextures());
            if (!item->IsModel()) {
                built->largest_box = PictureBox(*type, built->is_3d);
            }
        }
        file = source_file;
    } else {
        // An entry of a kind no reader knows leaves nothing to build.
        return kFailed;
    }
    FinishEntry(source_file, LoadedChild());
    return kDone;
}

void CKyrelEmitter::LinkGraphicsPictures(CKyrelEmitter& built, CGraphics& item, CParticlesLib& type,
                                         CKyrelFile& source_file) {
    CMaterial* material = type.material.GetMaterial();
    const int layers = material != nullptr ? material->GetLayerCount() : 0;
    // No frame rectangles are made for the linked lists: a layer without rectangles of its own reads those of
    // the list it finally resolves to, and a frame past the rectangles takes the whole picture.
    if (item.IsModel()) {
        BBOX_MAX box;
        for (int layer = 0; layer < layers; ++layer) {
            if (CPictureListLib* list = material->GetPictureList(layer)) {
                list->manager = &source_file.GetSecondPictures();
            }
        }
        // The box of the last model of the mesh list: its last frame's x and y ranges, flat in z.
        CMeshListLib* meshes = static_cast<CMeshListLib*>(type.meshes.GetThis());
        const MESH_MODEL* model = nullptr;
        for (int i = meshes->GetModelCount() - 1; i >= 0 && model == nullptr; --i) {
            model = meshes->GetModel(i);
        }
        if (model != nullptr && !model->frames.empty()) {
            const MESH_BBOX& frame_box = model->frames.back().box;
            box.min_x = frame_box.Minimum().x;
            box.max_x = frame_box.Maximum().x;
            box.min_y = frame_box.Minimum().y;
            box.max_y = frame_box.Maximum().y;
            box.min_z = frame_box.Minimum().z;
            box.max_z = frame_box.Minimum().z;
            const float extent = std::max({box.max_x - box.min_x, box.max_y - box.min_y, box.max_z - box.min_z});
            // A flat or empty model keeps its box as measured rather than scaled by 100 / 0.
            if (extent > 0.0f) {
                const float factor = 100.0f / extent;
                for (float* value : {&box.min_x, &box.max_x, &box.min_y, &box.max_y, &box.min_z, &box.max_z}) {
                    *value *= factor;
                }
            }
        }
        built.largest_box = box;
    } else if (layers > 0) {
        CPictureListLib* list = material->GetPictureList(0);
        CPictureManager* backgrounds = source_file.GetBackgroundPictures();
        if (list != nullptr) {
            list->manager = backgrounds;
            if (item.IsText()) {
                list->id = item.picture_list.id;
                list->cached_index = -1;
            } else if (auto* frames = dynamic_cast<CGraphicsFrames*>(&item)) {
                CListLib* own = frames->GetList();
                own->manager = backgrounds;
                list->id = own->id;
                list->cached_index = -1;
            }
        }
    }
}

void CKyrelEmitter::FinishEntry(CKyrelFile* source_file, CKyrelEmitter* loaded) {
    CParticleSystemLib* system = loaded->particle_system;
    if (system == nullptr) {
        return;
    }
    if (system->camera != CItem2::kNoCamera && camera_slot_finder != nullptr) {
        const int slot = camera_slot_finder(source_file->GetID(), system->camera);
        if (slot > 0) {
            camera_index = slot;
        }
    }
    if (!loaded->is_3d) {
        converted_to_3d = true;
        loaded->is_3d = true;
        if (loaded->particle_sets != nullptr) {
            loaded->particle_sets->frame.is_3d = true;
        }
        if (system->track_2d) {
            system->track_2d->ModifyTo3D();
            if (system->track_3d) {
                system->track_3d->CopyTrackForAPI(system->track_2d.get());
            }
        }
        for (int i = 0; i < system->GetParticlesCount(); ++i) {
            system->GetParticles(i)->orientation = CParticlesLib::kRecordOrientation;
        }
    }
    loaded->InitTimeline(&loaded->timeline, system);
    if (loaded->parent != nullptr) {
        if (CParticleSystemLib* first = loaded->GetParticleSystem()) {
            first->interpolation_mode = true;
        }
        loaded->x += loaded->parent->x;
        loaded->y += loaded->parent->y;
    }
    loaded->scale = system->GetScale();
    loaded->loop_mode = system->loop_mode;
    if (system->random_mode) {
        loaded->fixed_seed = false;
        loaded->random_state = static_cast<uint32_t>(std::rand());
        SetRndIndex(loaded->random_state);
    }
    const int rotation_kind = RotationKind(loaded->own_track.get());
    for (int i = 0; i < system->GetParticlesCount(); ++i) {
        system->GetParticles(i)->RefreshConstant_fast_position(rotation_kind, loaded->direction);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Building from a picture, text or model item.

CMaterialLink* CKyrelEmitter::CreateFromGraphics(CGraphics* item) {
    if (item == nullptr) {
        return nullptr;
    }
    auto* system = new CParticleSystemLib();
    system->pass_order = item->pass_order;
    CParticlesLib* type = system->AddParticles(-1);
    type->single_particle = true;
    type->size_over_life.SetActivity(CParamIntervalLib::kValueLineBit);
    SetSinglePoint(type->size_over_life, 0.0f);
    SetSinglePoint(type->velocity_over_life, 0.0f);
    SetSinglePoint(type->weight_over_life, 0.0f);
    SetSinglePoint(type->spin_over_life, 0.0f);
    SetSinglePoint(type->angular_velocity_over_life, 0.0f);
    SetSinglePoint(type->motion_randomness_over_life, 0.0f);
    SetSinglePoint(type->visibility_over_life, 100.0f);
    SetSinglePoint(type->colour_over_life, 0.0f);
    SetSinglePoint(type->trail_alpha, 0.0f);
    if (item->is_3d && system->shape_holder) {
        if (CEmiterTypeLib* shape = system->shape_holder->GetCurrent()) {
            shape->Set3d(true);
        }
    }
    system->InitFromGraphics(*item);
    system->timeline_duration = item->timeline_duration;
    system->timeline_frame_rate = item->timeline_frame_rate;
    system->SetID(item->GetID());

    kind = item->GetType();
    SetParticleSystem(system);
    system->position_mode = true;
    system->direction_mode = true;
    start_delay = item->start;
    PresetGraphicsParticle();

    const std::unique_ptr<CTrack>& item_track = is_3d ? item->track_3d : item->track_2d;
    std::unique_ptr<CTrack>& template_track = is_3d ? system->track_3d : system->track_2d;
    if (item_track && template_track) {
        template_track->CopyTrackForAPI(item_track.get());
    }
    user_tint_on = 1;
    user_tint_colour = item->colour;
    user_tint_percent = 100.0f;
    user_tint_strength = 1.0f;
    user_tint_bytes = ColourBytes(user_tint_colour);
    if (item->IsModel()) {
        system->sorting_mode = CItem2::kDefaultSortingMode;
        sorting_mode = CItem2::kDefaultSortingMode;
        CreateMixer();
    }
    // The emitter holds the template from here on.
    DropReference(system);
    return &type->material;
}

void CKyrelEmitter::PresetGraphicsParticle() {
    if (particle_system == nullptr || particle_system->GetParticlesCount() == 0) {
        return;
    }
    if (particle_sets != nullptr) {
        CDimension* set = particle_sets->GetDimension(0);
        if (set != nullptr && !set->main.empty()) {
            set->main.front().life_left = 0;
        }
    }
    if (own_compiled == nullptr) {
        return;
    }
    // The one particle of an item shows at full size and visibility for as long as the item runs.
    CCompiSystem& system = *own_compiled;
    if (CCompi* type = system.GetCompi(0)) {
        type->evaluated = {};
        type->evaluated[CCompi::kLife] = {10.0f, 10.0f};
        type->evaluated[CCompi::kSize] = {100.0f, 100.0f};
        type->evaluated[CCompi::kVisibility] = {100.0f, 100.0f};
        type->shape_size_result = {0.0f, 0.0f};
        type->direction = {};
        type->start_angle = {};
    }
    system.shape_size_result = {1500.0f, 1500.0f};
    system.direction = {};
    system.start_angle = {};
    system.results = {};
    system.results[4] = 1.0f;
    system.results[5] = 10.0f;
    system.results[7] = 100.0f;
}

// ---------------------------------------------------------------------------------------------------------
// Taking over an item's animation.

void CKyrelEmitter::CopyTrack(const CTrack* source) {
    if (own_track) {
        for (int i = 0; i < timeline.GetTrackCount(); ++i) {
            if (timeline.GetTrack(i) == own_track.get()) {
                timeline.DeleteTrack(i);
                break;
            }
        }
    }
    own_track = std::make_unique<CTrackEmpty>(&timeline);
    if (source != nullptr) {
        own_track->CopyTrackForAPI(source);
    }
}

void CKyrelEmitter::InitTimeline(CTimeline* target, CItem2* item) {
    if (target == nullptr || item == nullptr) {
        return;
    }
    const std::unique_ptr<CTrack>& item_track = is_3d ? item->track_3d : item->track_2d;
    CopyTrack(item_track.get());
    // A template keeps its tracks: every later binding of it (a duplicate) reads them again.
    if (!item->IsParticleSystem()) {
        item->DeleteTrack();
    }
    target->AddTrack(own_track.get(), -1);
    own_track->SetTimeline(target);

    item_factor = item->block_float;
    // The view the item was authored through is the one the host is offered without a file camera.
    camera = item->view_camera;
    scale = item->start_scale_2d;
    angle = item->start_angle_2d;
    if (is_3d) {
        x = item->start_position_3d.x;
        y = item->start_position_3d.y;
        z = item->start_position_3d.z;
        direction = item->start_rotation_3d;
    } else {
        x = static_cast<float>(item->start_position_2d.x);
        y = static_cast<float>(item->start_position_2d.y);
    }
    if (particle_system != nullptr) {
        particle_system->position_mode = particle_system->position_and_direction_mode;
        particle_system->direction_mode = particle_system->position_and_direction_mode;
    }
    picture_scale = item->picture_scale;
    pictures = item->picture_list;
    item->picture_list.Clear();
    picture_frame = {item->picture_frame.width, item->picture_frame.height, item->picture_frame.centre_x,
                     item->picture_frame.centre_y};
    variables = item->user_variables;
    item->user_variables.Clear();
    item_flag = item->pass_order ? 1 : 0;

    if (item->timeline_duration == 0.0) {
        // Measured at the speed of 1, whatever the templates' speeds are.
        const int count = GetEmitterCount();
        std::vector<float> speeds(static_cast<size_t>(count), 1.0f);
        for (int i = 0; i < count; ++i) {
            if (CParticleSystemLib* system = GetEmitter(i)->GetParticleSystem()) {
                speeds[static_cast<size_t>(i)] = system->update_speed;
                system->update_speed = 1.0f;
            }
        }
        double measured = 0.0;
        if (particle_system != nullptr) {
            const float interval_2 = particle_system->interval_2;
            particle_system->interval_2 = 100.0f;
            measured = GetDurationTime() + GetStartTime();
            particle_system->interval_2 = interval_2;
        } else {
            measured = GetDurationTime();
        }
        for (int i = 0; i < count; ++i) {
            if (CParticleSystemLib* system = GetEmitter(i)->GetParticleSystem()) {
                system->update_speed = speeds[static_cast<size_t>(i)];
            }
        }
        item->timeline_duration = measured / 1000.0;
    }
    item->InitTimeline(target);
    if (particle_system != nullptr) {
        const double duration = GetDuration();
        target->interval_start = duration * particle_system->interval_1 / 100.0 / 1000.0;
        target->interval_end = duration * particle_system->interval_2 / 100.0 / 1000.0;
    } else {
        target->interval_start = 0.0;
        target->interval_end = item->timeline_duration;
    }
    CalculateProperties();
}

}  // namespace Quenvaro
