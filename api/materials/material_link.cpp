/*
 * Resolves a particle type's material, prepares flat texture records from it and moves the link
 * through a stream in three record forms. InitTextures walks the passes of the resolved material,
 * makes one group of frame records per layer entry, then collects the textures sampled by the
 * shaders. Those records hold plain pointers, so replacing or reading the material clears them
 * first. They have to be prepared again with InitTextures after such a change.
 */
#include "materials/material_link.h"

#include "foundation/stream.h"
#include "materials/material.h"
#include "materials/material_manager.h"
#include "materials/shader_library_view.h"
#include "materials/track_material.h"
#include "resources/picture_list.h"

namespace Quenvaro {

namespace {

// The first link record version that stores a whole own material rather than its first layer's settings.
constexpr int kVersionWithWholeMaterial = 1;

// Puts an empty picture list in place of a layer's for as long as it lives.
class EmptyPicturesWhile {
public:
    explicit EmptyPicturesWhile(CTrackMaterial* layer) : layer_(layer) {
        if (layer_ != nullptr) {
            // The layer hands over its real list here and the destructor gives it back, so the
            // layer must outlive this object. A null layer makes both steps do nothing.
            real_ = layer_->ReplacePictureList(nullptr);
        }
    }
    EmptyPicturesWhile(const EmptyPicturesWhile&) = delete;
    EmptyPicturesWhile& operator=(const EmptyPicturesWhile&) = delete;
    ~EmptyPicturesWhile() {
        if (layer_ != nullptr) {
            layer_->ReplacePictureList(std::move(real_));
        }
    }

private:
    CTrackMaterial* layer_;
    std::unique_ptr<CPictureListLib> real_;
};

}  // namespace

CMaterialLink::CMaterialLink() {
    SetSinglePicture(nullptr);
}

CMaterialLink::CMaterialLink(const CMaterialLink& other) {
    *this = other;
}

CMaterialLink& CMaterialLink::operator=(const CMaterialLink& other) {
    if (this == &other) {
        return *this;
    }
    // The records point into the own material that the next line replaces, so they go first.
    ClearTextures();
    own_ = other.own_ ? std::make_unique<CMaterial>(*other.own_) : nullptr;
    version = other.version;
    material_id = other.material_id;
    cached_index = other.cached_index;
    material_manager = other.material_manager;
    shader_library = other.shader_library;
    return *this;
}

CMaterialLink::~CMaterialLink() = default;

CMaterial* CMaterialLink::GetMaterial() const {
    if (own_) {
        return own_.get();
    }
    if (material_manager == nullptr) {
        return nullptr;
    }
    // The cached index is only a hint, so the ID is checked before it is believed. If the link
    // remembers index 3 and an earlier material is deleted, index 3 holds another material or
    // none, and the search by ID finds the right one at index 2. The hint itself is not updated
    // here.
    CMaterial* cached = material_manager->GetAt(cached_index);
    if (cached != nullptr && cached->id == material_id) {
        return cached;
    }
    return material_manager->GetMaterial(material_id);
}

void CMaterialLink::SetOwnMaterial(std::unique_ptr<CMaterial> material) {
    // Records into the old own material would dangle once it is destroyed. The shared ID is left
    // as it is and takes effect again when the own material is null.
    ClearTextures();
    own_ = std::move(material);
}

void CMaterialLink::SetMaterial(uint32_t id) {
    SetOwnMaterial(nullptr);
    material_id = id;
    cached_index = 0;
}

// The new material is made before the old one goes, since what it is made from may belong to the old one.

void CMaterialLink::SetSinglePicture(const CPictureListLib* pictures) {
    auto material = std::make_unique<CMaterial>();
    material->CreateFromTexture(pictures);
    // This drops the current own material, so it must run before the new one is stored; the other
    // way round it would destroy the new one. It also resets the ID and the cached index to 0.
    SetMaterial(0);
    own_ = std::move(material);
}

void CMaterialLink::SetSingleMaterial(const CMaterial& material) {
    auto copy = std::make_unique<CMaterial>(material);
    SetMaterial(0);
    own_ = std::move(copy);
}

void CMaterialLink::ClearTextures() {
    // The flag turns false only after a group has been added, so without groups it is already
    // true.
    if (!groups_.empty()) {
        groups_.clear();
        all_frames_unpacked_ = true;
    }
    shader_textures_.clear();
}

void CMaterialLink::InitTextures(const TextureUse& use) {
    ClearTextures();
    CMaterial* material = GetMaterial();
    if (material == nullptr || material->timeline.GetPassCount() == 0) {
        return;
    }
    for (const PASS& pass : material->timeline.GetPasses()) {
        for (const PASS_LAYER& entry : pass.layers) {
            CTrackMaterial* layer = entry.layer;
            const int count = layer->GetTextureMainCount();
            const int type = layer->GetAtlasType(use, material);
            // A layer without frames still gets an empty group, which keeps the group numbers in
            // step with the layer entries of the passes. A layer drawn by two passes gets two
            // groups.
            std::vector<KYREL_TEXTURE>& group = groups_.emplace_back(static_cast<size_t>(count));
            for (int frame = 0; frame < count; ++frame) {
                KYREL_TEXTURE& record = group[static_cast<size_t>(frame)];
                record.layer = layer;
                record.picture_list = layer->GetResolvedPictures();
                record.pivot_x = use.image_pivot.x;
                record.pivot_y = use.image_pivot.y;
                layer->GetTextureMain(frame, &record);
                // Set after the layer has filled the record, so these two values stand whatever
                // that call wrote.
                record.atlas_index = 0;
                record.frame_type = type;
            }
            if (type != kFrameOwnPage) {
                all_frames_unpacked_ = false;
            }
            layer->data.total_frames = count;
            // A particle's frames run through the pictures of one mirrored variant.
            layer->data.animation_frames = layer->data.random_mirror ? layer->GetPictureCount() : count;
        }
    }
    PrepareShaderTextures(*material, use);
}

void CMaterialLink::PrepareShaderTextures(const CMaterial& material, const TextureUse& use) {
    if (!shader_library) {
        return;
    }
    std::vector<SHADER_TEXTURE_USE> uses;
    for (const PASS& pass : material.timeline.GetPasses()) {
        if (pass.layers.empty()) {
            continue;
        }
        // The first layer of a pass alone decides its shaders; those named by later layers are not
        // looked at, and a technique ID of 0 means the pass adds no shader textures.
        const PICTURE_DATA& first = pass.layers.front().layer->data;
        if (first.technique_id == 0) {
            continue;
        }
        for (uint32_t shader : {first.vertex_shader_id, first.pixel_shader_id}) {
            if (shader != 0) {
                shader_library->AppendShaderTextures(shader, uses);
            }
        }
    }
    for (const SHADER_TEXTURE_USE& sampled : uses) {
        CPictureListLib* list =
            use.textures != nullptr ? use.textures->GetPictureList(sampled.picture_list_id) : nullptr;
        const Filer* picture = list != nullptr ? list->GetFiler(0) : nullptr;
        // Skipped entries leave no gap, so an index into the shader textures need not match the
        // position in uses.
        if (picture == nullptr) {
            continue;
        }
        SHADER_TEXTURE& shader_texture = shader_textures_.emplace_back();
        shader_texture.variable_id = sampled.variable_id;
        shader_texture.setting_a = sampled.setting_a;
        shader_texture.setting_b = sampled.setting_b;
        KYREL_TEXTURE& record = shader_texture.texture;
        record.picture_list = list;
        list->GetSize(record.texture_width, record.texture_height);
        record.layer = nullptr;
        record.frame_type = kFrameOwnPage;
        record.data_length = picture->GetDataSize();
        // Data and texts are borrowed from the picture, which comes from the lists in use.textures
        // and not from the material. Those lists must therefore outlive the records too.
        record.data = picture->data.empty() ? nullptr : picture->data.data();
        record.checksum = picture->checksum.ToInt();
        record.file_name = (picture->name.empty() ? picture->file_name : picture->name).c_str();
        record.path = picture->path.c_str();
        // The record covers the whole picture: the texture coordinates run from 0 to 1, and the
        // frame, source, trimmed and copy sizes are all equal.
        record.left = 0.0f;
        record.top = 0.0f;
        record.right = 1.0f;
        record.bottom = 1.0f;
        const int width = picture->frame.right;
        const int height = picture->frame.bottom;
        record.frame_width = width;
        record.frame_height = height;
        record.source_width = width;
        record.source_height = height;
        record.trimmed_width = width;
        record.trimmed_height = height;
        record.copy_width = width;
        record.copy_height = height;
        record.scale = 1.0f;
        // A width of 256 gives 0.00390625; an empty side gives 0 instead of a division by zero.
        record.inverse_width = width != 0 ? 1.0f / static_cast<float>(width) : 0.0f;
        record.inverse_height = height != 0 ? 1.0f / static_cast<float>(height) : 0.0f;
    }
}

void CMaterialLink::SerializeData(CKyrelStream& stream, bool pictures_apart) {
    if (stream.IsStoring()) {
        version = kCurrentVersion;
    } else {
        ClearTextures();
    }
    bool has_own = own_ != nullptr;
    stream.Transfer(version, has_own);
    if (has_own) {
        // Reading needs a material to read into. With pictures_apart an existing own material is
        // kept, so the settings land in its first layer; otherwise a fresh one-layer material
        // takes its place.
        if (stream.IsLoading() && (!pictures_apart || !own_)) {
            SetSinglePicture(nullptr);
        }
        if (!pictures_apart && (stream.IsStoring() || version >= kVersionWithWholeMaterial)) {
            // The layer's pictures travel in the particle type's own texture block.
            EmptyPicturesWhile no_pictures(stream.IsStoring() ? own_->GetLayer(0) : nullptr);
            // The guard lives until the end of this block, so the pictures are back before the ID
            // is written. When reading it gets null and does nothing.
            own_->Serialize(stream);
        } else if (PICTURE_DATA* settings = own_->GetData(0)) {
            // Reached with pictures_apart or for version 0 records. The record does not say which
            // form it holds, so a reader must pass the same flag as the writer.
            settings->Serialize(stream);
        } else {
            // A material without layers still holds the record's place.
            PICTURE_DATA unused;
            // Reading into a throwaway moves the stream past the settings, so the ID that follows
            // is read from the right place.
            unused.Serialize(stream);
        }
    } else if (stream.IsLoading()) {
        own_.reset();
    }
    // Both values travel even beside an own material and replace the zeros set above. The two
    // variant records store them only without one.
    stream.Transfer(material_id, cached_index);
    version = kCurrentVersion;
}

void CMaterialLink::SerializePicture(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        version = kCurrentVersion;
    } else {
        ClearTextures();
    }
    bool has_own = own_ != nullptr;
    stream.Transfer(version, has_own);
    if (has_own) {
        if (stream.IsLoading()) {
            own_ = std::make_unique<CMaterial>();
            // With an own material the record carries no ID, so old values are reset here.
            material_id = 0;
            cached_index = 0;
        }
        // The flag is a separate value ahead of the material record, so both directions must keep
        // this order.
        stream.Transfer(own_->timeline.item_material);
        own_->Serialize(stream);
    } else {
        if (stream.IsLoading()) {
            own_.reset();
        }
        stream.Transfer(material_id, cached_index);
    }
    version = kCurrentVersion;
}

void CMaterialLink::SerializeUndo(CKyrelStream& stream) {
    if (stream.IsStoring()) {
        version = kCurrentVersion;
    } else {
        ClearTextures();
    }
    bool has_own = own_ != nullptr;
    stream.Transfer(version, has_own);
    if (has_own) {
        if (stream.IsLoading()) {
            SetSinglePicture(nullptr);
        }
        own_->Serialize(stream);
    } else {
        if (stream.IsLoading()) {
            own_.reset();
        }
        stream.Transfer(material_id, cached_index);
    }
    version = kCurrentVersion;
}

int CMaterialLink::GetFrameCount(int group) const {
    if (group < 0 || group >= GetGroupCount()) {
        return 0;
    }
    return static_cast<int>(groups_[static_cast<size_t>(group)].size());
}

KYREL_TEXTURE* CMaterialLink::GetTexturePtr(int group) {
    if (group < 0 || group >= GetGroupCount() || groups_[static_cast<size_t>(group)].empty()) {
        return nullptr;
    }
    return groups_[static_cast<size_t>(group)].data();
}

int CMaterialLink::FindGroup(const CTrackMaterial* layer) const {
    for (int i = 0; i < GetGroupCount(); ++i) {
        const std::vector<KYREL_TEXTURE>& group = groups_[static_cast<size_t>(i)];
        // An empty group has no front record to compare, so a layer without frames is not found.
        if (!group.empty() && group.front().layer == layer) {
            return i;
        }
    }
    return -1;
}

SHADER_TEXTURE* CMaterialLink::GetShaderTexture(int index) {
    if (index < 0 || index >= GetShaderTextureCount()) {
        return nullptr;
    }
    return &shader_textures_[static_cast<size_t>(index)];
}

}  // namespace Quenvaro
