#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/kyrel_string.h"
#include "shaders/shader_folder.h"
#include "shaders/variable_id.h"

namespace Quenvaro {

class CTechnique;

/// The source text of a shader in one profile.
struct SHADER_TEXT {
    void Serialize(CKyrelStream& stream);

    int version = 0;
    uint32_t profile_id = 0;
    CKyrelString text;
};

/// One per-particle input of a shader.
struct SHADER_PARAMETER {
    /// No input.
    static constexpr int kNone = -1;

    void Serialize(CKyrelStream& stream);

    int version = 0;
    /// A built-in per-particle parameter (1 to 15), the user parameter (16), or none.
    int parameter = kNone;
    /// The identifier of the user parameter in the shader's code.
    CKyrelString text;
};

/// A configuration constant of a shader.
struct SHADER_CONST {
    /// Stands before the records that carry a version.
    static constexpr uint32_t kRecordMarker = 56545;
    static constexpr int kCurrentVersion = 1;
    /// A scalar that a technique can bind to a user variable of the emitter.
    static constexpr int kBindable = 0;

    /// Reads either layout: the old one, without marker and version, stored the type one lower.
    void Serialize(CKyrelStream& stream);

    int version = kCurrentVersion;
    uint32_t id = 0;
    /// The number of float components (1 to 4), or `kBindable`.
    int type = kBindable;
    CKyrelString name{"param"};
    CKyrelString comment;
    std::array<float, 4> values{1.0f, 1.0f, 1.0f, 1.0f};
};

/// Whether a shader runs per vertex or per pixel.
enum ShaderKind : int {
    kVertexShader = 0,
    /// Any other stored kind is a pixel shader.
    kPixelShader = 1,
};

/// A vertex shader, a pixel shader, or a function that other shaders call: a text per profile, the values
/// it reads, the functions it calls, its per-particle inputs and its constants.
class CShader final : public CShaderBaseItem {
public:
    CShader() = default;
    /// A deep copy of everything but the folder that holds the shader.
    CShader& operator=(const CShader& other);

    int GetType() const override { return kShaderItemShader; }
    int GetIcon() const override { return shader_kind == kVertexShader ? 2 : 3; }
    bool IsShader() const override { return !function; }
    bool IsFunction() const override { return function; }
    bool IsVertexShader() const { return shader_kind == kVertexShader; }
    /// The shader record. Writing drops the empty texts first; a count that is negative or more than the
    /// stream holds marks the stream damaged.
    void Serialize(CKyrelStream& stream, bool skip_bodies) override;

    void ClearShader();
    /// The text of the current profile, added empty when the shader has none.
    SHADER_TEXT* GetCurrentShaderProfile();
    const char* GetShaderText();
    int GetShaderTextLength();
    void SetShaderText(const CKyrelString& text);

    /// Appends a reference with ID 0 and answers it.
    VARIABLE_ID* AddVariable();
    /// Removes entry `i`; nothing outside the list.
    void DeleteVariable(int i);
    VARIABLE_ID* AddFunction();
    void DeleteFunction(int i);
    /// Appends a default parameter and answers its index.
    int AddParam();
    void DeleteParam(int i);
    SHADER_CONST* AddConst();
    void DeleteConst(int i);

    // The complete program text of the shader on its own, in the language of its current profile: the
    // declarations, its text as the body of the entry function, and the functions it calls. `technique`, which
    // may be null, describes the vertex data; `shaders` is the library's tree of shaders, functions and
    // techniques, `values` its tree of values. Items the folders do not hold are left out.

    /// Empty for a function.
    CKyrelString GetShaderCode(const CTechnique* technique, const CShaderFolder* shaders, const CShaderFolder* values);
    /// Everything before the body.
    CKyrelString GetShaderTextBeginning(const CTechnique* technique, const CShaderFolder* shaders,
                                        const CShaderFolder* values);
    /// The brace that closes the entry function, then the full text of each function it calls.
    CKyrelString GetShaderTextEnd(const CShaderFolder* shaders);
    /// A function's declaration: its text up to the first ")", comments removed, then ";". Empty when there is
    /// no ")" or the declaration runs over more than one line.
    CKyrelString GetFunctionDeclarationText();
    /// Appends the uniform declarations and answers the number of uniforms.
    int GetTextUniforms(bool glsl, CKyrelString& text, const CShaderFolder* values);
    /// Appends the declarations of the per-particle inputs, numbered from `first`, and answers their number.
    int GetTextParams(bool glsl, int first, CKyrelString& text);
    /// Appends the declarations of `technique`'s varyings, numbered from `first`, and answers their number.
    int GetTextVarying(bool glsl, int first, const CTechnique* technique, CKyrelString& text);
    /// True when the current profile's language is GLSL.
    bool IsGlslProfile() const;

    int shader_version = 0;
    bool function = false;
    int shader_kind = kVertexShader;
    uint32_t current_profile_id = 1;
    std::vector<SHADER_TEXT> texts;
    /// The values it reads as uniforms, in declaration order.
    std::vector<VARIABLE_ID> uniforms;
    std::vector<VARIABLE_ID> functions;
    std::vector<SHADER_PARAMETER> parameters;
    std::vector<SHADER_CONST> constants;
};

}  // namespace Quenvaro
