// Writes seed inputs for a fuzz target into a folder: effect files from the test builder that reach every
// kind of record, old versions included.
//   fuzz_seeds TARGET FOLDER

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/effect_builder.h"

using namespace Quenvaro::testing;

namespace {

std::vector<std::pair<std::string, std::function<void(EffectBuilder&)>>> EffectSeeds() {
    std::vector<std::pair<std::string, std::function<void(EffectBuilder&)>>> seeds = {
        {"fountain", [](EffectBuilder&) {}},
        {"two-templates", [](EffectBuilder& b) { b.AddTemplate("second").Shape(kCircle); }},
        {"folders", [](EffectBuilder& b) { b.AddFolder("inner").AddTemplate("nested", b.NextId()); }},
        {"items",
         [](EffectBuilder& b) {
             b.AddGraphics(kGraphicsPicture, "picture");
             b.AddGraphics(kGraphicsText, "text");
             b.AddGraphics(kGraphicsModel, "model");
             b.AddObstacle("wall");
             b.AddWind("breeze");
             b.AddCamera("eye");
         }},
        {"attached", [](EffectBuilder& b) { b.Template(0).Attach("near", b.NextId()); }},
        {"old-header", [](EffectBuilder& b) { b.HeaderVersion(3); }},
        {"old-template", [](EffectBuilder& b) { b.Template(0).Version(5); }},
        {"old-type", [](EffectBuilder& b) { b.Template(0).ParticleType(0).Version(12); }},
        {"play-loops",
         [](EffectBuilder& b) {
             b.Template(0).Duration(400).Loop(1);
             b.AddTemplate("held").Duration(300).Loop(2).Is3d();
         }},
        {"play-steps",
         [](EffectBuilder& b) {
             TemplateRecord& t = b.Template(0);
             t.interpolation = false;
             t.batch = false;
             t.sub_step_factor = 2.5f;
             t.Shape(kCircle);
         }},
        {"play-children",
         [](EffectBuilder& b) {
             TemplateRecord& t = b.Template(0);
             t.AddParticleType("sparks").Parent(t.ParticleType(0));
         }},
    };
    for (ShapeId shape : {kLine, kEllipse, kSquare, kRectangle, kImage, kText, kModel}) {
        seeds.emplace_back("shape-" + std::to_string(shape), [shape](EffectBuilder& b) { b.Template(0).Shape(shape); });
    }
    return seeds;
}

// Shader texts for the text utilities: twelve bytes that choose flags, counts and places, then the source.
std::vector<std::pair<std::string, std::string>> ShaderTextSeeds() {
    const std::string head("\x5b\x03\x05\x02\x04\x01\x06\x02\x03\x07\x01\x02", 12);
    return {
        {"vertex", head + "OUT.pos=IN.pos; // place\r\nOUT.uv0=IN.uv0*IN.p_life;\r\n/* tint */OUT.color=IN.color;"},
        {"pixel", head + "OUT.color=tex2D(tex1, IN.uv1)*IN.fade+gain; }\r\nfloat4 Grey() { return 0.5; }"},
        {"glsl", head + "gl_FragColor = texture2D(tex0, gl_TexCoord [ 0 ].xy);\n// bare line feeds\n"},
        {"open", head + "float Tone(float a,\r\n float b) { /* never closed **/ return a*b;"},
    };
}

// Technique groups for the merge: 48 bytes that choose the group, then the shaders' texts.
std::vector<std::pair<std::string, std::string>> ShaderMergeSeeds() {
    const std::string plain(48, '\x01');
    const std::string mixed(
        "\x20\x03\x01\x02\x02\x07\x03\x01\x01\x02\x01\x02\x03\x02\x01\x0f\x02\x02"
        "\x01\x01\x0e\x02\x11\x05\x03\x01\x00\x02\x02\x03\x04\x02\x01\x02\x03\x01"
        "\x05\x01\x02\x02\x06\x01\x01\x02\x03\x04\x05\x06",
        48);
    const std::string texts =
        "OUT.pos=IN.pos+IN.p_life;\r\nOUT.uv0=IN.uv0+c;\r\nOUT.v1=IN.pos.x;"
        "OUT.color=tex2D(tex0,IN.uv0)+IN.p_life+IN.v1;\r\n"
        "OUT.pos=IN.pos;\r\nOUT.uv1=IN.uv1; /* end **/ }\r\nfloat4 F(float4 a) { return a; }"
        "OUT.color=tex2D(tex1,IN.uv1); // bare\nfloat4 G() { return 1; }";
    return {{"plain", plain + texts}, {"mixed", mixed + texts}, {"empty", plain}};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TARGET FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[2];
    const std::string target = argv[1];
    if (target == "shader_text_fuzz" || target == "shader_merge_fuzz") {
        const auto seeds = target == "shader_text_fuzz" ? ShaderTextSeeds() : ShaderMergeSeeds();
        for (const auto& [name, text] : seeds) {
            FILE* file = std::fopen((folder + "/" + name + ".txt").c_str(), "wb");
            if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
                std::fprintf(stderr, "cannot write %s/%s.txt\n", folder.c_str(), name.c_str());
                return 1;
            }
            std::fclose(file);
        }
        std::printf("%zu seeds for %s in %s\n", seeds.size(), argv[1], folder.c_str());
        return 0;
    }
    int written = 0;
    for (const auto& [name, change] : EffectSeeds()) {
        EffectBuilder builder;
        change(builder);
        if (!builder.SaveTo(folder + "/" + name + ".kyr")) {
            std::fprintf(stderr, "cannot write %s/%s.kyr\n", folder.c_str(), name.c_str());
            return 1;
        }
        ++written;
    }
    std::printf("%d seeds for %s in %s\n", written, argv[1], folder.c_str());
    return 0;
}
