#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <memory>
#include <vector>

#include "foundation/kyrel_string.h"
#include "shaders/variable_id.h"

namespace Quenvaro {

class CKyrelEmitter;
class CMaterialLink;
class CParticlesLib;
class CPictureListLib;
class CShader;
class CShaderFolder;
class CTechnique;
class CTrackMaterial;
struct RENDER_PARTICLES;
struct RENDER_PASS;
struct SHADER_PARAMETER;
struct SHADER_PROFILE;

// Shader merging: the technique passes of a group, from any particle types of one emitter, become one
// generated vertex program and one generated pixel program. Every per-vertex and per-interpolator value of
// the group sits in packed float4 slots named "_sm_" and the slot number; a float at position p is component
// p % 4 of slot p / 4. With more than one technique, position 0 carries the technique number that the
// programs branch on, and every technique lays its own values out from position 1.

/// Where the merge's generated programs may place their values and textures: the limits the driver passes.
inline constexpr int kShaderMergeMaxTextures = 8;
inline constexpr int kShaderMergeMaxInterpolators = 8;
/// Frame rectangles and the constants of one stage are named from tables of this many names; a merge that
/// would need more fails, so that the driver tries a smaller group.
inline constexpr int kShaderMergeMaxNamed = 32;

/// The stages of a merged pair, as the registry records them.
enum ShaderStage : int {
    kShaderStageVertex = 0,
    kShaderStagePixel = 1,
};

/// A texture-coordinate source of one technique: the coordinate layer and its packed place.
struct SHADER_MERGE_COORDINATE {
    int slot = 0;
    int component = 0;
    CTrackMaterial* layer = nullptr;
    /// Index into the merge's coordinate layers.
    int merge_index = 0;
};

/// One per-particle input of one of the technique's shaders.
struct SHADER_MERGE_PARAMETER_REF {
    SHADER_PARAMETER* parameter = nullptr;
    /// Index into the technique's distinct parameters.
    int distinct = 0;
};

/// A per-particle input the technique's vertex program reads from the packed input slots.
struct SHADER_MERGE_DISTINCT_PARAMETER {
    int slot = 0;
    int component = 0;
    SHADER_PARAMETER* parameter = nullptr;
    bool vertex = false;
    bool pixel = false;
    /// Index into the merge's parameters.
    int merge_index = 0;
};

/// A value the technique's vertex program passes to its pixel program: a frame-rectangle coordinate pair, a
/// pixel shader's parameter, or a varying of the technique.
struct SHADER_MERGE_INTERPOLATED {
    int slot = 0;
    int component = 0;
    int scratch = 0;
    int component_count = 0;
};

/// One technique of a merge, for one pass. The driver fills the pass, technique, shaders, particle type and
/// part; the merge fills everything after them.
struct SHADER_MERGE_TECHNIQUE {
    SHADER_MERGE_TECHNIQUE() = default;
    SHADER_MERGE_TECHNIQUE(const SHADER_MERGE_TECHNIQUE&) = default;
    SHADER_MERGE_TECHNIQUE& operator=(const SHADER_MERGE_TECHNIQUE&) = default;
    virtual ~SHADER_MERGE_TECHNIQUE() = default;

    /// Forgets what a merge gathered; the driver's fields stay.
    void Clear();

    int GetSetCount() const { return set_count; }
    int GetFrameRectangleCount() const { return static_cast<int>(frame_rectangles.size()); }
    int GetVaryingCount() const;

    // The technique's code inside the fork of a merged program.

    /// The lines that unpack the technique's inputs into the names its rewritten code uses, for the vertex
    /// (`pixel` false) or the pixel program.
    void GetShaderTextTitle(bool glsl, bool pixel, CKyrelString& text);
    /// The lines of the vertex program that pack the technique's outputs into the interpolator slots.
    void GetShaderTextEnd(bool glsl, CKyrelString& text);
    /// The lines that compute axis `to` of the frame-rectangle coordinates from edge `from` of each rectangle.
    CKyrelString GetTextUniformCoordToTimeCoord(bool glsl, char from, char to);
    /// Rewrites the identifiers of a body of the technique's vertex or pixel shader into the merged names.
    void CorrectShaderText(bool glsl, bool pixel, CKyrelString& text);
    /// The technique's leaf of the fork: its whole vertex code and pixel code.
    void GetTechniqueCode(bool post_effect, bool glsl, CShaderFolder* shaders, CKyrelString& vertex_text,
                          CKyrelString& pixel_text);

    // Filled by the driver.
    RENDER_PARTICLES* particles = nullptr;
    RENDER_PASS* pass = nullptr;
    CTechnique* technique = nullptr;
    CShader* vertex_shader = nullptr;
    CShader* pixel_shader = nullptr;
    CParticlesLib* particle_type = nullptr;
    int part_index = 0;
    /// The pass's index into the material timeline's passes.
    int pass_number = 0;

    // Filled by the merge.

    /// The technique's texture-coordinate sets; the three lists below hold one entry per set.
    int set_count = 0;
    /// Index into the merge's textures.
    std::vector<int> set_texture_slot;
    /// Index of a coordinate record, or the complement (~f) of frame-rectangle number f.
    std::vector<int> set_coordinate_reference;
    /// The coordinate record's index, or for a frame-rectangle set its ordinal among the technique's.
    std::vector<int> set_coordinate_position;
    /// The number of the technique's first frame rectangle across the merge.
    int first_frame_rectangle = 0;
    std::vector<SHADER_MERGE_COORDINATE> coordinates;
    /// The texture layer of each frame rectangle.
    std::vector<CTrackMaterial*> frame_rectangles;
    std::vector<SHADER_MERGE_PARAMETER_REF> vertex_parameters;
    std::vector<SHADER_MERGE_PARAMETER_REF> pixel_parameters;
    std::vector<SHADER_MERGE_DISTINCT_PARAMETER> parameters;
    /// First one per frame rectangle, then one per pixel parameter, then one per varying.
    std::vector<SHADER_MERGE_INTERPOLATED> interpolated;
    /// Registry indices of the merged pair; -1 before registration.
    int vertex_program = -1;
    int pixel_program = -1;
    /// Where the technique's constants start in the merge's vertex and pixel constant lists.
    int first_vertex_constant = 0;
    int first_pixel_constant = 0;
};

/// A texture the merged pixel program samples: every layer of the group drawn from it shares its sampler.
struct SHADER_MERGE_TEXTURE {
    /// Where the atlas builder places the layer's frames.
    int atlas_type = 0;
    CTrackMaterial* layer = nullptr;
    CPictureListLib* pictures = nullptr;
    CMaterialLink* link = nullptr;
};

/// A per-particle input of the merged programs. Inputs are told apart by the name the code reads them by,
/// so that each name is declared once per program.
struct SHADER_MERGE_PARAMETER {
    SHADER_PARAMETER* parameter = nullptr;
    bool vertex = false;
    bool pixel = false;
};

/// A library value a merged program reads as a uniform.
struct SHADER_MERGE_UNIFORM {
    VARIABLE_ID value;
    /// The sampler a texture value is bound to; -1 for none.
    int sampler_register = -1;
    CMaterialLink* link = nullptr;
};

/// A configuration constant of a merged program.
struct SHADER_MERGE_CONSTANT {
    /// Follows a diagram variable of an emitter: declared as a uniform float the host keeps up to date.
    static constexpr int kDiagram = 0;

    /// `kDiagram`, or the number of floats (1 to 4).
    int type = 1;
    std::array<float, 4> values{1.0f, 1.0f, 1.0f, 1.0f};
    /// The diagram variable among the leaf's user variables; -1 for none.
    int variable_index = -1;
    /// The leaf of the emitter that owns the variable.
    int leaf = 0;
};

/// The merge of one group: what its techniques share, gathered by `CShaderManager::ShaderMerge` and read by
/// the driver after a success. The driver keeps one for all groups; each merge clears it first.
struct SHADER_MERGE {
    SHADER_MERGE() = default;
    SHADER_MERGE(const SHADER_MERGE&) = default;
    SHADER_MERGE& operator=(const SHADER_MERGE&) = default;
    virtual ~SHADER_MERGE() = default;

    void Clear();

    /// Appends the declarations and the head of `Main` of the vertex (`pixel` false) or pixel program.
    void GetShaderTextBeginning(bool glsl, bool pixel, CKyrelEmitter* emitter, int n,
                                SHADER_MERGE_TECHNIQUE** techniques, CKyrelString& text, CShaderFolder* shaders,
                                CShaderFolder* values);
    /// Appends the frame-rectangle and uniform declarations of a stage; answers how many lines they took.
    int GetTextUniforms(bool glsl, bool pixel, CKyrelString& text, CShaderFolder* values);
    /// Appends every per-particle input of the merge declared as an attribute of its own, the form a GLSL
    /// vertex program reads them in; answers the lines. The merged programs read them from the packed slots
    /// instead and do not use it.
    int GetTextParams(bool glsl, CKyrelString& text);
    /// Appends the varyings of the techniques, as many of each width as one technique has, declared to pass
    /// from a GLSL vertex program to its pixel program; answers the lines. Not used by the merged programs.
    int GetTextVarying(bool glsl, int n, SHADER_MERGE_TECHNIQUE** techniques, CKyrelString& text);

    int GetTextureCount() const { return static_cast<int>(textures.size()); }
    int GetCoordinateCount() const { return static_cast<int>(coordinates.size()); }
    int GetFrameRectangleCount() const { return static_cast<int>(frame_rectangles.size()); }
    int GetParameterCount() const { return static_cast<int>(parameters.size()); }

    /// Some technique of the group asks for them.
    bool normals = false;
    bool tangents = false;
    bool colour = false;
    std::vector<SHADER_MERGE_TEXTURE> textures;
    /// The coordinate layers; all layers without a coordinate animation share one.
    std::vector<CTrackMaterial*> coordinates;
    /// The most texture-coordinate sets of one technique.
    int max_set_count = 0;
    /// Floats the vertex program reads from the packed input slots, and passes to the pixel program.
    int packed_input_count = 0;
    int packed_interpolator_count = 0;
    /// The frame-rectangle numbers, 0 up.
    std::vector<int> frame_rectangles;
    std::vector<SHADER_MERGE_PARAMETER> parameters;
    std::vector<SHADER_MERGE_UNIFORM> vertex_uniforms;
    std::vector<SHADER_MERGE_UNIFORM> pixel_uniforms;
    std::vector<VARIABLE_ID> vertex_functions;
    std::vector<VARIABLE_ID> pixel_functions;
    std::vector<SHADER_MERGE_CONSTANT> vertex_constants;
    std::vector<SHADER_MERGE_CONSTANT> pixel_constants;
};

/// Sets `vertex_text` and `pixel_text` to the fork over techniques `first` to `last`: a tree of branches on
/// the technique number with one technique's code in every leaf.
void CreateShaderFork(bool post_effect, int first, int last, bool glsl, SHADER_MERGE_TECHNIQUE** techniques,
                      CShaderFolder* shaders, CKyrelString& vertex_text, CKyrelString& pixel_text);

/// The name of a merged program's constant at `position`, such as _sm_const1; empty beyond the name table.
const CKyrelString& GetShaderMergeConstName(int position);
/// The name of frame rectangle `number`, such as _sm_uuv0; empty beyond the name table.
const CKyrelString& GetShaderMergeFrameRectangleName(int number);

/// A registered program.
struct SHADER_API {
    CKyrelString text;
    int length = 0;
    /// One line per merged technique: its number from 1, ". " and the name of its shader of this stage.
    CKyrelString names;
    /// The same with each shader's comment.
    CKyrelString comments;
    int stage = kShaderStageVertex;
    /// Never set: merged programs carry no profile.
    const SHADER_PROFILE* profile = nullptr;
};

/// The process's merged programs. A text is registered once: every pass, emitter and file that produces it
/// shares the index, which names the same text for as long as the library is loaded. Each new program is
/// announced to the host once, in registration order.
class CShaderManager {
public:
    static constexpr int kFirstCapacity = 10;

    CShaderManager() = default;
    CShaderManager(const CShaderManager&) = delete;
    CShaderManager& operator=(const CShaderManager&) = delete;
    virtual ~CShaderManager();

    /// Merges the `n` techniques, in this order (technique i has number i), into one vertex and one pixel
    /// program and registers them. False when the group does not fit the limits or a technique's stored
    /// values make no sense; then no pass is changed and nothing is registered.
    bool ShaderMerge(SHADER_MERGE* context, bool frame_rectangles, bool post_effect, CKyrelEmitter* emitter, int n,
                     SHADER_MERGE_TECHNIQUE** techniques, CShaderFolder* shaders, CShaderFolder* values, bool glsl,
                     int max_textures, int max_interpolators);

    /// The index of the program with `text`, registering it when new. The techniques name its shaders of
    /// `stage` in the record.
    int Add(const CKyrelString& text, int n, SHADER_MERGE_TECHNIQUE** techniques, int stage);
    /// Writes the next program not yet announced (type and index only): KYREL_RESULT_SUCCESS, or
    /// KYREL_RESULT_ERROR when every program was announced.
    int GetNextChange(KYREL_CHANGE_ATLAS* change);
    /// KYREL_RESULT_SUCCESS and the program's description (pointing into the registry), or KYREL_RESULT_ERROR
    /// and a neutral one.
    int GetShader(int index, KYREL_SHADER* shader) const;
    /// Forgets every program; only the registry's end calls it.
    void Clear();

    int GetCount() const { return count_; }
    int GetCapacity() const { return capacity_; }
    int GetPendingCount() const { return pending_; }
    /// The program at `index`, or null.
    const SHADER_API* GetProgram(int index) const;

private:
    int capacity_ = kFirstCapacity;
    int count_ = 0;
    std::vector<std::unique_ptr<SHADER_API>> programs_ = std::vector<std::unique_ptr<SHADER_API>>(kFirstCapacity);
    int pending_ = 0;
    int next_announced_ = 0;
};

/// The registry of the process. It lives as long as the library is loaded; clearing every registry of the
/// interface leaves it as it is.
extern CShaderManager shader_manager;

}  // namespace Quenvaro
