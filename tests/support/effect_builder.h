#pragma once

// The effect builder: writes whole effect files, and any single record of one, for the tests, the example,
// the benchmarks and the fuzz seeds. It is written from the record layouts alone and shares no code with the
// readers in api/, so a test that reads what it writes checks the reader against an independent account.
//
// Every record is a plain struct whose fields, made fresh, carry the values the library gives a freshly made
// object (the factories `Fountain`, `Spray` and friends fill in a working effect), and whose `version` field
// (current by default) chooses the layout written: set an older version and the fields that version lacks are
// left out, and the older forms (no marker words, shorter points, old header layouts) are used where the
// version calls for them. Fields are public: a test changes what it cares about and writes. The items of a
// folder and the particle types of a template are kept where additions do not move them, so references handed
// out by the Add and accessor functions stay valid while the record that holds them lives.
//
//     EffectBuilder builder;                       // a valid, textured 2-D fountain
//     builder.Template(0).Duration(5000);
//     builder.Template(0).ParticleType(0).Life(1000, 1200).Version(20);
//     builder.Template(0).Shape(kCircle);
//     std::vector<uint8_t> bytes = builder.Build();

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "support/test_bytes.h"

namespace Quenvaro::testing {

using test_bytes::ByteWriter;

// ---------------------------------------------------------------------------------------------------------
// Marker words and fixed values of the file format.

inline constexpr uint32_t kFullSignature = 0x05554942;
inline constexpr uint32_t kShortSignature = 0x05425071;
inline constexpr uint32_t kPhysicsOffsetMarker = 0x035D4457;
inline constexpr uint32_t kItemHeaderMarker = 0xFFFFFFFF;
inline constexpr int32_t kFolderMarker = 0x1B4DA8;
inline constexpr int32_t kSecondBlockMarker = 0x1F433B2;
inline constexpr int32_t kCurveMarker = 0x6289FE31;
inline constexpr uint32_t kShapeMarker = 0x961453;
inline constexpr uint32_t kFilerMarker = 0x95746712;
inline constexpr uint32_t kTextureBlockMarker = 0x97492116;
inline constexpr int32_t kLimitLongMarker = -112;
inline constexpr int32_t kLimitShortMarker = -111;
inline constexpr int32_t kLoopModeMarker = 0xFFFFFF;
inline constexpr int32_t kLoopAndRandomMarker = 0xFFFFFE;
inline constexpr int32_t kOrientationMarker = 0xFFFFFF;
inline constexpr uint8_t kPointFormByte = 127;
inline constexpr double kScaleExtensionMarker = -231679.0;
inline constexpr int32_t kPackedMapMarker = -2;
inline constexpr int32_t kPackedMapWithoutReserved = -1;
inline constexpr uint32_t kShaderConstMarker = 56545;
inline constexpr uint32_t kTechniqueConstMarker = 5562224;
/// The ID word of a picture or mesh list that holds its own records and refers to no manager.
inline constexpr uint32_t kOwnList = 0xFFFFFFFF;
inline constexpr uint32_t kNoCamera = 0xFFFFFFFF;
inline constexpr const char* kCurrentVersionText = "3.31 (release)";

/// A copyable owning pointer: copies the pointee, so a copied builder never shares records with the original.
template <class T>
class Owned {
public:
    Owned() = default;
    Owned(const T& value) : value_(std::make_unique<T>(value)) {}
    Owned(const Owned& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
    Owned(Owned&&) noexcept = default;
    Owned& operator=(const Owned& other) {
        if (this != &other) {
            value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
        }
        return *this;
    }
    Owned& operator=(Owned&&) noexcept = default;
    ~Owned() = default;

    explicit operator bool() const { return value_ != nullptr; }
    T& operator*() const { return *value_; }
    T* operator->() const { return value_.get(); }
    T* get() const { return value_.get(); }
    void reset() { value_.reset(); }

private:
    std::unique_ptr<T> value_;
};

// ---------------------------------------------------------------------------------------------------------
// Curves.

/// One control point of a curve line. Most stored points are linear; a curved one says so as its third value.
struct CurvePoint {
    float x = 0.0f;
    float y = 0.0f;
    bool linear = true;
    float in_x = -10.0f;
    float in_y = 0.0f;
    float out_x = 10.0f;
    float out_y = 0.0f;
    float coefficient = 1.0f;
    bool linked = true;
    bool selected = false;
    /// False writes the older point form, whose byte after the handles is the linear flag itself.
    bool form_byte = true;
};

enum class CurveKind {
    kPlain,      // one line, y * 0.01
    kCoef,       // one line, (y - 1600) * 0.01
    kInterval,   // a value line and an interval line
    kMinMax,     // an interval curve mapped into [min, max]
    kLines,      // N lines
    kLinesCoef,  // N lines, y * 0.01
};

/// A parameter curve of any kind. `lines[0]` is the value line, `lines[1]` the interval line of the interval
/// kinds, `lines[2]` onwards the further lines of the N-line kinds.
struct CurveRecord {
    CurveKind kind = CurveKind::kPlain;
    /// 0 writes the oldest record: without `marker` just the count and the short 9-byte points.
    uint32_t version = 10;
    bool marker = true;
    int max_y = 100000;
    bool enabled = true;
    float editor_float = 1.0f;
    bool editor_flag = true;
    std::vector<std::vector<CurvePoint>> lines{{}, {}};
    int activity = 3;
    float min = 0.0f;
    float max = 0.0f;
    /// Stored line count of the N-line kinds (lines beyond `lines` are written empty).
    int line_count = 3;
    int base_value = 0;
    float x_scale = 1.0f;
    int sign_mode = 0;
    // The authoring editor's view settings, stored in the order the record holds them.
    int setting_first = 1;
    int setting_second = -1;
    std::array<int, 2> setting_point{-1, -1};
    std::array<int, 6> setting_points{};
    std::array<float, 6> setting_vectors{};
    std::array<int, 4> setting_more_points{};
    int setting_after_base = 0;
    std::array<bool, 2> setting_flags{true, false};
    std::array<float, 2> setting_halves{0.5f, 0.5f};
    bool factor_flag = false;
    float factor = 1.0f;

    CurveRecord() = default;
    explicit CurveRecord(CurveKind curve_kind);

    /// One linear point at (0, y) on the value line (and on every other line of the kinds that have more).
    static CurveRecord Constant(CurveKind kind, float y);
    /// A plain curve through the given points.
    static CurveRecord Plain(std::initializer_list<CurvePoint> points);
    /// A coefficient curve whose value is `factor` throughout.
    static CurveRecord Coef(float factor);
    /// An interval curve between `low` (value line) and `high` (interval line); activity 1 when they agree.
    static CurveRecord Interval(float low, float high);
    /// A min-max curve over [min, max] taking the per cent `low_y` .. `high_y` of it.
    static CurveRecord MinMax(float min_value, float max_value, float low_y, float high_y);
    /// An N-line coefficient curve (size over life) at `y` per cent on every line, activity 1.
    static CurveRecord LinesCoef(float y);

    CurveRecord& Version(uint32_t value);
    CurveRecord& Line(int line, std::vector<CurvePoint> points);
    CurveRecord& Activity(int value);
    CurveRecord& Enabled(bool value);
    CurveRecord& Base(int value);
};

// ---------------------------------------------------------------------------------------------------------
// Pictures, file records and video clips.

/// The frame rectangle of one picture in texture coordinates, with its pixel size (-1: to be computed).
struct TextureCoords {
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;
    int width = -1;
    int height = -1;
};

/// An embedded file record: a picture's or mesh file's names, bytes, frame geometry and checksum.
struct FilerRecord {
    /// 0 with `marker` false writes the oldest record (the data size in the marker's place).
    uint32_t version = 5;
    bool marker = true;
    std::string file_name;
    std::string extracted_path;
    std::string name;
    std::string third_name;
    std::string path;
    std::vector<uint8_t> data;
    int source_width = -1;
    int source_height = -1;
    int frame_x = -1;
    int frame_y = -1;
    int frame_width = -1;
    int frame_height = -1;
    uint32_t format_word = 0xFFFFFFFF;
    int frame_kind = 2;
    int alpha = 2;
    /// The ten checksum words; computed from `data` when not given.
    std::optional<std::array<uint32_t, 10>> checksum;
    /// Words the checksum record claims beyond the nine sums; extra zero words follow them.
    int checksum_count = 9;

    /// A picture named `name` holding `bytes`, `width` by `height` pixels, its frame the whole picture.
    static FilerRecord Picture(std::string name, std::vector<uint8_t> bytes, int width, int height);
};

/// The ten words that identify a record's bytes: length, byte sum and the eight stepped sums.
std::array<uint32_t, 10> ChecksumOf(const std::vector<uint8_t>& data);
/// The single number under which the host knows a picture: length minus the nine sums.
uint32_t ChecksumToInt(const std::array<uint32_t, 10>& words);

/// A list of pictures: either its own records, or a reference by `id` (with no records) into a manager.
struct PictureListRecord {
    int state = 0;
    uint32_t id = kOwnList;
    std::vector<FilerRecord> pictures;
    /// Frame rectangles, written after the records in the interface form when the pictures carry no bytes.
    std::vector<TextureCoords> coords;
    /// Size of the pictures in pixels; not stored by the list, but by the particle type's texture block.
    int width = 0;
    int height = 0;

    static PictureListRecord Referring(uint32_t list_id);
    bool IsIntoManager() const { return id != kOwnList && pictures.empty(); }
};

struct VideoClipRecord {
    std::string first_text;
    std::string second_text;
    int width = 0;
    int height = 0;
    uint32_t first_word = 0;
    uint32_t second_word = 0;
    int value = -1;
    std::string third_text;
};

// ---------------------------------------------------------------------------------------------------------
// Keys, property trees, tracks.

/// Key types, which are also the channel numbers of a track's transform.
enum KeyType : int {
    kKeyAnchor = 0,
    kKeyPosition = 1,
    kKeyScale = 2,
    kKeyRotation = 3,
    kKeyOpacity = 4,
    kKeyWindStrength = 6,
    kKeyWindDirection = 7,
    kKeyMaskShape = 8,
    kKeyMaskFeather = 9,
    kKeyMaskOpacity = 10,
    kKeyMaskExpansion = 11,
};

/// One key; which of its values are stored follows from the array that holds it.
struct KeyRecord {
    uint32_t flags = 0;
    int frame = 0;
    double offset = 0.0;
    bool selected = false;
    std::array<double, 3> xyz{};
    std::array<double, 3> first_handle{30.0, 30.0, 0.0};
    std::array<double, 3> second_handle{-30.0, -30.0, 0.0};
    bool position_flag = false;
    double angle = 0.0;
    std::array<float, 4> quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    double opacity = 100.0;
    int colour = 16777215;
};

struct KeyArrayRecord {
    int key_type = kKeyAnchor;
    uint32_t version = 1;
    std::array<double, 3> initial{};
    bool selected = false;
    double period = 0.0;
    int mode = 0;
    bool speed_flag = false;
    std::vector<KeyRecord> keys;
    std::string name;
    bool curved = true;
    std::array<float, 4> initial_quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<float, 4> second_quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    /// The scale and feather extension; `extension_marker` false writes its older form.
    bool extension_marker = true;
    int extension_int = 0;
    std::array<double, 2> extension_doubles{0.0, 1.0};
    std::array<bool, 2> extension_flags{true, true};

    /// A channel with the name and initial value a fresh array of that key type has.
    static KeyArrayRecord Channel(int type);
    /// A particle path: a position array with the given keys at their frames.
    static KeyArrayRecord Path(std::vector<KeyRecord> keys);
};

enum PropertySubType : int { kPropertyTransform = 1, kPropertyWind = 2, kPropertyMask = 3 };
enum GroupSubType : int { kGroupPlain = 0, kGroupTransform = 1, kGroupMask = 2, kGroupWind = 3 };

struct PropertyRecord {
    int sub_type = kPropertyTransform;
    int kind_value = -1;
    std::string name;
    bool flag = false;
    std::vector<KeyArrayRecord> arrays;

    /// The property a group of that kind makes: its key arrays fresh.
    static PropertyRecord Make(int property_sub_type);
};

struct GroupRecord {
    int sub_type = kGroupTransform;
    std::vector<PropertyRecord> properties;
};

/// A track record as items store it (a bare track); `kind` and the kind's extension are written only inside a
/// timeline.
struct TrackRecord {
    uint32_t version = 1;
    uint32_t track_id = 1;
    uint32_t resource_id = 0xFFFFFFFF;
    int resource_index = -1;
    uint32_t parent_id = 0;
    bool enabled = true;
    std::array<bool, 3> flags{true, false, false};
    bool solo = false;
    int content_value = 0;
    std::string name = "Untitled";
    std::string second_name;
    double start_time = 0.0;
    double end_time = 30.0;
    bool selected = false;
    bool is_3d = false;
    int current_frame = -1;
    float curved_coefficient = 1.0f;
    double resource_start = 0.0;
    std::array<double, 3> values{0.0, 0.0, 100.0};
    /// The property tree: a track made fresh holds one transform group.
    std::vector<GroupRecord> groups;
    /// The evaluated keys as stored: position x, y, anchor x, y, scale x, y, angle, opacity; then the colour.
    std::array<double, 8> evaluated{0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0};
    int evaluated_colour = 0;
    // Inside a timeline: the kind and its extension.
    int kind = 6;
    uint32_t resource_word = 0xFFFFFFFF;
    int emitter_int = -1;
    std::array<std::string, 3> texts;
    std::array<int, 3> text_ints{};
    std::array<bool, 2> text_flags{};
    int solid_width = 100;
    int solid_height = 100;

    TrackRecord();
    /// The transform channel of that key type (anchor 0 .. opacity 4) of the first transform group.
    KeyArrayRecord& Channel(int type);
};

// ---------------------------------------------------------------------------------------------------------
// Models and mesh lists.

struct MeshFace {
    int a = 0;
    int b = 0;
    int c = 0;
};

struct MeshBoxRecord {
    int version = 0;
    float largest = 0.0f;
    std::array<float, 3> size{};
    std::array<float, 3> relative{};
    std::array<float, 9> corners{};  // minimum, centre, maximum
};

struct MeshFrameRecord {
    int version = 0;
    int first_object = 0;
    int object_count = 0;
    MeshBoxRecord box;
};

struct RenderPartRecord {
    int version = 0;
    std::vector<MeshFace> faces;
    std::vector<int> map;
};

enum MeshSetType : int { kSetVertex, kSetUv, kSetNormal, kSetTangent, kSetBinormal, kSetColour };

/// An attribute set of an object. Values are floats (3 per vertex, normal and binormal, 2 per UV, 4 per
/// tangent) or colour words.
struct AttributeSetRecord {
    int version = 0;
    std::string name;
    /// 0 owns `faces`; 1 shares the faces of vertex set `share_index`; 2 shares the model's face list.
    int share_kind = 0;
    int share_index = -1;
    std::vector<MeshFace> faces;
    /// The face count written when the faces are shared.
    int shared_face_count = 0;
    bool owns_values = true;
    std::vector<RenderPartRecord> render_parts;
    bool generated = false;
    std::vector<float> values;
    std::vector<uint32_t> colours;
    /// The value count written when the values are not owned.
    int shared_value_count = 0;
};

struct SmoothingSetRecord {
    int version = 0;
    std::string name;
    std::vector<int> masks;
    bool generated = false;
};

/// A part of an object (its material) or a merged-object record: same layout.
struct PartFacesRecord {
    int version = 0;
    int value = 0;
    std::vector<int> indices;
};

struct MeshFormatRecord {
    int version = 0;
    std::array<int, 6> set_indices{-1, -1, -1, -1, -1, -1};
    std::vector<uint32_t> uv_sets;
    bool colour = false;
};

struct ColourBlendRecord {
    int version = 0;
    bool on = true;
    int colour_set = 0;
    int rgb_operation = 0;
    int rgb_parameter = 0;
    int alpha_operation = 0;
    int alpha_parameter = 0;
};

struct ColourFormatRecord {
    int version = 0;
    std::vector<ColourBlendRecord> layers;
    bool red = true;
    bool green = true;
    bool blue = true;
    bool maximum_grey = false;
    bool particle_tint = true;
};

struct CompiledLayoutRecord {
    int class_id = 0;
    int version = 0;
    int part = -1;
    MeshFormatRecord format;
    std::optional<MeshFormatRecord> requested;
    ColourFormatRecord colour;
    int colour_part = -1;
    int vertex_count = 0;
    std::array<std::optional<std::vector<uint32_t>>, 6> indices;
    std::vector<std::vector<uint32_t>> uv_indices;
    std::vector<MeshFace> faces;
};

struct ColourPartRecord {
    int version = 0;
    ColourFormatRecord format;
    std::vector<MeshFace> corners;
    std::vector<uint32_t> colours;
};

struct PartCompilationRecord {
    std::vector<CompiledLayoutRecord> layouts;
    std::vector<ColourPartRecord> colour_parts;
};

struct TextureInfoRecord {
    int version = 0;
    std::string first_text;
    std::string second_text;
    int first_int = 0;
    float first_float = 0.0f;
    std::array<int, 3> ints{};
    std::array<bool, 2> flags{};
    std::array<float, 2> first_pair{};
    std::array<float, 3> first_triple{};
    std::array<float, 2> second_pair{};
    std::array<float, 3> second_triple{};
    std::array<float, 3> third_triple{};
    int last_int = 0;
    std::string third_text;
    std::array<int, 6> six{};
};

struct TextureArrayRecord {
    int version = 0;
    /// Each texture is a list of texture infos.
    std::vector<std::vector<TextureInfoRecord>> textures;
    int texture_version = 0;
};

struct MeshMaterialRecord {
    int version = 0;
    std::string name;
    int slot_count = 17;
    /// Present slots: (slot index, its texture array).
    std::vector<std::pair<int, TextureArrayRecord>> slots;
};

struct MeshObjectRecord {
    int version = 0;
    std::string name;
    std::vector<PartFacesRecord> parts;
    std::array<std::vector<AttributeSetRecord>, 6> sets;
    std::vector<SmoothingSetRecord> smoothing;
    std::vector<int> material_map;
    std::vector<PartCompilationRecord> compilations;
    std::vector<PartFacesRecord> merged;
    MeshBoxRecord box;
};

struct MeshModelRecord {
    int version = 0;
    std::vector<MeshFace> faces;
    std::vector<float> positions;  // 3 per vertex
    std::vector<float> uvs;        // 2
    std::vector<float> normals;    // 3
    std::vector<float> tangents;   // 4
    std::vector<float> binormals;  // 3
    std::vector<uint32_t> colours;
    std::vector<MeshFrameRecord> frames;
    std::array<int, 7> greatest_set_counts{};
    std::vector<MeshObjectRecord> objects;
    std::vector<MeshMaterialRecord> materials;

    /// A unit cube of 12 faces, one object, one frame: a model the mesh code can really draw.
    static MeshModelRecord Cube(float half_side);
};

struct MeshEntryRecord {
    FilerRecord file;
    int version = 0;
    /// False makes the entry share the model of entry `link`.
    bool owns_model = true;
    std::optional<MeshModelRecord> model;
    int link = -1;
    int frame = -1;
};

struct MeshListRecord {
    int version = 1;
    uint32_t id = kOwnList;
    std::vector<MeshEntryRecord> entries;
    int state = 0;
    std::vector<std::pair<int, int>> materials;
    std::array<int, 4> greatest{};
};

// ---------------------------------------------------------------------------------------------------------
// Materials.

/// A texture layer's frame-animation and drawing settings.
struct PictureDataRecord {
    int version = 0;
    int part = 0;
    bool mirror_horizontally = false;
    bool mirror_vertically = false;
    bool random_mirror = false;
    bool random_start_frame = false;
    int pass_value = 0;
    float frame_rate_min = 3.0f;
    float frame_rate_max = 3.0f;
    bool frame_rate_range = false;
    bool frames_over_life = false;
    int blending = 0;
    uint32_t technique_id = 0;
    uint32_t vertex_shader_id = 0;
    uint32_t pixel_shader_id = 0;
    bool blend_typed_frames = true;
    std::array<int, 2> stage_values{0, 0};
    int colour_operation = 4;
    int colour_argument1 = 1;
    int colour_argument2 = 2;
    int alpha_operation = 4;
    int alpha_argument1 = 1;
    int alpha_argument2 = 2;
    bool normals = false;
};

/// A texture layer: a track of kind 8 with its pictures and settings. Another `track.kind` writes a track of
/// that kind in its place, as a damaged material would hold.
struct MaterialLayerRecord {
    TrackRecord track;
    PictureListRecord pictures;
    PictureDataRecord data;
    int multitexture_index = -1;
    int texture_coord_index = -1;
    bool life_time_uv = false;

    MaterialLayerRecord();
};

struct TimelineSettingsRecord {
    uint32_t version = 1;
    int width = 720;
    int height = 576;
    double pixel_ratio = 1.0;
    int frame_rate = 25;
    double start = 0.0;
    double length = 30.0;
    double extra_time = 0.0;
    double interval_start = 0.0;
    double interval_end = 30.0;
    double current_time = 0.0;
    double mark_time = 0.0;
    bool interest_flag = false;
    std::array<int, 4> interest_rect{-1000000, -1000000, -1000000, -1000000};
};

struct MaterialRecord {
    int version = 2;
    uint32_t id = 0xFFFFFFFF;
    std::string name;
    float first_setting = 100.0f;
    float second_setting = 100.0f;
    int frames_setting = 25;
    bool single_frame_type = false;
    int zero_setting = 0;
    bool percent_units = true;
    uint32_t timeline_version = 0;
    bool item_material = false;
    TimelineSettingsRecord timeline;
    std::vector<MaterialLayerRecord> layers;

    MaterialRecord();
    /// A material with one layer on the given pictures.
    static MaterialRecord WithLayer(uint32_t material_id, std::string material_name, PictureListRecord pictures);
};

/// A particle type's link to its material: its own (`own`), or a shared one by `material_id`.
struct MaterialLinkRecord {
    int version = 1;
    std::optional<MaterialRecord> own;
    uint32_t material_id = 0;
    int cached_index = 0;
};

// ---------------------------------------------------------------------------------------------------------
// Small blocks of items and particle types.

struct BackgroundRectangleRecord {
    /// False writes the older form without the marker (first colour and second flag absent).
    bool marker = true;
    bool first_flag = false;
    uint32_t first_colour = 0;
    bool second_flag = true;
    int first_int = 20;
    int second_int = 20;
    uint32_t second_colour = 0xFF666666;
    uint32_t third_colour = 0xFF333333;
};

struct TailEmitterConfigRecord {
    int version = 0;
    bool first_flag = true;
    float value = 3.0f;
    std::array<int, 6> ints{-200, 0, 0, 200, 0, 0};
    bool last_flag = true;
};

/// The largest bounding box as stored: seven leading fields the reader drops, the six bounds and a margin.
struct BoundingBoxRecord {
    int first_int = 0;
    int second_int = 0;
    double leading_double = 0.0;
    std::array<bool, 2> leading_flags{};
    std::array<int, 2> leading_ints{};
    float min_x = 0.0f;
    float max_x = 0.0f;
    float min_y = 0.0f;
    float max_y = 0.0f;
    float min_z = 0.0f;
    float max_z = 0.0f;
    float margin = 0.0f;
};

enum VariableKind : int { kVariableBool, kVariableInt, kVariableFloat, kVariableString, kVariableDiagram };

struct UserVariableRecord {
    int version = 1;
    std::string name;
    int kind = kVariableInt;
    bool bool_value = false;
    int int_value = 0;
    float float_value = 0.0f;
    std::string string_value;
    std::optional<CurveRecord> emitter_diagram;   // min-max
    std::optional<CurveRecord> particle_diagram;  // min-max
    std::optional<CurveRecord> life_diagram;      // plain
    std::array<int, 3> settings{};
};

struct UserVariablesRecord {
    int version = 1;
    int current = -1;
    std::vector<UserVariableRecord> variables;
};

/// A reference to a tree item by its ID, with the names the reader drops.
struct TreePathRecord {
    int leading = 0;
    uint32_t id = 0;
    int index = -1;
    std::string name;
    std::vector<std::string> folders;
};

struct HeritableRecord {
    bool on = false;
    float value = 1.0f;
};

enum EventKind : int {
    kEventCreation = 0,
    kEventDestruction,
    kEventExistence,
    kEventCollision,
    kEventMagnet,
    kEventFive
};

struct EventRecord {
    int version = 2;
    bool on = true;
    int kind = kEventDestruction;
    /// Operands: collision (first), kind 5 (second), magnet (third).
    std::array<TreePathRecord, 3> operands;
    int action = 0;
    float collision_factor = 1.0f;
    float kind5_factor = 1.0f;
    int magnet_first = 0;
    int magnet_second = 9999;
    float magnet_third = 100.0f;
    float magnet_fourth = 100.0f;
    TreePathRecord target;
    int spawn_kind = 0;
    std::vector<HeritableRecord> heritable{{false, 0.0f}, {}, {}, {}, {}, {}, {}, {}};
    bool limited = true;
};

struct EventListRecord {
    int version = 0;
    int current = -1;
    std::vector<EventRecord> events;
};

struct CollisionRadiusRecord {
    int first_int = 0;
    float radius_factor = 0.05f;
    int mode = 0;
    bool flag = true;
    int second_int = 100;
    float first_float = 0.0f;
    std::array<int, 3> hundreds{100, 100, 100};
    std::array<float, 3> floats{};
    int last_int = 7;
};

struct Pivot3dRecord {
    int first_int = 0;
    std::array<int, 3> pivot{};
    int fifth = 50;
};

/// What a particle type does when its emitter moves with a tail (the public tail record and its version).
struct TailRecord {
    int version = 0;
    int existing_particles = 0;
    float particle_factor = 0.0f;
    int particle_count = 0;
    float distance_unit = 100.0f;
    float step = 0.0f;
    bool random_placement = true;
    bool without_parent = true;
    bool along_the_tail = true;
    float curve_position = 0.0f;
    float age_from = 0.0f;
    float age_to = 0.0f;
    float size_at_head = 0.0f;
    float size_at_end = 0.0f;
    bool after_the_end = true;
};

struct BeamPropertiesRecord {
    int version = 0;
    bool noise = false;
    int first_int = 1;
    float first_float = 10.0f;
    int noise_amplitude = 50;
    bool fixed_break_distance = false;
    int break_distance = 100;
    bool whole_path = true;
    uint32_t segment_length = 100;
    int gap_length = 50;
    int segment_limit = 0;
    int start_offset = 0;
    float second_float = 0.0f;
    int path_mode = 0;
    bool wrap = false;
    float third_float = 0.0f;
    float minimum_flag_value = 100.0f;
    std::array<bool, 5> flags{false, false, false, true, true};
    float after_flags = 0.0f;
    bool own_uv_length = true;
    bool flag_after_uv = false;
    int surface_count = 1;
    std::array<float, 3> triple{0.0f, 45.0f, 0.0f};
    float last_float = 0.0f;
};

/// Trail and beam surface settings, named by their roles in stream order.
struct TbPropertiesRecord {
    int version = 0;
    bool continuous = true;
    int ribbon_uv_setting = 0;
    float texture_repeat_factor = 1.0f;
    int plane_mode = 0;
    float start_angle = 0.0f;
    int surface_count = 1;
};

struct TrailsPropertiesRecord {
    int version = 0;
    /// The four floats as held; the record stores them in the order 0, 1, 3, 2.
    std::array<float, 4> values{20.0f, 120.0f, 30.0f, 0.0f};
};

/// The beam settings (version 2): fields by their place, `follow_direction` being the third bool.
struct BeamConfigRecord {
    int version = 2;
    int first_int = 5;
    bool first_flag = false;
    bool second_flag = false;
    bool follow_direction = false;
    int second_int = 0;
    bool third_flag = false;
    int third_int = 0;
    int fourth_int = 15;
    bool fourth_flag = true;
    int fifth_int = 0;
    float value = 10.0f;
    bool flag_after_value = true;
    bool last_flag = false;
};

/// The orbit camera an item is seen through in the editor.
struct ViewCameraRecord {
    float distance = -840.0f;
    float pitch = -0.5235988f;
    float yaw = 0.7853982f;
};

// ---------------------------------------------------------------------------------------------------------
// Shapes.

enum ShapeId : uint32_t {
    kPoint = 0,
    kLine = 1,
    kCircle = 2,
    kEllipse = 3,
    kSquare = 4,
    kRectangle = 5,
    kImage = 6,
    kText = 7,
    kModel = 8,
};

/// The density map of an image or text shape: `width` lines of `height` bytes.
struct DensityMapRecord {
    /// -2 packed with the reserved word, -1 packed without it, 0 raw (the width stands in the marker's place).
    int form = kPackedMapMarker;
    int reserved = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> cells;
    /// Bytes written in place of zlib's output, for maps that do not unpack to their size.
    std::optional<std::vector<uint8_t>> packed_override;
};

struct Triangle {
    std::array<float, 3> a{};
    std::array<float, 3> b{};
    std::array<float, 3> c{};
};

/// A prepared triangle of the model shape's tree, as stored.
struct TriangleRndRecord {
    float base_length = 0.0f;
    float apex_height = 0.0f;
    float apex_offset = 0.0f;
    float frame_angle = 0.0f;
    int dropped_axis = 0;
    std::array<float, 3> origin{};
    std::array<float, 3> base_edge{};
    std::array<float, 3> apex_edge{};

    /// The triangle prepared as the shape prepares it: longest edge as the base, projected on its best plane.
    static TriangleRndRecord From(const Triangle& triangle);
};

/// A node of the model shape's area tree; a leaf (level 4) holds triangles.
struct TriangleNodeRecord {
    double area = 0.0;
    std::vector<TriangleNodeRecord> children;
    std::vector<TriangleRndRecord> triangles;

    /// A well-formed tree with every triangle in one leaf, areas summed at every level.
    static TriangleNodeRecord SingleLeaf(const std::vector<Triangle>& triangles);
};

double TriangleArea(const Triangle& triangle);

/// One birth shape. Fields of the other shape kinds are ignored when written.
struct ShapeRecord {
    uint32_t id = kPoint;
    uint32_t version = 1;
    /// False writes the older shape layout: the version alone before the size curve.
    bool marker = true;
    uint32_t stored_word = 0;
    bool is_3d = false;
    float depth = 100.0f;
    bool spare_flag = false;
    /// Size a on the value line, size b on the interval line.
    CurveRecord size{CurveKind::kInterval};
    // Line.
    int centre = 50;
    // Circle family.
    bool inside = false;
    bool outside = false;
    bool perimeter = false;
    int columns = 0;
    int rows = 0;
    int layers = 0;
    // Image and text.
    bool alpha_weighted = false;
    bool use_colours = false;
    int picture_width = 0;
    int picture_height = 0;
    int offset_x = 0;
    int offset_y = 0;
    FilerRecord picture;
    std::optional<DensityMapRecord> map;
    /// One word per cell (red in bits 0-7, green 8-15, blue 16-23), written when the map is and colours are used.
    std::vector<uint32_t> colours;
    std::optional<std::vector<uint8_t>> packed_colours_override;
    bool text_flag = false;
    std::string text;
    std::string font_name = "Arial";
    int font_size = 50;
    bool first_font_flag = false;
    bool second_font_flag = false;
    // Model.
    std::optional<FilerRecord> model_file;
    std::optional<TriangleNodeRecord> tree;

    /// A fresh shape of that id, with a size curve that makes it visible.
    static ShapeRecord Make(ShapeId shape_id);
    ShapeRecord& Version(uint32_t value);
    /// Sizes a and b as constant values of the two lines.
    ShapeRecord& Size(float a, float b);
};

struct ShapeHolderRecord {
    uint32_t reserved = 0;
    /// The current shape's id; the first shape's when not given.
    std::optional<uint32_t> current_id;
    std::vector<ShapeRecord> shapes{ShapeRecord::Make(kPoint)};
};

// ---------------------------------------------------------------------------------------------------------
// The common item block and the level-of-detail tables.

struct TemplateRecord;

struct LodVariantRecord {
    int version = 0;
    bool refers_to_child = false;
    float fade_time = 0.5f;
    uint32_t template_id = 0xFFFFFFFF;
    Owned<TemplateRecord> own_template;
};

struct LodLevelRecord {
    int version = 0;
    float distance = 100.0f;
    int current = -1;
    std::vector<LodVariantRecord> variants;
};

struct LodTableRecord {
    int version = 0;
    int current = -1;
    std::vector<LodLevelRecord> levels;
    bool trailing_flag = false;
    int trailing_int = 0;
};

/// The model of a model item, or the background model of an item.
struct ItemModelRecord {
    int version = 0;
    std::optional<MeshListRecord> meshes;
    std::optional<std::vector<ColourFormatRecord>> colours;
    Owned<MaterialRecord> material;
};

/// The block every tree item shares: placement, start transform, tracks, tail, variables, levels of detail.
/// `version` is the item block's, `second_version` the second block's.
struct ItemBlockRecord {
    int version = 7;
    int second_version = 4;
    int x = 0;
    int y = 0;
    std::array<float, 3> position_3d{};
    ViewCameraRecord view;
    int sorting_mode = 0;
    std::array<int, 4> rect{-100, -100, 100, 100};
    float scale = 1.0f;
    float picture_scale = 1.0f;
    bool flag = false;
    int icon = -1;
    VideoClipRecord video;
    PictureListRecord pictures;
    uint32_t word = 0;
    BackgroundRectangleRecord background;
    TrackRecord track_2d;
    TrackRecord track_3d;
    std::array<int, 4> placement{};
    std::optional<ItemModelRecord> model;
    std::array<int, 3> model_settings{};
    float angle = 0.0f;
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};
    double duration = 0.0;
    int frame_rate = 0;
    double start = 0.0;
    float unit = 1.0f;
    std::array<float, 2> halves{0.5f, 0.5f};
    TailEmitterConfigRecord tail;
    bool dropped_flag = false;
    FilerRecord picture_file;
    /// False writes the second block without the camera marker (and so without camera and flag).
    bool camera_marker = true;
    uint32_t camera = kNoCamera;
    bool camera_flag = true;
    UserVariablesRecord variables;
    std::array<int, 3> view_settings{0, 144, 0};
    BoundingBoxRecord bounds;
    LodTableRecord lods;
    bool pass_order = false;

    ItemBlockRecord();
};

// ---------------------------------------------------------------------------------------------------------
// Tree items.

struct ItemRecord;

/// How the folder and emitter index lists an item. The defaults list it as the current layout does.
struct IndexEntryOptions {
    bool listed = true;
    /// The entry block version: below 2 no attached entries are stored.
    int version = 2;
    /// The oldest entry: the name followed directly by the record offset.
    bool old_layout = false;
    std::optional<std::string> name;
    std::optional<int> kind;
    std::optional<uint32_t> offset;
    /// Entries nested in this one; their records follow the tree. Each is listed with its own options.
    std::list<ItemRecord> attached;
    // Folders only.
    bool folder_old_layout = false;
    uint32_t folder_version = 1;
    std::optional<bool> animate;
    std::optional<bool> second_flag;
    std::optional<uint32_t> camera;
};

/// What every tree item has: the item header, the common block and its place in the index.
struct TreeItemBase {
    std::string name;
    uint32_t id = 0;
    uint32_t header_word = 0;
    uint32_t sub_version_word = 0;
    /// The block version word of the header; a template writes its own version there instead.
    uint32_t header_block_version = 0;
    /// False writes the old item header: the block version alone, then name and flag.
    bool header_marker = true;
    bool item_flag = false;
    ItemBlockRecord common;
    IndexEntryOptions index;
};

enum LimitForm { kLimitPlain, kLimitShort, kLimitLong };

/// A particle type (version 26 by default; any of 0 to 26 on request), its fields named by their roles and in
/// the order the record stores them.
struct ParticleTypeRecord {
    /// False writes the record without the leading marker: its sub-version word is then 0.
    bool marker = true;
    /// 0 leaves out the collision radius, events and 3-D pivot.
    uint32_t sub_version_word = 1;
    uint32_t version = 26;
    std::string name;
    bool first_flag = true;
    /// Stored only by records of version 20 and older, with the old texture flags.
    bool old_graphics_flag = false;
    float colour_repeat_factor = 1.0f;
    /// Stored first of four bools, never read.
    bool spare_flag = false;
    std::array<bool, 3> colour_switches{};
    // Mesh animation.
    bool mesh_random_start = false;
    float mesh_speed_min = 3.0f;
    float mesh_speed_max = 3.0f;
    bool mesh_speed_range = false;
    bool mesh_stretch_over_life = false;
    MeshListRecord meshes;
    /// By default a link to material 0 of the file. Records of version 20 and older store no link: their old
    /// texture flags come from the first layer of the material this link resolves to.
    MaterialLinkRecord material;
    std::array<bool, 2> order_flags{true, true};
    /// Align to motion and its two options.
    std::array<bool, 3> alignment{};
    int random_angle_low = 0;
    int random_angle_high = 0;
    int reserved_int = 0;
    int pivot_x = 0;
    int pivot_y = 0;
    bool single_particle = false;
    uint32_t type_id = 0;
    uint32_t parent_id = 0;
    // The own shape, which births this type's children.
    int angle_steps = 0;
    bool directed = true;
    int table_size = 500;
    /// Which form carries the particle limit: the long one also holds the born-from-parent flag and the orbit.
    LimitForm limit_form = kLimitLong;
    int limit = 5000;
    bool born_from_parent = false;
    bool orbit = false;
    bool orbit_in_degrees = false;
    int orbit_axis = 1;
    bool has_parent = false;
    bool die_with_parent = false;
    bool parent_direction = false;
    std::array<float, 2> elevation_range{0.0f, 1.0f};
    int elevation_steps = 0;
    std::array<float, 2> first_orientation_range{-1.0f, 1.0f};
    /// Stored, never read.
    int unused_int = 0;
    int spin_axis_mode = 1;
    /// The seed offset, which is also the spin seed.
    int seed_offset = 0;
    int mesh_facing_mode = 0;
    bool regular_swing = false;
    /// False writes the orientation without its marker, and so without `turns_with_emitter`.
    bool orientation_marker = true;
    bool turns_with_emitter = false;
    int orientation = 2;
    std::array<float, 4> orientation_quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    TailRecord tail;
    UserVariablesRecord variables;
    CollisionRadiusRecord radius;
    EventListRecord events;
    /// Its three pivot values are the three mesh integers.
    Pivot3dRecord pivot_3d;
    /// 0 ordinary particles, 1 path, 2 beam, 3 trail, 4 mesh beam.
    int type_mode = 0;
    BeamPropertiesRecord beam;
    int path_end_mode = 0;
    bool path_follows_direction = false;
    std::optional<KeyArrayRecord> path;
    TbPropertiesRecord surface;
    TrailsPropertiesRecord trail;
    BeamConfigRecord beam_config;
    int int_five = 5;
    std::vector<ColourFormatRecord> colour_formats;
    std::array<float, 2> second_orientation_range{0.0f, 360.0f};
    /// Stored, never read.
    int unused_axis_int = 0;
    int forward_axis = 1;
    bool weight_before_frame = true;
    /// Also the use-particle-rotation switch.
    bool rotate_with_particle = true;
    std::array<float, 3> birth_offset{};
    float swing_divisor = 1.5f;
    int motion_mode = 0;
    /// Hold time, pause time, hold distance, pause distance.
    std::array<float, 4> hold_and_pause{0.5f, 0.0f, 35.0f, 0.0f};
    // The texture block: one part per layer of the material the link resolves to.
    /// True follows each part with the layer's own picture-list record (the form a file carries); false
    /// carries names only.
    bool texture_own_record = true;
    /// False writes the block's older form: no marker, names without third name and path.
    bool texture_marker = true;
    /// The image pivot as stored; the integer pivot by default.
    std::optional<std::array<float, 2>> image_pivot;
    /// Curves by their index (18, the own shape's size, is the own holder's).
    std::array<CurveRecord, 21> curves;
    ShapeHolderRecord holder;

    ParticleTypeRecord();
    /// The fountain's spray: white drops rising and fading to blue.
    static ParticleTypeRecord Spray(uint32_t id, std::string name);

    ParticleTypeRecord& Version(uint32_t value);
    ParticleTypeRecord& Name(std::string value);
    ParticleTypeRecord& Life(float min_ms, float max_ms);
    ParticleTypeRecord& Life(float ms) { return Life(ms, ms); }
    ParticleTypeRecord& Number(float per_second);
    ParticleTypeRecord& Size(float low, float high);
    ParticleTypeRecord& Velocity(float low, float high);
    ParticleTypeRecord& Parent(const ParticleTypeRecord& parent, bool born_on_parent = true);
    ParticleTypeRecord& Mode(int value);
    ParticleTypeRecord& Limit(int value);
    ParticleTypeRecord& OwnMaterial(MaterialRecord value);
    ParticleTypeRecord& SharedMaterial(uint32_t material_id);
};

/// Curve indices of a particle type.
enum TypeCurve : int {
    kColourOverLife = 0,
    kTrailAlpha = 1,
    kLife = 2,
    kNumber = 3,
    kSize = 4,
    kVelocity = 5,
    kWeight = 6,
    kSpin = 7,
    kAngularVelocity = 8,
    kMotionRandomness = 9,
    kVisibility = 10,
    kSizeOverLife = 11,
    kVisibilityOverLife = 17,
    kDirection = 19,
    kTypeCurve = 20,
};

enum LoopForm { kLoopPlain, kLoopMode, kLoopModeAndRandom };

/// An emitter template (version 18 by default; any of 0 to 18 on request).
struct TemplateRecord : TreeItemBase {
    uint32_t version = 18;
    std::optional<std::string> record_name;
    uint32_t colour = 0x808080;
    uint32_t duration = 10000;
    uint32_t creation_rate = 30;
    float interval_1 = 0.0f;
    float interval_2 = 100.0f;
    float update_speed = 1.0f;
    bool draw_all_particles = false;
    uint32_t frame_rate = 30;
    bool spare_flag = false;
    LoopForm loop_form = kLoopModeAndRandom;
    int loop_mode = 0;
    bool random_mode = false;
    int angle_steps = 0;
    bool directed = true;
    int elevation_steps = 0;
    std::array<float, 2> elevation_range{0.0f, 1.0f};
    std::array<float, 2> first_orientation_range{-1.0f, 1.0f};
    int old_orientation = 4;
    bool position_and_direction_mode = true;
    bool clip = false;
    int particle_limit = 5000;
    bool batch = true;
    bool no_created_copy = true;
    float sub_step_factor = 1.0f;
    float particle_time_factor = 1.0f;
    int seed = 0;
    bool interpolation = true;
    /// Also the target-exclusion switch.
    bool is_3d = false;
    std::array<float, 2> second_orientation_range{0.0f, 360.0f};
    std::deque<ParticleTypeRecord> types;
    /// Emitter parameters by index: 1 and 2 interval curves, 3 to 13 plain ones (0 is the shape's size).
    std::array<CurveRecord, 14> params;
    ShapeHolderRecord holder;

    TemplateRecord();
    /// The fountain: one spray type on a point shape, ten seconds.
    static TemplateRecord Fountain(uint32_t id, std::string name);

    TemplateRecord& Version(uint32_t value);
    TemplateRecord& Name(std::string value);
    TemplateRecord& Duration(uint32_t milliseconds);
    TemplateRecord& Loop(int mode);
    TemplateRecord& Is3d(bool value = true);
    /// The template's shape: a fresh one of that id replaces the holder's.
    TemplateRecord& Shape(ShapeId shape_id);
    ShapeRecord& CurrentShape();
    ParticleTypeRecord& ParticleType(int index);
    /// Appends a spray type with the next free ID.
    ParticleTypeRecord& AddParticleType(std::string type_name);
    /// Nests a template in this one's index entry, between which levels of detail choose.
    TemplateRecord& Attach(std::string entry_name, uint32_t entry_id);
};

struct FolderRecord : TreeItemBase {
    uint32_t folder_version = 4;
    /// False writes the oldest folder: the child count where the marker stands, no blocks, no flags.
    bool marker = true;
    bool animated = false;
    bool second_flag = false;
    std::list<ItemRecord> children;

    FolderRecord();

    TemplateRecord& AddTemplate(std::string template_name, uint32_t template_id);
    FolderRecord& AddFolder(std::string folder_name, uint32_t folder_id);
    /// The i-th child template (not counting other items).
    TemplateRecord& Template(int index);
    FolderRecord& Folder(int index);
    FolderRecord& Animated(bool value = true);
    FolderRecord& Version(uint32_t value);
};

struct ObstacleRecord : TreeItemBase {
    int version = 0;
    int obstacle_kind = 3;
    bool is_3d = false;
    int last_int = 7;

    ObstacleRecord();
};

struct WindRecord : TreeItemBase {
    int version = 0;
    bool is_3d = false;

    WindRecord();
};

struct CameraItemRecord : TreeItemBase {
    int version = 0;
    uint32_t camera_id = 0xFFFFFFFF;
    float near_plane = 1.0f;
    float far_plane = 1000000.0f;
    bool background = false;
    int width = 1024;
    int height = 768;

    CameraItemRecord();
};

enum GraphicsKind : int { kGraphicsPicture = 5, kGraphicsVideo = 6, kGraphicsText = 7, kGraphicsModel = 8 };

/// A picture, video, text or model item. Its pictures are `common.pictures`, its model `common.model`.
struct GraphicsRecord : TreeItemBase {
    int graphics_kind = kGraphicsPicture;
    int version = 1;
    bool is_3d = false;
    bool spare_flag = false;
    uint32_t colour = 0xFFFFFF;
    double start = 0.0;
    double length = 0.0;
    float frame_rate = 30.0f;
    bool mirror_horizontally = false;
    bool mirror_vertically = false;
    int spare_int = 0;
    int orientation = 4;
    std::array<float, 4> orientation_quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    bool orientation_flag = true;
    std::array<bool, 2> trailing_flags{true, true};
    int current_frame = 0;
    int kind_int = 0;
    int width = 0;
    int height = 0;
    std::string text;
    std::string font_name = "Arial";
    int font_size = 50;
    std::array<bool, 2> font_flags{};
    uint32_t text_colour = 0xFFFFFFFF;

    GraphicsRecord();
    static GraphicsRecord Make(int kind, uint32_t item_id, std::string item_name);
    GraphicsRecord& Version(int value);
};

/// Any child of a folder.
struct ItemRecord {
    std::variant<TemplateRecord, FolderRecord, ObstacleRecord, WindRecord, CameraItemRecord, GraphicsRecord> value;

    ItemRecord(TemplateRecord item) : value(std::move(item)) {}
    ItemRecord(FolderRecord item) : value(std::move(item)) {}
    ItemRecord(ObstacleRecord item) : value(std::move(item)) {}
    ItemRecord(WindRecord item) : value(std::move(item)) {}
    ItemRecord(CameraItemRecord item) : value(std::move(item)) {}
    ItemRecord(GraphicsRecord item) : value(std::move(item)) {}

    TreeItemBase& base();
    const TreeItemBase& base() const;
    /// The child type byte a folder stores in front of the record.
    uint8_t ChildType() const;
    template <class T>
    T* As() {
        return std::get_if<T>(&value);
    }
    template <class T>
    const T* As() const {
        return std::get_if<T>(&value);
    }
};

// ---------------------------------------------------------------------------------------------------------
// The shader library.

struct ShaderFolderRecord;

struct ShaderTextRecord {
    int version = 0;
    uint32_t profile = 1;
    std::string text;
};

struct ShaderParameterRecord {
    int version = 0;
    int parameter = -1;
    std::string text;
};

struct ShaderConstRecord {
    /// False writes the old layout: the id first, no version, and the type one lower.
    bool marker = true;
    int version = 1;
    uint32_t id = 0;
    int type = 0;
    std::string name = "param";
    std::string comment;
    std::array<float, 4> values{1.0f, 1.0f, 1.0f, 1.0f};
};

struct TechniqueConstRecord {
    bool marker = true;
    int version = 1;
    uint32_t id = 0;
    int type = 0;
    std::array<float, 4> values{1.0f, 1.0f, 1.0f, 1.0f};
    std::string name;
};

struct ShaderVaryingRecord {
    int type = 0;
    std::string name = "data";
};

/// The header every library item and folder begins with.
struct ShaderItemHeader {
    std::string name;
    uint32_t header_id = 0;
    bool flag = false;
    int version = 0;
    uint32_t id = 0;
    std::string comment;
};

struct ShaderRecord {
    ShaderItemHeader header;
    int version = 0;
    bool function = false;
    /// 0 vertex shader, anything else pixel shader.
    int shader_kind = 0;
    uint32_t profile = 1;
    std::vector<ShaderTextRecord> texts;
    std::vector<uint32_t> uniforms;
    std::vector<uint32_t> functions;
    std::vector<ShaderParameterRecord> parameters;
    std::vector<ShaderConstRecord> constants;
};

struct TechniqueRecord {
    ShaderItemHeader header;
    int version = 0;
    uint32_t vertex_shader = 0;
    uint32_t pixel_shader = 0;
    bool normal = false;
    bool tangent = false;
    bool colour = true;
    int texture_coord_sets = 1;
    std::vector<ShaderVaryingRecord> varyings;
    std::vector<TechniqueConstRecord> vertex_constants;
    std::vector<TechniqueConstRecord> pixel_constants;
};

struct VariableTextureRecord {
    uint32_t version = 0;
    uint32_t picture_list = 0xFFFFFFFF;
    int first_int = 0;
    int second_int = 0;
    uint32_t word = 0;
    BackgroundRectangleRecord background{true, false, 0, false, 20, 20, 0xFF666666, 0xFF333333};
};

enum ValueType : int {
    kValueBool = 0,
    kValueInt = 1,
    kValueInt4 = 4,
    kValueFloat = 5,
    kValueFloat4 = 8,
    kValueMatrix = 9,
    kValueTexture = 10,
};

struct ValueRecord {
    ShaderItemHeader header;
    int version = 0;
    int type = kValueFloat;
    std::string code_name = "test";
    bool external_texture = false;
    bool predeclared = false;
    /// Field k of a bool, int or float type; floats are stored by their bits.
    std::array<uint32_t, 16> fields{};
    VariableTextureRecord texture;
    /// Written instead of the typed data, for types without a layout.
    std::optional<std::vector<uint8_t>> raw_data;

    static ValueRecord Float(uint32_t value_id, std::string code, std::vector<float> values);
    static ValueRecord Texture(uint32_t value_id, std::string code, uint32_t picture_list);
};

struct ShaderChild {
    std::variant<ShaderRecord, TechniqueRecord, ValueRecord, Owned<ShaderFolderRecord>> value;
    /// The item kind word written; -1 for a folder, else the item's own (0 shader, 1 technique, 2 value).
    std::optional<int> kind_override;
};

struct ShaderFolderRecord {
    std::string name;
    uint32_t header_id = 0;
    bool flag = false;
    uint32_t version = 0;
    std::vector<ShaderChild> children;
};

/// The two trees of a file's shader library: shaders, functions and techniques; values.
struct ShaderLibraryRecord {
    ShaderFolderRecord shaders;
    ShaderFolderRecord values;
};

// ---------------------------------------------------------------------------------------------------------
// The file.

struct AtlasRecord {
    std::string name;
    int width = 0;
    int height = 0;
};

struct HeaderRecord {
    uint32_t signature = kFullSignature;
    std::string version_text = kCurrentVersionText;
    /// The header version (0 to 9): decides which fields follow.
    uint32_t version = 9;
    bool flag_a = true;
    bool has_textures = true;
    int int_after_flags = 0;
    uint32_t first_identity = 0;
    uint32_t second_identity = 0;
    /// The stored file ID; by default one derived from the file's bytes, so different effects differ.
    std::optional<uint32_t> file_id;
    /// The marker in front of the physics offset: by default written exactly when there is a physics section.
    std::optional<bool> physics_marker;
    bool flag_b = false;
    std::string atlas_name;
    std::vector<AtlasRecord> atlases;
    bool flag_c = true;
    int int_after_camera = 0;
};

struct Span {
    uint32_t start = 0;
    uint32_t end = 0;
    bool present() const { return end > start; }
};

/// Where everything went in a built file.
struct RecordSpan {
    /// The item's path ("//fountain", attached entries "//pair+far"), particle types as "//fountain:spray".
    std::string path;
    std::string kind;
    uint32_t id = 0;
    uint32_t start = 0;
    uint32_t end = 0;
};

struct EffectLayout {
    uint32_t file_id = 0;
    Span header;
    Span items;
    Span physics;
    Span cameras;
    Span textures;
    Span materials;
    Span meshes;
    Span shaders;
    Span background_pictures;
    Span background_meshes;
    Span second_pictures;
    Span index;
    std::vector<RecordSpan> records;

    /// The span of the record at `path`; null when there is none.
    const RecordSpan* Find(std::string_view path) const;
};

struct BuiltEffect {
    std::vector<uint8_t> bytes;
    EffectLayout layout;
};

/// Physics pairs: (item ID, record offset) of each obstacle and wind; offsets filled in when written.
struct PhysicsEntry {
    uint32_t id = 0;
    std::optional<uint32_t> offset;
};

/// A whole effect file. Made fresh it holds a valid textured fountain: a root folder with one 2-D template,
/// "fountain", whose particle type "spray" is born on a point shape and drawn with material 0, one texture
/// layer on picture list 0 of the textures section, a small round PNG.
class EffectBuilder {
public:
    EffectBuilder();

    HeaderRecord& Header() { return header_; }
    EffectBuilder& HeaderVersion(uint32_t value);
    EffectBuilder& VersionText(std::string text);
    EffectBuilder& FileId(uint32_t value);
    EffectBuilder& AddAtlas(std::string atlas_name, int width, int height);
    /// Leaves the header's index offset 0: a file the library refuses with -3.
    EffectBuilder& NoIndex();

    FolderRecord& Root() { return root_; }
    TemplateRecord& Template(int index) { return root_.Template(index); }
    /// The template at a path of folder names, "//outer/inner/deep".
    TemplateRecord& Template(std::string_view path);
    TemplateRecord& AddTemplate(std::string name);
    FolderRecord& AddFolder(std::string name);
    GraphicsRecord& AddGraphics(int kind, std::string name);
    ObstacleRecord& AddObstacle(std::string name);
    WindRecord& AddWind(std::string name);
    CameraItemRecord& AddCamera(std::string name);
    /// The next unused item ID; every Add above takes one.
    uint32_t NextId() { return next_id_++; }

    /// Sections; a section that is absent gets offset 0. Accessors make the section present.
    std::vector<PictureListRecord>& Textures();
    std::vector<MaterialRecord>& Materials();
    std::vector<MeshListRecord>& Meshes();
    ShaderLibraryRecord& Shaders();
    std::vector<PictureListRecord>& BackgroundPictures();
    std::vector<MeshListRecord>& BackgroundMeshes();
    std::vector<PictureListRecord>& SecondPictures();
    /// Physics pairs in place of those made from the tree's obstacles and winds.
    std::vector<PhysicsEntry>& Physics();
    /// Camera offsets in place of those of the tree's camera items.
    std::vector<uint32_t>& CameraOffsets();
    void RemoveTextures() { textures_.reset(); }
    void RemoveMaterials() { materials_.reset(); }
    /// The version word of the materials section.
    int material_manager_version = 0;

    const MaterialRecord* FindMaterial(uint32_t material_id) const;
    const PictureListRecord* FindTextureList(uint32_t list_id) const;

    std::vector<uint8_t> Build() const { return BuildAll().bytes; }
    BuiltEffect BuildAll() const;
    /// Writes the file to `path`, for the tests that open files by name; false when it cannot be written.
    bool SaveTo(const std::string& path) const;

private:
    friend struct FileWriter;

    HeaderRecord header_;
    bool index_present_ = true;
    FolderRecord root_;
    std::optional<std::vector<PictureListRecord>> textures_;
    std::optional<std::vector<MaterialRecord>> materials_;
    std::optional<std::vector<MeshListRecord>> meshes_;
    std::optional<ShaderLibraryRecord> shaders_;
    std::optional<std::vector<PictureListRecord>> background_pictures_;
    std::optional<std::vector<MeshListRecord>> background_meshes_;
    std::optional<std::vector<PictureListRecord>> second_pictures_;
    std::optional<std::vector<PhysicsEntry>> physics_;
    std::optional<std::vector<uint32_t>> camera_offsets_;
    uint32_t next_id_ = 1;
};

/// A small round white dot with soft edges, `size` pixels square, as PNG bytes: the fountain's picture.
std::vector<uint8_t> DotPng(int size);
/// A PNG of the given RGBA pixels (row by row, 4 bytes each).
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);

// ---------------------------------------------------------------------------------------------------------
// Single records, for tests that feed one reader. Each writes the record exactly as it stands in a file.

/// What a record needs from the file around it: the materials and textures a particle type's texture block
/// resolves, and where to note the spans of what it wrote.
struct WriteContext {
    const EffectBuilder* file = nullptr;
    EffectLayout* layout = nullptr;
    std::string path;
    /// Where each tree item's record begins, for the index and the physics and camera sections.
    std::vector<std::pair<const TreeItemBase*, uint32_t>>* offsets = nullptr;
};

void WriteCurve(ByteWriter& out, const CurveRecord& curve);
void WritePointSet(ByteWriter& out, const CurvePoint& point);
void WriteFiler(ByteWriter& out, const FilerRecord& filer);
void WritePictureList(ByteWriter& out, const PictureListRecord& list);
/// The interface form: the records, then their frame rectangles when they carry no bytes.
void WritePictureListWithCoords(ByteWriter& out, const PictureListRecord& list);
void WritePictureManager(ByteWriter& out, const std::vector<PictureListRecord>& lists);
void WriteVideoClip(ByteWriter& out, const VideoClipRecord& clip);
void WriteKeyArray(ByteWriter& out, const KeyArrayRecord& array);
void WriteTrack(ByteWriter& out, const TrackRecord& track);
void WriteMeshModel(ByteWriter& out, const MeshModelRecord& model);
void WriteMeshList(ByteWriter& out, const MeshListRecord& list);
void WriteMeshManager(ByteWriter& out, const std::vector<MeshListRecord>& lists);
void WriteColourFormats(ByteWriter& out, const std::vector<ColourFormatRecord>& formats);
void WritePictureData(ByteWriter& out, const PictureDataRecord& data);
void WriteMaterial(ByteWriter& out, const MaterialRecord& material);
void WriteMaterialManager(ByteWriter& out, const std::vector<MaterialRecord>& materials, int version = 0);
void WriteMaterialLink(ByteWriter& out, const MaterialLinkRecord& link);
void WriteBackgroundRectangle(ByteWriter& out, const BackgroundRectangleRecord& rect);
void WriteTailEmitterConfig(ByteWriter& out, const TailEmitterConfigRecord& config);
void WriteBoundingBox(ByteWriter& out, const BoundingBoxRecord& box);
void WriteUserVariables(ByteWriter& out, const UserVariablesRecord& variables);
void WriteTreePath(ByteWriter& out, const TreePathRecord& path);
void WriteEventList(ByteWriter& out, const EventListRecord& events);
void WriteCollisionRadius(ByteWriter& out, const CollisionRadiusRecord& radius);
void WritePivot3d(ByteWriter& out, const Pivot3dRecord& pivot);
void WriteTail(ByteWriter& out, const TailRecord& tail);
void WriteBeamProperties(ByteWriter& out, const BeamPropertiesRecord& beam);
void WriteTbProperties(ByteWriter& out, const TbPropertiesRecord& surface);
void WriteTrailsProperties(ByteWriter& out, const TrailsPropertiesRecord& trail);
void WriteBeamConfig(ByteWriter& out, const BeamConfigRecord& config);
void WriteShape(ByteWriter& out, const ShapeRecord& shape);
void WriteShapeHolder(ByteWriter& out, const ShapeHolderRecord& holder);
void WriteDensityMap(ByteWriter& out, const DensityMapRecord& map);
void WriteTriangleNode(ByteWriter& out, const TriangleNodeRecord& node, int level = 1);
void WriteLodTable(ByteWriter& out, const LodTableRecord& table, const WriteContext& context = {});
void WriteItemModel(ByteWriter& out, const ItemModelRecord& model);
void WriteItemHeader(ByteWriter& out, const TreeItemBase& item, uint32_t block_version);
/// The item block and the second block of `common`.
void WriteItemBlock(ByteWriter& out, const ItemBlockRecord& common);
void WriteSecondBlock(ByteWriter& out, const ItemBlockRecord& common, const WriteContext& context = {});
void WriteParticleType(ByteWriter& out, const ParticleTypeRecord& type, const WriteContext& context = {});
void WriteTemplate(ByteWriter& out, const TemplateRecord& item, const WriteContext& context = {});
void WriteFolder(ByteWriter& out, const FolderRecord& folder, const WriteContext& context = {});
/// Any tree item, with the header its kind begins with (not the child type byte).
void WriteItem(ByteWriter& out, const ItemRecord& item, const WriteContext& context = {});
void WriteShaderFolder(ByteWriter& out, const ShaderFolderRecord& folder);

/// The bytes one record writes, for the readers' tests: `Written([&](ByteWriter& out) { WriteCurve(out, c); })`.
template <class Write>
std::vector<uint8_t> Written(Write&& write) {
    ByteWriter out;
    write(out);
    return out.Take();
}

}  // namespace Quenvaro::testing
