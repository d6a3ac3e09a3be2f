#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "effect/particle_type.h"
#include "materials/render_passes.h"
#include "materials/track_material.h"
#include "render/render_program.h"
#include "render/shader_merge.h"
#include "resources/picture_list.h"
#include "shaders/shader.h"
#include "shaders/shader_folder.h"
#include "shaders/shader_value.h"
#include "shaders/technique.h"

namespace Quenvaro::testing {

/// A group of technique passes of one particle type, made by hand, and a registry of its own to merge them
/// into, so that each test sees exactly the programs it registers.
class MergeGroup {
public:
    MergeGroup() : type_(nullptr) { particles_.particle_type = &type_; }

    /// A texture layer drawn from pages shared by all opaque frames; with `pictures` one, its frame is a fixed
    /// rectangle the vertex program can compute.
    CTrackMaterial* Layer(int pictures = 0) {
        auto layer = std::make_unique<CTrackMaterial>(nullptr);
        layer->data.blend_typed_frames = false;
        for (int i = 0; i < pictures; ++i) {
            auto record = std::make_unique<Filer>();
            record->name = ("p" + std::to_string(layers_.size()) + "_" + std::to_string(i)).c_str();
            const std::vector<unsigned char> bytes{static_cast<unsigned char>(layers_.size()),
                                                   static_cast<unsigned char>(i)};
            record->SetDataIndirect(bytes);
            record->checksum.Create(record->data.data(), record->GetDataSize());
            layer->GetPictureList().InsertFromFiler(std::move(record), -1);
        }
        layers_.push_back(std::move(layer));
        return layers_.back().get();
    }

    /// A technique pass whose shaders have the given bodies and whose pass draws `layers` (each layer its own
    /// coordinates); answers the technique, whose sets default to the layer count.
    CTechnique& Add(const std::string& vertex_body, const std::string& pixel_body,
                    const std::vector<CTrackMaterial*>& layers = {}) {
        CShader& vertex = shaders_.emplace_back();
        vertex.shader_kind = kVertexShader;
        vertex.name = ("vs" + std::to_string(records_.size())).c_str();
        vertex.SetShaderText(vertex_body.c_str());
        CShader& pixel = shaders_.emplace_back();
        pixel.shader_kind = kPixelShader;
        pixel.name = ("ps" + std::to_string(records_.size())).c_str();
        pixel.SetShaderText(pixel_body.c_str());
        CTechnique& technique = techniques_.emplace_back();
        technique.colour = false;
        technique.texture_coord_count = static_cast<int>(layers.size());
        PASS& pass = passes_.emplace_back();
        for (CTrackMaterial* layer : layers) {
            pass.layers.push_back({layer, layer});
        }
        RENDER_PASS& render_pass = render_passes_.emplace_back();
        render_pass.material_pass = &pass;
        render_pass.pass_number = static_cast<int>(records_.size());
        SHADER_MERGE_TECHNIQUE& record = records_.emplace_back();
        record.particles = &particles_;
        record.pass = &render_pass;
        record.technique = &technique;
        record.vertex_shader = &vertex;
        record.pixel_shader = &pixel;
        record.particle_type = &type_;
        record.pass_number = render_pass.pass_number;
        return technique;
    }

    CShader& VertexShader(int i) { return *records_[static_cast<size_t>(i)].vertex_shader; }
    CShader& PixelShader(int i) { return *records_[static_cast<size_t>(i)].pixel_shader; }
    RENDER_PASS& Pass(int i) { return *records_[static_cast<size_t>(i)].pass; }
    SHADER_MERGE_TECHNIQUE& Record(int i) { return records_[static_cast<size_t>(i)]; }
    int Count() const { return static_cast<int>(records_.size()); }

    static void AddParameter(CShader& shader, int parameter, const char* text = "") {
        SHADER_PARAMETER& entry = shader.parameters[static_cast<size_t>(shader.AddParam())];
        entry.parameter = parameter;
        entry.text = text;
    }

    /// A value of the group's library that shaders can read as a uniform.
    CValue& Value(uint32_t id, int type, const char* code_name) {
        auto value = std::make_unique<CValue>();
        value->SetID(id);
        value->type = type;
        value->ClearData();
        value->code_name = code_name;
        CValue& result = *value;
        values.AddItem(std::move(value), -1);
        return result;
    }

    /// A function of the group's library.
    CShader& Function(uint32_t id, const char* text) {
        auto function = std::make_unique<CShader>();
        function->SetID(id);
        function->function = true;
        function->SetShaderText(text);
        CShader& result = *function;
        shaders.AddItem(std::move(function), -1);
        return result;
    }

    /// Merges every pass added, or the `n` from `first`, as the emitter's driver does.
    bool Merge(bool post_effect = false, int first = 0, int n = -1) {
        pointers_.clear();
        for (SHADER_MERGE_TECHNIQUE& record : records_) {
            pointers_.push_back(&record);
        }
        if (n < 0) {
            n = Count() - first;
        }
        return registry.ShaderMerge(&context, true, post_effect, emitter, n, pointers_.data() + first, &shaders,
                                    &values, false, kShaderMergeMaxTextures, kShaderMergeMaxInterpolators);
    }

    std::string VertexText(int i = 0) const { return ProgramText(records_[static_cast<size_t>(i)].vertex_program); }
    std::string PixelText(int i = 0) const { return ProgramText(records_[static_cast<size_t>(i)].pixel_program); }

    CShaderManager registry;
    SHADER_MERGE context;
    /// The emitter whose leaves own the variables that constants follow; none by default.
    CKyrelEmitter* emitter = nullptr;
    CShaderFolder shaders;
    CShaderFolder values;

private:
    std::string ProgramText(int index) const {
        const SHADER_API* program = registry.GetProgram(index);
        return program != nullptr ? std::string(program->text.c_str(), static_cast<size_t>(program->length)) : "";
    }

    CParticlesLib type_;
    RENDER_PARTICLES particles_;
    std::vector<std::unique_ptr<CTrackMaterial>> layers_;
    std::deque<CShader> shaders_;
    std::deque<CTechnique> techniques_;
    std::deque<PASS> passes_;
    std::deque<RENDER_PASS> render_passes_;
    std::deque<SHADER_MERGE_TECHNIQUE> records_;
    std::vector<SHADER_MERGE_TECHNIQUE*> pointers_;
};

}  // namespace Quenvaro::testing
