#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "render/shader_merge.h"
#include "shaders/shader.h"
#include "shaders/shader_parameters.h"
#include "shaders/shader_text.h"
#include "shaders/technique.h"

// The code of one technique inside a merged program. A library shader is the body of its entry function as
// its author wrote it for a program of its own: it reads IN.uv0, IN.pos, IN.p_life and its varyings, writes
// OUT, and names its textures tex0, tex1 and its constants by their own names. In a merged program those
// values sit in the packed slots, so the body is wrapped: a title unpacks the slots into the names the
// rewritten body reads, the body's identifiers are rewritten, and the vertex program's end packs what the
// body wrote into the interpolator slots.

namespace Quenvaro {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr const char* kCoordinatesComment = "// Textural coordinates";
constexpr const char* kInput = "IN.";
constexpr const char* kOutput = "OUT.";
// The static copies the title fills and the rewritten body reads and writes.
constexpr const char* kCoordinateCopy = "_sm_uv";
constexpr const char* kOutputCoordinateCopy = "_sm_ouv";
constexpr const char* kFrameRectangle = "_sm_uuv";
constexpr const char* kPositionCopy = "_sm_pos";
constexpr const char* kTexture = "_sm_tex";
constexpr const char* kTextureName = "tex";
constexpr const char* kPostEffectPosition = "_sm_posteffect_pos";
constexpr const char* kOutputPosition = "OUT.pos";
// The buffer filling adds this to the position of a quad's far corners; the vertex program takes the
// rectangle's far edge for them and removes the marker again.
constexpr int kCornerMarker = 2000000;
constexpr int kCornerMarkerTest = 1000000;
// Varyings come in one to four components; one counter per count names their copies.
constexpr int kMostComponents = 4;
constexpr int kCoordinateComponents = 2;

std::string_view View(const CKyrelString& text) {
    return {text.c_str(), static_cast<size_t>(text.length())};
}

class Text {
public:
    Text& operator<<(std::string_view bytes) {
        text_.append(bytes);
        return *this;
    }
    Text& operator<<(const char* bytes) { return *this << std::string_view(bytes); }
    Text& operator<<(const CKyrelString& bytes) { return *this << View(bytes); }
    Text& operator<<(char c) {
        if (c != '\0') {
            text_ += c;
        }
        return *this;
    }
    Text& operator<<(int number) {
        text_ += std::to_string(number);
        return *this;
    }

    CKyrelString Take() const {
        CKyrelString result(static_cast<int>(text_.size()));
        text_.copy(result.data(), text_.size());
        return result;
    }

private:
    std::string text_;
};

CKyrelString Numbered(const char* name, int number) {
    Text text;
    text << name << number;
    return text.Take();
}

template <class List>
const typename List::value_type* At(const List& list, int index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}

// The varyings of the technique, with the index of each one's copy among the varyings of its component count.
struct VaryingCopy {
    const SHADER_VARYING* varying;
    int components;
    int ordinal;
    /// The interpolated value that carries it.
    int interpolated;
};

std::vector<VaryingCopy> VaryingCopies(const SHADER_MERGE_TECHNIQUE& record) {
    std::vector<VaryingCopy> copies;
    if (record.technique == nullptr) {
        return copies;
    }
    const auto& varyings = record.technique->varyings;
    const int first_interpolated = static_cast<int>(record.interpolated.size()) - static_cast<int>(varyings.size());
    std::array<int, kMostComponents + 1> counters{};
    for (size_t i = 0; i < varyings.size(); ++i) {
        // A type outside one to four components has no copy to name; the merge refuses such a technique.
        const int type = varyings[i].type;
        if (type < 0 || type >= kMostComponents) {
            continue;
        }
        const int components = type + 1;
        copies.push_back({&varyings[i], components, counters[static_cast<size_t>(components)]++,
                          first_interpolated + static_cast<int>(i)});
    }
    return copies;
}

// Where set `k` is carried: its frame rectangle's interpolated value, or its coordinate record.
bool SetPlace(const SHADER_MERGE_TECHNIQUE& record, int k, bool interpolated_for_frames, int& slot, int& component) {
    const int* reference = At(record.set_coordinate_reference, k);
    const int* position = At(record.set_coordinate_position, k);
    if (reference == nullptr || position == nullptr) {
        return false;
    }
    if (*reference < 0) {
        if (!interpolated_for_frames) {
            return false;
        }
        const SHADER_MERGE_INTERPOLATED* value = At(record.interpolated, *position);
        if (value == nullptr) {
            return false;
        }
        slot = value->slot;
        component = value->component;
        return true;
    }
    const SHADER_MERGE_COORDINATE* coordinate = At(record.coordinates, *position);
    if (coordinate == nullptr) {
        return false;
    }
    slot = coordinate->slot;
    component = coordinate->component;
    return true;
}

int SetCount(const SHADER_MERGE_TECHNIQUE& record) {
    return record.set_count > 0 ? record.set_count : 0;
}

bool IsFrameRectangleSet(const SHADER_MERGE_TECHNIQUE& record, int k) {
    const int* reference = At(record.set_coordinate_reference, k);
    return reference != nullptr && *reference < 0;
}

}  // namespace

CKyrelString SHADER_MERGE_TECHNIQUE::GetTextUniformCoordToTimeCoord(bool glsl, char from, char to) {
    CKyrelString position;
    GetPositionName(glsl, position);
    Text text;
    text << "\t" << kPositionCopy << "." << to << "=" << position << "." << to;
    if (from != to) {
        text << "-" << kCornerMarker;
    }
    text << ";" << kLineEnd;
    int j = 0;
    for (int k = 0; k < SetCount(*this); ++k) {
        if (IsFrameRectangleSet(*this, k)) {
            text << "\t" << kCoordinateCopy << k << "." << to << "=" << kFrameRectangle << (first_frame_rectangle + j)
                 << "." << from << ";" << kLineEnd;
            ++j;
        }
    }
    return text.Take();
}

void SHADER_MERGE_TECHNIQUE::GetShaderTextTitle(bool glsl, bool pixel, CKyrelString& text) {
    Text title;
    const int sets = SetCount(*this);
    if (!pixel) {
        if (sets > 0) {
            title << kCoordinatesComment << kLineEnd;
            for (int k = 0; k < sets; ++k) {
                int slot = 0;
                int component = 0;
                if (SetPlace(*this, k, false, slot, component)) {
                    title << kCoordinateCopy << k << "="
                          << GetShaderMergeEqualRightPart(glsl, kCoordinateComponents, slot, component) << ";"
                          << kLineEnd;
                }
            }
            if (!frame_rectangles.empty()) {
                CKyrelString position;
                GetPositionName(glsl, position);
                title << kPositionCopy << ".zw=" << position << ".zw;" << kLineEnd;
                title << "if (" << position << ".x>" << kCornerMarkerTest << ")" << kLineEnd << "{" << kLineEnd
                      << GetTextUniformCoordToTimeCoord(glsl, 'z', 'x') << "}" << kLineEnd << "else" << kLineEnd << "{"
                      << kLineEnd << GetTextUniformCoordToTimeCoord(glsl, 'x', 'x') << "}" << kLineEnd << kLineEnd;
                title << "if (" << position << ".y>" << kCornerMarkerTest << ")" << kLineEnd << "{" << kLineEnd
                      << GetTextUniformCoordToTimeCoord(glsl, 'w', 'y') << "}" << kLineEnd << "else" << kLineEnd << "{"
                      << kLineEnd << GetTextUniformCoordToTimeCoord(glsl, 'y', 'y') << "}" << kLineEnd;
            }
            title << kLineEnd;
        }
        title << kLineEnd << kLineEnd;
        text = title.Take();
        return;
    }

    if (sets > 0) {
        title << kCoordinatesComment << kLineEnd;
        for (int k = 0; k < sets; ++k) {
            int slot = 0;
            int component = 0;
            if (SetPlace(*this, k, true, slot, component)) {
                title << kCoordinateCopy << k << "="
                      << GetShaderMergeEqualRightPart(glsl, kCoordinateComponents, slot, component) << ";" << kLineEnd;
            }
        }
    }
    const std::vector<VaryingCopy> copies = VaryingCopies(*this);
    if (!copies.empty()) {
        title << "// Varying" << kLineEnd;
        for (const VaryingCopy& copy : copies) {
            const SHADER_MERGE_INTERPOLATED* value = At(interpolated, copy.interpolated);
            if (value == nullptr) {
                continue;
            }
            title << GetShaderMergeVaryingName(copy.components, copy.ordinal) << "="
                  << GetShaderMergeEqualRightPart(glsl, copy.components, value->slot, value->component) << ";"
                  << kLineEnd;
        }
    }
    title << kLineEnd << kLineEnd;
    text = title.Take();
}

void SHADER_MERGE_TECHNIQUE::GetShaderTextEnd(bool glsl, CKyrelString& text) {
    (void)glsl;  // The end exists in the vertex program's dialect only.
    Text end;
    const int sets = SetCount(*this);
    if (sets > 0) {
        end << kCoordinatesComment << kLineEnd;
        for (int k = 0; k < sets; ++k) {
            int slot = 0;
            int component = 0;
            if (SetPlace(*this, k, true, slot, component)) {
                end << GetShaderTextEqualOut(Numbered(kOutputCoordinateCopy, k), kCoordinateComponents, slot, component)
                    << ";" << kLineEnd;
            }
        }
        end << kLineEnd;
    }
    if (pixel_shader != nullptr && !pixel_shader->parameters.empty()) {
        end << "// Parameters" << kLineEnd;
        const int frames = GetFrameRectangleCount();
        for (size_t j = 0; j < pixel_parameters.size(); ++j) {
            const SHADER_MERGE_INTERPOLATED* value = At(interpolated, frames + static_cast<int>(j));
            const SHADER_MERGE_DISTINCT_PARAMETER* source = At(parameters, pixel_parameters[j].distinct);
            if (value == nullptr || source == nullptr) {
                continue;
            }
            end << kOutput << GetShaderMergeVariableName(value->slot, value->component) << "=" << kInput
                << GetShaderMergeVariableName(source->slot, source->component) << ";" << kLineEnd;
        }
        end << kLineEnd << kLineEnd;
    }
    const std::vector<VaryingCopy> copies = VaryingCopies(*this);
    if (!copies.empty()) {
        end << "// Varying" << kLineEnd;
        for (const VaryingCopy& copy : copies) {
            const SHADER_MERGE_INTERPOLATED* value = At(interpolated, copy.interpolated);
            if (value == nullptr) {
                continue;
            }
            end << GetShaderTextEqualOut(GetShaderMergeVaryingName(copy.components, copy.ordinal), copy.components,
                                         value->slot, value->component)
                << ";" << kLineEnd;
        }
    }
    text = end.Take();
}

void SHADER_MERGE_TECHNIQUE::CorrectShaderText(bool glsl, bool pixel, CKyrelString& text) {
    CKyrelString name;
    bool bracketed = false;

    GetTexcoordName(glsl, pixel, false, name, bracketed);
    ReplaceIndexedVariable(name, bracketed, text, [](int k) { return Numbered(kCoordinateCopy, k); });
    if (!pixel) {
        GetTexcoordName(glsl, pixel, true, name, bracketed);
        ReplaceIndexedVariable(name, bracketed, text, [](int k) { return Numbered(kOutputCoordinateCopy, k); });
    }

    // Parameters: the vertex program reads them from the packed input, the pixel program from the
    // interpolated values that follow the frame rectangles.
    const CUniform& names = GetUniforms();
    const auto& references = pixel ? pixel_parameters : vertex_parameters;
    for (size_t j = 0; j < references.size(); ++j) {
        const SHADER_MERGE_PARAMETER_REF& reference = references[j];
        if (reference.parameter == nullptr) {
            continue;
        }
        int slot = 0;
        int component = 0;
        if (pixel) {
            const SHADER_MERGE_INTERPOLATED* value = At(interpolated, GetFrameRectangleCount() + static_cast<int>(j));
            if (value == nullptr) {
                continue;
            }
            slot = value->slot;
            component = value->component;
        } else {
            const SHADER_MERGE_DISTINCT_PARAMETER* distinct = At(parameters, reference.distinct);
            if (distinct == nullptr) {
                continue;
            }
            slot = distinct->slot;
            component = distinct->component;
        }
        const CKyrelString code_name = names.GetParamValue(*reference.parameter);
        ReplaceVariable(CKyrelString(kInput) + code_name,
                        CKyrelString(kInput) + GetShaderMergeVariableName(slot, component), text);
    }

    for (const VaryingCopy& copy : VaryingCopies(*this)) {
        ReplaceVariable(CKyrelString(pixel ? kInput : kOutput) + copy.varying->name,
                        GetShaderMergeVaryingName(copy.components, copy.ordinal), text);
    }

    if (!pixel) {
        if (!frame_rectangles.empty()) {
            GetPositionName(glsl, name);
            ReplaceVariable(name, kPositionCopy, text);
        }
    } else {
        ReplaceIndexedVariable(kTextureName, false, text, [&](int n) {
            // A texture the technique has no set for keeps its name.
            const int* slot = n < SetCount(*this) ? At(set_texture_slot, n) : nullptr;
            return slot != nullptr ? Numbered(kTexture, *slot) : CKyrelString();
        });
    }

    const CShader* shader = pixel ? pixel_shader : vertex_shader;
    if (shader != nullptr) {
        const int first = pixel ? first_pixel_constant : first_vertex_constant;
        for (size_t k = 0; k < shader->constants.size(); ++k) {
            const CKyrelString& constant_name = GetShaderMergeConstName(first + static_cast<int>(k));
            if (!constant_name.empty()) {
                ReplaceVariable(shader->constants[k].name, constant_name, text);
            }
        }
    }
}

namespace {

// The position the vertex code writes becomes a local copy, from which the back-buffer coordinates of the
// vertex are worked out before the position is written after all.
void AddPostEffect(CKyrelString& code) {
    Text head;
    head << "float4 " << kPostEffectPosition << ";" << kLineEnd << kLineEnd;
    // A plain search: the copy's name does not hold the position's, so the search can go on behind it.
    const std::string_view in = View(code);
    const std::string_view position(kOutputPosition);
    size_t copied = 0;
    for (size_t found = in.find(position); found != std::string_view::npos; found = in.find(position, copied)) {
        head << in.substr(copied, found - copied) << kPostEffectPosition;
        copied = found + position.size();
    }
    head << in.substr(copied) << kLineEnd << "float _sm_posteffect_x=SceneSize.x*(" << kPostEffectPosition << ".x/"
         << kPostEffectPosition << ".w+1)*0.5;" << kLineEnd << kOutput
         << "uv_backbuffer.x=_sm_posteffect_x/BackbufferSize.x;" << kLineEnd
         << "float _sm_posteffect_y=SceneSize.y-SceneSize.y*(" << kPostEffectPosition << ".y/" << kPostEffectPosition
         << ".w+1)*0.5;" << kLineEnd << kOutput << "uv_backbuffer.y=_sm_posteffect_y/BackbufferSize.y;" << kLineEnd
         << kOutputPosition << "=" << kPostEffectPosition << ";" << kLineEnd;
    code = head.Take();
}

}  // namespace

void SHADER_MERGE_TECHNIQUE::GetTechniqueCode(bool post_effect, bool glsl, CShaderFolder* shaders,
                                              CKyrelString& vertex_text, CKyrelString& pixel_text) {
    (void)shaders;  // The record holds its shaders already.
    const auto leaf = [&](CShader* shader, bool pixel) {
        CKyrelString code = shader != nullptr ? shader->GetCurrentShaderProfile()->text : CKyrelString();
        DeleteRem(code);
        if (post_effect && !pixel) {
            AddPostEffect(code);
        }
        CKyrelString body;
        CKyrelString rest;
        SplitMainFunction(code, body, rest);
        CorrectShaderText(glsl, pixel, body);
        CKyrelString title;
        GetShaderTextTitle(glsl, pixel, title);
        Text out;
        out << title << body;
        if (!pixel) {
            CKyrelString end;
            GetShaderTextEnd(glsl, end);
            out << end;
        }
        out << rest;
        return out.Take();
    };
    vertex_text = leaf(vertex_shader, false);
    pixel_text = leaf(pixel_shader, true);
}

}  // namespace Quenvaro
