// Tree items: the item header, the common blocks, folders, physics and camera items, picture, video, text and
// model items, and the small blocks they carry.

#include <cmath>
#include <stdexcept>

#include "support/effect_builder.h"

namespace Quenvaro::testing {

namespace {

// Versions of the item block that first store each group of fields.
constexpr int kBlockViewFrom = 1;
constexpr int kBlockTracksFrom = 2;
constexpr int kBlockSortingFrom = 3;
// Version 3 is the one version that stores the sorting mode as a flag; later ones store the
// number.
constexpr int kBlockSortingBoolVersion = 3;
constexpr int kBlockTailFrom = 5;
constexpr int kBlockCoordsFrom = 6;
constexpr int kBlockDroppedFlagFrom = 7;
// The only mode that the version 3 flag turns into true.
constexpr int kSortingModeOfTrue = 3;
// Versions of the second block.
constexpr int kSecondVariablesFrom = 1;
constexpr int kSecondViewSettingsFrom = 2;
constexpr int kSecondBoundsFrom = 3;
constexpr int kSecondPassOrderFrom = 4;
// Folders.
constexpr uint32_t kFolderItemBlockFrom = 2;
constexpr uint32_t kFolderSecondBlockFrom = 3;
// Folder versions from here up are laid out like version 1, without the item blocks.
constexpr uint32_t kFolderVersionsReadAsOne = 5;
constexpr uint32_t kFolderSubVersion = 2;
// Other records.
constexpr int kEventHeritableFrom = 1;
constexpr int kEventLastFlagFrom = 2;
constexpr int kVariableCurvesFrom = 1;
constexpr int kVariableListCurrentFrom = 1;
constexpr int kBeamConfigSecondFlagFrom = 1;
constexpr int kBeamConfigLastFlagFrom = 2;
constexpr int kGraphicsTrailingFrom = 1;
constexpr int kGraphicsFrameRate = 30;
constexpr double kTextDuration = 10.0;
constexpr double kCameraFieldOfView = 27.0;

// Writes the fields shared by all graphics kinds, then those of the kind. The kind itself is not
// written here: it is the type byte that WriteFolder puts before the child, taken from
// ChildType().
void WriteGraphicsPart(ByteWriter& out, const GraphicsRecord& item) {
    out.I32(item.version).Bool(item.is_3d).Bool(item.spare_flag).U32(item.colour).F64(item.start).F64(item.length);
    out.F32(item.frame_rate).Bool(item.mirror_horizontally).Bool(item.mirror_vertically).I32(item.spare_int);
    out.I32(item.orientation);
    for (float component : item.orientation_quaternion) {
        out.F32(component);
    }
    out.Bool(item.orientation_flag);
    // These flags come before the kind's own fields, so a version 0 record goes from the
    // orientation flag straight to them.
    if (item.version >= kGraphicsTrailingFrom) {
        out.Bool(item.trailing_flags[0]).Bool(item.trailing_flags[1]);
    }
    switch (item.graphics_kind) {
        case kGraphicsPicture:
            out.I32(item.current_frame).I32(item.kind_int).I32(item.width).I32(item.height);
            break;
        case kGraphicsModel:
            out.I32(item.current_frame).I32(item.kind_int);
            break;
        case kGraphicsText:
            out.I32(item.kind_int).Text(item.text).Text(item.font_name).I32(item.font_size);
            out.Bool(item.font_flags[0]).Bool(item.font_flags[1]).U32(item.text_colour);
            break;
        default:
            break;
    }
}

// Writes the three common parts in their fixed order. Obstacles, winds, cameras and graphics items
// all start this way, and their own fields follow.
void WriteTreeItem(ByteWriter& out, const TreeItemBase& item, const WriteContext& context) {
    WriteItemHeader(out, item, item.header_block_version);
    WriteItemBlock(out, item.common);
    WriteSecondBlock(out, item.common, context);
}

// Copies the context, so the copy reports to the same layout and offset lists, and appends the
// name without a separator: "a/b" with "~lod" becomes "a/b~lod".
WriteContext ChildContext(const WriteContext& context, const std::string& name) {
    WriteContext child = context;
    child.path = context.path + name;
    return child;
}

// Records where an item lies in the output, from its first byte up to the position just past its
// last. Without a layout in the context it does nothing.
void NoteSpan(const WriteContext& context, const char* kind, uint32_t id, uint32_t start, uint32_t end) {
    if (context.layout != nullptr) {
        context.layout->records.push_back(RecordSpan{context.path, kind, id, start, end});
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Small blocks.

void WriteBackgroundRectangle(ByteWriter& out, const BackgroundRectangleRecord& rect) {
    out.Bool(rect.first_flag);
    // The marker brings two more fields with it. Without it the record goes from the first flag
    // straight to the integers.
    if (rect.marker) {
        out.I32(kFolderMarker).U32(rect.first_colour).Bool(rect.second_flag);
    }
    out.I32(rect.first_int).I32(rect.second_int).U32(rect.second_colour).U32(rect.third_colour);
}

void WriteTailEmitterConfig(ByteWriter& out, const TailEmitterConfigRecord& config) {
    out.I32(config.version).Bool(config.first_flag).F32(config.value);
    for (int value : config.ints) {
        out.I32(value);
    }
    out.Bool(config.last_flag);
}

// The limits are stored as a minimum and maximum for each axis in turn, not as two corner points.
void WriteBoundingBox(ByteWriter& out, const BoundingBoxRecord& box) {
    out.I32(box.first_int).I32(box.second_int).F64(box.leading_double);
    out.Bool(box.leading_flags[0]).Bool(box.leading_flags[1]).I32(box.leading_ints[0]).I32(box.leading_ints[1]);
    out.F32(box.min_x).F32(box.max_x).F32(box.min_y).F32(box.max_y).F32(box.min_z).F32(box.max_z).F32(box.margin);
}

// The list and each of its variables carry separate versions, so a list of version 1 can hold
// variables of version 0.
void WriteUserVariables(ByteWriter& out, const UserVariablesRecord& variables) {
    out.I32(variables.version);
    if (variables.version >= kVariableListCurrentFrom) {
        out.I32(variables.current);
    }
    out.I32(static_cast<int32_t>(variables.variables.size()));
    for (const UserVariableRecord& variable : variables.variables) {
        out.I32(variable.version).Text(variable.name).I32(variable.kind).Bool(variable.bool_value);
        out.I32(variable.int_value).F32(variable.float_value).Text(variable.string_value);
        // A version 0 variable ends with its string value and has no diagram flags, not even false
        // ones.
        if (variable.version < kVariableCurvesFrom) {
            continue;
        }
        // Puts the three optional diagrams in file order so that the loop index also picks the
        // matching entry of settings. Reordering this array would pair diagrams with the wrong
        // settings.
        const std::optional<CurveRecord>* diagrams[3] = {&variable.emitter_diagram, &variable.particle_diagram,
                                                         &variable.life_diagram};
        for (size_t i = 0; i < 3; ++i) {
            out.Bool(diagrams[i]->has_value());
            // The setting goes with its diagram: an absent diagram takes up only its false flag.
            if (diagrams[i]->has_value()) {
                WriteCurve(out, **diagrams[i]);
                out.I32(variable.settings[i]);
            }
        }
    }
}

void WriteTreePath(ByteWriter& out, const TreePathRecord& path) {
    out.I32(path.leading).U32(path.id).I32(path.index).Text(path.name).I32(static_cast<int32_t>(path.folders.size()));
    for (const std::string& folder : path.folders) {
        out.Text(folder);
    }
}

void WriteEventList(ByteWriter& out, const EventListRecord& events) {
    out.I32(events.version).I32(events.current).I32(static_cast<int32_t>(events.events.size()));
    for (const EventRecord& event : events.events) {
        out.I32(event.version).Bool(event.on).I32(event.kind);
        // Operand paths and the parameters below are written for every event, whatever its kind or
        // action, so the record's layout depends on the version alone.
        for (const TreePathRecord& operand : event.operands) {
            WriteTreePath(out, operand);
        }
        out.I32(event.action).F32(event.collision_factor).F32(event.kind5_factor);
        out.I32(event.magnet_first).I32(event.magnet_second).F32(event.magnet_third).F32(event.magnet_fourth);
        WriteTreePath(out, event.target);
        out.I32(event.spawn_kind);
        // The two version gates build on each other: version 0 ends at the spawn kind, version 1
        // adds the heritable list, and version 2 adds the flag after it.
        if (event.version >= kEventHeritableFrom) {
            out.I32(static_cast<int32_t>(event.heritable.size()));
            for (const HeritableRecord& heritable : event.heritable) {
                out.Bool(heritable.on).F32(heritable.value);
            }
        }
        if (event.version >= kEventLastFlagFrom) {
            out.Bool(event.limited);
        }
    }
}

void WriteCollisionRadius(ByteWriter& out, const CollisionRadiusRecord& radius) {
    out.I32(radius.first_int).F32(radius.radius_factor).I32(radius.mode).Bool(radius.flag).I32(radius.second_int);
    out.F32(radius.first_float);
    for (int value : radius.hundreds) {
        out.I32(value);
    }
    for (float value : radius.floats) {
        out.F32(value);
    }
    out.I32(radius.last_int);
}

void WritePivot3d(ByteWriter& out, const Pivot3dRecord& pivot) {
    out.I32(pivot.first_int).I32(pivot.pivot[0]).I32(pivot.pivot[1]).I32(pivot.pivot[2]).I32(pivot.fifth);
}

void WriteTail(ByteWriter& out, const TailRecord& tail) {
    out.I32(tail.version).I32(tail.existing_particles).F32(tail.particle_factor).I32(tail.particle_count);
    out.F32(tail.distance_unit).F32(tail.step).Bool(tail.random_placement).Bool(tail.without_parent);
    out.Bool(tail.along_the_tail).F32(tail.curve_position).F32(tail.age_from).F32(tail.age_to);
    out.F32(tail.size_at_head).F32(tail.size_at_end).Bool(tail.after_the_end);
}

// The version is stored but selects nothing here; the same fields are written in the same order
// for any value.
void WriteBeamProperties(ByteWriter& out, const BeamPropertiesRecord& beam) {
    out.I32(beam.version).Bool(beam.noise).I32(beam.first_int).F32(beam.first_float).I32(beam.noise_amplitude);
    out.Bool(beam.fixed_break_distance).I32(beam.break_distance).Bool(beam.whole_path).U32(beam.segment_length);
    out.I32(beam.gap_length).I32(beam.segment_limit).I32(beam.start_offset).F32(beam.second_float);
    out.I32(beam.path_mode).Bool(beam.wrap).F32(beam.third_float).F32(beam.minimum_flag_value);
    for (bool flag : beam.flags) {
        out.Bool(flag);
    }
    out.F32(beam.after_flags).Bool(beam.own_uv_length).Bool(beam.flag_after_uv).I32(beam.surface_count);
    for (float value : beam.triple) {
        out.F32(value);
    }
    out.F32(beam.last_float);
}

void WriteTbProperties(ByteWriter& out, const TbPropertiesRecord& surface) {
    out.I32(surface.version).Bool(surface.continuous).I32(surface.ribbon_uv_setting);
    out.F32(surface.texture_repeat_factor).I32(surface.plane_mode).F32(surface.start_angle).I32(surface.surface_count);
}

void WriteTrailsProperties(ByteWriter& out, const TrailsPropertiesRecord& trail) {
    // The fourth value is written before the third: {1, 2, 3, 4} goes out as 1, 2, 4, 3.
    out.I32(trail.version).F32(trail.values[0]).F32(trail.values[1]).F32(trail.values[3]).F32(trail.values[2]);
}

// Later versions insert flags in the middle of the record instead of at its end. Version 1 adds
// second_flag after first_flag, and version 2 also adds last_flag after third_flag, so the fields
// behind them shift.
void WriteBeamConfig(ByteWriter& out, const BeamConfigRecord& config) {
    out.I32(config.version).I32(config.first_int).Bool(config.first_flag);
    if (config.version >= kBeamConfigSecondFlagFrom) {
        out.Bool(config.second_flag);
    }
    out.Bool(config.follow_direction).I32(config.second_int).Bool(config.third_flag);
    if (config.version >= kBeamConfigLastFlagFrom) {
        out.Bool(config.last_flag);
    }
    out.I32(config.third_int).I32(config.fourth_int).Bool(config.fourth_flag).I32(config.fifth_int);
    out.F32(config.value).Bool(config.flag_after_value);
}

// Writes levels, their variants and any template a variant owns, nested in that order. The current
// index comes after the count in the table header as well as in each level.
void WriteLodTable(ByteWriter& out, const LodTableRecord& table, const WriteContext& context) {
    out.I32(table.version).I32(static_cast<int32_t>(table.levels.size())).I32(table.current);
    for (const LodLevelRecord& level : table.levels) {
        out.I32(level.version).F32(level.distance).I32(static_cast<int32_t>(level.variants.size())).I32(level.current);
        for (const LodVariantRecord& variant : level.variants) {
            out.I32(variant.version).Bool(variant.refers_to_child).F32(variant.fade_time).U32(variant.template_id);
            // The flag tells whether a whole template record follows. A variant without its own
            // template ends here, with template_id already written.
            out.Bool(static_cast<bool>(variant.own_template));
            if (variant.own_template) {
                // Calls WriteTemplate directly and not WriteItem, so no type byte comes first and
                // WriteItem notes no offset or span. The "~lod" suffix sets its path apart from
                // that of the owning item; all variants of one item share it.
                WriteTemplate(out, *variant.own_template, ChildContext(context, "~lod"));
            }
        }
    }
    out.Bool(table.trailing_flag).I32(table.trailing_int);
}

// Meshes, colours and material are independent of each other. Each has a presence flag, and its
// data follows only when the flag is true.
void WriteItemModel(ByteWriter& out, const ItemModelRecord& model) {
    out.I32(model.version).Bool(model.meshes.has_value());
    if (model.meshes) {
        WriteMeshList(out, *model.meshes);
    }
    out.Bool(model.colours.has_value());
    if (model.colours) {
        WriteColourFormats(out, *model.colours);
    }
    out.Bool(static_cast<bool>(model.material));
    if (model.material) {
        WriteMaterial(out, *model.material);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The item header and the common blocks.

void WriteItemHeader(ByteWriter& out, const TreeItemBase& item, uint32_t block_version) {
    // The id is part of the marked header only. Without the marker the record starts at the block
    // version, and the item's id does not reach the file.
    if (item.header_marker) {
        out.U32(kItemHeaderMarker).U32(item.header_word).U32(item.sub_version_word).U32(item.id);
    }
    out.U32(block_version).Text(item.name).Bool(item.item_flag);
}

ItemBlockRecord::ItemBlockRecord() {
    // Sets the 3-D flag on the second of the two tracks, as both have the same record type.
    track_3d.is_3d = true;
}

// Writes the first common block, where each version adds fields between parts that all versions
// have. The background, the pictures and the video close the block in every version, so a new
// field has to go in at its exact place before them.
void WriteItemBlock(ByteWriter& out, const ItemBlockRecord& common) {
    const int v = common.version;
    out.I32(v).I32(common.x).I32(common.y);
    for (int side : common.rect) {
        out.I32(side);
    }
    out.F32(common.scale).F32(common.picture_scale).Bool(common.flag).I32(common.icon).U32(common.word);
    for (int value : common.placement) {
        out.I32(value);
    }
    if (v >= kBlockViewFrom) {
        out.F32(common.view.distance).F32(common.view.pitch).F32(common.view.yaw);
        for (float value : common.position_3d) {
            out.F32(value);
        }
    }
    if (v >= kBlockTracksFrom) {
        out.F32(common.angle);
        for (float component : common.rotation) {
            out.F32(component);
        }
        out.F64(common.duration).I32(common.frame_rate).F64(common.start);
        out.F32(common.unit).F32(common.halves[0]).F32(common.halves[1]);
        // Both tracks are written, 2-D first, whether or not the item is used in 3-D.
        WriteTrack(out, common.track_2d);
        WriteTrack(out, common.track_3d);
    }
    // Version 3 keeps only whether the mode is 3: mode 3 gives true, and mode 1 gives false. From
    // version 4 the mode is written as a number, and below version 3 nothing is.
    if (v == kBlockSortingBoolVersion) {
        out.Bool(common.sorting_mode == kSortingModeOfTrue);
    } else if (v > kBlockSortingFrom) {
        out.I32(common.sorting_mode);
    }
    if (v >= kBlockTailFrom) {
        WriteTailEmitterConfig(out, common.tail);
    }
    if (v >= kBlockDroppedFlagFrom) {
        out.Bool(common.dropped_flag);
    }
    WriteBackgroundRectangle(out, common.background);
    // The version also decides the form of the picture list, not just whether a field is present.
    if (v >= kBlockCoordsFrom) {
        WritePictureListWithCoords(out, common.pictures);
    } else {
        WritePictureList(out, common.pictures);
    }
    WriteVideoClip(out, common.video);
}

// Writes the second common block, whose version is separate from that of the first. The context is
// needed only for templates inside the level table.
void WriteSecondBlock(ByteWriter& out, const ItemBlockRecord& common, const WriteContext& context) {
    const int v = common.second_version;
    // The picture file comes before the block's version, so it is present whatever that version
    // is.
    WriteFiler(out, common.picture_file);
    out.I32(v);
    // The marker brings the camera and its flag; without it the model settings follow the version
    // directly.
    if (common.camera_marker) {
        out.I32(kSecondBlockMarker).U32(common.camera).Bool(common.camera_flag);
    }
    for (int value : common.model_settings) {
        out.I32(value);
    }
    if (v >= kSecondVariablesFrom) {
        WriteUserVariables(out, common.variables);
    }
    if (v >= kSecondViewSettingsFrom) {
        for (int value : common.view_settings) {
            out.I32(value);
        }
    }
    // Bounds, optional model and level table arrived together. The table has no presence flag and
    // is written even when it has no levels.
    if (v >= kSecondBoundsFrom) {
        WriteBoundingBox(out, common.bounds);
        out.Bool(common.model.has_value());
        if (common.model) {
            WriteItemModel(out, *common.model);
        }
        WriteLodTable(out, common.lods, context);
    }
    if (v >= kSecondPassOrderFrom) {
        out.Bool(common.pass_order);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Folders and the other items.

FolderRecord::FolderRecord() {
    // Replaces the sub version word of the base item. It reaches the file only when the header is
    // written with its marker.
    sub_version_word = kFolderSubVersion;
}

TemplateRecord& FolderRecord::AddTemplate(std::string template_name, uint32_t template_id) {
    children.emplace_back(TemplateRecord::Fountain(template_id, std::move(template_name)));
    // Returns the stored child, so changes made through the reference end up in the folder. The
    // lookup cannot give null, because the element was added as a template one line earlier.
    return *children.back().As<TemplateRecord>();
}

FolderRecord& FolderRecord::AddFolder(std::string folder_name, uint32_t folder_id) {
    FolderRecord folder;
    folder.name = std::move(folder_name);
    folder.id = folder_id;
    // The new folder is moved into the list before the reference is taken, so the caller can go on
    // filling it in place.
    children.emplace_back(std::move(folder));
    return *children.back().As<FolderRecord>();
}

TemplateRecord& FolderRecord::Template(int index) {
    for (ItemRecord& child : children) {
        // The index drops only when the child is a template, because && skips the right side
        // otherwise. With children folder, template A, folder, template B, Template(1) returns B.
        // Templates inside subfolders are not counted.
        if (auto* item = child.As<TemplateRecord>(); item != nullptr && index-- == 0) {
            return *item;
        }
    }
    // Reached for an index past the last template and for a negative one.
    throw std::out_of_range("no such template in the folder");
}

FolderRecord& FolderRecord::Folder(int index) {
    for (ItemRecord& child : children) {
        // Counts as Template() does, but over direct subfolders only.
        if (auto* item = child.As<FolderRecord>(); item != nullptr && index-- == 0) {
            return *item;
        }
    }
    throw std::out_of_range("no such folder in the folder");
}

FolderRecord& FolderRecord::Animated(bool value) {
    animated = value;
    return *this;
}

FolderRecord& FolderRecord::Version(uint32_t value) {
    folder_version = value;
    return *this;
}

// Writes the header, an optional marked part and then the children. WriteItem calls this again for
// each subfolder, so the whole tree is written depth first.
void WriteFolder(ByteWriter& out, const FolderRecord& folder, const WriteContext& context) {
    WriteItemHeader(out, folder, folder.header_block_version);
    if (folder.marker) {
        out.I32(kFolderMarker).U32(folder.folder_version);
        // The real version is written above, and only the layout is mapped. Version 2 writes the
        // item block, versions 3 and 4 write both blocks, and version 5 or 7 writes neither, like
        // version 1. Comparing folder_version directly in the checks below would add both blocks
        // to version 5.
        const uint32_t layout = folder.folder_version >= kFolderVersionsReadAsOne ? 1 : folder.folder_version;
        if (layout >= kFolderItemBlockFrom) {
            WriteItemBlock(out, folder.common);
        }
        if (layout >= kFolderSecondBlockFrom) {
            WriteSecondBlock(out, folder.common, context);
        }
        out.Bool(folder.animated).Bool(folder.second_flag);
    }
    // Without the marker the child count follows the header directly.
    out.I32(static_cast<int32_t>(folder.children.size()));
    // Adds a slash only where one is missing: "a" and "a/" both give "a/", and an empty path stays
    // empty, so children of an unnamed root get no leading slash.
    const std::string prefix = context.path + (context.path.empty() || context.path.back() == '/' ? "" : "/");
    for (const ItemRecord& child : folder.children) {
        // The type byte belongs to the folder's record. It is written before WriteItem takes the
        // start position, so the child's span and offset begin after it.
        out.U8(child.ChildType());
        WriteContext child_context = context;
        child_context.path = prefix + child.base().name;
        WriteItem(out, child, child_context);
    }
}

ObstacleRecord::ObstacleRecord() {
    common.track_2d.kind = common.track_3d.kind = 9;
}
WindRecord::WindRecord() {
    common.track_2d.kind = common.track_3d.kind = 10;
}
CameraItemRecord::CameraItemRecord() {
    common.track_2d.kind = common.track_3d.kind = 11;
    // The 3-D track starts at the default orbit camera's eye and a field of view of 27 degrees.
    const ViewCameraRecord view;
    // Turns distance, pitch and yaw into x, y and z, with y pointing up and the angles in radians.
    // With pitch and yaw both 0 the eye would be at (r, 0, 0).
    const double r = view.distance;
    common.track_3d.Channel(kKeyPosition).initial = {r * std::cos(view.pitch) * std::cos(view.yaw),
                                                     r * std::sin(view.pitch),
                                                     r * std::cos(view.pitch) * std::sin(view.yaw)};
    // The camera keeps its field of view in the first value of the scale channel. The other two
    // stay at the channel's default of 100, giving {27, 100, 100}.
    common.track_3d.Channel(kKeyScale).initial[0] = kCameraFieldOfView;
}

GraphicsRecord::GraphicsRecord() {
    common.frame_rate = kGraphicsFrameRate;
}

// Makes an item that has the parts its kind needs; kinds other than model and text keep the
// record's defaults.
GraphicsRecord GraphicsRecord::Make(int kind, uint32_t item_id, std::string item_name) {
    GraphicsRecord item;
    item.graphics_kind = kind;
    item.id = item_id;
    item.name = std::move(item_name);
    if (kind == kGraphicsModel) {
        item.is_3d = true;
        item.trailing_flags[0] = false;
        ItemModelRecord model;
        // An empty optional would be written as a false flag, so a default mesh list is set to
        // make the model carry one.
        model.meshes = MeshListRecord{};
        item.common.model = model;
    }
    if (kind == kGraphicsText) {
        // The time is held twice, as the length in the graphics part and as the duration in the
        // item block, so both are set to keep them equal.
        item.length = kTextDuration;
        item.common.duration = kTextDuration;
    }
    return item;
}

GraphicsRecord& GraphicsRecord::Version(int value) {
    version = value;
    return *this;
}

TreeItemBase& ItemRecord::base() {
    // The explicit return type gives all alternatives the same result type, which std::visit
    // requires, and returns the item itself, not a copy. It needs each alternative to derive from
    // TreeItemBase.
    return std::visit([](auto& item) -> TreeItemBase& { return item; }, value);
}

const TreeItemBase& ItemRecord::base() const {
    return std::visit([](const auto& item) -> const TreeItemBase& { return item; }, value);
}

// Gives the byte that WriteFolder stores before a child. Graphics items use their own kind as the
// type, so one record class covers several values, and the kind has to fit in a byte.
uint8_t ItemRecord::ChildType() const {
    struct Type {
        uint8_t operator()(const TemplateRecord&) const { return 0; }
        uint8_t operator()(const FolderRecord&) const { return 1; }
        uint8_t operator()(const ObstacleRecord&) const { return 2; }
        uint8_t operator()(const WindRecord&) const { return 3; }
        uint8_t operator()(const CameraItemRecord&) const { return 4; }
        uint8_t operator()(const GraphicsRecord& item) const { return static_cast<uint8_t>(item.graphics_kind); }
    };
    // Each alternative needs a matching overload in Type, so a new item class without one fails to
    // compile here instead of getting a wrong byte.
    return std::visit(Type{}, value);
}

// Writes whichever record the item holds and notes its place. Templates and folders have writers
// that do the whole record; the other kinds share WriteTreeItem and add their own fields after it.
void WriteItem(ByteWriter& out, const ItemRecord& item, const WriteContext& context) {
    const uint32_t start = out.Position();
    if (context.offsets != nullptr) {
        // Noted before the item is written, so a folder comes before its children in this list.
        // The entry holds a pointer into the tree, which stays good only as long as the item is
        // not moved or removed.
        context.offsets->emplace_back(&item.base(), start);
    }
    const char* kind = "";
    if (const auto* entry = item.As<TemplateRecord>()) {
        WriteTemplate(out, *entry, context);
        kind = "template";
    } else if (const auto* folder = item.As<FolderRecord>()) {
        WriteFolder(out, *folder, context);
        kind = "folder";
    } else if (const auto* obstacle = item.As<ObstacleRecord>()) {
        WriteTreeItem(out, *obstacle, context);
        out.I32(obstacle->version).I32(obstacle->obstacle_kind).Bool(obstacle->is_3d).I32(obstacle->last_int);
        kind = "obstacle";
    } else if (const auto* wind = item.As<WindRecord>()) {
        WriteTreeItem(out, *wind, context);
        out.I32(wind->version).Bool(wind->is_3d);
        kind = "wind";
    } else if (const auto* camera = item.As<CameraItemRecord>()) {
        WriteTreeItem(out, *camera, context);
        out.I32(camera->version).U32(camera->camera_id).F32(camera->near_plane).F32(camera->far_plane);
        out.Bool(camera->background).I32(camera->width).I32(camera->height);
        kind = "camera";
    } else if (const auto* graphics = item.As<GraphicsRecord>()) {
        // The common blocks carry no trace of the graphics kind, so the reader of the record
        // depends on the type byte stored before it.
        WriteTreeItem(out, *graphics, context);
        WriteGraphicsPart(out, *graphics);
        kind = "graphics";
    }
    // The end is known only after the item is written, so spans are listed with children before
    // their folder, the reverse of the offsets list.
    NoteSpan(context, kind, item.base().id, start, out.Position());
}

}  // namespace Quenvaro::testing
