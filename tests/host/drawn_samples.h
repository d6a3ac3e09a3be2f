#pragma once

// Plays entries of the sample effects and draws them as a host does, through the public header alone, so that
// tests can hold what is drawn against what the samples' manifest says should be seen. Tests that use it are
// skipped when KYREL_SAMPLE_DIR is not set.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "../effect/sample_manifest.h"

namespace Quenvaro::testing {

inline constexpr double kSampleFrame = 20.0;

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline Point Minus(const Point& a, const Point& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline float Dot(const Point& a, const Point& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float Length(const Point& a) {
    return std::sqrt(Dot(a, a));
}
inline float Distance(const Point& a, const Point& b) {
    return Length(Minus(a, b));
}

/// The bytes of a colour in the order the drawings ask for and particles carry: red lowest, alpha highest.
inline int Red(uint32_t colour) {
    return static_cast<int>(colour & 0xFF);
}
inline int Green(uint32_t colour) {
    return static_cast<int>((colour >> 8) & 0xFF);
}
inline int Blue(uint32_t colour) {
    return static_cast<int>((colour >> 16) & 0xFF);
}
inline int Alpha(uint32_t colour) {
    return static_cast<int>(colour >> 24);
}

struct DrawnVertex {
    Point at;
    uint32_t colour = 0xFFFFFFFF;
    float u = 0.0f;
    float v = 0.0f;
};

/// One frame as drawn: every vertex the arrays hold, and the triangles the portions hand out.
struct Drawing {
    int particles = 0;
    int portions = 0;
    /// The texture pages the portions bind on their first stage, in the order they are bound.
    std::vector<int> pages;
    std::vector<DrawnVertex> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;

    /// The triangles joined into pieces: triangles that share a vertex index, or a vertex place, belong to
    /// one piece. Each piece lists its vertex indices.
    std::vector<std::vector<uint32_t>> Pieces(bool by_place) const {
        std::vector<uint32_t> root(vertices.size());
        std::iota(root.begin(), root.end(), 0u);
        const auto find = [&](uint32_t i) {
            while (root[i] != i) {
                i = root[i] = root[root[i]];
            }
            return i;
        };
        const auto join = [&](uint32_t a, uint32_t b) { root[find(a)] = find(b); };
        for (const auto& t : triangles) {
            join(t[0], t[1]);
            join(t[1], t[2]);
        }
        if (by_place) {
            std::vector<uint32_t> used = UsedVertices();
            std::sort(used.begin(), used.end(),
                      [&](uint32_t a, uint32_t b) { return vertices[a].at.x < vertices[b].at.x; });
            for (size_t i = 0; i < used.size(); ++i) {
                for (size_t j = i + 1; j < used.size() && vertices[used[j]].at.x - vertices[used[i]].at.x < 0.01f;
                     ++j) {
                    if (Distance(vertices[used[i]].at, vertices[used[j]].at) < 0.01f) {
                        join(used[i], used[j]);
                    }
                }
            }
        }
        std::vector<std::vector<uint32_t>> pieces;
        std::vector<int> piece_of(vertices.size(), -1);
        for (const uint32_t i : UsedVertices()) {
            int& piece = piece_of[find(i)];
            if (piece < 0) {
                piece = static_cast<int>(pieces.size());
                pieces.emplace_back();
            }
            pieces[static_cast<size_t>(piece)].push_back(i);
        }
        return pieces;
    }

    std::vector<uint32_t> UsedVertices() const {
        std::vector<uint32_t> used;
        for (const auto& t : triangles) {
            used.insert(used.end(), t.begin(), t.end());
        }
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        return used;
    }

    /// The smallest and largest coordinates of the drawn vertices.
    std::pair<Point, Point> Extent() const {
        Point low{1e30f, 1e30f, 1e30f};
        Point high{-1e30f, -1e30f, -1e30f};
        for (const uint32_t i : UsedVertices()) {
            const Point& p = vertices[i].at;
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
        return {low, high};
    }
};

/// The largest distance between two of the vertices: a shape's size whichever way it is turned.
inline float Span(const Drawing& drawing, const std::vector<uint32_t>& vertices) {
    float span = 0.0f;
    for (size_t i = 0; i < vertices.size(); ++i) {
        for (size_t j = i + 1; j < vertices.size(); ++j) {
            span = std::max(span, Distance(drawing.vertices[vertices[i]].at, drawing.vertices[vertices[j]].at));
        }
    }
    return span;
}

class DrawnSamples : public ::testing::Test {
protected:
    /// Opens sample `name`, or skips the test when there are no samples to open.
    void OpenSample(const std::string& name) {
        const std::optional<std::string> dir = SampleDir();
        if (!dir) {
            GTEST_SKIP() << "KYREL_SAMPLE_DIR is not set";
        }
        manifest_ = ReadManifest(*dir);
        sample_ = manifest_.Find(name);
        ASSERT_NE(sample_, nullptr) << name << " is not in the manifest";
        file_ = Kyrel_OpenFile((*dir + "/" + name).c_str());
        ASSERT_GE(file_, 1) << name;
        // The host looks along +z from 1000 units in front of the origin.
        const KYREL_CAMERA camera{KYREL_CAMERA_FREE, {0.0f, 0.0f, -1000.0f}, {0.0f, 0.0f, 1.0f}};
        ASSERT_EQ(Kyrel_SetCamera(&camera), KYREL_RESULT_SUCCESS);
    }
    void TearDown() override { Kyrel_DestroyAll(); }

    const JsonValue& Entry(const std::string& path) const {
        for (const JsonValue& entry : sample_->Find("entries")->items) {
            if (entry.Text("path") == path) {
                return entry;
            }
        }
        ADD_FAILURE() << path << " is not in the manifest";
        return *sample_;
    }
    double Duration(const std::string& path) const { return Entry(path).Find("duration_ms")->number; }

    int Load(const std::string& path) const {
        const int emitter = Kyrel_LoadEmitter(file_, path.c_str());
        EXPECT_GE(emitter, 1) << path;
        return emitter;
    }

    /// Plays `ms` milliseconds in host frames; the first update of a fresh emitter is its start.
    static bool Play(int emitter, double ms) {
        bool alive = true;
        for (double t = 0.0; t < ms - 0.5 * kSampleFrame; t += kSampleFrame) {
            alive = Kyrel_Update(emitter, kSampleFrame);
        }
        return alive;
    }

    /// The live particles of the emitter's particle type.
    static std::vector<KYREL_PARTICLE> Particles(int emitter, int type = 0) {
        std::vector<KYREL_PARTICLE> particles;
        if (Kyrel_LockParticlesType(emitter, type) != KYREL_RESULT_SUCCESS) {
            return particles;
        }
        KYREL_PARTICLE particle;
        while (Kyrel_GetNextParticle(&particle) == KYREL_RESULT_SUCCESS) {
            particles.push_back(particle);
        }
        Kyrel_UnlockParticlesType();
        return particles;
    }

    /// Plays `frames` host frames and follows one particle of the type through them: the first one found, and
    /// then in every frame the one nearest to where it was (particles are walked in slot order, which is no
    /// order of age). The path ends when that particle is gone.
    static std::vector<Point> Follow(int emitter, int frames, float farthest_step, int type = 0) {
        std::vector<Point> path;
        for (int f = 0; f < frames; ++f) {
            Play(emitter, kSampleFrame);
            const std::vector<KYREL_PARTICLE> particles = Particles(emitter, type);
            if (particles.empty()) {
                if (!path.empty()) {
                    break;
                }
                continue;
            }
            const Point last =
                path.empty() ? Point{particles.front().x, particles.front().y, particles.front().z} : path.back();
            const auto nearest =
                std::min_element(particles.begin(), particles.end(), [&](const auto& a, const auto& b) {
                    return Distance({a.x, a.y, a.z}, last) < Distance({b.x, b.y, b.z}, last);
                });
            const Point at{nearest->x, nearest->y, nearest->z};
            if (!path.empty() && Distance(at, last) > farthest_step) {
                break;
            }
            path.push_back(at);
        }
        return path;
    }

    /// Prepares and fills the emitter's arrays, one array per attribute, and walks its portions.
    static Drawing Draw(int emitter) {
        Drawing drawing;
        KYREL_RENDERING_START start{};
        constexpr int kEveryArray = 16;
        void* context = Kyrel_PrepareRenderArrays(emitter, &start, kEveryArray, KYREL_COLOUR_ABGR, true);
        EXPECT_NE(context, nullptr);
        if (context == nullptr || start.indices == 0) {
            return drawing;
        }
        drawing.particles = start.particles;
        std::vector<KYREL_ARRAY_INFO> info(static_cast<size_t>(start.arrays));
        std::vector<std::vector<uint8_t>> memory(info.size());
        for (int i = 0; i < start.arrays; ++i) {
            const size_t k = static_cast<size_t>(i);
            EXPECT_EQ(Kyrel_GetRenderArrayData(context, i, &info[k]), KYREL_RESULT_SUCCESS);
            memory[k].assign(static_cast<size_t>(info[k].end) * static_cast<size_t>(info[k].element_size), 0);
            EXPECT_EQ(Kyrel_SetRenderArrayData(context, i, memory[k].data(), 0, 0), KYREL_RESULT_SUCCESS);
        }
        EXPECT_EQ(Kyrel_FillRenderArrays(context), KYREL_RESULT_SUCCESS);
        drawing.vertices.resize(static_cast<size_t>(start.vertices));
        const uint32_t* indices = nullptr;
        size_t index_count = 0;
        for (size_t k = 0; k < info.size(); ++k) {
            const uint8_t* bytes = memory[k].data();
            const size_t size = static_cast<size_t>(info[k].element_size);
            const size_t count = std::min(drawing.vertices.size(), static_cast<size_t>(info[k].end));
            switch (info[k].kind) {
                case KYREL_ARRAY_INDICES:
                    indices = reinterpret_cast<const uint32_t*>(bytes);
                    index_count = static_cast<size_t>(info[k].end);
                    break;
                case KYREL_ARRAY_POSITION:
                    for (size_t v = 0; v < count; ++v) {
                        std::memcpy(&drawing.vertices[v].at, bytes + v * size, sizeof(Point));
                    }
                    break;
                case KYREL_ARRAY_COLOUR:
                    for (size_t v = 0; v < count; ++v) {
                        std::memcpy(&drawing.vertices[v].colour, bytes + v * size, sizeof(uint32_t));
                    }
                    break;
                case KYREL_ARRAY_TEXTURE:
                    for (size_t v = 0; info[k].index == 0 && v < count; ++v) {
                        std::memcpy(&drawing.vertices[v].u, bytes + v * size, sizeof(float));
                        std::memcpy(&drawing.vertices[v].v, bytes + v * size + sizeof(float), sizeof(float));
                    }
                    break;
                default:
                    break;
            }
        }
        KYREL_PORTION portion{};
        KYREL_RENDER_STATE state{};
        while (Kyrel_GetVertices(context, &portion) == KYREL_RESULT_SUCCESS) {
            ++drawing.portions;
            while (Kyrel_GetNextRenderState(context, &state) == KYREL_RESULT_SUCCESS) {
                if (state.kind == KYREL_STATE_TEXTURE && state.stage <= 0) {
                    drawing.pages.push_back(state.value);
                }
            }
            for (int i = portion.first; indices != nullptr && i + 2 < portion.first + portion.count; i += 3) {
                const size_t at = static_cast<size_t>(i);
                if (at + 2 >= index_count) {
                    ADD_FAILURE() << "a portion reaches past the index array";
                    break;
                }
                const std::array<uint32_t, 3> triangle{indices[at], indices[at + 1], indices[at + 2]};
                for (const uint32_t v : triangle) {
                    EXPECT_LT(v, drawing.vertices.size()) << "an index past the vertices";
                    if (v >= drawing.vertices.size()) {
                        return drawing;
                    }
                }
                drawing.triangles.push_back(triangle);
            }
        }
        return drawing;
    }

    JsonValue manifest_;
    const JsonValue* sample_ = nullptr;
    int file_ = 0;
};

}  // namespace Quenvaro::testing
