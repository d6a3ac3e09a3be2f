/*
 * Builds the text of a merged program around the techniques' own code: the declarations, the head
 * of Main and the tree of branches inside it. GetShaderTextBeginning appends helper functions,
 * constants, samplers, uniforms, the input and output structs and the static copies in that order,
 * then opens Main. CreateShaderFork produces what follows, calling GetTechniqueCode once for every
 * leaf. The two sides meet only through generated names such as _sm_uv0, _sm_pos and _sm_id, so a
 * name or condition changed here must change in the technique's title, end and rewriting as well.
 */
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "particles/auxiliary_data.h"
#include "render/shader_merge.h"
#include "shaders/shader.h"
#include "shaders/shader_folder.h"
#include "shaders/shader_parameters.h"
#include "shaders/shader_text.h"
#include "shaders/shader_value.h"
#include "shaders/technique.h"
#include "shaders/variable_types.h"

namespace Quenvaro {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr int kLargestComponentCount = 4;

// Numbers in program text are the same whatever the host's locale: always a decimal point, never a comma.
std::string Fixed(double value, int decimals) {
    // Fixed notation writes out every digit: the largest double has 309 before the point, so with
    // a sign, the point and the few decimals asked for here it still fits.
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating null, so the string is cut at the returned end.
    return std::string(buffer, result.ptr);
}

std::string Text(const CKyrelString& text) {
    return std::string(text.c_str(), static_cast<size_t>(text.length()));
}

void AppendTo(CKyrelString& text, const std::string& addition) {
    text = text + CKyrelString(addition.c_str());
}

// Takes the value the reference has already resolved, without a lookup. GetTextUniforms uses the
// result unchecked, so each uniform must be resolved before any text is written.
const CValue* ValueOf(const SHADER_MERGE_UNIFORM& entry) {
    return static_cast<const CValue*>(entry.value.cached);
}

// Appends the functions in list order. The language wants a function declared before it is called,
// so one that calls another has to stand after it in the list. A reference the folder can't
// resolve is passed over.
void AppendFunctions(std::vector<VARIABLE_ID>& functions, CShaderFolder* shaders, std::string& out) {
    if (functions.empty()) {
        return;
    }
    out += "// Functions\r\n";
    for (VARIABLE_ID& reference : functions) {
        if (CShader* function = reference.GetFunction(shaders)) {
            out += Text(function->GetCurrentShaderProfile()->text);
            out += kLineEnd;
        }
    }
    out += kLineEnd;
}

// Names each constant by its place in the list. CorrectShaderText finds the same name from the
// technique's first constant plus the constant's index in its shader, so the order of the list
// must not change between the two. A technique starting at 3 reads its second constant under the
// name at position 4.
void AppendConstants(bool glsl, const std::vector<SHADER_MERGE_CONSTANT>& constants, std::string& out) {
    if (constants.empty()) {
        return;
    }
    out += "// Configuration constants\r\n";
    for (size_t q = 0; q < constants.size(); ++q) {
        const SHADER_MERGE_CONSTANT& constant = constants[q];
        const std::string name = Text(GetShaderMergeConstName(static_cast<int>(q)));
        if (constant.type == SHADER_MERGE_CONSTANT::kDiagram) {
            // A global without static is a uniform in HLSL, which lets the host set it; the fixed
            // constants below are compiled in.
            out += "float " + name + ";\r\n";
        } else if (constant.type == 1) {
            // Two decimals are kept, so 0.256 is written as 0.26.
            out += "static const float " + name + "=" + Fixed(constant.values[0], 2) + ";\r\n";
        } else {
            const std::string type = Text(GetVariableTypeName(glsl, constant.type));
            out.append("static const ").append(type).append(" ").append(name).append("=").append(type).append("(");
            // The second bound keeps the index inside the four stored values.
            for (int k = 0; k < constant.type && k < kLargestComponentCount; ++k) {
                out += (k == 0 ? "" : ", ") + Fixed(constant.values[static_cast<size_t>(k)], 2);
            }
            out += ");\r\n";
        }
    }
    out += kLineEnd;
}

// The most varyings of `components` floats that one technique of the group has.
int LargestVaryingCount(int n, SHADER_MERGE_TECHNIQUE** techniques, int components) {
    int largest = 0;
    for (int t = 0; t < n; ++t) {
        if (techniques[t] == nullptr || techniques[t]->technique == nullptr) {
            continue;
        }
        int count = 0;
        for (const SHADER_VARYING& varying : techniques[t]->technique->varyings) {
            // The stored type is one less than the component count: type 1 is a value of two
            // floats.
            count += varying.type + 1 == components ? 1 : 0;
        }
        largest = std::max(largest, count);
    }
    return largest;
}

// Declares the globals that the rewritten bodies use in place of their inputs and outputs. Static
// makes them private, writable variables of the program instead of uniforms. They are sized for
// the most demanding technique, so a technique with fewer sets leaves the last ones untouched.
void AppendStaticCopies(bool glsl, bool pixel, int n, SHADER_MERGE_TECHNIQUE** techniques, const SHADER_MERGE& merge,
                        std::string& out) {
    for (int i = 0; i < merge.max_set_count; ++i) {
        out += "static float2 _sm_uv" + std::to_string(i) + ";\r\n";
    }
    if (!pixel) {
        // Only the vertex program writes coordinates; the technique's end packs these copies into
        // the interpolator slots.
        for (int i = 0; i < merge.max_set_count; ++i) {
            out += "static float2 _sm_ouv" + std::to_string(i) + ";\r\n";
        }
    }

    bool first = true;
    const CUniform& names = GetUniforms();
    for (const SHADER_MERGE_PARAMETER& parameter : merge.parameters) {
        if (!(pixel ? parameter.pixel : parameter.vertex)) {
            continue;
        }
        if (first) {
            out += "\r\n// Parameters copies\r\n";
            first = false;
        }
        out += "static float _sm_" + Text(names.GetParamValue(*parameter.parameter)) + ";\r\n";
    }

    for (int components = 1; components <= kLargestComponentCount; ++components) {
        const int largest = LargestVaryingCount(n, techniques, components);
        const std::string type = Text(GetVariableTypeName(glsl, components));
        for (int i = 0; i < largest; ++i) {
            out += "static " + type + " " + Text(GetShaderMergeVaryingName(components, i)) + ";\r\n";
        }
    }
}

}  // namespace

const CKyrelString& GetShaderMergeConstName(int position) {
    // The result is a reference, so the empty name has to outlive the call.
    static const CKyrelString kNone;
    if (position < 0 || position >= AUXILIARY_DATA::kGeneratedNameCount) {
        return kNone;
    }
    return auximilary_data.constant_names[static_cast<size_t>(position)];
}

const CKyrelString& GetShaderMergeFrameRectangleName(int number) {
    static const CKyrelString kNone;
    if (number < 0 || number >= AUXILIARY_DATA::kGeneratedNameCount) {
        return kNone;
    }
    return auximilary_data.uv_names[static_cast<size_t>(number)];
}

// The count returned covers declarations only, not headings or blank lines: two frame rectangles
// and three uniforms give 5.
int SHADER_MERGE::GetTextUniforms(bool glsl, bool pixel, CKyrelString& text, CShaderFolder* /*values*/) {
    std::string out;
    int lines = 0;
    // Rectangles are needed in the vertex program alone, which picks the corner's edges and passes
    // finished coordinates on.
    if (!pixel && !frame_rectangles.empty()) {
        out += "// Textural coordinates\r\n";
        for (int number : frame_rectangles) {
            out += "float4 " + Text(GetShaderMergeFrameRectangleName(number)) + ";\r\n";
            ++lines;
        }
        out += kLineEnd;
    }
    const std::vector<SHADER_MERGE_UNIFORM>& list = pixel ? pixel_uniforms : vertex_uniforms;
    if (!list.empty()) {
        out += "// Uniform\r\n";
        for (const SHADER_MERGE_UNIFORM& entry : list) {
            const CValue* value = ValueOf(entry);
            const VARIABLE_TYPE* type = CVariableType::GetInstance().Get(value->type);
            out += Text(glsl ? type->glsl_name : type->hlsl_name) + " " + Text(value->code_name);
            if (type->kind == kVariableTexture) {
                // The group's own textures take registers s0 upwards in GetShaderTextBeginning, so
                // a library texture needs a register beyond them.
                out += " : register(s" + std::to_string(entry.sampler_register) + ")";
            }
            out += ";\r\n";
            ++lines;
        }
        out += kLineEnd;
    }
    AppendTo(text, out);
    return lines;
}

int SHADER_MERGE::GetTextParams(bool glsl, CKyrelString& text) {
    std::string out;
    const CUniform& names = GetUniforms();
    // The vertex program reads the pixel shader's inputs too, to pass them on.
    const std::string type = Text(GetVariableTypeName(glsl, 1));
    for (const SHADER_MERGE_PARAMETER& parameter : parameters) {
        out += "attribute " + type + " _sm_" + Text(names.GetParamValue(*parameter.parameter)) + ";\r\n";
    }
    AppendTo(text, out);
    return GetParameterCount();
}

int SHADER_MERGE::GetTextVarying(bool glsl, int n, SHADER_MERGE_TECHNIQUE** techniques, CKyrelString& text) {
    std::string out;
    int lines = 0;
    for (int components = 1; components <= kLargestComponentCount; ++components) {
        const int largest = LargestVaryingCount(n, techniques, components);
        const std::string type = Text(GetVariableTypeName(glsl, components));
        for (int i = 0; i < largest; ++i) {
            out += "varying " + type + " " + Text(GetShaderMergeVaryingName(components, i)) + ";\r\n";
            ++lines;
        }
    }
    AppendTo(text, out);
    return lines;
}

void SHADER_MERGE::GetShaderTextBeginning(bool glsl, bool pixel, CKyrelEmitter* /*emitter*/, int n,
                                          SHADER_MERGE_TECHNIQUE** techniques, CKyrelString& text,
                                          CShaderFolder* shaders, CShaderFolder* values) {
    std::string out;
    AppendFunctions(pixel ? pixel_functions : vertex_functions, shaders, out);
    AppendConstants(glsl, pixel ? pixel_constants : vertex_constants, out);
    if (pixel) {
        for (int k = 0; k < GetTextureCount(); ++k) {
            out += "sampler2D _sm_tex" + std::to_string(k) + " : register(s" + std::to_string(k) + ");\r\n";
        }
    }
    // GetTextUniforms appends straight to the text, so what was gathered so far must go in first
    // to keep the order.
    AppendTo(text, out);
    GetTextUniforms(glsl, pixel, text, values);

    // This part is already in the text and would otherwise be written twice.
    out.clear();
    CKyrelString slots;
    if (pixel) {
        out += "// Input struct\r\nstruct PS_INPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n";
        if (colour) {
            out += "\tfloat4 color : COLOR0;\r\n";
        }
        // Uses the same slot count as the vertex program's output struct below, and colour follows
        // the same flag in both, so that the two stages agree on what is passed.
        GetShaderMergeStructText(glsl, packed_interpolator_count, slots);
        out += Text(slots);
        out += "};\r\n\r\n// Output struct\r\nstruct PS_OUTPUT\r\n{\r\n\tfloat4 color : COLOR0;\r\n};\r\n\r\n";
    } else {
        out += "// Input struct\r\nstruct VS_INPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n";
        if (normals) {
            out += "\tfloat4 normal : NORMAL;\r\n";
        }
        if (tangents) {
            out += "\tfloat4 tangent : TANGENT;\r\n\tfloat4 binormal : BINORMAL;\r\n";
        }
        if (colour) {
            out += "\tfloat4 color : COLOR0;\r\n";
        }
        GetShaderMergeStructText(glsl, packed_input_count, slots);
        out += Text(slots);
        out += "};\r\n\r\n// Output struct\r\nstruct VS_OUTPUT\r\n{\r\n\tfloat4 pos : POSITION;\r\n";
        if (colour) {
            out += "\tfloat4 color : COLOR0;\r\n";
        }
        // Starts from an empty string so that the input slots can't reappear in the output struct.
        slots = CKyrelString();
        GetShaderMergeStructText(glsl, packed_interpolator_count, slots);
        out += Text(slots);
        out += "};\r\n\r\n";
        // CorrectShaderText renames the position to this copy under the same condition; the two
        // must stay in step.
        if (!frame_rectangles.empty()) {
            out += "static float4 _sm_pos;\r\n";
        }
    }
    AppendStaticCopies(glsl, pixel, n, techniques, *this, out);

    const char* input = pixel ? "PS_INPUT" : "VS_INPUT";
    const char* output = pixel ? "PS_OUTPUT" : "VS_OUTPUT";
    // Main's brace stays open, because the fork's code goes inside it.
    out += std::string("\r\n\r\n\r\n// Entry\r\nvoid Main(in ") + input + " IN, out " + output + " OUT)\r\n{\r\n";
    // A single technique gets no branches from CreateShaderFork, so no number is read or passed
    // on.
    if (n > 1) {
        out += "float _sm_id=" + Text(GetShaderMergeIDName(glsl, false)) + ";\r\n";
        if (!pixel) {
            // The pixel program branches on the number too and can get it only through the
            // interpolators.
            out += Text(GetShaderMergeIDName(glsl, true)) + "=_sm_id;\r\n";
        }
    }
    AppendTo(text, out);
}

// Halves the range until one technique is left, so a leaf lies only a few branches deep. For
// techniques 0 to 4 the middle is 2: the test is _sm_id<2.500000, with 0 to 2 in the first branch
// and 3 to 4 in the other. The range must hold at least one technique, since the leaf uses its
// entry unchecked.
void CreateShaderFork(bool post_effect, int first, int last, bool glsl, SHADER_MERGE_TECHNIQUE** techniques,
                      CShaderFolder* shaders, CKyrelString& vertex_text, CKyrelString& pixel_text) {
    if (first >= last) {
        vertex_text = CKyrelString();
        pixel_text = CKyrelString();
        techniques[first]->GetTechniqueCode(post_effect, glsl, shaders, vertex_text, pixel_text);
        return;
    }
    // Rounding down keeps both halves non-empty, which ends the recursion.
    const int middle = first + (last - first) / 2;
    // The number travels as a float and may arrive slightly off; a bound halfway between two whole
    // numbers still picks the right side.
    const std::string head = "if (_sm_id<" + Fixed(static_cast<float>(middle + 0.5), 6) +
                             ")\r\n{\r\n// id=" + std::to_string(middle) + "\r\n";
    CKyrelString vertex_low;
    CKyrelString pixel_low;
    CKyrelString vertex_high;
    CKyrelString pixel_high;
    CreateShaderFork(post_effect, first, middle, glsl, techniques, shaders, vertex_low, pixel_low);
    CreateShaderFork(post_effect, middle + 1, last, glsl, techniques, shaders, vertex_high, pixel_high);
    const CKyrelString opening(head.c_str());
    const CKyrelString between("\r\n}\r\nelse\r\n{\r\n");
    const CKyrelString closing("\r\n}\r\n");
    // Both programs get the same tree, so one technique number leads to matching vertex and pixel
    // code.
    vertex_text = opening + vertex_low + between + vertex_high + closing;
    pixel_text = opening + pixel_low + between + pixel_high + closing;
}

}  // namespace Quenvaro
