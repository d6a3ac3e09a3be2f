// Runs every shader text utility, the code of a single shader and a technique's code inside a merged program
// over arbitrary text. The first bytes choose the flags, counts and positions; the rest is the text, which
// also serves as shader source, function source and names. Nothing may crash, hang, read outside a text or
// break the few things every result must keep: the cuts of a split add up to the text, the comment remover
// ends with its two line ends, and a search reports a place where its name stands.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/kyrel_string.h"
#include "render/shader_merge.h"
#include "shaders/shader.h"
#include "shaders/shader_folder.h"
#include "shaders/shader_text.h"
#include "shaders/shader_texture.h"
#include "shaders/shader_value.h"
#include "shaders/technique.h"

using namespace Quenvaro;

namespace {

// Only the text starts after these bytes. The header reader is not limited to them and goes on
// into the text when more numbers are drawn.
constexpr size_t kHeaderSize = 12;
// Counts stay small enough that a generated text stays in proportion to the input.
constexpr int kMostCount = 9;

// Byte 0 holds the flags and is never handed out as a number, so one flag can steer several
// utilities at once. The other bytes are drawn in sequence by all the functions below, which share
// one reader.
class Header {
public:
    Header(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Gives 0 after the last byte. Small then returns -2, so loops that count down from it do not
    // run.
    uint8_t Byte() { return next_ < size_ ? data_[next_++] : 0; }
    bool Flag(int bit) const { return size_ > 0 && ((data_[0] >> bit) & 1) != 0; }
    // A small number from -2 up, for counts, slots and components.
    int Small() { return static_cast<int>(Byte() % (kMostCount + 3)) - 2; }
    // A position around the text, also before and beyond it.
    int Position(int length) { return static_cast<int>(static_cast<int8_t>(Byte())) + (Flag(7) ? length : 0); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t next_ = 1;
};

// Copies by length, so zero bytes inside the input stay part of the text. View likewise takes the
// stored length and does not stop at the first zero.
CKyrelString Counted(std::string_view bytes) {
    CKyrelString text(static_cast<int>(bytes.size()));
    bytes.copy(text.data(), bytes.size());
    return text;
}

std::string_view View(const CKyrelString& text) {
    return {text.c_str(), static_cast<size_t>(text.length())};
}

void Check(bool kept) {
    if (!kept) {
        __builtin_trap();
    }
}

// The name is cut out of the text itself, so that searches often have something to find. The cut
// may start outside the text and may be empty, and the search start may lie outside it too.
void Searches(Header& h, const CKyrelString& text) {
    const int length = text.length();
    const int from = h.Position(length);
    const CKyrelString name = text.Mid(from, h.Byte() % 16);
    const int start = h.Position(length);
    int pos = 0;
    if (FindVariable(name, text, start, pos)) {
        // A negative pos would turn into a huge offset in the cast and make substr throw, which
        // ends the run as a failed check does.
        Check(pos >= start && View(text).substr(static_cast<size_t>(pos), View(name).size()) == View(name));
        Check(IsPossibleCharsAroundVariable(pos, name.length(), text));
    } else {
        Check(pos == -1);
    }
    int use_length = 0;
    const int index = FindVariable(name, h.Flag(3), text, start, pos, use_length);
    if (index >= 0) {
        // This overload also reports the length of the whole use, which must be longer than the
        // name and end within the text. For a name of 3 characters at position 4, use_length must
        // be at least 4.
        Check(pos >= start && use_length > name.length() && pos + use_length <= length);
        Check(View(text).substr(static_cast<size_t>(pos), View(name).size()) == View(name));
    } else {
        Check(pos == -1 && use_length == 0);
    }
    // The lowest position the reader can produce is -128, so a lower result would mean the search
    // moved backwards from its start.
    Check(IgnoreSpaces(h.Position(length), text) >= -128);
    (void)IsPossibleCharsAroundVariable(h.Position(length), h.Small(), text);
}

// Each utility that changes its argument gets its own copy, so the checks can compare the result
// with the untouched text.
void Edits(Header& h, const CKyrelString& text) {
    CKyrelString stripped = text;
    DeleteRem(stripped);
    // The four extra characters are the two line ends. An empty text must therefore come out as
    // exactly those four.
    Check(stripped.length() <= text.length() + 4 && View(stripped).ends_with("\r\n\r\n"));

    CKyrelString body;
    CKyrelString rest;
    SplitMainFunction(text, body, rest);
    // Nothing may be lost or added at the cut, and when there is a second part it has to begin
    // with the closing brace.
    Check(body.length() + rest.length() == text.length() && (rest.empty() || rest[0] == '}'));

    CKyrelString changed = text;
    const CKyrelString replacement = text.Left(h.Byte() % 8);
    // The position may lie outside the text and the length to replace runs from -8 to 36. Whatever
    // they are, the return value is the replacement's length, and the text grows by no more than
    // that.
    Check(ChangeText(replacement, h.Position(text.length()), h.Small() * 4, changed) == replacement.length());
    Check(changed.length() <= text.length() + replacement.length());
}

// Results are thrown away here; the calls only have to survive counts, slots and components from
// -2 to 9, negative ones included.
void PackedTexts(Header& h, const CKyrelString& name) {
    const bool glsl = h.Flag(0);
    const int count = h.Small();
    int slot = h.Small();
    int component = h.Small();
    (void)GetShaderMergeVariableNameLastChar(component);
    (void)GetShaderMergeVariableName(slot, component);
    (void)GetShaderMergeIDName(glsl, h.Flag(2));
    (void)GetShaderMergeVaryingName(count, slot);
    (void)GetShaderMergeEqualRightPart(glsl, count, slot, component);
    (void)GetShaderTextEqualIn(glsl, name, count, slot, component);
    (void)GetShaderTextEqualOut(name, count, slot, component);
    IncShaderMergeVariableName(slot, component);
    CKyrelString declarations = name;
    GetShaderMergeStructText(glsl, count * 3, declarations);
    (void)GetVariableTypeName(glsl, count);
    CKyrelString texcoord;
    bool bracketed = false;
    GetTexcoordName(glsl, h.Flag(1), h.Flag(2), texcoord, bracketed);
    GetPositionName(glsl, texcoord);
    (void)CompareTracks(nullptr, nullptr);
}

// One shader of each kind and a function, all with the text as their source, and a technique whose stored
// values come from the header.
void SingleShaderCode(Header& h, const CKyrelString& text) {
    // The folders hold just value 5 and function 7. The shaders also ask for function 8, which
    // does not exist, and for a value with an arbitrary id, so failed lookups are exercised as
    // well.
    CShaderFolder shaders;
    CShaderFolder values;
    auto value = std::make_unique<CValue>();
    value->SetID(5);
    value->type = h.Small() + 2;
    value->code_name = text.Left(12);
    value->predeclared = h.Flag(4);
    values.AddItem(std::move(value), -1);

    auto function = std::make_unique<CShader>();
    function->SetID(7);
    function->function = true;
    function->name = text.Right(10);
    function->SetShaderText(text);
    shaders.AddItem(std::move(function), -1);

    CTechnique technique;
    technique.normal = h.Flag(1);
    technique.colour = h.Flag(2);
    technique.tangent_binormal = h.Flag(3);
    // Without flag 5 the count is over a billion. Code that wrote something for each coordinate
    // without a limit of its own would hang or run out of memory here.
    technique.texture_coord_count = h.Flag(5) ? h.Small() * 3 : 1 << 30;
    SHADER_VARYING& varying = *technique.AddVarying();
    varying.type = h.Small();
    varying.name = text.Mid(3, 6);

    // Each kind gets a new shader, while the technique and folders are shared. Without flag 6 the
    // code is built with no technique.
    for (int kind : {kVertexShader, kPixelShader}) {
        CShader shader;
        shader.shader_kind = kind;
        shader.current_profile_id = static_cast<uint32_t>(h.Byte() % 6);
        shader.SetShaderText(text);
        shader.AddVariable()->id = 5;
        shader.AddVariable()->id = h.Byte();
        shader.AddFunction()->id = 7;
        shader.AddFunction()->id = 8;
        const int parameter = shader.AddParam();
        shader.parameters[static_cast<size_t>(parameter)].parameter = h.Small() * 2;
        shader.parameters[static_cast<size_t>(parameter)].text = text.Left(5);
        SHADER_CONST& constant = *shader.AddConst();
        constant.type = h.Small();
        constant.name = text.Mid(1, 4);
        (void)shader.GetShaderCode(h.Flag(6) ? &technique : nullptr, &shaders, &values);
        (void)shader.GetFunctionDeclarationText();
    }

    SHADER_TEXTURE sampler;
    sampler.address_u = h.Small();
    sampler.address_v = h.Small();
    // Held in 32 unsigned bits because shifting a promoted byte of 128 or more by 24 would reach
    // the sign bit of an int. Bytes 0x80 and 0x10 give the colour 0x80000010.
    const uint32_t alpha = h.Byte();
    sampler.border_colour = alpha << 24 | h.Byte();
    sampler.filtering = h.Flag(1);
    // Negative picks wrap in the cast, so -2 becomes 4294967294 and the filters also see values
    // far above any small range.
    sampler.mag_filter = static_cast<uint32_t>(h.Small());
    sampler.min_filter = static_cast<uint32_t>(h.Small());
    sampler.mip_mapping = h.Flag(2);
    sampler.mip_filter = static_cast<uint32_t>(h.Small());
    (void)sampler.GetShaderText(h.Small());
}

// A technique laid out from the header, whatever its lists hold, and its code built from the text.
void TechniqueCode(Header& h, const CKyrelString& text) {
    CShader vertex;
    CShader pixel;
    pixel.shader_kind = kPixelShader;
    vertex.SetShaderText(text);
    pixel.SetShaderText(text);
    CTechnique technique;
    SHADER_MERGE_TECHNIQUE record;
    record.technique = &technique;
    record.vertex_shader = &vertex;
    record.pixel_shader = &pixel;
    // The record later stores the address of this parameter. Adding another parameter to the same
    // shader after this line could move it and leave that pointer dangling.
    SHADER_PARAMETER& vertex_parameter = vertex.parameters[static_cast<size_t>(vertex.AddParam())];
    vertex_parameter.parameter = h.Small() * 2;
    vertex_parameter.text = text.Left(4);
    SHADER_PARAMETER& pixel_parameter = pixel.parameters[static_cast<size_t>(pixel.AddParam())];
    pixel_parameter.parameter = 16;
    pixel_parameter.text = text.Mid(2, 3);
    vertex.AddConst()->name = text.Right(3);
    pixel.AddConst()->name = text.Mid(4, 2);
    for (int i = h.Small(); i > 0; --i) {
        SHADER_VARYING& varying = *technique.AddVarying();
        varying.type = h.Small();
        varying.name = text.Mid(i, 3);
    }

    // Drawn apart from the loop count below, so the record may claim 9 sets while its lists hold
    // 2, or a negative number while they are filled.
    record.set_count = h.Small();
    for (int k = h.Small(); k > 0; --k) {
        record.set_texture_slot.push_back(h.Small());
        // The complement turns the range -2 to 9 into 1 down to -10; a 3 becomes -4. The remainder
        // keeps the bit inside the flag byte, since k can reach 9.
        record.set_coordinate_reference.push_back(h.Flag(k % 8) ? ~h.Small() : h.Small());
        record.set_coordinate_position.push_back(h.Small());
        record.coordinates.push_back({h.Small(), h.Small(), nullptr, 0});
        record.interpolated.push_back({h.Small(), h.Small(), 0, h.Small()});
    }
    if (h.Flag(4)) {
        // The list has either no entry or a single null one, while the first index drawn next runs
        // from -2 to 9 and often lies outside it.
        record.frame_rectangles.push_back(nullptr);
    }
    record.first_frame_rectangle = h.Small();
    record.first_vertex_constant = h.Small() * 5;
    record.first_pixel_constant = h.Small();
    record.vertex_parameters.push_back({&vertex_parameter, h.Small()});
    record.pixel_parameters.push_back({&pixel_parameter, h.Small()});
    // The same vertex parameter is listed here and in vertex_parameters, with slots drawn
    // separately, so the two entries can contradict each other.
    record.parameters.push_back({h.Small(), h.Small(), &vertex_parameter, true, true, 0});

    CKyrelString vertex_text;
    CKyrelString pixel_text;
    record.GetTechniqueCode(h.Flag(5), h.Flag(0), nullptr, vertex_text, pixel_text);
}

}  // namespace

// The five stages draw from one reader, so their order is part of the input format: swapping two
// of them, or adding a draw to one, gives saved inputs another meaning. The text is const and
// reaches each stage unchanged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Header h(data, size);
    // An input shorter than the header leaves an empty text, which each stage still has to handle.
    const size_t skip = size < kHeaderSize ? size : kHeaderSize;
    const CKyrelString text = Counted({reinterpret_cast<const char*>(data) + skip, size - skip});
    Searches(h, text);
    Edits(h, text);
    PackedTexts(h, text.Left(8));
    SingleShaderCode(h, text);
    TechniqueCode(h, text);
    return 0;
}
