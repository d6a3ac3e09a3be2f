// A model host that keeps its texture pages as pixels and replays the change queue on them: it makes pages,
// decodes the picture bytes a load carries and paints them, clears rectangles and drops pages. It then draws
// each emitter through the render arrays and samples its own pages where the vertices say. Every picture of the
// effects below is of one colour throughout and no two are alike, so a frame drawn from the wrong place, a
// picture painted at the wrong spot or a page that went astray shows at once.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../support/effect_builder.h"

namespace {

namespace builder = Quenvaro::testing;
using Bytes = std::vector<uint8_t>;

/// Pixels are R << 24 | G << 16 | B << 8 | A. No picture below is transparent, so these never collide with one:
/// a rectangle cleared or never painted, and one the host was asked to load without bytes.
constexpr uint32_t kCleared = 0;
constexpr uint32_t kNoBytes = 0x01010100;
/// Not a pixel: what a rectangle of several colours, or one on no page, is taken for.
constexpr uint32_t kMixed = 0x02020200;

// ---------------------------------------------------------------------------------------------------------
// Pictures.

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

uint32_t BigEndian(const unsigned char* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | uint32_t{at[3]};
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
}

/// Decodes an 8-bit RGBA PNG, the only kind a host of these effects is given. Null for anything else.
std::optional<Picture> DecodePng(const unsigned char* data, uint32_t length) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data == nullptr || length < 8 || std::memcmp(data, kSignature, 8) != 0) {
        return std::nullopt;
    }
    Picture picture;
    Bytes packed;
    for (uint32_t at = 8; at + 12 <= length;) {
        const uint32_t size = BigEndian(data + at);
        if (size > length - at - 12) {
            return std::nullopt;
        }
        const std::string kind(reinterpret_cast<const char*>(data + at + 4), 4);
        const unsigned char* body = data + at + 8;
        if (kind == "IHDR") {
            if (size != 13 || body[8] != 8 || body[9] != 6 || body[12] != 0) {
                return std::nullopt;
            }
            picture.width = static_cast<int>(BigEndian(body));
            picture.height = static_cast<int>(BigEndian(body + 4));
        } else if (kind == "IDAT") {
            packed.insert(packed.end(), body, body + size);
        }
        at += size + 12;
    }
    if (picture.width <= 0 || picture.height <= 0 || picture.width > 4096 || picture.height > 4096) {
        return std::nullopt;
    }
    const size_t stride = static_cast<size_t>(picture.width) * 4;
    Bytes rows((stride + 1) * static_cast<size_t>(picture.height));
    uLongf unpacked = static_cast<uLongf>(rows.size());
    if (uncompress(rows.data(), &unpacked, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        unpacked != rows.size()) {
        return std::nullopt;
    }
    Bytes previous(stride, 0);
    for (int y = 0; y < picture.height; ++y) {
        unsigned char* row = rows.data() + static_cast<size_t>(y) * (stride + 1);
        const int filter = row[0];
        unsigned char* line = row + 1;
        for (size_t x = 0; x < stride; ++x) {
            const int left = x >= 4 ? line[x - 4] : 0;
            const int up = previous[x];
            const int corner = x >= 4 ? previous[x - 4] : 0;
            const int predictor = filter == 1   ? left
                                  : filter == 2 ? up
                                  : filter == 3 ? (left + up) / 2
                                  : filter == 4 ? Paeth(left, up, corner)
                                                : 0;
            line[x] = static_cast<unsigned char>(line[x] + predictor);
        }
        for (int x = 0; x < picture.width; ++x) {
            picture.pixels.push_back(BigEndian(line + 4 * x));
        }
        previous.assign(line, line + stride);
    }
    return picture;
}

Bytes SolidPng(uint32_t colour, int width, int height) {
    Bytes rgba;
    for (int i = 0; i < width * height; ++i) {
        rgba.insert(rgba.end(), {static_cast<uint8_t>(colour >> 24), static_cast<uint8_t>(colour >> 16),
                                 static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour)});
    }
    return builder::EncodePng(width, height, rgba);
}

// ---------------------------------------------------------------------------------------------------------
// The host.

struct Page {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    void Fill(int x, int y, int w, int h, uint32_t colour) {
        for (int row = y; row < y + h; ++row) {
            std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(row) * width + x, w, colour);
        }
    }
};

class ModelHost {
public:
    /// The atlas pictures that ship with a host built for static atlases, by name.
    std::map<std::string, Picture> static_atlases;
    std::vector<Page> pages;
    /// Every change the host has been handed, by kind.
    std::map<int, int> applied;

    /// Replays up to `limit` changes (all for -1). @return how many there were.
    int Drain(int limit = -1) {
        int count = 0;
        while (limit < 0 || count < limit) {
            KYREL_CHANGE_ATLAS change{};
            if (Kyrel_GetNextAtlasChange(&change) != KYREL_RESULT_SUCCESS) {
                break;
            }
            Apply(change);
            ++count;
        }
        return count;
    }

private:
    void Apply(const KYREL_CHANGE_ATLAS& change) {
        ++applied[change.type];
        const int pages_before = static_cast<int>(pages.size());
        switch (change.type) {
            case KYREL_CHANGE_CREATE_PAGE: {
                // A page is always made at the end: the queue keeps positions as the host holds them.
                ASSERT_EQ(change.index, pages_before);
                ASSERT_GT(change.width, 0);
                ASSERT_GT(change.height, 0);
                ASSERT_LE(change.width, 4096);
                ASSERT_LE(change.height, 4096);
                Page page;
                page.width = change.width;
                page.height = change.height;
                page.pixels.assign(static_cast<size_t>(change.width) * static_cast<size_t>(change.height), kCleared);
                if (change.static_id != 0) {
                    ASSERT_NE(change.file_name, nullptr);
                    const auto found = static_atlases.find(change.file_name);
                    ASSERT_NE(found, static_atlases.end()) << change.file_name;
                    ASSERT_EQ(found->second.width, page.width);
                    ASSERT_EQ(found->second.height, page.height);
                    page.pixels = found->second.pixels;
                }
                pages.push_back(std::move(page));
                break;
            }
            case KYREL_CHANGE_DELETE_PAGE:
                ASSERT_GE(change.index, 0);
                ASSERT_LT(change.index, pages_before);
                pages.erase(pages.begin() + change.index);
                break;
            case KYREL_CHANGE_LOAD_FRAME:
            case KYREL_CHANGE_CLEAR_RECTANGLE: {
                ASSERT_GE(change.index, 0);
                ASSERT_LT(change.index, pages_before);
                Page& page = pages[static_cast<size_t>(change.index)];
                ASSERT_GE(change.x, 0);
                ASSERT_GE(change.y, 0);
                ASSERT_GT(change.width, 0);
                ASSERT_GT(change.height, 0);
                ASSERT_LE(change.x + change.width, page.width);
                ASSERT_LE(change.y + change.height, page.height);
                if (change.type == KYREL_CHANGE_CLEAR_RECTANGLE) {
                    page.Fill(change.x, change.y, change.width, change.height, kCleared);
                    break;
                }
                if (change.data_length == 0) {
                    page.Fill(change.x, change.y, change.width, change.height, kNoBytes);
                    break;
                }
                const std::optional<Picture> picture = DecodePng(change.data, change.data_length);
                ASSERT_TRUE(picture.has_value()) << "a load of " << change.data_length << " bytes that are no picture";
                // Scaled to the rectangle, nearest pixel.
                for (int y = 0; y < change.height; ++y) {
                    for (int x = 0; x < change.width; ++x) {
                        const int sx = x * picture->width / change.width;
                        const int sy = y * picture->height / change.height;
                        page.pixels[static_cast<size_t>(change.y + y) * static_cast<size_t>(page.width) +
                                    static_cast<size_t>(change.x + x)] =
                            picture->pixels[static_cast<size_t>(sy * picture->width + sx)];
                    }
                }
                break;
            }
            default:
                FAIL() << "a change of kind " << change.type;
        }
    }
};

/// One triangle as drawn: the page bound to stage 0 and the texture rectangle its corners span.
struct DrawnTriangle {
    int page = -1;
    float u0 = 0.0f;
    float v0 = 0.0f;
    float u1 = 0.0f;
    float v1 = 0.0f;
};

/// Prepares, fills and walks the portions of one emitter as a host draws it, with the bound page carried over
/// from the emitters drawn before as a device keeps it.
std::vector<DrawnTriangle> Draw(int emitter, int& bound_page) {
    std::vector<DrawnTriangle> drawn;
    KYREL_RENDERING_START start{};
    void* context = Kyrel_PrepareRenderArrays(emitter, &start, 8, KYREL_COLOUR_ABGR, true);
    if (context == nullptr || start.particles == 0) {
        return drawn;
    }
    std::vector<std::vector<unsigned char>> buffers(static_cast<size_t>(start.arrays));
    std::vector<KYREL_ARRAY_INFO> infos(static_cast<size_t>(start.arrays));
    int texture = -1;
    int indices = -1;
    for (int i = 0; i < start.arrays; ++i) {
        KYREL_ARRAY_INFO& info = infos[static_cast<size_t>(i)];
        EXPECT_EQ(Kyrel_GetRenderArrayData(context, i, &info), KYREL_RESULT_SUCCESS);
        buffers[static_cast<size_t>(i)].assign(static_cast<size_t>(info.end) * static_cast<size_t>(info.element_size),
                                               0);
        EXPECT_EQ(Kyrel_SetRenderArrayData(context, i, buffers[static_cast<size_t>(i)].data(), 0, info.element_size),
                  KYREL_RESULT_SUCCESS);
        if (info.kind == KYREL_ARRAY_TEXTURE && info.index == 0) {
            texture = i;
        } else if (info.kind == KYREL_ARRAY_INDICES) {
            indices = i;
        }
    }
    if (texture < 0 || indices < 0) {
        ADD_FAILURE() << "emitter " << emitter << " has no separate texture or index array";
        return drawn;
    }
    EXPECT_EQ(Kyrel_FillRenderArrays(context), KYREL_RESULT_SUCCESS);
    const auto* uvs = reinterpret_cast<const float*>(buffers[static_cast<size_t>(texture)].data());
    const int uv_stride = infos[static_cast<size_t>(texture)].element_size / static_cast<int>(sizeof(float));
    const auto* index_words = reinterpret_cast<const uint32_t*>(buffers[static_cast<size_t>(indices)].data());
    const int vertex_end = infos[static_cast<size_t>(texture)].end;
    KYREL_PORTION portion{};
    while (Kyrel_GetVertices(context, &portion) == KYREL_RESULT_SUCCESS) {
        KYREL_RENDER_STATE state{};
        while (Kyrel_GetNextRenderState(context, &state) == KYREL_RESULT_SUCCESS) {
            if (state.kind == KYREL_STATE_TEXTURE && state.stage == 0) {
                bound_page = state.value;
            }
        }
        for (int k = portion.first; k + 2 < portion.first + portion.count; k += 3) {
            DrawnTriangle triangle;
            triangle.page = bound_page;
            triangle.u0 = triangle.v0 = 2.0f;
            triangle.u1 = triangle.v1 = -1.0f;
            for (int corner = 0; corner < 3; ++corner) {
                const auto vertex = static_cast<int>(index_words[k + corner]);
                if (vertex < 0 || vertex >= vertex_end) {
                    ADD_FAILURE() << "index " << vertex << " past the vertices";
                    return drawn;
                }
                const float u = uvs[static_cast<size_t>(vertex) * static_cast<size_t>(uv_stride)];
                const float v = uvs[static_cast<size_t>(vertex) * static_cast<size_t>(uv_stride) + 1];
                triangle.u0 = std::min(triangle.u0, u);
                triangle.v0 = std::min(triangle.v0, v);
                triangle.u1 = std::max(triangle.u1, u);
                triangle.v1 = std::max(triangle.v1, v);
            }
            drawn.push_back(triangle);
        }
    }
    return drawn;
}

/// A texture rectangle drawn from, in pixels of its page: page, left, top, right, bottom (inclusive).
using DrawnRectangle = std::array<int, 5>;

/// Where on its page a triangle samples; a page the host does not hold gives a rectangle of nothing.
DrawnRectangle RectangleOf(const std::vector<Page>& pages, const DrawnTriangle& triangle) {
    if (triangle.page < 0 || triangle.page >= static_cast<int>(pages.size())) {
        return {triangle.page, 0, 0, -1, -1};
    }
    const Page& page = pages[static_cast<size_t>(triangle.page)];
    const auto pixel = [](float coordinate, int size) {
        return std::clamp(static_cast<int>(std::lround(coordinate * static_cast<float>(size - 1))), 0, size - 1);
    };
    return {triangle.page, pixel(triangle.u0, page.width), pixel(triangle.v0, page.height),
            pixel(triangle.u1, page.width), pixel(triangle.v1, page.height)};
}

/// The one colour a page holds throughout a rectangle, or `kMixed` when it holds several.
uint32_t UniformColour(const Page& page, const DrawnRectangle& rectangle) {
    const auto [index, x0, y0, x1, y1] = rectangle;
    const uint32_t first = page.At(x0, y0);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (page.At(x, y) != first) {
                return kMixed;
            }
        }
    }
    return first;
}

// ---------------------------------------------------------------------------------------------------------
// The effects.

/// A colour no other picture has: its number spread over the three colour bytes, always opaque.
uint32_t ColourNumber(int number) {
    const auto n = static_cast<uint32_t>(number + 1);
    return ((n * 67u) & 0xFFu) << 24 | ((n * 131u + 40u) & 0xFFu) << 16 | ((n * 29u + 90u) & 0xFFu) << 8 | 0xFFu;
}

struct Entry {
    std::string path;
    /// The colours its particles may show.
    std::set<uint32_t> colours;
};

struct EffectModel {
    Bytes bytes;
    std::vector<Entry> entries;
    int handle = 0;  // 0 while closed
    bool static_atlas = false;
};

constexpr int kTextureListState = 1;
/// Particles a type makes each second: a few dozen alive at a time are plenty to show every frame.
constexpr float kParticlesPerSecond = 10.0f;

/// Makes every particle type in the folder and below it sparse.
void Sparse(builder::FolderRecord& folder) {
    for (builder::ItemRecord& child : folder.children) {
        if (auto* made = child.As<builder::TemplateRecord>()) {
            for (builder::ParticleTypeRecord& type : made->types) {
                type.Number(kParticlesPerSecond);
            }
        } else if (auto* inner = child.As<builder::FolderRecord>()) {
            Sparse(*inner);
        }
    }
}

builder::PictureListRecord ManagedList(uint32_t id, std::vector<builder::FilerRecord> pictures) {
    builder::PictureListRecord list;
    list.id = id;
    list.state = kTextureListState;
    list.pictures = std::move(pictures);
    list.width = list.pictures.front().source_width;
    list.height = list.pictures.front().source_height;
    return list;
}

/// A file whose pictures the host finds in the file: two shared materials (one of two frames shown from a
/// random start), a material that keeps its picture itself, a type with a material of its own, and a folder of
/// two templates. `base` keeps the colours apart from the other files'.
EffectModel TexturedEffect(uint32_t file_id, int base) {
    builder::EffectBuilder effect;
    effect.FileId(file_id);
    int next = base;
    const auto solid = [&](int side) {
        const uint32_t colour = ColourNumber(next);
        const std::string name = "p" + std::to_string(next++) + ".png";
        return std::make_pair(builder::FilerRecord::Picture(name, SolidPng(colour, side, side + 2), side, side + 2),
                              colour);
    };
    const auto [a0, c0] = solid(9);
    const auto [a1, c1] = solid(6);
    const auto [b0, c2] = solid(13);
    const auto [own0, c3] = solid(7);
    const auto [kept0, c4] = solid(11);
    effect.Textures() = {ManagedList(0, {a0, a1}), ManagedList(1, {b0})};
    builder::MaterialRecord animated = builder::MaterialRecord::WithLayer(0, "animated", {});
    animated.layers[0].pictures = builder::PictureListRecord::Referring(0);
    animated.layers[0].data.random_start_frame = true;
    builder::PictureListRecord kept_list;
    kept_list.pictures = {kept0};
    kept_list.width = kept0.source_width;
    kept_list.height = kept0.source_height;
    effect.Materials() = {animated,
                          builder::MaterialRecord::WithLayer(1, "single", builder::PictureListRecord::Referring(1)),
                          builder::MaterialRecord::WithLayer(2, "kept", kept_list)};

    effect.Template(0).Name("animated");
    effect.AddTemplate("single").ParticleType(0).SharedMaterial(1);
    builder::TemplateRecord& both = effect.AddTemplate("both");
    both.ParticleType(0).SharedMaterial(0);
    both.AddParticleType("second").SharedMaterial(1);
    builder::PictureListRecord own_list;
    own_list.pictures = {own0};
    own_list.width = own0.source_width;
    own_list.height = own0.source_height;
    effect.AddTemplate("own").ParticleType(0).OwnMaterial(
        builder::MaterialRecord::WithLayer(0xFFFFFFFF, "own", own_list));
    effect.AddTemplate("kept").ParticleType(0).SharedMaterial(2);
    builder::FolderRecord& group = effect.AddFolder("group");
    group.AddTemplate("left", effect.NextId()).ParticleType(0).SharedMaterial(1);
    group.AddTemplate("right", effect.NextId()).ParticleType(0).SharedMaterial(2);

    Sparse(effect.Root());
    EffectModel model;
    model.bytes = effect.Build();
    model.entries = {{"animated", {c0, c1}}, {"single", {c2}}, {"both", {c0, c1, c2}},
                     {"own", {c3}},          {"kept", {c4}},   {"group", {c2, c4}}};
    return model;
}

/// A file built for static atlases: its frames lie on two prebuilt pictures, each in four quarters of four
/// colours, which the host ships with.
EffectModel StaticEffect(uint32_t file_id, int base, ModelHost& host) {
    constexpr int kSide = 64;
    constexpr int kQuarter = kSide / 2;
    builder::EffectBuilder effect;
    effect.FileId(file_id);
    std::vector<uint32_t> colours;
    std::vector<builder::PictureListRecord> lists;
    for (int atlas = 0; atlas < 2; ++atlas) {
        const std::string name = "static" + std::to_string(file_id) + "_" + std::to_string(atlas + 1) + ".png";
        effect.AddAtlas(name, kSide, kSide);
        Picture picture;
        picture.width = picture.height = kSide;
        picture.pixels.assign(kSide * kSide, 0);
        builder::PictureListRecord list;
        list.id = static_cast<uint32_t>(atlas);
        list.state = kTextureListState;
        list.width = list.height = kSide;
        for (int quarter = 0; quarter < 4; ++quarter) {
            const uint32_t colour = ColourNumber(base + atlas * 4 + quarter);
            colours.push_back(colour);
            const int qx = (quarter % 2) * kQuarter;
            const int qy = (quarter / 2) * kQuarter;
            for (int y = qy; y < qy + kQuarter; ++y) {
                for (int x = qx; x < qx + kQuarter; ++x) {
                    picture.pixels[static_cast<size_t>(y * kSide + x)] = colour;
                }
            }
            // Every frame names its atlas; where on it the frame lies, its rectangle says.
            builder::FilerRecord frame =
                builder::FilerRecord::Picture(name, SolidPng(colour, 2, 2), kQuarter, kQuarter);
            list.pictures.push_back(frame);
            const float last = static_cast<float>(kSide - 1);
            list.coords.push_back({static_cast<float>(qx) / last, static_cast<float>(qy) / last,
                                   static_cast<float>(qx + kQuarter - 1) / last,
                                   static_cast<float>(qy + kQuarter - 1) / last, kQuarter, kQuarter});
        }
        lists.push_back(list);
        host.static_atlases[name] = std::move(picture);
    }
    effect.Textures() = lists;
    builder::MaterialRecord first =
        builder::MaterialRecord::WithLayer(0, "first", builder::PictureListRecord::Referring(0));
    first.layers[0].data.random_start_frame = true;
    builder::MaterialRecord second =
        builder::MaterialRecord::WithLayer(1, "second", builder::PictureListRecord::Referring(1));
    second.layers[0].data.random_start_frame = true;
    effect.Materials() = {first, second};
    effect.Template(0).Name("first");
    effect.AddTemplate("second").ParticleType(0).SharedMaterial(1);
    effect.AddTemplate("both").AddParticleType("other").SharedMaterial(1);

    Sparse(effect.Root());
    EffectModel model;
    model.bytes = effect.Build();
    model.static_atlas = true;
    const std::set<uint32_t> first_colours(colours.begin(), colours.begin() + 4);
    const std::set<uint32_t> second_colours(colours.begin() + 4, colours.end());
    model.entries = {{"first", first_colours}, {"second", second_colours}, {"both", {colours.begin(), colours.end()}}};
    return model;
}

// ---------------------------------------------------------------------------------------------------------
// The rounds.

struct LiveEmitter {
    int handle = 0;
    int effect = 0;
    int entry = 0;
    /// Emitters made from one load by duplication share their templates, and so their frames.
    int family = 0;
};

class AtlasHost : public ::testing::Test {
protected:
    void SetUp() override { Kyrel_DestroyAll(); }
    void TearDown() override { Kyrel_DestroyAll(); }

    void Open(int effect) {
        EffectModel& model = effects_[static_cast<size_t>(effect)];
        model.handle = Kyrel_OpenFileInMemory(model.bytes.data());
        ASSERT_GE(model.handle, 1);
        // Opening the file again gives the host the pictures of its emitters' frames that it never got.
        unsettled_.erase(effect);
    }

    /// Draws every emitter and checks each triangle against the pictures its entry holds.
    void CheckDrawing(int round) {
        int bound_page = -1;
        for (const LiveEmitter& live : live_) {
            const EffectModel& model = effects_[static_cast<size_t>(live.effect)];
            const Entry& entry = model.entries[static_cast<size_t>(live.entry)];
            // A leaf is drawn on its own, a folder child by child.
            std::vector<int> leaves;
            const int count = Kyrel_GetEmitterCount(live.handle);
            for (int i = 0; i < count; ++i) {
                leaves.push_back(Kyrel_GetEmitter(live.handle, i));
            }
            for (int leaf : leaves) {
                const std::vector<DrawnTriangle> drawn = Draw(leaf, bound_page);
                if (!built_[live.family]) {
                    continue;  // its frames were never placed: what it draws with is not the atlas's yet
                }
                // Each place a frame is drawn from is looked at once; a frame is drawn by many particles.
                std::set<DrawnRectangle> rectangles;
                for (const DrawnTriangle& triangle : drawn) {
                    rectangles.insert(RectangleOf(host_.pages, triangle));
                }
                for (const DrawnRectangle& rectangle : rectangles) {
                    ++checked_;
                    if (model.static_atlas) {
                        ++checked_static_;
                    }
                    const bool placed = rectangle[3] >= 0;
                    const uint32_t colour =
                        placed ? UniformColour(host_.pages[static_cast<size_t>(rectangle[0])], rectangle) : kMixed;
                    if (entry.colours.count(colour) != 0) {
                        continue;
                    }
                    // Frames placed while their file was closed have no bytes to load, and a close withdraws the
                    // loads the host has not read yet: until the file is open again.
                    const bool blank = !placed || colour == kNoBytes || colour == kCleared;
                    if (blank && unsettled_.count(live.effect) != 0) {
                        ++blank_;
                        continue;
                    }
                    ADD_FAILURE() << "round " << round << ": emitter " << live.handle << " (" << entry.path
                                  << ") draws page " << rectangle[0] << " at (" << rectangle[1] << ", " << rectangle[2]
                                  << ") - (" << rectangle[3] << ", " << rectangle[4]
                                  << "): " << (colour != kMixed ? "colour " + std::to_string(colour) : "mixed colours");
                    return;
                }
            }
        }
    }

    void Step(std::mt19937& random) {
        const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
        const auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
        const int choice = static_cast<int>(random() % 100);
        if (choice < 24 && live_.size() < 14) {
            // Load an entry of an open file.
            std::vector<int> open;
            for (size_t i = 0; i < effects_.size(); ++i) {
                if (effects_[i].handle != 0) {
                    open.push_back(static_cast<int>(i));
                }
            }
            if (open.empty()) {
                return;
            }
            const int effect = open[pick(open.size())];
            EffectModel& model = effects_[static_cast<size_t>(effect)];
            const int entry = static_cast<int>(pick(model.entries.size()));
            const int handle = Kyrel_LoadEmitter(model.handle, model.entries[static_cast<size_t>(entry)].path.c_str());
            ASSERT_GE(handle, 1) << model.entries[static_cast<size_t>(entry)].path;
            const int family = next_family_++;
            // Static pages come with the load, and with them the frames' places.
            built_[family] = model.static_atlas;
            live_.push_back({handle, effect, entry, family});
        } else if (choice < 34 && !live_.empty() && live_.size() < 14) {
            const LiveEmitter source = live_[pick(live_.size())];
            const int copy = Kyrel_DuplicateEmitter(source.handle);
            ASSERT_GE(copy, 1);
            live_.push_back({copy, source.effect, source.entry, source.family});
        } else if (choice < 50 && !live_.empty()) {
            const size_t which = pick(live_.size());
            ASSERT_EQ(Kyrel_UnloadEmitter(live_[which].handle), KYREL_RESULT_SUCCESS);
            live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(which));
        } else if (choice < 58) {
            const float fill = Kyrel_CreateAtlases(256, 256, static_cast<int>(random() % 3), 0.1f);
            EXPECT_GE(fill, 0.0f);
            EXPECT_LE(fill, 1.0f);
            for (auto& [family, built] : built_) {
                built = true;
            }
            for (size_t i = 0; i < effects_.size(); ++i) {
                if (effects_[i].handle != 0) {
                    unsettled_.erase(static_cast<int>(i));
                } else if (!effects_[i].static_atlas) {
                    unsettled_.insert(static_cast<int>(i));
                }
            }
        } else if (choice < 72 && !live_.empty()) {
            std::vector<int> handles;
            for (const LiveEmitter& live : live_) {
                if (chance(50)) {
                    handles.push_back(live.handle);
                    built_[live.family] = true;
                    if (effects_[static_cast<size_t>(live.effect)].handle == 0 &&
                        !effects_[static_cast<size_t>(live.effect)].static_atlas) {
                        unsettled_.insert(live.effect);
                    }
                }
            }
            const float fill =
                Kyrel_CreateAtlasesForEmitters(256, 256, static_cast<int>(handles.size()), handles.data(), 1, 0.1f);
            EXPECT_GE(fill, 0.0f);
            EXPECT_LE(fill, 1.0f);
        } else if (choice < 80) {
            const size_t effect = pick(effects_.size());
            EffectModel& model = effects_[effect];
            if (model.handle == 0) {
                // The pictures the host lacks are queued.
                Open(static_cast<int>(effect));
            } else {
                // A close withdraws the loads still queued; the host hears of those frames when the file is back.
                if (undrained_ && !model.static_atlas) {
                    unsettled_.insert(static_cast<int>(effect));
                }
                ASSERT_EQ(Kyrel_CloseFile(model.handle), KYREL_RESULT_SUCCESS);
                model.handle = 0;
            }
        } else if (choice < 90) {
            host_.Drain(static_cast<int>(random() % 4));
            return;
        } else {
            for (const LiveEmitter& live : live_) {
                Kyrel_Update(live.handle, 40.0 + static_cast<double>(random() % 80));
            }
            return;
        }
        // Whatever else was done may have queued changes.
        undrained_ = true;
    }

    void DrainAll() {
        host_.Drain();
        undrained_ = false;
    }

    ModelHost host_;
    std::vector<EffectModel> effects_;
    std::vector<LiveEmitter> live_;
    std::map<int, bool> built_;
    std::set<int> unsettled_;
    /// Changes may wait in the queue: the host has not read it to its end since they were made.
    bool undrained_ = false;
    int next_family_ = 0;
    int checked_ = 0;
    int checked_static_ = 0;
    int blank_ = 0;
};

TEST_F(AtlasHost, EveryLiveFrameIsFoundWithItsOwnPicture) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Kyrel_DestroyAll();
        host_ = ModelHost{};
        effects_ = {TexturedEffect(0xA1000001, 0), TexturedEffect(0xA2000002, 20), StaticEffect(0xA3000003, 40, host_)};
        live_.clear();
        built_.clear();
        unsettled_.clear();
        undrained_ = true;
        for (int effect = 0; effect < static_cast<int>(effects_.size()); ++effect) {
            Open(effect);
        }
        std::mt19937 random(seed);
        for (int round = 0; round < 100; ++round) {
            for (int op = 0; op < 4; ++op) {
                ASSERT_NO_FATAL_FAILURE(Step(random));
            }
            DrainAll();
            for (const LiveEmitter& live : live_) {
                Kyrel_Update(live.handle, 50.0);
            }
            ASSERT_NO_FATAL_FAILURE(CheckDrawing(round));
            if (HasFailure()) {
                return;
            }
        }
    }
    // The rounds must have drawn and looked at plenty, most of it where the pictures are, static pages too, and
    // the host must have been asked for every kind of change.
    EXPECT_GT(checked_, 500);
    EXPECT_LT(blank_, checked_ / 4);
    EXPECT_GT(checked_static_, 50);
    for (int kind :
         {KYREL_CHANGE_CREATE_PAGE, KYREL_CHANGE_DELETE_PAGE, KYREL_CHANGE_LOAD_FRAME, KYREL_CHANGE_CLEAR_RECTANGLE}) {
        EXPECT_GT(host_.applied[kind], 0) << "kind " << kind;
    }
}

TEST_F(AtlasHost, StaticPagesComeWithTheLoadAndGoWithTheirLastEmitter) {
    effects_ = {StaticEffect(0xB1000001, 0, host_)};
    Open(0);
    const EffectModel& model = effects_[0];
    const uint32_t file_id = 0xB1000001;
    // No atlas was built: the page comes with the first emitter that shows its picture, and only once.
    const int first = Kyrel_LoadEmitter(model.handle, "first");
    const int copy = Kyrel_LoadEmitter(model.handle, "first");
    ASSERT_GE(first, 1);
    ASSERT_GE(copy, 1);
    DrainAll();
    ASSERT_EQ(host_.pages.size(), 1u);
    EXPECT_EQ(host_.applied[KYREL_CHANGE_CREATE_PAGE], 1);
    const int both = Kyrel_LoadEmitter(model.handle, "both");
    ASSERT_GE(both, 1);
    DrainAll();
    ASSERT_EQ(host_.pages.size(), 2u);
    live_ = {{first, 0, 0, 0}, {copy, 0, 0, 1}, {both, 0, 2, 2}};
    built_ = {{0, true}, {1, true}, {2, true}};
    for (int i = 0; i < 20; ++i) {
        for (const LiveEmitter& live : live_) {
            Kyrel_Update(live.handle, 50.0);
        }
    }
    CheckDrawing(0);
    EXPECT_GT(checked_static_, 3);

    // A page goes with the last emitter of its file that shows it; a full build keeps static pages.
    EXPECT_EQ(Kyrel_CreateAtlases(256, 256, 1, 0.1f), 0.0f);
    ASSERT_EQ(Kyrel_UnloadEmitter(first), KYREL_RESULT_SUCCESS);
    ASSERT_EQ(Kyrel_UnloadEmitter(both), KYREL_RESULT_SUCCESS);
    DrainAll();
    EXPECT_EQ(host_.pages.size(), 1u);
    EXPECT_EQ(host_.applied[KYREL_CHANGE_DELETE_PAGE], 1);
    live_ = {{copy, 0, 0, 1}};
    CheckDrawing(1);
    ASSERT_EQ(Kyrel_UnloadEmitter(copy), KYREL_RESULT_SUCCESS);
    KYREL_CHANGE_ATLAS change{};
    ASSERT_EQ(Kyrel_GetNextAtlasChange(&change), KYREL_RESULT_SUCCESS);
    EXPECT_EQ(change.type, KYREL_CHANGE_DELETE_PAGE);
    EXPECT_EQ(change.index, 0);
    EXPECT_EQ(change.static_id, file_id);
    EXPECT_EQ(Kyrel_GetNextAtlasChange(&change), KYREL_RESULT_ERROR);
}

TEST_F(AtlasHost, OpeningTheFileAgainSendsThePicturesTheHostNeverGot) {
    effects_ = {TexturedEffect(0xC1000001, 0)};
    Open(0);
    EffectModel& model = effects_[0];
    const int withdrawn = Kyrel_LoadEmitter(model.handle, "animated");
    const int placed_closed = Kyrel_LoadEmitter(model.handle, "single");
    ASSERT_GE(withdrawn, 1);
    ASSERT_GE(placed_closed, 1);
    // Closed before the host read the loads of the first: they are withdrawn. The second is placed while the
    // file is closed: its loads carry no pixels.
    EXPECT_GT(Kyrel_CreateAtlasesForEmitters(256, 256, 1, &withdrawn, 1, 0.1f), 0.0f);
    ASSERT_EQ(Kyrel_CloseFile(model.handle), KYREL_RESULT_SUCCESS);
    model.handle = 0;
    EXPECT_GT(Kyrel_CreateAtlasesForEmitters(256, 256, 1, &placed_closed, 1, 0.1f), 0.0f);
    DrainAll();
    // No build follows: opening the file is enough.
    Open(0);
    DrainAll();
    live_ = {{withdrawn, 0, 0, 0}, {placed_closed, 0, 1, 1}};
    built_ = {{0, true}, {1, true}};
    for (int i = 0; i < 20; ++i) {
        for (const LiveEmitter& live : live_) {
            Kyrel_Update(live.handle, 50.0);
        }
    }
    CheckDrawing(0);
    EXPECT_GE(checked_, 3);
    EXPECT_EQ(blank_, 0);
}

TEST(AtlasExports, BuildsRefuseWhatTheyCannotUseAndTheStartingScaleOutlivesTheRest) {
    Kyrel_DestroyAll();
    EXPECT_EQ(Kyrel_GetStartingScaleForAtlas(), 1.0f);
    EXPECT_EQ(Kyrel_GetNextAtlasChange(nullptr), KYREL_RESULT_ERROR);
    KYREL_CHANGE_ATLAS change{};
    EXPECT_EQ(Kyrel_GetNextAtlasChange(&change), KYREL_RESULT_ERROR);
    const int handles[] = {1, 2};
    const struct {
        int width;
        int height;
        int gap;
    } refused[] = {{-1, 256, 1}, {256, -1, 1}, {256, 256, -1}};
    for (const auto& c : refused) {
        EXPECT_EQ(Kyrel_CreateAtlases(c.width, c.height, c.gap, 0.1f), 0.0f);
        EXPECT_EQ(Kyrel_CreateAtlasesForEmitters(c.width, c.height, 2, handles, c.gap, 0.1f), 0.0f);
    }
    // A count with no list, and handles that name no emitter.
    EXPECT_EQ(Kyrel_CreateAtlasesForEmitters(256, 256, 2, nullptr, 1, 0.1f), 0.0f);
    EXPECT_EQ(Kyrel_CreateAtlasesForEmitters(256, 256, 2, handles, 1, 0.1f), 0.0f);
    EXPECT_EQ(Kyrel_GetNextAtlasChange(&change), KYREL_RESULT_ERROR);

    Kyrel_SetStartingScaleForAtlas(0.5f);
    EXPECT_EQ(Kyrel_GetStartingScaleForAtlas(), 0.5f);
    Kyrel_DestroyAll();
    EXPECT_EQ(Kyrel_GetStartingScaleForAtlas(), 0.5f);
    Kyrel_SetStartingScaleForAtlas(1.0f);
    EXPECT_EQ(Kyrel_GetStartingScaleForAtlas(), 1.0f);
}

}  // namespace
