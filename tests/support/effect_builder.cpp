// The whole file: header, item tree, sections, index; and the fountain every builder starts as.

#include "support/effect_builder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace Quenvaro::testing {

namespace {

// Header versions that first store each group of fields.
constexpr uint32_t kHeaderFlagBFrom = 1;
// The header grows with its version: WriteHeader returns early or skips a group when the version
// is below one of these bounds, and Run uses the same bounds to drop sections whose offsets the
// header could not hold. Moving a bound therefore has to move both.
constexpr uint32_t kHeaderAtlasesFrom = 4;
constexpr uint32_t kHeaderFlagCFrom = 5;
constexpr uint32_t kHeaderFileIdFrom = 6;
constexpr uint32_t kHeaderMaterialsFrom = 7;
constexpr uint32_t kHeaderBackgroundsFrom = 8;
constexpr uint32_t kHeaderSecondPicturesFrom = 9;

// Index entries of version 0 or 1 end after their offset; from 2 on, a count and the attached
// entries follow.
constexpr int kIndexAttachedFrom = 2;
constexpr int kIndexFolderKind = 0;
constexpr int kIndexTemplateKind = 1;
constexpr int kIndexPictureKind = 2;
constexpr int kIndexTextKind = 3;
constexpr int kIndexModelKind = 4;

constexpr int kDotSize = 16;
constexpr int kTextureListState = 1;

// The kind an index entry stores for an item, or none for items the index does not list.
std::optional<int> IndexKindOf(const ItemRecord& item) {
    if (item.As<TemplateRecord>() != nullptr) {
        return kIndexTemplateKind;
    }
    if (item.As<FolderRecord>() != nullptr) {
        return kIndexFolderKind;
    }
    if (const auto* graphics = item.As<GraphicsRecord>()) {
        switch (graphics->graphics_kind) {
            case kGraphicsPicture:
                return kIndexPictureKind;
            case kGraphicsText:
                return kIndexTextKind;
            case kGraphicsModel:
                return kIndexModelKind;
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// FNV-1a over the bytes from the given position to the end, with 32-bit wraparound. A hash of 0
// becomes 1, because a stored ID of 0 tells the header to carry a camera offset before the real
// ID. An empty range gives the offset basis.
uint32_t Fnv1a(const std::vector<uint8_t>& bytes, size_t from) {
    constexpr uint32_t kOffsetBasis = 2166136261u;
    constexpr uint32_t kPrime = 16777619u;
    uint32_t hash = kOffsetBasis;
    for (size_t i = from; i < bytes.size(); ++i) {
        hash = (hash ^ bytes[i]) * kPrime;
    }
    return hash == 0 ? 1 : hash;
}

}  // namespace

/// Lays a whole file down: the header's place first, the sections after it, the header last.
struct FileWriter {
    // Held by reference, and the offsets below are keyed by the addresses of items in its tree, so
    // the builder must outlive the writer and its tree must not change during a run.
    const EffectBuilder& file;
    ByteWriter out;
    EffectLayout layout;
    std::vector<std::pair<const TreeItemBase*, uint32_t>> offsets;
    std::vector<PhysicsEntry> physics;
    std::vector<uint32_t> cameras;

    // Matches by address, not by name or ID, so two items with equal names stay apart. An item
    // that has not been recorded gives 0, which is why callers ask only after the item tree has
    // been written.
    uint32_t OffsetOf(const TreeItemBase* item) const {
        for (const auto& [candidate, offset] : offsets) {
            if (candidate == item) {
                return offset;
            }
        }
        return 0;
    }

    // The context carries pointers to this writer's own layout and offsets, so whatever is written
    // through it reports back here. It must not be kept beyond the writer.
    WriteContext Context(std::string path) { return WriteContext{&file, &layout, std::move(path), &offsets}; }

    // Obstacles, winds and cameras of the tree, in tree order, and the records of attached entries.
    void CollectAndAttach(const FolderRecord& folder, const std::string& path) {
        // Runs once the tree is written, since it looks up offsets recorded then. Attached records
        // thus land behind the whole tree, not inside their owner's record. Attached items are not
        // examined for physics or cameras, which matches what Scan counts.
        for (const ItemRecord& child : folder.children) {
            const std::string child_path = path + child.base().name;
            if (child.As<ObstacleRecord>() != nullptr || child.As<WindRecord>() != nullptr) {
                physics.push_back(PhysicsEntry{child.base().id, OffsetOf(&child.base())});
            }
            if (child.As<CameraItemRecord>() != nullptr) {
                cameras.push_back(OffsetOf(&child.base()));
            }
            // The child path has no trailing slash here; the slash is added only when descending,
            // so an attached item of "//fountain" is named "//fountain+" and its own name.
            WriteAttached(child.base(), child_path);
            if (const auto* sub = child.As<FolderRecord>()) {
                CollectAndAttach(*sub, child_path + "/");
            }
        }
    }

    // Depth first: each attached record is followed by the records attached to it, and the path
    // grows by one "+name" per level, as in "//a+b+c".
    void WriteAttached(const TreeItemBase& item, const std::string& path) {
        for (const ItemRecord& attached : item.index.attached) {
            const std::string attached_path = path + "+" + attached.base().name;
            WriteItem(out, attached, Context(attached_path));
            WriteAttached(attached.base(), attached_path);
        }
    }

    // Each field comes from the entry's options if set there, otherwise from the item, so an index
    // can deliberately disagree with the tree. The old layout is just name and offset.
    void WriteEntry(const TreeItemBase& base, int kind) {
        const IndexEntryOptions& options = base.index;
        out.Text(options.name.value_or(base.name));
        const uint32_t offset = options.offset.value_or(OffsetOf(&base));
        if (options.old_layout) {
            out.U32(offset);
            return;
        }
        // The marker stands right after the name, where the old layout has its offset, so that one
        // value is what separates the two layouts.
        out.U32(kItemHeaderMarker).I32(options.version).I32(options.kind.value_or(kind)).U32(offset);
        if (options.version < kIndexAttachedFrom) {
            return;
        }
        out.I32(static_cast<int32_t>(options.attached.size()));
        for (const ItemRecord& attached : options.attached) {
            // Every attached item counted above gets an entry, even one of a kind the index does
            // not list; such an item is stored as a template. Skipping it would make the count
            // wrong.
            WriteEntry(attached.base(), IndexKindOf(attached).value_or(kIndexTemplateKind));
        }
    }

    // Writes the folder's own entry, a folder header, the listed children in tree order and, for
    // some versions, a trailing camera value. Subfolders recurse, so their whole index sits in
    // place among their siblings.
    void WriteIndexFolder(const FolderRecord& folder) {
        const IndexEntryOptions& options = folder.index;
        WriteEntry(folder, kIndexFolderKind);
        // The children are gathered first because their count is stored ahead of them. Dropping an
        // unlisted folder also drops everything below it from the index, though its records stay
        // in the tree.
        std::vector<const ItemRecord*> listed;
        for (const ItemRecord& child : folder.children) {
            if (child.base().index.listed && IndexKindOf(child)) {
                listed.push_back(&child);
            }
        }
        if (options.folder_old_layout) {
            out.I32(static_cast<int32_t>(listed.size()));
        } else {
            out.I32(kFolderMarker).U32(options.folder_version).Bool(options.animate.value_or(folder.animated));
            out.Bool(options.second_flag.value_or(folder.second_flag)).I32(static_cast<int32_t>(listed.size()));
        }
        for (const ItemRecord* child : listed) {
            // The filter above kept only children that have a kind, so the optional holds a value
            // here.
            const int kind = *IndexKindOf(*child);
            // One byte before each child says how to read on: 0 for a folder, 1 for a single
            // entry.
            out.Bool(kind != kIndexFolderKind);
            if (kind == kIndexFolderKind) {
                WriteIndexFolder(*child->As<FolderRecord>());
            } else {
                WriteEntry(child->base(), kind);
            }
        }
        // The camera value comes after all children, and only when the new layout was written with
        // a nonzero folder version.
        if (!options.folder_old_layout && options.folder_version != 0) {
            out.U32(options.camera.value_or(folder.common.camera));
        }
    }

    // Runs the callback and returns the absolute range it filled. An absent section writes no
    // bytes and keeps a default span, whose start the header still stores if its version has a
    // field for it.
    template <class Write>
    Span Section(bool present, Write&& write) {
        if (!present) {
            return {};
        }
        const uint32_t start = out.Position();
        write();
        return {start, out.Position()};
    }

    // Called twice per run, first to measure and then with the final offsets. Both calls must
    // produce the same number of bytes, so the choice of fields may depend on the version, the
    // flags and whether the ID is 0, but never on an offset.
    void WriteHeader(ByteWriter& header, uint32_t file_id, bool physics_present, bool cameras_present) const {
        const HeaderRecord& h = file.header_;
        header.U32(h.signature);
        // A short signature is followed by the version text alone; any signature other than the
        // short and full ones leaves a header of just four bytes.
        if (h.signature == kShortSignature) {
            header.Text(h.version_text);
            return;
        }
        if (h.signature != kFullSignature) {
            return;
        }
        const uint32_t v = h.version;
        header.Text(h.version_text).U32(v).Bool(h.flag_a).Bool(h.has_textures).I32(h.int_after_flags);
        header.U32(layout.index.start).U32(h.first_identity);
        // The marker and offset form an optional pair of eight bytes. An explicit setting wins
        // over whether a physics section was really written.
        if (h.physics_marker.value_or(physics_present)) {
            header.U32(kPhysicsOffsetMarker).U32(layout.physics.start);
        }
        header.U32(layout.textures.start);
        if (v >= kHeaderMaterialsFrom) {
            // The field order is materials, shaders, meshes, while Run lays the sections down as
            // materials, meshes, shaders. The offsets make the two orders independent.
            header.U32(layout.materials.start).U32(layout.shaders.start).U32(layout.meshes.start);
        }
        if (v >= kHeaderBackgroundsFrom) {
            header.U32(layout.background_pictures.start).U32(layout.background_meshes.start);
        }
        if (v >= kHeaderSecondPicturesFrom) {
            header.U32(layout.second_pictures.start);
        }
        header.U32(h.second_identity);
        if (v < kHeaderFlagBFrom) {
            return;
        }
        header.Bool(h.flag_b);
        if (v < kHeaderAtlasesFrom) {
            return;
        }
        header.Text(h.atlas_name).I32(static_cast<int32_t>(h.atlases.size()));
        for (const AtlasRecord& atlas : h.atlases) {
            header.Text(atlas.name).I32(atlas.width).I32(atlas.height);
        }
        if (v >= kHeaderFlagCFrom) {
            header.Bool(h.flag_c);
        }
        if (v >= kHeaderFileIdFrom) {
            // The camera offset has room only behind a stored ID of 0, which the real ID then follows.
            const uint32_t first = cameras_present ? 0 : file_id;
            // With cameras and ID 77 this stores 0, the camera offset, the extra integer and then
            // 77, sixteen bytes in all; without cameras just 77, four bytes. An ID explicitly set
            // to 0 takes the long form too.
            header.U32(first);
            if (first == 0) {
                header.U32(layout.cameras.start).I32(h.int_after_camera).U32(file_id);
            }
        }
    }

    // Whether the tree holds physics items and cameras, which decides the header's layout before anything is
    // written.
    static void Scan(const FolderRecord& folder, bool& physics_items, bool& camera_items) {
        // The flags are only ever raised, so the caller must start them at false. The walk has to
        // recognise the same items as CollectAndAttach, or a section would be announced for a list
        // that stays empty.
        for (const ItemRecord& child : folder.children) {
            physics_items |= child.As<ObstacleRecord>() != nullptr || child.As<WindRecord>() != nullptr;
            camera_items |= child.As<CameraItemRecord>() != nullptr;
            if (const auto* sub = child.As<FolderRecord>()) {
                Scan(*sub, physics_items, camera_items);
            }
        }
    }

    BuiltEffect Run() {
        const HeaderRecord& h = file.header_;
        const bool full = h.signature == kFullSignature;
        const uint32_t v = h.version;
        // Sections the header's version cannot name are not written.
        const bool materials_named = full && v >= kHeaderMaterialsFrom;
        const bool backgrounds_named = full && v >= kHeaderBackgroundsFrom;
        const bool second_named = full && v >= kHeaderSecondPicturesFrom;
        bool physics_items = false;
        bool camera_items = false;
        Scan(file.root_, physics_items, camera_items);
        // An explicit list counts as present even when it is empty and then yields a section
        // holding a count of 0. A marker set to false suppresses the section whatever the tree
        // holds.
        const bool physics_present =
            full && h.physics_marker.value_or(true) && (file.physics_.has_value() || physics_items);
        const bool cameras_present =
            full && v >= kHeaderFileIdFrom && (file.camera_offsets_.has_value() || camera_items);

        // The header's size does not depend on the offsets in it: a draft keeps its place, so that every offset
        // taken while the body is written is already absolute.
        // A derived ID is never 0, so any other stands in for it.
        ByteWriter draft;
        WriteHeader(draft, h.file_id.value_or(1), physics_present, cameras_present);
        const uint32_t header_size = draft.Position();
        out.Zeros(header_size);

        layout.items.start = out.Position();
        // The root is entered by hand so that the index entry for the root finds its offset.
        offsets.emplace_back(&file.root_, layout.items.start);
        WriteFolder(out, file.root_, Context("//"));
        layout.records.push_back(RecordSpan{"//", "folder", file.root_.id, layout.items.start, out.Position()});
        CollectAndAttach(file.root_, "//");
        layout.items.end = out.Position();

        // Explicit lists replace the collected ones only here, after CollectAndAttach, which has
        // to run in any case because it also writes the attached records.
        if (file.physics_) {
            physics = *file.physics_;
        }
        if (file.camera_offsets_) {
            cameras = *file.camera_offsets_;
        }
        layout.physics = Section(physics_present, [&] {
            out.I32(static_cast<int32_t>(physics.size()));
            for (const PhysicsEntry& entry : physics) {
                out.U32(entry.id).U32(entry.offset.value_or(0));
            }
        });
        layout.cameras = Section(cameras_present, [&] {
            out.I32(static_cast<int32_t>(cameras.size()));
            for (uint32_t offset : cameras) {
                out.U32(offset);
            }
        });
        layout.textures = Section(full && file.textures_, [&] { WritePictureManager(out, *file.textures_); });
        layout.materials = Section(materials_named && file.materials_,
                                   [&] { WriteMaterialManager(out, *file.materials_, file.material_manager_version); });
        layout.meshes = Section(materials_named && file.meshes_, [&] { WriteMeshManager(out, *file.meshes_); });
        // Two shader folders lie back to back in one section, the shaders first and the values
        // second.
        layout.shaders = Section(materials_named && file.shaders_, [&] {
            WriteShaderFolder(out, file.shaders_->shaders);
            WriteShaderFolder(out, file.shaders_->values);
        });
        layout.background_pictures = Section(backgrounds_named && file.background_pictures_,
                                             [&] { WritePictureManager(out, *file.background_pictures_); });
        layout.background_meshes = Section(backgrounds_named && file.background_meshes_,
                                           [&] { WriteMeshManager(out, *file.background_meshes_); });
        layout.second_pictures =
            Section(second_named && file.second_pictures_, [&] { WritePictureManager(out, *file.second_pictures_); });
        // The index comes last and reads the offsets of tree items and attached items, all of
        // which are recorded by now.
        layout.index = Section(full && file.index_present_, [&] { WriteIndexFolder(file.root_); });

        std::vector<uint8_t> bytes = out.Take();
        // The hash starts behind the header, because the header contains the ID itself. At this
        // point its place still holds zeros.
        const uint32_t file_id = h.file_id.value_or(Fnv1a(bytes, header_size));
        ByteWriter header;
        WriteHeader(header, file_id, physics_present, cameras_present);
        // Overwrites the zeros reserved at the start. This fits exactly because the draft had the
        // same flags and an ID that was zero or nonzero in the same cases.
        std::copy(header.bytes().begin(), header.bytes().end(), bytes.begin());
        layout.header = {0, header_size};
        layout.file_id = StoredOrSummedId(file_id);
        return BuiltEffect{std::move(bytes), std::move(layout)};
    }

    // Without a usable stored ID, the file is identified by a sum of four header fields, wrapping
    // at 32 bits. An index at 500, a first identity of 1, textures at 300 and a second identity of
    // 2 give 803.
    uint32_t StoredOrSummedId(uint32_t file_id) const {
        const HeaderRecord& h = file.header_;
        if (h.version >= kHeaderFileIdFrom && file_id != 0) {
            return file_id;
        }
        return layout.index.start + h.first_identity + layout.textures.start + h.second_identity;
    }
};

// ---------------------------------------------------------------------------------------------------------

const RecordSpan* EffectLayout::Find(std::string_view path) const {
    // The first record with exactly this path wins, including the leading "//". The pointer refers
    // into the records and is null when nothing matches.
    for (const RecordSpan& span : records) {
        if (span.path == path) {
            return &span;
        }
    }
    return nullptr;
}

// The root takes the first ID and the fountain the next. Picture list 0 holds the dot, and
// material 0 refers to that list by its ID, so replacing or renumbering the list affects the
// material as well.
EffectBuilder::EffectBuilder() {
    root_.id = NextId();
    root_.common.duration = 10.0;
    root_.AddTemplate("fountain", NextId());
    FilerRecord dot = FilerRecord::Picture("dot.png", DotPng(kDotSize), kDotSize, kDotSize);
    PictureListRecord pictures;
    pictures.id = 0;
    pictures.state = kTextureListState;
    pictures.width = kDotSize;
    pictures.height = kDotSize;
    pictures.pictures = {dot};
    textures_ = std::vector<PictureListRecord>{pictures};
    materials_ = std::vector<MaterialRecord>{MaterialRecord::WithLayer(0, "dot", PictureListRecord::Referring(0))};
}

// Changes what gets written, not what the builder holds: at version 6 the default materials stay
// in the builder but are left out of the file.
EffectBuilder& EffectBuilder::HeaderVersion(uint32_t value) {
    header_.version = value;
    return *this;
}

EffectBuilder& EffectBuilder::VersionText(std::string text) {
    header_.version_text = std::move(text);
    return *this;
}

// A fixed ID replaces the hash of the body. It appears in the header only from the version that
// stores file IDs.
EffectBuilder& EffectBuilder::FileId(uint32_t value) {
    header_.file_id = value;
    return *this;
}

EffectBuilder& EffectBuilder::AddAtlas(std::string name, int width, int height) {
    header_.atlases.push_back(AtlasRecord{std::move(name), width, height});
    return *this;
}

EffectBuilder& EffectBuilder::NoIndex() {
    index_present_ = false;
    return *this;
}

// Walks the path one name at a time. For "//smoke/puff" the prefix is dropped, the folder "smoke"
// is entered, and "puff" is then sought as a template inside it. The prefix is optional, and the
// first child that matches wins.
TemplateRecord& EffectBuilder::Template(std::string_view path) {
    if (path.starts_with("//")) {
        path.remove_prefix(2);
    }
    FolderRecord* folder = &root_;
    while (true) {
        const size_t divider = path.find('/');
        const std::string_view name = path.substr(0, divider);
        ItemRecord* found = nullptr;
        for (ItemRecord& child : folder->children) {
            // Only the last part may name a template and every earlier part must name a folder, so
            // a folder and a template sharing a name do not hide each other.
            const bool wanted = divider == std::string_view::npos ? child.As<TemplateRecord>() != nullptr
                                                                  : child.As<FolderRecord>() != nullptr;
            if (wanted && child.base().name == name) {
                found = &child;
                break;
            }
        }
        if (found == nullptr) {
            throw std::out_of_range("no template at that path");
        }
        if (divider == std::string_view::npos) {
            return *found->As<TemplateRecord>();
        }
        folder = found->As<FolderRecord>();
        path.remove_prefix(divider + 1);
    }
}

TemplateRecord& EffectBuilder::AddTemplate(std::string name) {
    return root_.AddTemplate(std::move(name), NextId());
}

FolderRecord& EffectBuilder::AddFolder(std::string name) {
    return root_.AddFolder(std::move(name), NextId());
}

// Gives the item just enough content for its kind: pictures and texts refer to picture list 0, the
// one the constructor fills, and models get a cube of their own.
GraphicsRecord& EffectBuilder::AddGraphics(int kind, std::string name) {
    GraphicsRecord item = GraphicsRecord::Make(kind, NextId(), std::move(name));
    if (kind == kGraphicsPicture || kind == kGraphicsText) {
        item.common.pictures = PictureListRecord::Referring(0);
    }
    if (kind == kGraphicsText) {
        item.text = "Kyrel";
    }
    if (kind == kGraphicsModel) {
        MeshEntryRecord entry;
        entry.file.file_name = "cube.mesh";
        entry.file.name = "cube.mesh";
        entry.model = MeshModelRecord::Cube(32.0f);
        entry.frame = 0;
        // The model and its mesh list are dereferenced unchecked, so Make must have created both
        // for this kind.
        item.common.model->meshes->entries = {entry};
        item.common.model->meshes->materials = {{0, 0}};
    }
    root_.children.emplace_back(std::move(item));
    // The local item has been moved from, so the reference is taken from the stored copy; edits
    // through it change the tree.
    return *root_.children.back().As<GraphicsRecord>();
}

// Adding one is enough to bring a physics section into a full file, since Run finds obstacles and
// winds by scanning the tree.
ObstacleRecord& EffectBuilder::AddObstacle(std::string name) {
    ObstacleRecord item;
    item.name = std::move(name);
    item.id = NextId();
    root_.children.emplace_back(std::move(item));
    return *root_.children.back().As<ObstacleRecord>();
}

WindRecord& EffectBuilder::AddWind(std::string name) {
    WindRecord item;
    item.name = std::move(name);
    item.id = NextId();
    root_.children.emplace_back(std::move(item));
    return *root_.children.back().As<WindRecord>();
}

CameraItemRecord& EffectBuilder::AddCamera(std::string name) {
    CameraItemRecord item;
    item.name = std::move(name);
    item.id = NextId();
    // The camera starts out with the same number as its item, so a single ID is drawn for both.
    item.camera_id = item.id;
    root_.children.emplace_back(std::move(item));
    return *root_.children.back().As<CameraItemRecord>();
}

// Creates the section on first access, so merely calling one of the accessors below makes it
// present, even if nothing is added to it.
template <class T>
static T& Present(std::optional<T>& section) {
    if (!section) {
        section.emplace();
    }
    return *section;
}

std::vector<PictureListRecord>& EffectBuilder::Textures() {
    return Present(textures_);
}
std::vector<MaterialRecord>& EffectBuilder::Materials() {
    return Present(materials_);
}
std::vector<MeshListRecord>& EffectBuilder::Meshes() {
    return Present(meshes_);
}
ShaderLibraryRecord& EffectBuilder::Shaders() {
    return Present(shaders_);
}
std::vector<PictureListRecord>& EffectBuilder::BackgroundPictures() {
    return Present(background_pictures_);
}
std::vector<MeshListRecord>& EffectBuilder::BackgroundMeshes() {
    return Present(background_meshes_);
}
std::vector<PictureListRecord>& EffectBuilder::SecondPictures() {
    return Present(second_pictures_);
}
// Calling this takes over from the entries gathered from the tree: if the list is left empty, the
// file stores a count of 0 despite any obstacles in the tree.
std::vector<PhysicsEntry>& EffectBuilder::Physics() {
    return Present(physics_);
}
// Replaces the offsets gathered from the tree's cameras in the same way, and forces the longer ID
// layout in headers that store a file ID.
std::vector<uint32_t>& EffectBuilder::CameraOffsets() {
    return Present(camera_offsets_);
}

const MaterialRecord* EffectBuilder::FindMaterial(uint32_t material_id) const {
    // Only a section the header can name is written, and only a written one can be found by the reader.
    if (materials_ && header_.signature == kFullSignature && header_.version >= kHeaderMaterialsFrom) {
        for (const MaterialRecord& material : *materials_) {
            if (material.id == material_id) {
                return &material;
            }
        }
    }
    return nullptr;
}

// No version is checked, unlike for materials, because every full header has a field for the
// textures offset. The first list with the ID wins, and the pointer refers into the builder's own
// section.
const PictureListRecord* EffectBuilder::FindTextureList(uint32_t list_id) const {
    if (textures_ && header_.signature == kFullSignature) {
        for (const PictureListRecord& list : *textures_) {
            if (list.id == list_id) {
                return &list;
            }
        }
    }
    return nullptr;
}

// The bytes are built before the file is opened. Opening empties an existing file, and a failed
// write leaves behind whatever was stored up to then.
bool EffectBuilder::SaveTo(const std::string& path) const {
    const std::vector<uint8_t> bytes = Build();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the condition so that it happens even after a short write. Its
    // result counts too, since buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

BuiltEffect EffectBuilder::BuildAll() const {
    // The values follow the member order of FileWriter, starting with the builder reference. Each
    // call gets a fresh writer with empty lists, so repeated builds do not add to one another.
    return FileWriter{*this, {}, {}, {}, {}, {}}.Run();
}

}  // namespace Quenvaro::testing
