/*
 * Checks that compiled vertex layouts write the right bytes into buffers owned by the host. A
 * random scene supplies geometry, matrices, particle data and texture layers; the layout first
 * transforms into shared scratch arrays and then copies from there into the host's streams. The
 * tests compute the same vertices straight from the sets and compare whole buffers, so bytes that
 * should stay untouched are checked too. Both copies work from one request, and the second depends
 * on what the first left in the scratch. Further tests cover missing sets, an explicit vertex
 * order, reuse of transformed coordinates, long lives, area and the growth of the scratch.
 */
#include "models/vertex_layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/axis.h"
#include "models/mesh_builder.h"
#include "models/mesh_copy.h"
#include "models/model.h"

namespace Quenvaro {
namespace {

using testing::ModelWithOneObject;
using testing::ObjectBuilder;
using testing::TestRandom;

// Fills bytes nobody has written yet, so a stray write shows up as a difference.
constexpr unsigned char kGuard = 0xA5;
// An interleaved host vertex of odd size, with the attributes at odd offsets.
constexpr int kStride = 47;
// The attributes leave gaps on purpose. Three floats from 27 end at byte 39 and the colour starts
// at 43, so a fourth tangent float would overwrite four guard bytes and be noticed. The colour
// ends exactly at the stride of 47.
constexpr int kPositionAt = 1;
constexpr int kNormalAt = 14;
constexpr int kTangentAt = 27;
constexpr int kColourAt = 43;
// Counted in floats, unlike the interleaved stride, which is in bytes. One float in three is
// written and the other two must stay guards.
constexpr int kUVStride = 3;
constexpr int kUVStreams = 4;
// Writing starts at vertex 3 and leaves 2 vertices at the end, so a copy that ignores the first
// vertex or runs too far touches guards.
constexpr int kFirstVertex = 3;
constexpr int kSpareVertices = 2;

/// A texture layer: without a transform it only mirrors; with one it scales u, moves it by the time and
/// moves v by the frame's first placement word. Its frame choice cycles through three frames by the seed.
class FakeLayer final : public MeshTextureLayer {
public:
    explicit FakeLayer(bool transforms) : transforms_(transforms) {}

    // Records age and life so that a test can see what was passed in. The seed is made unsigned
    // first, because a negative one would give a negative remainder and no valid frame.
    int GetTextureFrame(unsigned int age, unsigned int life, int seed) override {
        last_age = age;
        last_life = life;
        return static_cast<int>(static_cast<unsigned int>(seed) % 3u);
    }
    // One flag drives both answers, so the layer that transforms is also the one that measures its
    // time over the life.
    bool HasUVTransform() const override { return transforms_; }
    bool MeasuresTimeOverLife() const override { return transforms_; }
    void TransformUV(TRANSFORM_UV*, unsigned int time, int count, const int* map, const CPointVector* uvs,
                     CPointVector* out, const MESH_TEXTURE_FRAME& frame) override {
        // Counts calls, not coordinates, which is how a test tells a reused result from a new one.
        ++transforms;
        for (int i = 0; i < count; ++i) {
            // The map names the values the part uses, and a result goes to the same index it was
            // read from. Other entries of the output stay as they were.
            out[map[i]] = Expected(uvs[map[i]], time, frame);
        }
    }
    // Static, so that the tests can compute the expected value with the same arithmetic. For (0.5,
    // 0.25) at time 2250 with placement 5 it gives u = 1 + 2.25 = 3.25 and v = -4.75.
    static CPointVector Expected(const CPointVector& uv, unsigned int time, const MESH_TEXTURE_FRAME& frame) {
        return {uv.x * 2.0f + static_cast<float>(time) * 0.001f, uv.y - static_cast<float>(frame.placement[0])};
    }

    int transforms = 0;
    unsigned int last_age = 0;
    unsigned int last_life = 0;

private:
    bool transforms_;
};

// Uses the library's own conversion on a copy, so the tests show that a layout applies the chosen
// convention, not that the conversion is right. An unlisted convention returns the position
// unchanged.
KYREL_POSITION ConvertAxis(int convention, KYREL_POSITION p) {
    switch (convention) {
        case KYREL_AXIS_pYnXpZ:
            CorrectAxis<KYREL_AXIS_pYnXpZ>(&p);
            break;
        case KYREL_AXIS_nZnYpX:
            CorrectAxis<KYREL_AXIS_nZnYpX>(&p);
            break;
        default:
            break;
    }
    return p;
}

/// A compiled colour (bytes blue, green, red, alpha from the lowest) in the host's byte order, spelt out by the
/// bytes each order puts first: ABGR, ARGB, BGRA, RGBA from the most significant byte.
uint32_t InHostOrder(uint32_t compiled, int order) {
    const uint32_t b = compiled & 0xFFu;
    const uint32_t g = (compiled >> 8) & 0xFFu;
    const uint32_t r = (compiled >> 16) & 0xFFu;
    const uint32_t a = compiled >> 24;
    // For the compiled colour 0x80FF2040 the four orders give 0x804020FF, 0x80FF2040, 0x4020FF80
    // and 0xFF204080.
    const uint32_t bytes[4][4] = {{a, b, g, r}, {a, r, g, b}, {b, g, r, a}, {r, g, b, a}};
    const uint32_t* from_top = bytes[order];
    return from_top[0] << 24 | from_top[1] << 16 | from_top[2] << 8 | from_top[3];
}

uint32_t TintByte(uint32_t colour, uint32_t particle, int shift) {
    // Scales by (particle + 1) / 256, so 255 leaves the colour byte unchanged and 0 clears it. For
    // 0xFF tinted by 0x80 this is 255 * 129 >> 8 = 128, or 0x80.
    return ((((colour >> shift) & 0xFFu) * (((particle >> shift) & 0xFFu) + 1u)) >> 8) << shift;
}

/// An object of two parts over random geometry, with every kind of set drawing reads.
struct Scene {
    static constexpr int kFaces = 40;
    static constexpr int kPart = 1;

    // The generator is seeded before the body runs, and the values below are drawn from it in
    // sequence. Reordering the draws changes the whole scene.
    Scene() : random(11) {
        model = ModelWithOneObject(&object);
        ObjectBuilder build(*object);
        std::vector<int> part0;
        std::vector<int> part1;
        // Even faces go to part 0 and odd ones to part 1, so face 0 of the drawn part is face 1 of
        // the object. A layout that skipped the part's own face list would read the wrong corners.
        for (int f = 0; f < kFaces; ++f) {
            (f % 2 == 0 ? part0 : part1).push_back(f);
        }
        build.Part(part0).Part(part1);
        // The sets differ in size and have faces of their own, so a corner has a different index
        // in each. Mixing up two numberings changes the output.
        build.Set<CPointVector3>(kVertexSetType, Vectors3(20), RandomFaces(20));
        build.Set<CPointVector3>(kNormalSetType, Vectors3(7), RandomFaces(7));
        std::vector<CPointVector4> tangents;
        tangents.reserve(6);
        for (int i = 0; i < 6; ++i) {
            tangents.push_back({random.Unit(), random.Unit(), random.Unit(), i % 2 == 0 ? 1.0f : -1.0f});
        }
        build.Set<CPointVector4>(kTangentSetType, tangents, RandomFaces(6));
        build.Set<CPointVector>(kUvSetType, Vectors2(9), RandomFaces(9));
        build.Set<CPointVector>(kUvSetType, Vectors2(5), RandomFaces(5));
        build.Set<uint32_t>(kColorSetType, {0x80FF2040u, 0xFF00FF00u, 0x10203040u, 0xFFFFFFFFu}, RandomFaces(4));
        // One entry for each of the two parts; the tests take theirs by part number.
        object->part_compilations.resize(2);

        // All 16 entries are random, including those at 12 to 14, where a translation would sit.
        // The expected positions leave these out and use the request's position instead.
        request.position_matrix = RandomMatrix();
        request.normal_matrix = RandomMatrix();
        request.pivot = {random.Unit(), random.Unit(), random.Unit()};
        request.position = {random.Unit() * 8, random.Unit() * 8, random.Unit() * 8};
        request.camera = {random.Unit() * 50, random.Unit() * 50, random.Unit() * 50};
        request.colour = 0x80C0FF40u;
        request.first_vertex = kFirstVertex;
        // The top bit marks a tail particle and is no part of the life.
        request.life_word = 0x80000000u | 1500u;
        // With a life of 1500 the age is 1100. The transformed layer must therefore see 1100 *
        // 3000 / 1500 = 2200 and not the plain time of 777.
        request.remaining_life = 400;
        // The frame seed is life plus index, 1504, and 1504 % 3 selects frame 1, which mirrors u
        // but not v.
        request.particle_index = 4;
        request.time = 777;
        request.time_scale = 3000;
        // The request, the slots and the layers all point at members of this scene. Moving a scene
        // after construction would leave them pointing into the old one.
        request.scratch = &scratch;

        frames[0].uv = {0.0f, 0.0f, 1.0f, 1.0f};
        frames[1].uv = {1.0f, 0.0f, 0.0f, 1.0f};
        frames[2].uv = {1.0f, 1.0f, 0.0f, 0.0f};
        transformed_frame.uv = {0.0f, 0.0f, 1.0f, 1.0f};
        transformed_frame.placement = {5, 6};
        slots[0] = {frames, 0, &plain};
        slots[1] = {std::span(&transformed_frame, 1), 0, &transformed};
        // The plain layer fills streams 0 and 1, and the transformed one fills streams 2 and 3.
        layers[0] = {&plain, 0, 0, 0};
        layers[1] = {&transformed, 1, 2, 1};
        request.layers = layers;
        request.slots = slots;
    }

    std::vector<CPointVector3> Vectors3(int count) {
        std::vector<CPointVector3> values;
        values.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            values.push_back({random.Unit() * 4, random.Unit() * 4, random.Unit() * 4});
        }
        return values;
    }
    std::vector<CPointVector> Vectors2(int count) {
        std::vector<CPointVector> values;
        values.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            values.push_back({random.Unit(), random.Unit()});
        }
        return values;
    }
    std::vector<MESH_FACE> RandomFaces(int values) {
        std::vector<MESH_FACE> faces(kFaces);
        for (MESH_FACE& face : faces) {
            for (int& corner : face.corners) {
                // Corners stay below the number of values in the set, so a random face cannot
                // point past it.
                corner = random.Below(values);
            }
        }
        return faces;
    }
    KYREL_MATRIX RandomMatrix() {
        KYREL_MATRIX m{};
        for (float& value : m.m) {
            value = random.Unit();
        }
        return m;
    }

    /// The value a corner of the drawn part takes from a set.
    template <class Value>
    Value CornerValue(int type, int set, int face, int corner) const {
        // The cast is unchecked, so the value type must match the set type: three floats for
        // positions and normals, four for tangents, two for texture coordinates. The lookup then
        // goes from the part's local corner through its map to the value.
        const auto* values = static_cast<const MeshValueSet<Value>*>(object->GetSetByType(type, set));
        const MESH_RENDER_PART& part = *values->GetRenderPart(kPart);
        const int local = part.faces[static_cast<size_t>(face)].corners[static_cast<size_t>(corner)];
        return values->GetValues()[static_cast<size_t>(part.map[static_cast<size_t>(local)])];
    }

    TestRandom random;
    std::unique_ptr<MESH_MODEL> model;
    MESH_OBJECT* object = nullptr;
    MESH_TEMPORARY_ARRAYS scratch;
    MESH_COPY_GPU request;
    FakeLayer plain{false};
    FakeLayer transformed{true};
    MESH_TEXTURE_FRAME frames[3];
    MESH_TEXTURE_FRAME transformed_frame;
    MESH_LAYER_SLOT slots[2];
    MESH_PASS_LAYER layers[2];
};

/// The host's buffers, every byte a guard until written.
struct HostBuffers {
    // The count covers the skipped vertices and the spare ones: four vertices give 3 + 4 + 2 = 9.
    explicit HostBuffers(int vertices) : count(kFirstVertex + vertices + kSpareVertices) {
        interleaved.assign(static_cast<size_t>(count) * kStride, kGuard);
        for (auto& stream : uv) {
            stream.assign(static_cast<size_t>(count) * kUVStride * sizeof(float), kGuard);
        }
    }
    // The request keeps raw pointers into these buffers, so they must outlive the copies made with
    // it. Attaching another set of buffers redirects the request.
    void Attach(MESH_COPY_GPU& request) {
        request.streams[kPositionStream] = {interleaved.data() + kPositionAt, kStride};
        request.streams[kNormalStream] = {interleaved.data() + kNormalAt, kStride};
        request.streams[kTangentStream] = {interleaved.data() + kTangentAt, kStride};
        request.streams[kColourStream] = {interleaved.data() + kColourAt, kStride};
        for (int s = 0; s < kUVStreams; ++s) {
            streams[s] = {reinterpret_cast<float*>(uv[s].data()), kUVStride};
        }
        request.uv_streams = streams;
    }
    /// Puts `value` where vertex `vertex` keeps the attribute at `offset`; a vertex written twice must agree.
    template <class T>
    void Put(int vertex, int offset, const T& value) {
        unsigned char* at = interleaved.data() + static_cast<size_t>(vertex * kStride + offset);
        Check(at, value);
    }
    // Takes the stride in floats and converts to bytes, matching what the attached stream
    // describes.
    void PutUV(int stream, int vertex, float value) {
        Check(uv[stream].data() + static_cast<size_t>(vertex * kUVStride) * sizeof(float), value);
    }
    template <class T>
    static void Check(unsigned char* at, const T& value) {
        // The odd offsets leave a value unaligned, so it is compared and stored as bytes, not
        // through a typed pointer.
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        // The place must still be all guards or already hold these very bytes. Corners that share
        // a vertex number therefore have to agree on each attribute, which tests the merging of
        // vertices in the layout as well.
        const bool untouched = std::all_of(at, at + sizeof(T), [](unsigned char b) { return b == kGuard; });
        EXPECT_TRUE(untouched || std::memcmp(at, bytes, sizeof(T)) == 0) << "corners of one vertex disagree";
        std::memcpy(at, bytes, sizeof(T));
    }

    int count;
    std::vector<unsigned char> interleaved;
    std::vector<unsigned char> uv[kUVStreams];
    MESH_UV_STREAM streams[kUVStreams];
};

// Turns the attribute bits of a layout into a format that should select that same layout.
// Positions are always asked for.
MESH_FORMAT FormatFor(unsigned attributes) {
    MESH_FORMAT format;
    format.set_indices[kFormatVertexSet] = 0;
    if (attributes & kLayoutNormals) {
        format.set_indices[kFormatNormalSet] = 0;
    }
    if (attributes & kLayoutTangents) {
        format.set_indices[kFormatTangentSet] = 0;
    }
    if (attributes & kLayoutUVs) {
        // The sets are listed in reverse, so the first layer reads set 1 and the second reads set
        // 0. Taking the layer number for the set number would show up.
        format.uv_sets = {1, 0};
    }
    format.colour = (attributes & (kLayoutParticleColour | kLayoutBlendedColour)) != 0;
    return format;
}

TEST(VertexLayouts, EveryLayoutWritesWhatABruteForceTransformGivesInEveryColourOrder) {
    const int sort_modes[] = {kMeshSortNone, kMeshSortFarFirst, 1};
    const int conventions[] = {KYREL_AXIS_pXpYpZ, KYREL_AXIS_pYnXpZ, KYREL_AXIS_nZnYpX};
    // Goes through all layouts once for each of the four colour orders. Sort mode and axis
    // convention both follow the layout number modulo 3, so they change together.
    for (int run = 0; run < kLayoutCount * 4; ++run) {
        const int id = run % kLayoutCount;
        const int order = run / kLayoutCount;
        SCOPED_TRACE(::testing::Message() << "layout " << id << ", colour order " << order);
        Scene scene;
        const unsigned attributes = kLayoutAttributes[static_cast<size_t>(id)];
        const MESH_FORMAT format = FormatFor(attributes);
        MESH_FORMAT_COLOR colour;
        if (attributes & kLayoutBlendedColour) {
            colour.Add();
            // Tinting is switched on for even layout numbers, so blended layouts are not all
            // tested the same way.
            colour.particle_tint = id % 2 == 0;
        }
        MESH_PART_COMPI& compilations = scene.object->part_compilations[Scene::kPart];
        compilations.AddCompi(scene.object, Scene::kPart, &format, &colour);
        MESH_COMPI& layout = *compilations.layouts.back();
        // Everything below relies on the attribute bits of this layout, so a different choice ends
        // the test here.
        ASSERT_EQ(layout.GetType(), id);

        MESH_COPY_GPU& request = scene.request;
        request.sort_mode = sort_modes[id % 3];
        request.axis_convention = conventions[id % 3];
        request.colour_order = order;
        const float kUntouched = 12345.0f;
        // Sized before the fill, because the keys need storage to hold the marker. The part has 20
        // faces, so at most 60 vertices, and these capacities spare the copy from growing the
        // arrays and losing the marker.
        scene.scratch.Recreate(64, 16, 64);
        std::fill(scene.scratch.sort_keys.begin(), scene.scratch.sort_keys.end(), kUntouched);
        HostBuffers actual(layout.GetVertexCount());
        HostBuffers expected(layout.GetVertexCount());
        actual.Attach(request);
        // The transformation has to come first, as the copy to the host takes its positions from
        // the scratch arrays.
        layout.CopyDataToTransformationArray(&request);
        layout.CopyDataFromTransformArrayToGPU(&request);

        // A negative colour part means that the layout has no blended colours.
        const MESH_COLOR_PART* colours = layout.colour_part >= 0
                                             ? compilations.colour_parts[static_cast<size_t>(layout.colour_part)].get()
                                             : nullptr;
        const uint32_t life = 1500;
        // The life without its top bit, less the 400 remaining.
        const uint32_t age = 1100;
        const MESH_TEXTURE_FRAME& chosen = scene.frames[(life + 4) % 3];
        for (int f = 0; f < layout.GetFaceCount(); ++f) {
            for (int j = 0; j < 3; ++j) {
                const int vertex = kFirstVertex + layout.faces[static_cast<size_t>(f)].corners[static_cast<size_t>(j)];
                // The matrix is stored by columns, so x uses entries 0, 4 and 8. The sums keep a
                // fixed order of terms because the buffers are compared byte for byte, and
                // regrouping floats can change the last bit.
                const float* m = request.position_matrix.m;
                const CPointVector3 p = scene.CornerValue<CPointVector3>(kVertexSetType, 0, f, j);
                const CPointVector3 q = p - request.pivot;
                const KYREL_POSITION placed = {m[0] * q.x + m[4] * q.y + m[8] * q.z + request.position.x,
                                               m[1] * q.x + m[5] * q.y + m[9] * q.z + request.position.y,
                                               m[2] * q.x + m[6] * q.y + m[10] * q.z + request.position.z};
                // The axis convention is applied to positions alone; normals and tangents below
                // are expected without it.
                expected.Put(vertex, kPositionAt, ConvertAxis(request.axis_convention, placed));
                const float* n = request.normal_matrix.m;
                if (attributes & kLayoutNormals) {
                    const CPointVector3 v = scene.CornerValue<CPointVector3>(kNormalSetType, 0, f, j);
                    const float normal[3] = {n[0] * v.x + n[4] * v.y + n[8] * v.z, n[1] * v.x + n[5] * v.y + n[9] * v.z,
                                             n[2] * v.x + n[6] * v.y + n[10] * v.z};
                    expected.Put(vertex, kNormalAt, normal);
                }
                if (attributes & kLayoutTangents) {
                    const CPointVector4 v = scene.CornerValue<CPointVector4>(kTangentSetType, 0, f, j);
                    // Three floats: the fourth stays the host's.
                    const float tangent[3] = {n[0] * v.x + n[4] * v.y + n[8] * v.z,
                                              n[1] * v.x + n[5] * v.y + n[9] * v.z,
                                              n[2] * v.x + n[6] * v.y + n[10] * v.z};
                    expected.Put(vertex, kTangentAt, tangent);
                }
                if (attributes & kLayoutParticleColour) {
                    // The particle colour is expected exactly as given: the colour order does not
                    // rearrange it.
                    expected.Put(vertex, kColourAt, request.colour);
                }
                if (attributes & kLayoutBlendedColour) {
                    ASSERT_NE(colours, nullptr);
                    // The order of steps matters: the compiled colour is rearranged first and then
                    // tinted byte by byte, because the particle's colour already has the host's
                    // byte places.
                    const uint32_t compiled = InHostOrder(
                        colours->colours[static_cast<size_t>(
                            colours->corner_colours[static_cast<size_t>(f)].corners[static_cast<size_t>(j)])],
                        order);
                    uint32_t written = compiled;
                    if (colour.particle_tint) {
                        written = TintByte(compiled, request.colour, 0) | TintByte(compiled, request.colour, 8) |
                                  TintByte(compiled, request.colour, 16) | TintByte(compiled, request.colour, 24);
                    }
                    expected.Put(vertex, kColourAt, written);
                }
                if (attributes & kLayoutUVs) {
                    const CPointVector plain = scene.CornerValue<CPointVector>(kUvSetType, 1, f, j);
                    // A frame whose left edge exceeds its right one mirrors u, so 0.25 becomes
                    // 0.75. The chosen frame does this for u only.
                    expected.PutUV(0, vertex, chosen.uv.left > chosen.uv.right ? 1.0f - plain.x : plain.x);
                    expected.PutUV(1, vertex, chosen.uv.top > chosen.uv.bottom ? 1.0f - plain.y : plain.y);
                    const CPointVector moved = FakeLayer::Expected(scene.CornerValue<CPointVector>(kUvSetType, 0, f, j),
                                                                   (age * 3000u) / life, scene.transformed_frame);
                    expected.PutUV(2, vertex, moved.x);
                    expected.PutUV(3, vertex, moved.y);
                }
            }
        }
        // Compares the guards as well, so writes into gaps, skipped vertices or spare vertices
        // fail here.
        EXPECT_EQ(actual.interleaved, expected.interleaved);
        for (int s = 0; s < kUVStreams; ++s) {
            EXPECT_EQ(actual.uv[s], expected.uv[s]) << "texture coordinate stream " << s;
        }

        // Sort keys, one per position of the part.
        const auto* positions = scene.object->GetVertexSet(0);
        const MESH_RENDER_PART& part = *positions->GetRenderPart(Scene::kPart);
        for (int i = 0; i < part.GetMapCount(); ++i) {
            float key = kUntouched;
            // Without sorting the keys must keep their marker value.
            if (request.sort_mode != kMeshSortNone) {
                const CPointVector3 p = positions->GetValues()[static_cast<size_t>(part.map[static_cast<size_t>(i)])];
                const CPointVector3 q = p - request.pivot;
                const float* m = request.position_matrix.m;
                const float dx = m[0] * q.x + m[4] * q.y + m[8] * q.z + request.position.x - request.camera.x;
                const float dy = m[1] * q.x + m[5] * q.y + m[9] * q.z + request.position.y - request.camera.y;
                const float dz = m[2] * q.x + m[6] * q.y + m[10] * q.z + request.position.z - request.camera.z;
                // The key is the squared distance to the camera, measured before any axis
                // conversion. No root is needed, since squares keep the order of distances.
                const float d = dx * dx + dy * dy + dz * dz;
                // The other sorting mode negates the distance, which turns the order round.
                key = request.sort_mode == kMeshSortFarFirst ? d : -d;
            }
            EXPECT_EQ(scene.scratch.sort_keys[static_cast<size_t>(i)], key) << "position " << i;
        }
        if (attributes & kLayoutUVs) {
            // The full life of 1500 shows that the marker bit was removed before the layer was
            // asked for a frame.
            EXPECT_EQ(scene.plain.last_age, age);
            EXPECT_EQ(scene.plain.last_life, life);
        }
    }
}

// A pass written in an order of its own, as one whose layout numbers the mesh unlike its group's first pass is
// written corner by corner: output i holds every attribute and texture coordinate of the vertex the order names
// (here the corners from the last face's last back to the first), whatever the layout's own numbering; an order
// naming a vertex the layout lacks writes nothing.
TEST(VertexLayouts, AnOrderedCopyWritesEveryFaceCornerInTurn) {
    Scene scene;
    const unsigned attributes = kLayoutAttributes[kLayoutVertexNormalTangentUVColor];
    const MESH_FORMAT format = FormatFor(attributes);
    const MESH_FORMAT_COLOR colour;
    MESH_PART_COMPI& compilations = scene.object->part_compilations[Scene::kPart];
    compilations.AddCompi(scene.object, Scene::kPart, &format, &colour);
    MESH_COMPI& layout = *compilations.layouts.back();
    std::vector<int> order;
    for (const MESH_FACE& face : layout.faces) {
        order.insert(order.end(), face.corners.begin(), face.corners.end());
    }
    // Reversing the list makes the order unlike any numbering the layout would produce by itself.
    std::reverse(order.begin(), order.end());
    const int corners = static_cast<int>(order.size());
    MESH_COPY_GPU& request = scene.request;
    // The buffers now need one vertex per corner, not one per distinct vertex of the layout.
    request.vertex_order = order;
    HostBuffers actual(corners);
    HostBuffers expected(corners);
    actual.Attach(request);
    layout.CopyDataToTransformationArray(&request);
    layout.CopyDataFromTransformArrayToGPU(&request);

    const uint32_t life = 1500;
    const uint32_t age = 1100;
    const MESH_TEXTURE_FRAME& chosen = scene.frames[(life + 4) % 3];
    const float* m = request.position_matrix.m;
    const float* n = request.normal_matrix.m;
    for (int i = 0; i < corners; ++i) {
        // Undoes the reversal. With 60 corners, output 0 is corner 59, which is the last corner of
        // face 19.
        const int f = (corners - 1 - i) / 3;
        const int j = (corners - 1 - i) % 3;
        const int vertex = kFirstVertex + i;
        const CPointVector3 q = scene.CornerValue<CPointVector3>(kVertexSetType, 0, f, j) - request.pivot;
        const KYREL_POSITION placed = {m[0] * q.x + m[4] * q.y + m[8] * q.z + request.position.x,
                                       m[1] * q.x + m[5] * q.y + m[9] * q.z + request.position.y,
                                       m[2] * q.x + m[6] * q.y + m[10] * q.z + request.position.z};
        // No axis convention was set on this request, so the position is expected unconverted.
        expected.Put(vertex, kPositionAt, placed);
        const CPointVector3 v = scene.CornerValue<CPointVector3>(kNormalSetType, 0, f, j);
        const float normal[3] = {n[0] * v.x + n[4] * v.y + n[8] * v.z, n[1] * v.x + n[5] * v.y + n[9] * v.z,
                                 n[2] * v.x + n[6] * v.y + n[10] * v.z};
        expected.Put(vertex, kNormalAt, normal);
        const CPointVector4 t = scene.CornerValue<CPointVector4>(kTangentSetType, 0, f, j);
        const float tangent[3] = {n[0] * t.x + n[4] * t.y + n[8] * t.z, n[1] * t.x + n[5] * t.y + n[9] * t.z,
                                  n[2] * t.x + n[6] * t.y + n[10] * t.z};
        expected.Put(vertex, kTangentAt, tangent);
        expected.Put(vertex, kColourAt, request.colour);
        const CPointVector plain = scene.CornerValue<CPointVector>(kUvSetType, 1, f, j);
        expected.PutUV(0, vertex, chosen.uv.left > chosen.uv.right ? 1.0f - plain.x : plain.x);
        expected.PutUV(1, vertex, chosen.uv.top > chosen.uv.bottom ? 1.0f - plain.y : plain.y);
        const CPointVector moved = FakeLayer::Expected(scene.CornerValue<CPointVector>(kUvSetType, 0, f, j),
                                                       (age * 3000u) / life, scene.transformed_frame);
        expected.PutUV(2, vertex, moved.x);
        expected.PutUV(3, vertex, moved.y);
    }
    EXPECT_EQ(actual.interleaved, expected.interleaved);
    for (int s = 0; s < kUVStreams; ++s) {
        EXPECT_EQ(actual.uv[s], expected.uv[s]) << "texture coordinate stream " << s;
    }

    // The vertex count is one past the last valid number. The test changes the vector in place and
    // relies on the request viewing it, not holding a copy.
    order.front() = layout.GetVertexCount();
    HostBuffers untouched(corners);
    untouched.Attach(request);
    layout.CopyDataFromTransformArrayToGPU(&request);
    // A single bad entry must stop the whole copy: even the valid vertices after it stay
    // unwritten.
    EXPECT_EQ(untouched.interleaved, HostBuffers(corners).interleaved);
}

TEST(VertexLayouts, MissingSetsDrawZerosAndWhite) {
    MESH_OBJECT* object = nullptr;
    auto model = ModelWithOneObject(&object);
    ObjectBuilder build(*object);
    build.Part({0, 1});
    // Two triangles share an edge, so six corners use four positions.
    build.Set<CPointVector3>(kVertexSetType, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                             testing::Faces({0, 1, 2, 2, 1, 3}));
    const MESH_FORMAT format = FormatFor(kLayoutAttributes[kLayoutVertexNormalTangentUVColorSet]);
    MESH_FORMAT_COLOR colour;
    colour.Add();
    object->part_compilations.resize(1);
    object->part_compilations[0].AddCompi(object, 0, &format, &colour);
    MESH_COMPI& layout = *object->part_compilations[0].layouts[0];
    ASSERT_EQ(layout.GetType(), kLayoutVertexNormalTangentUVColorSet);
    // The absent sets must not split vertices, which leaves one vertex for each position.
    ASSERT_EQ(layout.GetVertexCount(), 4);
    ASSERT_TRUE(object->part_compilations[0].Fits(object, 0));

    MESH_TEMPORARY_ARRAYS scratch;
    MESH_COPY_GPU request;
    request.scratch = &scratch;
    request.first_vertex = kFirstVertex;
    request.colour = 0x11223344u;
    // A layer without a texture layer object still has streams to fill, and must write zeros
    // there.
    MESH_PASS_LAYER layer{nullptr, 0, 0, 1};
    request.layers = std::span(&layer, 1);
    HostBuffers host(4);
    host.Attach(request);
    layout.CopyDataToTransformationArray(&request);
    layout.CopyDataFromTransformArrayToGPU(&request);
    for (int v = kFirstVertex; v < kFirstVertex + 4; ++v) {
        const unsigned char* at = host.interleaved.data() + static_cast<ptrdiff_t>(v) * kStride;
        float normal[3];
        float tangent[3];
        // The bytes are copied out because the attributes sit at odd offsets.
        uint32_t written = 0;
        std::memcpy(normal, at + kNormalAt, sizeof(normal));
        std::memcpy(tangent, at + kTangentAt, sizeof(tangent));
        std::memcpy(&written, at + kColourAt, sizeof(written));
        EXPECT_EQ(normal[0], 0.0f);
        EXPECT_EQ(normal[2], 0.0f);
        EXPECT_EQ(tangent[1], 0.0f);
        EXPECT_EQ(tangent[2], 0.0f);
        // Opaque white, tinted by the particle: every byte of the particle's colour comes through.
        EXPECT_EQ(written, 0x11223344u);
        // Starts at one, so that a zero can only have come from the buffer.
        float u = 1.0f;
        std::memcpy(&u, host.uv[0].data() + static_cast<size_t>(v) * kUVStride * sizeof(float), sizeof(u));
        EXPECT_EQ(u, 0.0f);
    }
}

TEST(VertexLayouts, TextureCoordinatesAreTransformedOncePerLayerAndParticle) {
    Scene scene;
    const MESH_FORMAT format = FormatFor(kLayoutAttributes[kLayoutVertexUV]);
    const MESH_FORMAT_COLOR colour;
    MESH_PART_COMPI& compilations = scene.object->part_compilations[Scene::kPart];
    compilations.AddCompi(scene.object, Scene::kPart, &format, &colour);
    MESH_FORMAT other = format;
    // Swaps the sets, so the transforming layer reads set 1 in this layout and set 0 in the other.
    other.uv_sets = {0, 1};
    compilations.AddCompi(scene.object, Scene::kPart, &other, &colour);
    MESH_COMPI& first = *compilations.layouts[0];
    MESH_COMPI& second = *compilations.layouts[1];
    // The spare room lets a second pass start one vertex later without leaving the buffer.
    HostBuffers host(std::max(first.GetVertexCount(), second.GetVertexCount()) + 8);
    host.Attach(scene.request);

    first.CopyDataToTransformationArray(&scene.request);
    first.CopyDataFromTransformArrayToGPU(&scene.request);
    // A different first vertex stands for another pass over the same particle. Only the
    // destination changes, so the transformed coordinates still hold.
    scene.request.first_vertex = kFirstVertex + 1;
    first.CopyDataFromTransformArrayToGPU(&scene.request);
    EXPECT_EQ(scene.transformed.transforms, 1) << "a second pass of the same particle reuses the coordinates";

    // Holds both passes laid over each other, the second shifted by one vertex, which is why the
    // comparison at the end repeats the same two copies.
    const std::vector<unsigned char> before = host.uv[2];
    // Another layout fills the shared scratch with another set's coordinates; the first one must not take them.
    second.CopyDataToTransformationArray(&scene.request);
    second.CopyDataFromTransformArrayToGPU(&scene.request);
    EXPECT_EQ(scene.transformed.transforms, 2);
    scene.request.first_vertex = kFirstVertex;
    // Copies without transforming the positions again, directly after the other layout used the
    // scratch. The count must rise to 3, as the coordinates left there come from another set.
    first.CopyDataFromTransformArrayToGPU(&scene.request);
    EXPECT_EQ(scene.transformed.transforms, 3);
    HostBuffers again(std::max(first.GetVertexCount(), second.GetVertexCount()) + 8);
    again.Attach(scene.request);
    first.CopyDataToTransformationArray(&scene.request);
    first.CopyDataFromTransformArrayToGPU(&scene.request);
    scene.request.first_vertex = kFirstVertex + 1;
    first.CopyDataFromTransformArrayToGPU(&scene.request);
    // After the detour through the other layout, the first one must produce the same bytes as at
    // the start.
    EXPECT_EQ(again.uv[2], before);
}

TEST(VertexLayouts, TimeOverALongLifeDoesNotWrap) {
    Scene scene;
    const MESH_FORMAT format = FormatFor(kLayoutAttributes[kLayoutVertexUV]);
    const MESH_FORMAT_COLOR colour;
    MESH_PART_COMPI& compilations = scene.object->part_compilations[Scene::kPart];
    compilations.AddCompi(scene.object, Scene::kPart, &format, &colour);
    MESH_COMPI& layout = *compilations.layouts[0];
    // Six days of life, three quarters lived: age x scale needs more than 32 bits.
    const uint32_t life = 0x1FFFFFFFu;
    // About a quarter of the life remains. The product 402653184 * 3000 is roughly 1.2e12, while
    // 32 bits end near 4.3e9.
    const uint32_t remaining = life / 4;
    scene.request.life_word = life;
    scene.request.remaining_life = remaining;
    HostBuffers host(layout.GetVertexCount());
    host.Attach(scene.request);
    layout.CopyDataToTransformationArray(&scene.request);
    layout.CopyDataFromTransformArrayToGPU(&scene.request);
    // Widened before the multiplication; widening the finished product would be too late. The
    // result is 2250, three quarters of 3000.
    const auto time = static_cast<unsigned int>(static_cast<uint64_t>(life - remaining) * 3000u / life);
    ASSERT_EQ(time, 2250u);
    const int vertex = layout.faces[0].corners[0];
    const CPointVector moved =
        FakeLayer::Expected(scene.CornerValue<CPointVector>(kUvSetType, 0, 0, 0), time, scene.transformed_frame);
    float u = 0.0f;
    // Stream 2 holds u of the transformed layer, the one that measures its time over the life.
    std::memcpy(&u, host.uv[2].data() + static_cast<size_t>((kFirstVertex + vertex) * kUVStride) * sizeof(float),
                sizeof u);
    EXPECT_EQ(u, moved.x);
}

TEST(VertexLayouts, AnEmptyLayoutLeavesTheHostBuffersAlone) {
    Scene scene;
    MESH_FORMAT format = FormatFor(kLayoutAttributes[kLayoutVertexNormalTangentUVColor]);
    // Leaves the other attributes requested but takes the positions away, and without positions
    // the layout has no vertices.
    format.set_indices[kFormatVertexSet] = kFormatSetUnused;
    const MESH_FORMAT_COLOR colour;
    MESH_PART_COMPI compilations;
    compilations.AddCompi(scene.object, Scene::kPart, &format, &colour);
    ASSERT_EQ(compilations.layouts[0]->GetVertexCount(), 0);
    HostBuffers host(4);
    // A second set of buffers that is not attached to the request serves as the picture of
    // untouched memory.
    const HostBuffers untouched(4);
    host.Attach(scene.request);
    compilations.layouts[0]->CopyDataToTransformationArray(&scene.request);
    compilations.layouts[0]->CopyDataFromTransformArrayToGPU(&scene.request);
    EXPECT_EQ(host.interleaved, untouched.interleaved);
    EXPECT_EQ(host.uv[0], untouched.uv[0]);
}

TEST(VertexLayouts, AreaIsSummedOverTheTransformedTriangles) {
    std::unique_ptr<MESH_MODEL> cube = testing::CubeModel(false);
    MESH_OBJECT* object = cube->objects[0].get();
    MESH_FORMAT format;
    format.set_indices[kFormatVertexSet] = 0;
    const MESH_FORMAT_COLOR colour;
    object->part_compilations.resize(1);
    object->part_compilations[0].AddCompi(object, 0, &format, &colour);
    MESH_COMPI& layout = *object->part_compilations[0].layouts[0];
    MESH_TEMPORARY_ARRAYS scratch;
    MESH_COPY_GPU request;
    request.scratch = &scratch;
    layout.CopyDataToTransformationArray(&request);
    // The request's default matrix must leave the cube at unit size: six sides of area 1.
    EXPECT_DOUBLE_EQ(layout.GetSquare(&request), 6.0);
    // Twice the size, four times the area.
    request.position_matrix = {{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}};
    // The area comes from the transformed positions in the scratch, so they must be computed again
    // after the matrix changes. Doubling the edges gives 6 * 4 = 24.
    layout.CopyDataToTransformationArray(&request);
    EXPECT_DOUBLE_EQ(layout.GetSquare(&request), 24.0);
}

TEST(MeshScratch, RecreateGrowsOnlyWhenARequestExceedsItAndThenTakesItExactly) {
    MESH_TEMPORARY_ARRAYS scratch;
    scratch.Recreate(20, 1, 4);
    EXPECT_EQ(scratch.positions.size(), 20u);
    // Three values for each of the four faces.
    EXPECT_EQ(scratch.corner_values.size(), 12u);
    scratch.Recreate(10, 1, 2);
    // A request that fits in every direction changes nothing, even if it is smaller.
    EXPECT_EQ(scratch.vertex_capacity, 20);
    scratch.Recreate(10, 5, 8);
    // Coordinates and faces exceed what is there, so all three sizes are taken from the new
    // request. The vertex capacity drops from 20 to 10, and a caller cannot count on an earlier,
    // larger size.
    EXPECT_EQ(scratch.vertex_capacity, 10);
    EXPECT_EQ(scratch.uv_capacity, 5);
    EXPECT_EQ(scratch.face_capacity, 8);
    EXPECT_EQ(scratch.uvs.size(), 5u);
    EXPECT_EQ(scratch.sort_keys.size(), 10u);
    scratch.Clear();
    // Capacities must fall to zero together with the arrays, or the next request would be taken to
    // fit in storage that is gone.
    EXPECT_EQ(scratch.vertex_capacity, 0);
    EXPECT_TRUE(scratch.positions.empty());
}

}  // namespace
}  // namespace Quenvaro
