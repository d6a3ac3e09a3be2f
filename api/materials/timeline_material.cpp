/*
 * Builds the render passes and parts of a material from its texture layers, and edits the groups
 * that join those layers. A layer carries two independent group indices, multitexture and texture
 * coordinates; the helpers take a pointer to the index member, so one routine serves both kinds.
 * Control runs in a fixed order: group indices are edited or compacted, active layers are linked
 * to the head of their group, passes are built from the links, and parts are filled from the
 * passes. Passes hold plain pointers to layers, so they are dropped before the layers are. The
 * editing calls change indices only, and links and passes follow when the groups are next detected
 * or refreshed.
 */
#include "materials/timeline_material.h"

#include <algorithm>
#include <climits>
#include <map>

#include "foundation/random.h"
#include "foundation/stream.h"
#include "materials/shader_library_view.h"
#include "materials/track_material.h"

namespace Quenvaro {

namespace {

using GroupIndex = int CTrackMaterial::*;
using GroupFirst = CTrackMaterial* CTrackMaterial::*;

// Combiner arguments that a stored group head leaves at 0 read the current colour instead.
constexpr int kUnsetArgument = 0;

// Writes through the reference into the layer's own settings, so the replacement stays in the
// layer after the passes are built.
void FixUnsetArgument(int& argument) {
    if (argument == kUnsetArgument) {
        argument = kStageArgumentCurrent;
    }
}

}  // namespace

CTimelineMaterial::CTimelineMaterial() {
    // A layer's constructor copies this length into the period of its channels, so it has to be
    // set before the first layer is made.
    settings.length = kDefaultLength;
}

// Delegates first so that the assignment works on a complete object with its default length. Once
// the delegated constructor has finished, an exception in the assignment also runs the destructor.
CTimelineMaterial::CTimelineMaterial(const CTimelineMaterial& other) : CTimelineMaterial() {
    *this = other;
}

CTimelineMaterial& CTimelineMaterial::operator=(const CTimelineMaterial& other) {
    // The assignment replaces this object's layers and then looks up places in `other`, which
    // needs `other` to keep its own layers meanwhile.
    if (this == &other) {
        return *this;
    }
    // The layers come anew through the record; everything that points at layers is then pointed at the copy's
    // layer in the same place.
    CTimeline::operator=(other);
    // Translates by position: if layer 2 of `other` points at its layer 0, the copy's layer 2 gets
    // the copy's layer 0. Null matches no layer and stays null, which keeps a group's head marked
    // as head.
    auto same_place = [&](const CTrackMaterial* layer) -> CTrackMaterial* {
        for (int i = 0; i < other.GetLayerCount(); ++i) {
            if (other.GetLayer(i) == layer) {
                return GetLayer(i);
            }
        }
        return nullptr;
    };
    // Positions correspond only if every layer came across; with differing counts no link, pass or
    // part is taken over.
    if (GetLayerCount() == other.GetLayerCount()) {
        for (int i = 0; i < GetLayerCount(); ++i) {
            GetLayer(i)->first_multitexture = same_place(other.GetLayer(i)->first_multitexture);
            GetLayer(i)->first_texture_coord = same_place(other.GetLayer(i)->first_texture_coord);
        }
        passes_ = other.passes_;
        for (PASS& pass : passes_) {
            for (PASS_LAYER& entry : pass.layers) {
                entry.layer = same_place(entry.layer);
                entry.coordinates = same_place(entry.coordinates);
            }
        }
        // Parts were filled with indices into `passes_`, not pointers, and the copied passes keep
        // their order, so those indices need no translation.
        render_data_ = other.render_data_;
    }
    return *this;
}

CTimelineMaterial::~CTimelineMaterial() {
    // Runs while `own_layers_` still exists, so the base destructor no longer finds layers in its
    // list that this class has already deleted.
    CTimelineMaterial::Clear();
}

void CTimelineMaterial::Clear() {
    // Order matters: passes point at layers and the track list refers to them, so both are emptied
    // before `own_layers_` destroys the layers.
    ClearPassAndPart();
    ClearTracks(false);
    own_layers_.clear();
}

void CTimelineMaterial::DeleteTrack(int index) {
    // The mode is on just around the base call and is then set to false, whatever it was before.
    // `own_layers_` is not touched, so pointers to a layer added with `AddLayer` stay valid.
    SetTimelineMode(true);
    CTimeline::DeleteTrack(index);
    SetTimelineMode(false);
}

void CTimelineMaterial::Serialize(CKyrelStream& stream) {
    if (stream.IsLoading()) {
        // Layers from an earlier load must not mix with those about to be read.
        Clear();
    }
    // These two values precede the timeline record in the stream, so reading and writing must keep
    // this order.
    stream.Transfer(material_version, item_material);
    CTimeline::Serialize(stream);
    // Reset after reading as well as after writing, so a version read from a stream does not
    // outlast this call.
    material_version = 0;
}

std::unique_ptr<CTrack> CTimelineMaterial::CreateTrackOfKind(int kind, uint32_t resource) {
    // Every user of a material takes its tracks for texture layers, so no other kind may come in.
    if (kind != kTrackMaterial) {
        return nullptr;
    }
    // Passing this timeline gives the new layer's channels the material's length as their period.
    auto layer = std::make_unique<CTrackMaterial>(this);
    layer->resource_id = resource;
    return layer;
}

CTrackMaterial* CTimelineMaterial::AddLayer(std::unique_ptr<CTrackMaterial> layer, int index) {
    // The raw pointer is taken before the move and stays valid after it, because moving a
    // `unique_ptr` does not move the layer. The caller gets it without ownership.
    CTrackMaterial* added = layer.get();
    added->SetTimeline(this);
    AddTrack(added, index);
    own_layers_.push_back(std::move(layer));
    return added;
}

CTrackMaterial* CTimelineMaterial::GetLayer(int index) const {
    // Null for a track that is not a texture layer. The loops in this file use the result
    // untested, relying on `CreateTrackOfKind` and `AddLayer` to let in texture layers only.
    return dynamic_cast<CTrackMaterial*>(GetTrack(index));
}

// A disabled layer counts too: if the one solo layer is disabled, no layer of the material is
// active.
bool CTimelineMaterial::HasSoloLayer() const {
    for (int i = 0; i < GetTrackCount(); ++i) {
        if (GetTrack(i)->solo) {
            return true;
        }
    }
    return false;
}

bool CTimelineMaterial::IsActive(const CTrackMaterial& layer) const {
    return layer.enabled && (layer.solo || !HasSoloLayer());
}

void CTimelineMaterial::ClearPassAndPart() {
    passes_.clear();
    for (RENDER_DATA& data : render_data_) {
        data.Clear();
    }
}

namespace {

// Within each group, in timeline order, the first active layer heads it and every later active one points at
// it. Only the indices that occur are visited, so a huge stored index costs nothing.
void LinkGroups(const CTimelineMaterial& timeline, GroupIndex index, GroupFirst first) {
    // With three layers in group 4 and the first of them disabled, the second becomes head and
    // gets null, and the third points at the second.
    std::map<int, CTrackMaterial*> heads;
    for (int i = 0; i < timeline.GetLayerCount(); ++i) {
        CTrackMaterial* layer = timeline.GetLayer(i);
        const int group = layer->*index;
        if (group < 0 || !timeline.IsActive(*layer)) {
            continue;
        }
        auto [head, is_new] = heads.try_emplace(group, layer);
        layer->*first = is_new ? nullptr : head->second;
    }
}

// Groups of one layer dissolve, and the others are numbered 0, 1, 2, ... in the order of their old numbers.
void CompactGroups(const CTimelineMaterial& timeline, GroupIndex index) {
    // Inactive layers count as members, so hiding a layer does not dissolve its group. Indices 7,
    // 3, 7, 5, 3 give counts 3:2, 5:1, 7:2; group 3 becomes 0, 7 becomes 1, 5 dissolves, and the
    // layers end as 1, 0, 1, -1, 0.
    std::map<int, int> members;
    for (int i = 0; i < timeline.GetLayerCount(); ++i) {
        const int group = timeline.GetLayer(i)->*index;
        if (group >= 0) {
            ++members[group];
        }
    }
    std::map<int, int> renumbered;
    int next = 0;
    // The map iterates in ascending key order, which is what keeps the groups in their old order.
    for (const auto& [group, count] : members) {
        if (count > 1) {
            renumbered[group] = next++;
        }
    }
    for (int i = 0; i < timeline.GetLayerCount(); ++i) {
        int& group = timeline.GetLayer(i)->*index;
        if (group >= 0) {
            group = members[group] > 1 ? renumbered[group] : CTrackMaterial::kNoGroup;
        }
    }
}

int LargestGroup(const CTimelineMaterial& timeline, GroupIndex index) {
    // Starting at -1 makes `NextGroup` answer 0 when no layer has a group.
    int largest = -1;
    for (int i = 0; i < timeline.GetLayerCount(); ++i) {
        largest = std::max(largest, timeline.GetLayer(i)->*index);
    }
    return largest;
}

// One more than the largest index; the largest an int holds stays, rather than wrap to a negative index.
int NextGroup(const CTimelineMaterial& timeline, GroupIndex index) {
    const int largest = LargestGroup(timeline, index);
    return largest == INT_MAX ? INT_MAX : largest + 1;
}

int CountInGroup(const CTimelineMaterial& timeline, GroupIndex index, int group) {
    int count = 0;
    for (int i = 0; i < timeline.GetLayerCount(); ++i) {
        count += timeline.GetLayer(i)->*index == group ? 1 : 0;
    }
    return count;
}

// One selected layer that already has a group refuses the whole selection.
bool CanCreateGroup(const CTimelineMaterial& timeline, GroupIndex index) {
    int selected = 0;
    for (int i = 0; i < timeline.GetLayerCount(); ++i) {
        const CTrackMaterial& layer = *timeline.GetLayer(i);
        if (layer.selected) {
            if (layer.*index >= 0) {
                return false;
            }
            ++selected;
        }
    }
    return selected >= 2;
}

void CreateGroup(const CTimelineMaterial& timeline, GroupIndex index) {
    // Taken once before any layer changes; asked for inside the loop, it would give each selected
    // layer a number of its own.
    const int group = NextGroup(timeline, index);
    for (int i = 0; i < timeline.GetLayerCount(); ++i) {
        CTrackMaterial& layer = *timeline.GetLayer(i);
        if (layer.selected) {
            layer.*index = group;
        }
    }
}

bool CanAddToGroup(const CTimelineMaterial& timeline, GroupIndex index) {
    bool any_selected = false;
    // Selected indices -1, 2, -1 pass with 2 as the shared group, while 2 and 4 are refused. A
    // selection without any group passes too.
    int shared = CTrackMaterial::kNoGroup;
    for (int i = 0; i < timeline.GetLayerCount(); ++i) {
        const CTrackMaterial& layer = *timeline.GetLayer(i);
        if (!layer.selected) {
            continue;
        }
        any_selected = true;
        if (layer.*index >= 0) {
            if (shared >= 0 && shared != layer.*index) {
                return false;
            }
            shared = layer.*index;
        }
    }
    return any_selected;
}

void AddToGroup(const CTimelineMaterial& timeline, GroupIndex index) {
    int group = CTrackMaterial::kNoGroup;
    // The loop stops at the first group found. If no selected layer has one, `group` stays
    // `kNoGroup` and the second loop leaves the layers ungrouped.
    for (int i = 0; i < timeline.GetLayerCount() && group < 0; ++i) {
        const CTrackMaterial& layer = *timeline.GetLayer(i);
        if (layer.selected && layer.*index >= 0) {
            group = layer.*index;
        }
    }
    for (int i = 0; i < timeline.GetLayerCount(); ++i) {
        CTrackMaterial& layer = *timeline.GetLayer(i);
        if (layer.selected) {
            layer.*index = group;
        }
    }
}

bool CanDeleteGroup(const CTimelineMaterial& timeline, GroupIndex index) {
    for (int i = 0; i < timeline.GetLayerCount(); ++i) {
        const CTrackMaterial& layer = *timeline.GetLayer(i);
        if (layer.selected && layer.*index >= 0) {
            return true;
        }
    }
    return false;
}

// `first` may be null, and then the link of that group kind is left as it is.
void DeleteGroup(const CTimelineMaterial& timeline, GroupIndex index, GroupFirst first) {
    for (int i = 0; i < timeline.GetLayerCount(); ++i) {
        CTrackMaterial& layer = *timeline.GetLayer(i);
        if (layer.selected) {
            layer.*index = CTrackMaterial::kNoGroup;
            if (first != nullptr) {
                layer.*first = nullptr;
            }
        }
    }
}

}  // namespace

void CTimelineMaterial::DetectFirstMultitextureAndTextureCoordIndexed(CShaderLibraryView* library) {
    // Both links must be set before the passes are built, since `CreatePasses` reads them to find
    // group heads and the layer that supplies coordinates.
    LinkGroups(*this, &CTrackMaterial::multitexture_index, &CTrackMaterial::first_multitexture);
    LinkGroups(*this, &CTrackMaterial::texture_coord_index, &CTrackMaterial::first_texture_coord);
    CreatePasses(library);
}

void CTimelineMaterial::RefreshMultitextureAndTextureCoordIndexed(CShaderLibraryView* library) {
    // Compacting comes before linking, so a layer left alone in its group is already ungrouped
    // when links and passes are made.
    CompactGroups(*this, &CTrackMaterial::multitexture_index);
    CompactGroups(*this, &CTrackMaterial::texture_coord_index);
    DetectFirstMultitextureAndTextureCoordIndexed(library);
}

void CTimelineMaterial::CreatePasses(CShaderLibraryView* library) {
    ClearPassAndPart();
    if (GetLayerCount() == 0) {
        return;
    }
    for (int i = 0; i < GetLayerCount(); ++i) {
        CTrackMaterial& layer = *GetLayer(i);
        // Applies to group heads and ungrouped layers, active or not; later members of a group
        // keep a stored 0.
        if (layer.IsFirstTexture()) {
            FixUnsetArgument(layer.data.colour_argument_1);
            FixUnsetArgument(layer.data.colour_argument_2);
            FixUnsetArgument(layer.data.alpha_argument_1);
            FixUnsetArgument(layer.data.alpha_argument_2);
        }
    }

    // Looked up once for all layers, because `IsActive` would scan every track again on each call.
    // The lambda applies the same rule.
    const bool solo = HasSoloLayer();
    auto active = [solo](const CTrackMaterial& layer) { return layer.enabled && (layer.solo || !solo); };
    std::map<int, bool> grouped_done;
    for (int i = 0; i < GetLayerCount(); ++i) {
        CTrackMaterial& maker = *GetLayer(i);
        // A layer without pictures may still start a pass if it has shaders.
        if (!active(maker) || (maker.GetPictureCount() == 0 && !maker.HasShaders())) {
            continue;
        }
        PASS pass;
        pass.pass_value = maker.data.pass_value;
        if (!maker.HasMultitextureGroup()) {
            pass.layers.push_back({&maker, maker.GetFirstTextureCoord()});
        } else {
            // The first usable layer of a group builds the pass for all of it; later members find
            // the entry and are skipped. Indices 4, -1, 4 give two passes: layers 0 and 2, then
            // layer 1.
            if (!grouped_done.try_emplace(maker.multitexture_index, true).second) {
                continue;
            }
            // Starting at `i` misses nothing, since earlier members of the group were inactive or
            // had neither pictures nor shaders.
            for (int j = i; j < GetLayerCount(); ++j) {
                CTrackMaterial& member = *GetLayer(j);
                if (member.multitexture_index == maker.multitexture_index && active(member) &&
                    member.GetPictureCount() > 0) {
                    pass.layers.push_back({&member, member.GetFirstTextureCoord()});
                }
            }
        }
        // A group whose drawing layer has no pictures has nothing to bind, and a negative part names no part.
        if (pass.layers.empty() || pass.GetHead()->data.part_index < 0) {
            continue;
        }
        const PICTURE_DATA& head = pass.GetHead()->data;
        // The library is asked only when it exists and the head has a technique and a vertex
        // shader; otherwise the pass is ordinary.
        pass.post_effect = library != nullptr && head.technique_id != 0 && head.vertex_shader_id != 0 &&
                           library->ReadsBackBuffer(head.pixel_shader_id);
        passes_.push_back(std::move(pass));
    }

    for (int i = 0; i < GetPassCount(); ++i) {
        const PASS& pass = passes_[static_cast<size_t>(i)];
        // The post-effect flag picks one of two separate sets of parts, so the same part index can
        // occur in both.
        PART& part = GetRenderData(pass.post_effect).TakePart(pass.GetHead()->data.part_index);
        part.Add(i);
        // Keeps the layer count of the part's largest pass: passes of 1, 3 and 2 layers give 3.
        part.max_layer_count = std::max(part.max_layer_count, static_cast<int>(pass.layers.size()));
    }
    for (RENDER_DATA& data : render_data_) {
        data.DetectOpacityAndAlpha(passes_);
    }
}

const PASS* CTimelineMaterial::GetPass(int index) const {
    if (index < 0 || index >= GetPassCount()) {
        return nullptr;
    }
    return &passes_[static_cast<size_t>(index)];
}

int CTimelineMaterial::GetMultitextureCount() const {
    // Gaps count as well: indices 0 and 5 give 6, so this equals the number of groups only after
    // compacting.
    return NextGroup(*this, &CTrackMaterial::multitexture_index);
}

int CTimelineMaterial::GetTextureCoordCount() const {
    return NextGroup(*this, &CTrackMaterial::texture_coord_index);
}

int CTimelineMaterial::GetTextureCountInMultiTexture(int index) const {
    return CountInGroup(*this, &CTrackMaterial::multitexture_index, index);
}

int CTimelineMaterial::GetTextureCountInTextureCoord(int index) const {
    return CountInGroup(*this, &CTrackMaterial::texture_coord_index, index);
}

bool CTimelineMaterial::IsCreateMultitexture() const {
    return CanCreateGroup(*this, &CTrackMaterial::multitexture_index);
}

bool CTimelineMaterial::IsCreateTextureCoord() const {
    return CanCreateGroup(*this, &CTrackMaterial::texture_coord_index);
}

void CTimelineMaterial::CreateMultitexture() {
    CreateGroup(*this, &CTrackMaterial::multitexture_index);
}

void CTimelineMaterial::CreateTextureCoord() {
    CreateGroup(*this, &CTrackMaterial::texture_coord_index);
}

bool CTimelineMaterial::IsAddMultitexture() const {
    return CanAddToGroup(*this, &CTrackMaterial::multitexture_index);
}

bool CTimelineMaterial::IsAddTextureCoord() const {
    return CanAddToGroup(*this, &CTrackMaterial::texture_coord_index);
}

void CTimelineMaterial::AddMultitexture() {
    AddToGroup(*this, &CTrackMaterial::multitexture_index);
}

void CTimelineMaterial::AddTextureCoord() {
    AddToGroup(*this, &CTrackMaterial::texture_coord_index);
}

bool CTimelineMaterial::IsDeleteMultitexture() const {
    return CanDeleteGroup(*this, &CTrackMaterial::multitexture_index);
}

bool CTimelineMaterial::IsDeleteTextureCoord() const {
    return CanDeleteGroup(*this, &CTrackMaterial::texture_coord_index);
}

void CTimelineMaterial::DeleteMultitexture() {
    // The link may stay, because `IsFirstTexture` checks the group index first and ignores the
    // link of an ungrouped layer.
    DeleteGroup(*this, &CTrackMaterial::multitexture_index, nullptr);
}

void CTimelineMaterial::DeleteTextureCoord() {
    DeleteGroup(*this, &CTrackMaterial::texture_coord_index, &CTrackMaterial::first_texture_coord);
}

bool CTimelineMaterial::IsChangeTextureFromStore() const {
    for (int i = 0; i < GetTrackCount(); ++i) {
        if (GetTrack(i)->selected) {
            return true;
        }
    }
    return false;
}

}  // namespace Quenvaro
