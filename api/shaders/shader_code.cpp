/*
 * Puts together the full source text of a shader, as GLSL or as HLSL depending on the current
 * profile. GetShaderCode joins three pieces in a fixed order: a beginning that declares what the
 * body reads and opens the entry function, the body kept in the profile, and an end that closes
 * the entry and appends the called functions. The helpers append to one TextBuilder handed from
 * call to call. For HLSL, register numbers are passed along with it, so the fields of one
 * structure do not claim the same TEXCOORD.
 */
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "shaders/shader.h"
#include "shaders/shader_parameters.h"
#include "shaders/shader_profiles.h"
#include "shaders/shader_text.h"
#include "shaders/shader_value.h"
#include "shaders/technique.h"
#include "shaders/variable_types.h"

namespace Quenvaro {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kEntryName = "Main";
constexpr const char* kNoTechnique = "There is not TECHNIQUE";
constexpr const char* kBackBufferCoordinates = "uv_backbuffer";
// Constants and varyings carry one to four floats.
constexpr int kMostFloats = 4;
// More texture-coordinate sets than a vertex can carry are not declared: a stored count is taken at most
// this high, so that a damaged technique cannot make the text grow without end.
constexpr int kMostCoordinateSets = 16;

// The view borrows the string's bytes, so it holds only while the string lives unchanged. Taking
// the length from the string rather than from a terminator keeps zero bytes inside the text.
std::string_view View(const CKyrelString& text) {
    return {text.c_str(), static_cast<size_t>(text.length())};
}

// Builds a text by appending to it, then hands it over as a string that keeps every byte.
class TextBuilder {
public:
    explicit TextBuilder(const CKyrelString& start = CKyrelString()) : text_(View(start)) {}

    TextBuilder& operator<<(const char* bytes) {
        text_ += bytes;
        return *this;
    }
    TextBuilder& operator<<(std::string_view bytes) {
        text_.append(bytes);
        return *this;
    }
    TextBuilder& operator<<(const CKyrelString& bytes) { return *this << View(bytes); }
    TextBuilder& operator<<(char c) {
        text_ += c;
        return *this;
    }
    TextBuilder& operator<<(int64_t number) {
        // The longest 64-bit number, the negative limit, takes 20 characters, so the conversion
        // cannot run out of room and its error code needs no check.
        char buffer[24];
        const auto written = std::to_chars(buffer, buffer + sizeof(buffer), number);
        text_.append(buffer, written.ptr);
        return *this;
    }
    // Without this overload an int would convert equally well to char and to int64_t, and the call
    // would be ambiguous.
    TextBuilder& operator<<(int number) { return *this << static_cast<int64_t>(number); }
    // Two decimals, the way a constant's value is written; never the host's decimal comma.
    void Fixed2(float value) {
        // The largest float has 39 digits before the point; with a sign, the point and two
        // decimals that makes 43 characters, which fit.
        char buffer[64];
        const auto written =
            std::to_chars(buffer, buffer + sizeof(buffer), static_cast<double>(value), std::chars_format::fixed, 2);
        if (written.ec == std::errc()) {
            text_.append(buffer, written.ptr);
        }
    }

    // Copies by length into a string sized beforehand. The builder keeps its text, so it could be
    // appended to and taken again.
    CKyrelString Take() const {
        CKyrelString result(static_cast<int>(text_.size()));
        std::copy(text_.begin(), text_.end(), result.data());
        return result;
    }

private:
    std::string text_;
};

// The one place where a stored count becomes a usable one: -3 gives 0 and 40 gives 16. Loops and
// register numbers both start from this result, so they agree on how many sets exist.
int CoordinateSets(const CTechnique& technique) {
    return std::clamp(technique.texture_coord_count, 0, kMostCoordinateSets);
}

// A texture-coordinate line of the input or output structure: "\tfloat2 uv<n> : TEXCOORD<n>;".
void AddCoordinateLines(TextBuilder& out, int sets) {
    for (int n = 0; n < sets; ++n) {
        out << "\tfloat2 uv" << n << " : TEXCOORD" << n << ";" << kLineEnd;
    }
}

void AddColourLine(TextBuilder& out) {
    out << "\tfloat4 color : COLOR0;" << kLineEnd;
}

// Writes each constant with its value in the text itself. A three-component constant holding 1,
// 0.5 and 0 becomes "static const T name=T(1.00, 0.50, 0.00);", where T is the type name of the
// target language. A single component is written without the constructor.
void AddConstants(const CShader& shader, bool glsl, TextBuilder& out) {
    if (shader.constants.empty()) {
        return;
    }
    out << "// Configuration constants" << kLineEnd;
    for (const SHADER_CONST& constant : shader.constants) {
        // A type outside the table names no declaration; the body then reads an undeclared name, which the
        // host's compiler reports.
        if (constant.type < SHADER_CONST::kBindable || constant.type > kMostFloats) {
            continue;
        }
        // A bindable constant is declared as one float and uses only its first value; otherwise
        // the type is itself the number of components.
        const int components = constant.type == SHADER_CONST::kBindable ? 1 : constant.type;
        const CKyrelString type = GetVariableTypeName(glsl, components);
        out << "static const " << type << " " << constant.name << "=";
        if (components == 1) {
            out.Fixed2(constant.values[0]);
        } else {
            out << type << "(";
            for (int k = 0; k < components; ++k) {
                if (k > 0) {
                    out << ", ";
                }
                out.Fixed2(constant.values[static_cast<size_t>(k)]);
            }
            out << ")";
        }
        out << ";" << kLineEnd;
    }
    out << kLineEnd;
}

// Leaves the brace of the entry function open. The body must follow directly, and GetShaderTextEnd
// supplies the closing brace.
void AddEntry(TextBuilder& out, const char* parameters) {
    out << kLineEnd << kLineEnd << kLineEnd << "// Entry" << kLineEnd << "void " << kEntryName << parameters << kLineEnd
        << "{" << kLineEnd;
}

// Declares the values the shader refers to, looking each reference up in the value tree. The
// shader is not const because the lookup is made on its own references.
void AppendUniforms(CShader& shader, bool glsl, TextBuilder& out, const CShaderFolder* values) {
    if (shader.uniforms.empty()) {
        return;
    }
    const CVariableType& types = CVariableType::GetInstance();
    out << "// Uniform" << kLineEnd;
    for (VARIABLE_ID& reference : shader.uniforms) {
        const CValue* value = reference.GetValue(values);
        const VARIABLE_TYPE* type = value != nullptr ? types.Get(value->type) : nullptr;
        // A reference whose value is not found, or whose value has an unknown type, gets no line;
        // the remaining ones are still declared.
        if (type == nullptr) {
            continue;
        }
        if (glsl) {
            // In GLSL a predeclared value is written as a comment, so the reader sees it listed
            // while the compiler meets no second declaration. HLSL text makes no such difference.
            out << (value->predeclared ? "// uniform " : "uniform ") << type->glsl_name;
        } else {
            out << type->hlsl_name;
        }
        out << " " << value->code_name << ";" << kLineEnd;
    }
    out << kLineEnd;
}

// Writes the per-particle inputs, as free attributes in GLSL and as structure fields in HLSL. Only
// HLSL uses the number: a pixel shader with first 3 and two parameters gets TEXCOORD3 and
// TEXCOORD4, while a vertex shader gets NORMAL3 and NORMAL4.
void AppendParams(const CShader& shader, bool glsl, int64_t first, TextBuilder& out) {
    if (shader.parameters.empty()) {
        return;
    }
    const CUniform& names = GetUniforms();
    if (!glsl) {
        out << "\t";
    }
    out << "// Parameters" << kLineEnd;
    int64_t number = first;
    for (const SHADER_PARAMETER& parameter : shader.parameters) {
        if (glsl) {
            out << "attribute float " << names.GetParamValue(parameter);
        } else {
            out << "\tfloat " << names.GetParamValue(parameter)
                << (shader.IsVertexShader() ? " : NORMAL" : " : TEXCOORD") << number++;
        }
        out << ";" << kLineEnd;
    }
}

// Writes the technique's varyings, one per line. In HLSL each takes the next TEXCOORD from first
// on, including one whose type is unknown, so the caller can advance its own number by
// VaryingCount.
void AppendVaryings(bool glsl, int64_t first, const CTechnique* technique, TextBuilder& out) {
    if (technique == nullptr || technique->varyings.empty()) {
        return;
    }
    if (!glsl) {
        out << "\t";
    }
    out << "// Varying" << kLineEnd;
    int64_t number = first;
    for (const SHADER_VARYING& varying : technique->varyings) {
        // A varying's type is its component count less one; one outside the four types names no type.
        const bool known = varying.type >= 0 && varying.type < kMostFloats;
        // A stored type of 2 asks for the three-component name. Types outside 0 to 3 ask for the
        // name of zero components instead of passing the stored number on.
        const CKyrelString type = GetVariableTypeName(glsl, known ? varying.type + 1 : 0);
        if (glsl) {
            out << "varying " << type << " " << varying.name;
        } else {
            out << "\t" << type << " " << varying.name << " : TEXCOORD" << number++;
        }
        out << ";" << kLineEnd;
    }
}

int VaryingCount(const CTechnique* technique) {
    return technique != nullptr ? static_cast<int>(technique->varyings.size()) : 0;
}

}  // namespace

// When no profile matches the current ID the answer is false, so the text is then generated as
// HLSL.
bool CShader::IsGlslProfile() const {
    const CManagerProfile* profiles = GetShaderManagerPorfile();
    const SHADER_PROFILE* profile = profiles->GetProfile(profiles->FindProfile(current_profile_id));
    return profile != nullptr && profile->language == kLanguageGlsl;
}

CKyrelString CShader::GetShaderCode(const CTechnique* technique, const CShaderFolder* shaders,
                                    const CShaderFolder* values) {
    // A function has no entry of its own, so it yields no program. Its text reaches the output
    // through GetShaderTextEnd of the shaders that refer to it.
    if (IsFunction()) {
        return CKyrelString();
    }
    // The order matters: the beginning ends inside the open entry function, the profile text is
    // its body, and the end starts with the closing brace.
    TextBuilder out(GetShaderTextBeginning(technique, shaders, values));
    out << GetCurrentShaderProfile()->text << GetShaderTextEnd(shaders);
    return out.Take();
}

CKyrelString CShader::GetShaderTextEnd(const CShaderFolder* shaders) {
    TextBuilder out;
    // Closes the entry opened by AddEntry. It has to come before the functions' texts, which would
    // otherwise land inside the entry.
    out << "}";
    if (!functions.empty()) {
        out << kLineEnd;
        for (VARIABLE_ID& reference : functions) {
            CShader* called = reference.GetFunction(shaders);
            // A reference that finds no function is passed over here, as it is among the
            // declarations at the top, so the two lists stay in step.
            if (called == nullptr) {
                continue;
            }
            out << kLineEnd << kLineEnd << "// Function: '" << called->name << "'" << kLineEnd
                << called->GetCurrentShaderProfile()->text;
        }
    }
    return out.Take();
}

// Derives a declaration from the first line of the function's own text. "float f(float x)"
// followed by a body gives "float f(float x);". The result is empty when there is no closing
// parenthesis or when the head runs over several lines.
CKyrelString CShader::GetFunctionDeclarationText() {
    CKyrelString text = GetCurrentShaderProfile()->text;
    // Works on a copy, so the profile keeps its comments. It must run before the view is taken,
    // because the view points into this string, and it keeps a parenthesis inside a leading
    // comment from being taken for the end of the head.
    DeleteRem(text);
    const std::string_view code = View(text);
    // Bytes from 128 on count as blanks, like the control characters and the space.
    const auto is_visible = [](char c) {
        // Plain char may be signed, in which case bytes from 128 on would compare as negative.
        // With the conversion a UTF-8 byte order mark in front of the code is skipped as well.
        const auto byte = static_cast<unsigned char>(c);
        return byte > ' ' && byte < 0x80;
    };
    // If nothing visible is found, start equals the length; the search for the parenthesis then
    // fails and the result is empty.
    const size_t start = static_cast<size_t>(std::find_if(code.begin(), code.end(), is_visible) - code.begin());
    const size_t close = code.find(')', start);
    if (close == std::string_view::npos) {
        return CKyrelString();
    }
    const std::string_view head = code.substr(start, close + 1 - start);
    if (head.find('\n') != std::string_view::npos) {
        return CKyrelString();
    }
    TextBuilder out;
    out << head << ";" << kLineEnd;
    return out.Take();
}

// Appends to what the caller's text already holds. The answer is the number of references,
// including those that got no line because their value or type was not found.
int CShader::GetTextUniforms(bool glsl, CKyrelString& text, const CShaderFolder* values) {
    TextBuilder out(text);
    AppendUniforms(*this, glsl, out, values);
    text = out.Take();
    return static_cast<int>(uniforms.size());
}

// The answer is how many parameters were written, so a caller can add it to first to get the next
// free number.
int CShader::GetTextParams(bool glsl, int first, CKyrelString& text) {
    TextBuilder out(text);
    AppendParams(*this, glsl, first, out);
    text = out.Take();
    return static_cast<int>(parameters.size());
}

int CShader::GetTextVarying(bool glsl, int first, const CTechnique* technique, CKyrelString& text) {
    TextBuilder out(text);
    AppendVaryings(glsl, first, technique, out);
    text = out.Take();
    return VaryingCount(technique);
}

// Writes everything up to and including the opening brace of the entry. Functions and constants
// come first in both languages; then GLSL gets loose declarations, while HLSL gets an input and an
// output structure. A null technique is allowed: it leaves a remark in the text and counts as
// having no coordinate sets.
CKyrelString CShader::GetShaderTextBeginning(const CTechnique* technique, const CShaderFolder* shaders,
                                             const CShaderFolder* values) {
    const bool glsl = IsGlslProfile();
    const bool vertex = IsVertexShader();
    const int sets = technique != nullptr ? CoordinateSets(*technique) : 0;
    TextBuilder out;

    if (!functions.empty()) {
        out << "// Functions declarations" << kLineEnd;
        for (VARIABLE_ID& reference : functions) {
            if (CShader* called = reference.GetFunction(shaders)) {
                out << called->GetFunctionDeclarationText();
            }
        }
        out << kLineEnd;
    }
    AddConstants(*this, glsl, out);

    if (glsl) {
        // One sampler is declared per coordinate set, and only for pixel shaders.
        if (!vertex && sets > 0) {
            out << "// Textures" << kLineEnd;
            for (int n = 0; n < sets; ++n) {
                out << "uniform sampler2D tex" << n << ";" << kLineEnd;
            }
            out << kLineEnd;
        }
        AppendUniforms(*this, true, out, values);
        out << "// Input data:" << kLineEnd;
        if (vertex) {
            out << "// gl_Vertex is used" << kLineEnd;
        }
        // These inputs are built into GLSL and must not be declared, so the text only lists them
        // in comments for whoever writes the body.
        if (technique == nullptr) {
            out << "// " << kNoTechnique << kLineEnd;
        } else if (vertex) {
            if (technique->normal) {
                out << "// gl_Normal is used" << kLineEnd;
            }
            if (technique->colour) {
                out << "// gl_Color is used" << kLineEnd;
            }
            if (sets == 1) {
                out << "// gl_MultiTexCoord0 is used" << kLineEnd;
            } else if (sets > 1) {
                // Set numbers start at 0, so three sets are written as "gl_MultiTexCoord0...2".
                out << "// gl_MultiTexCoord0..." << (sets - 1) << " are used" << kLineEnd;
            }
        } else {
            if (technique->colour) {
                out << "// gl_FrontColor is used" << kLineEnd;
            }
            if (sets == 1) {
                out << "// gl_TexCoord[0] is used" << kLineEnd;
            } else if (sets > 1) {
                out << "// gl_TexCoord[0..." << (sets - 1) << "] are used" << kLineEnd;
            }
        }
        // GLSL attributes and varyings carry no register number, so the starting numbers given
        // here have no effect.
        AppendParams(*this, true, 1, out);
        AppendVaryings(true, 0, technique, out);
        AddEntry(out, "(void)");
        return out.Take();
    }

    if (vertex) {
        AppendUniforms(*this, false, out, values);
        out << "// Input struct" << kLineEnd << "struct VS_INPUT" << kLineEnd << "{" << kLineEnd
            << "\tfloat4 pos : POSITION;" << kLineEnd;
        if (technique == nullptr) {
            out << "\t// " << kNoTechnique << kLineEnd;
        } else {
            if (technique->normal) {
                out << "\tfloat4 normal : NORMAL;" << kLineEnd;
            }
            if (technique->tangent_binormal) {
                out << "\tfloat4 tangent : TANGENT;" << kLineEnd << "\tfloat4 binormal : BINORMAL;" << kLineEnd;
            }
            if (technique->colour) {
                AddColourLine(out);
            }
            AddCoordinateLines(out, sets);
        }
        // The per-particle inputs arrive in the normal registers after the vertex's own normal.
        AppendParams(*this, false, 1, out);
        out << "};" << kLineEnd << kLineEnd << "// Output struct" << kLineEnd << "struct VS_OUTPUT" << kLineEnd << "{"
            << kLineEnd << "\tfloat4 pos : POSITION;" << kLineEnd;
        if (technique == nullptr) {
            out << "\t// " << kNoTechnique << kLineEnd;
        } else {
            if (technique->colour) {
                AddColourLine(out);
            }
            AddCoordinateLines(out, sets);
            // Varyings go after the coordinate sets: with two sets the first varying takes
            // TEXCOORD2.
            AppendVaryings(false, sets, technique, out);
        }
        // No line end is needed here, because AddEntry begins with three.
        out << "};";
        AddEntry(out, "(in VS_INPUT IN, out VS_OUTPUT OUT)");
        return out.Take();
    }

    if (sets > 0) {
        out << "// Textures" << kLineEnd;
        for (int n = 0; n < sets; ++n) {
            out << "sampler2D tex" << n << ";" << kLineEnd;
        }
        out << kLineEnd;
    }
    AppendUniforms(*this, false, out, values);
    out << "// Input struct" << kLineEnd << "struct PS_INPUT" << kLineEnd << "{" << kLineEnd
        << "\tfloat4 pos : POSITION;" << kLineEnd;
    // The next free TEXCOORD of the input structure. With two sets, the back buffer in use and one
    // varying, the sets take 0 and 1, the back buffer 2, the varying 3, and the first parameter 4.
    // Each step must advance it before the next one writes.
    int64_t next = 0;
    if (technique == nullptr) {
        out << "\t// " << kNoTechnique << kLineEnd;
    } else {
        if (technique->colour) {
            AddColourLine(out);
        }
        AddCoordinateLines(out, sets);
        next = sets;
        const auto back_buffer = static_cast<uint32_t>(CVariableType::GetInstance().back_buffer_value_id);
        // Compares the IDs of the references themselves, so the value need not be found in the
        // value tree for the field to appear.
        if (std::any_of(uniforms.begin(), uniforms.end(),
                        [&](const VARIABLE_ID& use) { return use.id == back_buffer; })) {
            out << "\tfloat2 " << kBackBufferCoordinates << " : TEXCOORD" << next++ << ";" << kLineEnd;
        }
        AppendVaryings(false, next, technique, out);
        // AppendVaryings receives the number by value, so it has to be moved on here.
        next += VaryingCount(technique);
    }
    // The per-particle inputs follow the coordinates and varyings.
    AppendParams(*this, false, next, out);
    out << "};" << kLineEnd << kLineEnd << "// Output struct" << kLineEnd << "struct PS_OUTPUT" << kLineEnd << "{"
        << kLineEnd << "\tfloat4 color : COLOR0;" << kLineEnd << "};";
    AddEntry(out, "(in PS_INPUT IN, out PS_OUTPUT OUT)");
    return out.Take();
}

}  // namespace Quenvaro
