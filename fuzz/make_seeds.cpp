// Writes seed inputs for a fuzz target into a folder: effect files from the test builder that reach every
// kind of record, old versions included.
//   fuzz_seeds TARGET FOLDER

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "export_calls.h"
#include "support/effect_builder.h"

using namespace Quenvaro::testing;

namespace {

// Each entry pairs a file name with a change to an EffectBuilder. Nothing is built here: main
// makes a fresh builder for each entry, runs the change on it and saves the result. The first
// entry changes nothing, so its file holds the builder's default effect, which the other changes
// start from. Names must differ, or a later seed would be saved under the same path as an earlier
// one.
std::vector<std::pair<std::string, std::function<void(EffectBuilder&)>>> EffectSeeds() {
    // In the folders entry the object a method is called on is evaluated before its arguments
    // (C++17), so NextId is asked after the folder has been added.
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
             // The new type is added before its parent is looked up, and index 0 names the type
             // that was already there, so sparks becomes the child of the default type.
             t.AddParticleType("sparks").Parent(t.ParticleType(0));
         }},
    };
    // Every way of drawing a particle: ribbons of trails and beams, meshes, sorted and interpolated quads.
    constexpr int kBeam = 2;
    // The lambdas below use these constants without capturing them. That compiles because they are
    // constexpr and only their values are read; binding one to a reference would need a capture.
    constexpr int kTrail = 3;
    constexpr int kSortedByDistance = 3;
    seeds.emplace_back("draw-trails", [](EffectBuilder& b) {
        b.Template(0).ParticleType(0).Mode(kTrail);
        // Template 0 was changed in a statement of its own, so no reference to it is held while
        // this template is added. The file then has trails both with the default settings and as
        // 3D without interpolation.
        TemplateRecord& solid = b.AddTemplate("solid-trail");
        solid.Is3d();
        solid.interpolation = false;
        solid.ParticleType(0).Mode(kTrail);
    });
    seeds.emplace_back("draw-beams", [](EffectBuilder& b) {
        ParticleTypeRecord& type = b.Template(0).ParticleType(0).Mode(kBeam);
        KeyRecord last;
        last.frame = 24;
        last.xyz = {100.0, 0.0, 0.0};
        // The path has two keys: a default one, then one at frame 24 with xyz set to (100, 0, 0).
        type.path = KeyArrayRecord::Path({KeyRecord{}, last});
        type.beam_config.first_int = 5;
    });
    seeds.emplace_back("draw-meshes", [](EffectBuilder& b) {
        TemplateRecord& t = b.Template(0);
        t.Is3d();
        t.common.sorting_mode = kSortedByDistance;
        MeshEntryRecord cube;
        cube.file.file_name = "cube.mesh";
        cube.file.name = "cube.mesh";
        cube.model = MeshModelRecord::Cube(4.0f);
        cube.frame = 0;
        t.ParticleType(0).meshes.entries = {cube};
        t.ParticleType(0).meshes.materials = {{0, 0}};
    });
    seeds.emplace_back("draw-sorted", [](EffectBuilder& b) {
        b.Template(0).common.sorting_mode = 1;
        TemplateRecord& solid = b.AddTemplate("solid");
        solid.Is3d();
        solid.common.sorting_mode = kSortedByDistance;
        solid.AddParticleType("second").Number(20.0f);
    });
    // The lambda copies shape because it runs long after the loop has ended. The name carries the
    // enumerator's numeric value, so renumbering ShapeId renames the files. kCircle is left out
    // here, as the two-templates and play-steps seeds already use it.
    for (ShapeId shape : {kLine, kEllipse, kSquare, kRectangle, kImage, kText, kModel}) {
        seeds.emplace_back("shape-" + std::to_string(shape), [shape](EffectBuilder& b) { b.Template(0).Shape(shape); });
    }
    return seeds;
}

// Shader texts for the text utilities: twelve bytes that choose flags, counts and places, then the source.
std::vector<std::pair<std::string, std::string>> ShaderTextSeeds() {
    // The length must match the number of bytes written: a smaller one cuts the head short, a
    // larger one reads past the literal.
    const std::string head("\x5b\x03\x05\x02\x04\x01\x06\x02\x03\x07\x01\x02", 12);
    // The texts mix CRLF with bare line feeds and both comment styles. The pixel text closes a
    // brace it never opened, and the open text leaves the brace of Tone unclosed, although its
    // comment does end at the doubled star.
    return {
        {"vertex", head + "OUT.pos=IN.pos; // place\r\nOUT.uv0=IN.uv0*IN.p_life;\r\n/* tint */OUT.color=IN.color;"},
        {"pixel", head + "OUT.color=tex2D(tex1, IN.uv1)*IN.fade+gain; }\r\nfloat4 Grey() { return 0.5; }"},
        {"glsl", head + "gl_FragColor = texture2D(tex0, gl_TexCoord [ 0 ].xy);\n// bare line feeds\n"},
        {"open", head + "float Tone(float a,\r\n float b) { /* never closed **/ return a*b;"},
    };
}

// Technique groups for the merge: 48 bytes that choose the group, then the shaders' texts.
std::vector<std::pair<std::string, std::string>> ShaderMergeSeeds() {
    // Parentheses are needed here: with braces the string would hold two characters instead of 48
    // copies of one.
    const std::string plain(48, '\x01');
    // The rows hold 18, 18 and 12 bytes, 48 in all. One byte in the second row is zero, so without
    // the explicit length the string would stop after 26 bytes and the shader text would start too
    // early.
    const std::string mixed(
        "\x20\x03\x01\x02\x02\x07\x03\x01\x01\x02\x01\x02\x03\x02\x01\x0f\x02\x02"
        "\x01\x01\x0e\x02\x11\x05\x03\x01\x00\x02\x02\x03\x04\x02\x01\x02\x03\x01"
        "\x05\x01\x02\x02\x06\x01\x01\x02\x03\x04\x05\x06",
        48);
    // Adjacent literals join with nothing between them, so lines break only where an escape says
    // so: IN.pos.x; is followed directly by OUT.color.
    const std::string texts =
        "OUT.pos=IN.pos+IN.p_life;\r\nOUT.uv0=IN.uv0+c;\r\nOUT.v1=IN.pos.x;"
        "OUT.color=tex2D(tex0,IN.uv0)+IN.p_life+IN.v1;\r\n"
        "OUT.pos=IN.pos;\r\nOUT.uv1=IN.uv1; /* end **/ }\r\nfloat4 F(float4 a) { return a; }"
        "OUT.color=tex2D(tex1,IN.uv1); // bare\nfloat4 G() { return 1; }";
    // The first two seeds share their text and differ only in the leading 48 bytes; the last has
    // those bytes and no text at all.
    return {{"plain", plain + texts}, {"mixed", mixed + texts}, {"empty", plain}};
}

// A call sequence for the exported-call target, in its encoding: each call's byte, then its arguments.
class CallSequence {
public:
    // The comma fold appends the arguments from left to right, one byte each, so play(kCallUpdate,
    // kFirst, kNumberSixteen, 7) adds the call's byte, then 0, 6 and 7. Values must fit in a byte.
    // The argument count isn't checked: leaving one out puts the next call's byte where an
    // argument belongs.
    template <class... Arguments>
    CallSequence& operator()(Quenvaro::fuzzing::ExportCall call, Arguments... arguments) {
        bytes_.push_back(static_cast<char>(call));
        (bytes_.push_back(static_cast<char>(arguments)), ...);
        return *this;
    }
    // Moves the bytes out, so this must be the last use of a sequence; each seed below starts its
    // own.
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

// Short call sequences that reach each family with live handles: a handle byte 0 picks the first live handle
// of its kind, 1 the second; numbers are picked by their index in the target's table.
std::vector<std::pair<std::string, std::string>> ExportCallSeeds() {
    using namespace Quenvaro::fuzzing;
    constexpr uint8_t kFirst = 0;
    constexpr uint8_t kSecond = 1;
    constexpr uint8_t kGiven = 0;  // a record, not null
    constexpr uint8_t kNumberOne = 1;
    constexpr uint8_t kNumberHalf = 3;
    constexpr uint8_t kNumberSixteen = 6;
    constexpr uint8_t kNumberThousand = 10;
    constexpr uint8_t kNumberNaN = 20;
    constexpr uint8_t kBadZero = kBadHandle;
    // Values of the interface's own enumerations, and indices into the target's name table.
    constexpr uint8_t kColourAbgr = 0;
    constexpr uint8_t kColourRgba = 3;
    constexpr uint8_t kSphere = 3;
    constexpr uint8_t kWriting = 1;
    constexpr uint8_t kCollision = 3;
    constexpr uint8_t kBounce = 3;
    constexpr uint8_t kFountainName = 0;
    constexpr uint8_t kFolderName = 2;
    constexpr uint8_t kSparksName = 4;
    constexpr uint8_t kTrailName = 5;
    constexpr uint8_t kPictureName = 10;
    // Appends prepare, fill and portions, in that order, to the caller's sequence, always for the
    // first handle.
    const auto draw = [&](CallSequence& calls, uint8_t arrays_plus_one, uint8_t colours) {
        calls(kCallPrepare, kFirst, kFirst, arrays_plus_one, colours, 1, 1, kGiven);
        calls(kCallFill, kFirst);
        calls(kCallPortions, kFirst, kGiven);
    };
    std::vector<std::pair<std::string, std::string>> seeds;

    // The walk stands between lock and unlock, and drawing starts only after the unlock.
    CallSequence play;
    play(kCallOpenFileInMemory, kGiven, kEffectFountain);
    play(kCallLoadEmitter, kFirst, kFountainName);
    play(kCallUpdate, kFirst, kNumberSixteen, 7);
    play(kCallEvents, kGiven);
    play(kCallLock, kFirst, 1);
    play(kCallWalk, kGiven, 1);
    play(kCallUnlock);
    draw(play, 9, kColourAbgr);
    play(kCallUnloadEmitter, kFirst);
    play(kCallDestroyAll);
    seeds.emplace_back("play-and-draw", play.Take());

    CallSequence folder;
    folder(kCallOpenFileInMemory, kGiven, kEffectFountain);
    folder(kCallLoadEmitter, kFirst, kFolderName);
    folder(kCallDuplicateEmitter, kFirst);
    folder(kCallUpdate, kSecond, kNumberThousand, 2);
    folder(kCallUnloadEmitter, kFirst);
    folder(kCallUpdate, kSecond, kNumberSixteen, 1);
    folder(kCallReadSettings, kSecond, kGiven);
    // The bad handle and the not-a-number index come late, so only the draw follows this call.
    folder(kCallUpdate, kBadZero, kNumberNaN, 0);
    draw(folder, 2, kColourRgba);
    seeds.emplace_back("folder-and-duplicate", folder.Take());

    CallSequence physics;
    physics(kCallOpenFileInMemory, kGiven, kEffectScene);
    physics(kCallLoadEmitter, kFirst, kSparksName);
    // A sphere: type, radius, no triangles (one unread), a record, cell 8, the place, the records.
    physics(kCallCreateObstacle, kSphere, kNumberThousand, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kGiven, 9, 0, 0, 0, kGiven,
            kGiven);
    physics(kCallCreateWind, kNumberOne, 0, 0, kNumberThousand, kGiven);
    // Here the action is created and the update runs between lock and unlock, unlike in the first
    // sequence. The obstacle and wind are created earlier, so they exist when the update runs.
    physics(kCallLock, kFirst, 1);
    physics(kCallCreateAction, kCollision, kFirst, kBounce, kNumberOne, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1,
            1, kGiven);
    physics(kCallUpdate, kFirst, kNumberSixteen, 7);
    physics(kCallEvents, kGiven);
    physics(kCallParticleProperty, kFirst, 2, 1, kNumberThousand);
    physics(kCallUnlock);
    draw(physics, 9, kColourAbgr);
    physics(kCallDestroyPhysicObject, 0, kFirst);
    seeds.emplace_back("scene-physics", physics.Take());

    CallSequence state;
    state(kCallOpenFileInMemory, kGiven, kEffectScene);
    state(kCallLoadEmitter, kFirst, kTrailName);
    state(kCallUpdate, kFirst, kNumberSixteen, 3);
    state(kCallMoveWithTail, kFirst, kNumberThousand, 0, 0, 0, kGiven);
    // A position key: time, position, two handles, scale, turns, rotation, opacity, the record.
    state(kCallCreateKey, kFirst, 0, kNumberThousand, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, kGiven);
    state(kCallStreamOpenMemory, kWriting, 0);
    state(kCallSaveState, kFirst, 0, kFirst);
    // The same name is loaded again, so the saved state goes into a second emitter of the same
    // effect.
    state(kCallLoadEmitter, kFirst, kTrailName);
    state(kCallLoadState, kSecond, 0, kFirst);
    state(kCallUpdate, kSecond, kNumberSixteen, 2);
    draw(state, 9, kColourAbgr);
    seeds.emplace_back("tail-keys-state", state.Take());

    CallSequence atlases;
    atlases(kCallOpenFileInMemory, kGiven, kEffectGraphics);
    atlases(kCallLoadEmitter, kFirst, kPictureName);
    // A second file is opened before the next load, whose kSecond then picks that file.
    atlases(kCallOpenFileInMemory, kGiven, kEffectFountain);
    atlases(kCallLoadEmitter, kSecond, kFountainName);
    atlases(kCallCreateAtlases, kFirst, 5, 5, 2, kNumberHalf);
    atlases(kCallAtlasChanges, kFirst, 1);
    atlases(kCallUnloadEmitter, kFirst);
    // Asked again after the unload, to cover changes both with and without that emitter.
    atlases(kCallAtlasChanges, kFirst, 1);
    seeds.emplace_back("atlases", atlases.Take());
    return seeds;
}

/// folder/name.extension
std::string SeedPath(const std::string& folder, const std::string& name, const char* extension) {
    // With folder out, name items and extension .kyr this gives out/items.kyr. The folder must
    // already exist for the text seeds, since fopen doesn't create it.
    std::string path = folder;
    path.append("/").append(name).append(extension);
    return path;
}

}  // namespace

// Returns 2 for a wrong argument count, 1 at the first file that can't be written, and 0
// otherwise. Seeds written before a failure stay in the folder.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TARGET FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[2];
    const std::string target = argv[1];
    // Three targets take text seeds; any other name falls through to the effect files below.
    if (target == "shader_text_fuzz" || target == "shader_merge_fuzz" || target == "export_calls_fuzz") {
        const auto seeds = target == "shader_text_fuzz"    ? ShaderTextSeeds()
                           : target == "shader_merge_fuzz" ? ShaderMergeSeeds()
                                                           : ExportCallSeeds();
        for (const auto& [name, text] : seeds) {
            // Binary mode keeps line feeds and control bytes exactly as built; text mode on
            // Windows would turn each line feed into CRLF.
            FILE* file = std::fopen(SeedPath(folder, name, ".txt").c_str(), "wb");
            // With an item size of 1, fwrite returns the bytes written, so a short write counts as
            // a failure too.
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
        // A new builder for each seed keeps one change from leaking into the next file.
        EffectBuilder builder;
        change(builder);
        if (!builder.SaveTo(SeedPath(folder, name, ".kyr"))) {
            std::fprintf(stderr, "cannot write %s/%s.kyr\n", folder.c_str(), name.c_str());
            return 1;
        }
        ++written;
    }
    // The seed list lives only as long as the loop, hence the separate count: 11 listed entries, 4
    // draw seeds and 7 shapes make 22.
    std::printf("%d seeds for %s in %s\n", written, argv[1], folder.c_str());
    return 0;
}
