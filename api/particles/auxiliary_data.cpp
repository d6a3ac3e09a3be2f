/*
 * Provides the data that particle code shares: a pool that hands out indices of fixed-size items,
 * lookup tables of cell faces, a fixed set of unit vectors, generated names and a scratch buffer.
 * One global object fills the tables and creates the trail pool in its constructor. Clear drops
 * the pool and the buffer but leaves the tables alone.
 */
#include "particles/auxiliary_data.h"

#include <cmath>
#include <cstdio>

#include "foundation/random.h"

namespace Quenvaro {

CIndexedRAM::CIndexedRAM(unsigned item_size)
    : item_size_(item_size),
      capacity_(kFirstCapacity),
      items_(static_cast<size_t>(kFirstCapacity) * item_size),
      free_count_(kFirstCapacity),
      free_(kFirstCapacity) {
    for (unsigned i = 0; i < kFirstCapacity; ++i) {
        free_[i] = i;
    }
}

// Pops the top of the free stack, whose live part is the first free_count_ entries. When none is
// left, the pool grows by a quarter: from 100 to 125, the stack receives 100 to 124 and 124 goes
// out first. Growth can move the items, so keep indices across calls, not addresses.
unsigned CIndexedRAM::Add() {
    if (free_count_ == 0) {
        const unsigned growth = capacity_ / 4;
        const unsigned grown = capacity_ + growth;
        free_.resize(grown);
        for (unsigned i = 0; i < growth; ++i) {
            free_[i] = capacity_ + i;
        }
        free_count_ = growth;
        capacity_ = grown;
        items_.resize(static_cast<size_t>(grown) * item_size_);
    }
    --free_count_;
    const unsigned index = free_[free_count_];
    free_[free_count_] = kVacated;
    return index;
}

// Pushes the index back, so it is the next one handed out. Give each index back once: a repeat
// would let two owners share an item.
void CIndexedRAM::Delete(unsigned index) {
    if (free_count_ < free_.size()) {
        free_[free_count_] = index;
        ++free_count_;
    }
}

void CIndexedRAM::DestroyAll() {
    // With every index already free, the stack is complete in whatever order it has, so no refill
    // is needed.
    if (free_count_ == capacity_) {
        return;
    }
    for (unsigned i = 0; i < capacity_; ++i) {
        free_[i] = i;
    }
    free_count_ = capacity_;
}

namespace {

// The face of the cell between a point and the cell, by the point's region on one axis (0 below, 1 inside,
// 2 above); -1 for none.
int FaceBelow(int code, int lower_face) {
    constexpr int kBelow = 0;
    constexpr int kAbove = 2;
    if (code == kBelow) {
        return lower_face;
    }
    if (code == kAbove) {
        return lower_face + 1;
    }
    return -1;
}

constexpr int kRegionCodes = 3;
constexpr int kLowerY = 0;
constexpr int kLowerX = 2;
constexpr int kLowerZ = 4;

template <size_t kSize>
void FillFaces(std::array<FaceList, kSize>& table, int z_codes) {
    for (int cz = 0; cz < z_codes; ++cz) {
        for (int cy = 0; cy < kRegionCodes; ++cy) {
            for (int cx = 0; cx < kRegionCodes; ++cx) {
                // Two bits per axis. Below in y, above in x and inside in z gives 2 + 0 + 16 = 18,
                // with faces 0 and 3. In 2-D, cz stays 0, which would read as below, hence the
                // z_codes test that keeps z faces out.
                const int cell = cx + 4 * cy + 16 * cz;
                FaceList& entry = table[static_cast<size_t>(cell)];
                for (int face :
                     {FaceBelow(cy, kLowerY), FaceBelow(cx, kLowerX), z_codes > 1 ? FaceBelow(cz, kLowerZ) : -1}) {
                    if (face >= 0) {
                        entry.faces[static_cast<size_t>(entry.count)] = face;
                        ++entry.count;
                    }
                }
            }
        }
    }
}

CKyrelString GeneratedName(const char* stem, int i) {
    char text[32];
    std::snprintf(text, sizeof text, "_sm_%s%d", stem, i);
    return CKyrelString(text);
}

}  // namespace

AUXILIARY_DATA::AUXILIARY_DATA() {
    FillFaces(faces_2d, 1);
    FillFaces(faces_3d, kRegionCodes);
    InitTrailsData();
    // The vectors are the same in every run: they come from the generator's first draws.
    SetRndIndex(0);
    constexpr float kSpread = 100.0f;
    for (CPointVector3& v : unit_vectors) {
        // Adding or removing a draw here shifts every later vector.
        const float x = GetRndFloat(-kSpread, kSpread);
        const float y = GetRndFloat(-kSpread, kSpread);
        const float z = GetRndFloat(-kSpread, kSpread);
        const float length = std::sqrt(x * x + y * y + z * z);
        v = {x / length, y / length, z / length};
    }
    for (int i = 0; i < kGeneratedNameCount; ++i) {
        uv_names[static_cast<size_t>(i)] = GeneratedName("uuv", i);
        constant_names[static_cast<size_t>(i)] = GeneratedName("const", i);
    }
    uv_rect_name = "UV_RECT";
    diagram_constant_name = "DIAGRAM_CONST";
}

void AUXILIARY_DATA::InitTrailsData() {
    trails = std::make_unique<CIndexedRAM>(kTrailSegmentBytes);
}

// Grows but never shrinks; a size of 0 or less returns the current buffer, or null if there is
// none. Growing discards the old contents and invalidates pointers from earlier calls.
uint8_t* AUXILIARY_DATA::GetBuffer(int size) {
    if (size <= 0 || static_cast<size_t>(size) <= buffer_.size()) {
        return buffer_.empty() ? nullptr : buffer_.data();
    }
    buffer_ = std::vector<uint8_t>(static_cast<size_t>(size));
    return buffer_.data();
}

void AUXILIARY_DATA::Clear() {
    // The pool stays null until InitTrailsData runs again, whereas GetBuffer allocates anew by
    // itself.
    trails.reset();
    buffer_ = {};
}

// Built while the library loads, where an allocation that fails ends the program however it is reported.
AUXILIARY_DATA auximilary_data;  // NOLINT(cert-err58-cpp)

}  // namespace Quenvaro
