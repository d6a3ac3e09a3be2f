// Merges a group of techniques made from arbitrary bytes: the first bytes choose the group (how many
// techniques, their set counts, layers, varyings, parameters, constants and uniforms, stored values that make
// no sense included), the rest is cut into the shaders' texts. Nothing may crash, hang or read outside a text;
// a merge either refuses and leaves every pass as it was, or gives every pass the two programs it registered.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "effect/particle_type.h"
#include "foundation/kyrel_string.h"
#include "materials/render_passes.h"
#include "materials/track_material.h"
#include "render/render_program.h"
#include "render/shader_merge.h"
#include "resources/picture_list.h"
#include "shaders/shader.h"
#include "shaders/shader_folder.h"
#include "shaders/shader_value.h"
#include "shaders/technique.h"

using namespace Quenvaro;

namespace {

// Bytes past this mark go to the texts. A large group can use up the 48 header bytes before it is
// laid out; the rest of it is then built from zero bytes, with each picked number at its lowest
// value.
constexpr size_t kHeaderSize = 48;
constexpr int kMostTechniques = 6;
constexpr int kMostLayers = 3;
// Used as a range and not as a limit: Pick(0, kMostEntries) gives 0 to 4, so a list gets four
// entries at most.
constexpr int kMostEntries = 5;
// Marks a pass the merge has not touched.
constexpr int kUntouched = 99;

// Hands out the header's bytes in sequence. Byte 0 is kept for the flags, which can be read
// repeatedly without moving on, so next_ starts at 1. Adding, removing or moving a draw changes
// what the later bytes of a saved input mean.
class Header {
public:
    Header(const uint8_t* data, size_t size) : data_(data), size_(size < kHeaderSize ? size : kHeaderSize) {}

    // Gives 0 once the header is used up, so short and empty inputs still build a complete group.
    uint8_t Byte() { return next_ < size_ ? data_[next_++] : 0; }
    bool Flag(int bit) const { return size_ > 0 && ((data_[0] >> bit) & 1) != 0; }
    // A number from `low` to `low + range - 1`, so that nonsense values come up as often as sound ones.
    int Pick(int low, int range) { return low + Byte() % range; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t next_ = 1;
};

// Traps instead of using assert, so a broken rule also stops the run in builds that define NDEBUG.
void Check(bool kept) {
    if (!kept) {
        __builtin_trap();
    }
}

// The index becomes the picture's first byte, which makes the data of each picture different. The
// caller passes the layer's number times 4 plus 0 or 1: layer 1 gets 4 and 5, layer 2 gets 8 and
// 9. With 18 layers at most the highest index is 73, which fits in the byte.
void AddPicture(CTrackMaterial& layer, int index) {
    auto record = std::make_unique<Filer>();
    record->SetDataIndirect(std::vector<unsigned char>{static_cast<unsigned char>(index), 1});
    // Computed from the stored bytes, so it must follow SetDataIndirect and come before the record
    // is moved into the list.
    record->checksum.Create(record->data.data(), record->GetDataSize());
    layer.GetPictureList().InsertFromFiler(std::move(record), -1);
}

}  // namespace

// Builds the shared particle type, values and texts first, then for each technique a pass with its
// layers, a render pass, the technique and two shaders, all joined by one record. The group is
// merged once, and the checks then depend on whether the merge refused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Header header(data, size);
    const size_t body_size = size > kHeaderSize ? size - kHeaderSize : 0;
    // For an input of 48 bytes or fewer this is an empty view at the input's end, and all texts
    // come out empty.
    const std::string_view body(reinterpret_cast<const char*>(data) + (size - body_size), body_size);

    CParticlesLib type(nullptr);
    type.mesh_count = header.Flag(1) ? 1 : 0;
    // One set of particles and one particle type serve the whole group; the techniques differ only
    // in their passes, layers and shaders.
    RENDER_PARTICLES particles;
    particles.particle_type = &type;
    particles.leaf = header.Pick(-1, 3);

    CShaderFolder shaders;
    CShaderFolder values;
    for (uint32_t id = 1; id <= 3; ++id) {
        auto value = std::make_unique<CValue>();
        value->SetID(id);
        value->type = header.Pick(-1, 13);
        value->ClearData();
        value->code_name = ("value" + std::to_string(id)).c_str();
        value->external_texture = header.Flag(2) && id == 3;
        // Value 2 has no picture while 1 and 3 name one, and value 3 may be external besides, so
        // the shaders can refer to each of these cases by id.
        value->texture.picture_list_id = id == 2 ? VARIABLE_TEXTURE::kNoPicture : id;
        values.AddItem(std::move(value), -1);
    }

    // The texts: the body cut into two per technique, and one function.
    const int n = header.Pick(1, kMostTechniques);
    std::vector<CKyrelString> texts;
    const size_t pieces = 2 * static_cast<size_t>(n) + 1;
    for (size_t i = 0; i < pieces; ++i) {
        // The pieces have equal length and never overlap; a few bytes may be left out. With 23
        // bytes and 5 pieces each is 4 long and they start at 0, 4, 9, 13 and 18, so bytes 8, 17
        // and 22 go unused.
        const std::string_view piece = body.substr(body.size() * i / pieces, body.size() / pieces);
        CKyrelString text(static_cast<int>(piece.size()));
        piece.copy(text.data(), piece.size());
        texts.push_back(text);
    }
    auto function = std::make_unique<CShader>();
    function->SetID(50);
    function->function = true;
    function->SetShaderText(texts.back());
    shaders.AddItem(std::move(function), -1);

    // The records and passes keep plain pointers to elements of these containers. A deque leaves
    // its elements in place when it grows at the end; a vector could move them and leave those
    // pointers dangling.
    std::deque<std::unique_ptr<CTrackMaterial>> layers;
    std::deque<CShader> shader_items;
    std::deque<CTechnique> techniques;
    std::deque<PASS> passes;
    std::deque<RENDER_PASS> render_passes;
    std::deque<SHADER_MERGE_TECHNIQUE> records;
    std::vector<SHADER_MERGE_TECHNIQUE*> group;
    for (int t = 0; t < n; ++t) {
        PASS& pass = passes.emplace_back();
        const int layer_count = header.Pick(0, kMostLayers + 1);
        for (int k = 0; k < layer_count; ++k) {
            auto& layer = layers.emplace_back(std::make_unique<CTrackMaterial>(nullptr));
            // One byte sets the whole layer, and the picture count shares bits with the other
            // choices. For 26, the count is 13 % 3 = 1, bit 3 adds a coordinate step, bit 4 takes
            // the coordinates of the first layer, and blending stays off.
            const uint8_t choice = header.Byte();
            layer->data.blend_typed_frames = (choice & 1) != 0;
            for (int p = 0; p < (choice >> 1) % 3; ++p) {
                AddPicture(*layer, static_cast<int>(layers.size()) * 4 + p);
            }
            if ((choice & 8) != 0) {
                layer->uv_steps[0] = [](TRANSFORM_UV*) {};
            }
            // Some sets take their coordinates from an earlier layer, some from none.
            CTrackMaterial* coordinates = (choice & 16) != 0 ? layers.front().get() : layer.get();
            // Bit 5 wins over bit 4: the set then has no coordinate layer at all. The layer that
            // bit 4 selects is the first of the whole group, which may belong to another
            // technique's pass.
            pass.layers.push_back({layer.get(), (choice & 32) != 0 ? nullptr : coordinates});
        }
        RENDER_PASS& render_pass = render_passes.emplace_back();
        render_pass.material_pass = &pass;
        render_pass.shader_copy_mode = kUntouched;

        CTechnique& technique = techniques.emplace_back();
        technique.texture_coord_count = header.Pick(-1, kMostLayers + 3);
        technique.normal = (header.Byte() & 1) != 0;
        technique.tangent_binormal = (header.Byte() & 1) != 0;
        for (int v = header.Pick(0, kMostEntries); v > 0; --v) {
            SHADER_VARYING* varying = technique.AddVarying();
            varying->type = header.Pick(-1, 6);
            // The names start again in each technique, so different techniques can declare the
            // same name with different types.
            varying->name = ("v" + std::to_string(v)).c_str();
        }

        CShader* stages[2];
        for (int stage = 0; stage < 2; ++stage) {
            CShader& shader = shader_items.emplace_back();
            shader.shader_kind = stage;
            shader.SetShaderText(texts[2 * static_cast<size_t>(t) + static_cast<size_t>(stage)]);
            for (int p = header.Pick(0, kMostEntries); p > 0; --p) {
                SHADER_PARAMETER& parameter = shader.parameters[static_cast<size_t>(shader.AddParam())];
                parameter.parameter = header.Pick(-1, 19);
                // A parameter's text is the source of the other stage: 2t + 1 for the vertex
                // shader and 2t for the pixel shader.
                parameter.text = texts[static_cast<size_t>(2 * t + 1 - stage)];
            }
            for (int c = header.Pick(0, kMostEntries); c > 0; --c) {
                SHADER_CONST* constant = shader.AddConst();
                constant->id = static_cast<uint32_t>(c);
                constant->type = header.Pick(-1, 7);
            }
            // Bits 1 to 3 refer to the values with those ids and bit 0 to the function. The byte
            // 11 gives values 1 and 3 and the function.
            const uint8_t uses = header.Byte();
            for (uint32_t id = 1; id <= 3; ++id) {
                if ((uses >> id) & 1) {
                    shader.AddVariable()->id = id;
                }
            }
            if (uses & 1) {
                shader.AddFunction()->id = 50;
            }
            stages[stage] = &shader;
        }
        technique.UpdateConstants(*stages[0]);
        technique.UpdateConstants(*stages[1]);

        SHADER_MERGE_TECHNIQUE& record = records.emplace_back();
        record.particles = &particles;
        record.pass = &render_pass;
        record.technique = &technique;
        // Only the first technique can lack its vertex shader, and its pixel shader stays in
        // place.
        record.vertex_shader = header.Flag(3) && t == 0 ? nullptr : stages[0];
        record.pixel_shader = stages[1];
        record.particle_type = &type;
        group.push_back(&record);
    }

    // Taken before the merge and compared after it on both outcomes, since a merge must not add
    // varyings to the techniques it reads or drop them.
    std::vector<size_t> varyings;
    varyings.reserve(techniques.size());
    for (const CTechnique& technique : techniques) {
        varyings.push_back(technique.varyings.size());
    }
    CShaderManager registry;
    SHADER_MERGE context;
    const bool merged =
        registry.ShaderMerge(&context, !header.Flag(4), header.Flag(5), nullptr, n, group.data(), &shaders, &values,
                             false, kShaderMergeMaxTextures, kShaderMergeMaxInterpolators);
    for (size_t t = 0; t < techniques.size(); ++t) {
        Check(techniques[t].varyings.size() == varyings[t]);
    }
    if (!merged) {
        // The registry is new for each input, so any program in it after a refusal was left behind
        // by this merge.
        Check(registry.GetCount() == 0);
        for (const RENDER_PASS& pass : render_passes) {
            Check(pass.shader_copy_mode == kUntouched && pass.vertex_program == -1);
        }
        return 0;
    }
    Check(registry.GetCount() == 2);
    for (const RENDER_PASS& pass : render_passes) {
        // All passes of the group share the same pair: program 0 for vertices and program 1 for
        // pixels.
        Check(pass.vertex_program == 0 && pass.pixel_program == 1);
        for (const RENDER_SHADER_VALUE& value : pass.shader_values) {
            // A value's slot must index the parameters gathered in the shared particles, and its
            // target must lie within the inputs the merge packed.
            Check(value.value_slot >= 0 && value.value_slot < static_cast<int>(particles.shader_params.size()));
            Check(value.target >= 0 && value.target < context.packed_input_count);
        }
        Check(pass.GetStageCount() <= kShaderMergeMaxTextures);
    }
    KYREL_SHADER description{};
    Check(registry.GetShader(0, &description) == -1 && description.length > 0);
    return 0;
}
