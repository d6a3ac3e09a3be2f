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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TARGET FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[2];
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
