#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/kyrel_string.h"
#include "foundation/vector.h"

namespace Quenvaro {

/// A pool of fixed-size items reached by index, with a stack of free indices. The block may move when the
/// pool grows, so items are kept by index, never by pointer.
class CIndexedRAM {
public:
    static constexpr unsigned kFirstCapacity = 10;
    /// Marks a vacated entry of the free stack.
    static constexpr uint32_t kVacated = 0xFFFFFFFF;

    explicit CIndexedRAM(unsigned item_size);
    virtual ~CIndexedRAM() = default;

    /// The index of a free item; the pool grows by a quarter when none is free.
    unsigned Add();
    /// Frees the item; nothing is cleared.
    void Delete(unsigned index);
    /// Frees every item.
    void DestroyAll();

    void* Item(unsigned index) { return items_.data() + static_cast<size_t>(index) * item_size_; }
    unsigned GetItemSize() const { return item_size_; }
    unsigned GetCapacity() const { return capacity_; }
    unsigned GetFreeCount() const { return free_count_; }

private:
    unsigned item_size_;
    unsigned capacity_;
    std::vector<uint8_t> items_;
    unsigned free_count_;
    std::vector<uint32_t> free_;
};

/// One entry of an obstacle grid's face table: the cell faces between a point and the cell.
struct FaceList {
    int count = 0;
    std::array<int, 3> faces{};
};

/// Scratch the whole process shares, built when the library is loaded: the trail-segment pool, a fixed set
/// of random unit vectors, the names the shader merge generates, a grow-only buffer for the interface and
/// the face tables of the obstacle grids.
class AUXILIARY_DATA {
public:
    static constexpr int kUnitVectorCount = 1024;
    static constexpr int kGeneratedNameCount = 32;
    static constexpr int kFaceTable2dSize = 12;
    static constexpr int kFaceTable3dSize = 44;
    /// The bytes of one trail segment record, the items of the trail pool.
    static constexpr unsigned kTrailSegmentBytes = 64;

    AUXILIARY_DATA();
    AUXILIARY_DATA(const AUXILIARY_DATA&) = delete;
    AUXILIARY_DATA& operator=(const AUXILIARY_DATA&) = delete;

    /// Replaces the trail-segment pool with a new, empty one.
    void InitTrailsData();
    /// The buffer when it holds at least `size` bytes (so a request of 0 or less answers the current one,
    /// null when there is none); otherwise a new buffer of exactly `size` bytes, the old contents lost.
    uint8_t* GetBuffer(int size);
    /// Destroys the pool and frees the buffer.
    void Clear();

    std::unique_ptr<CIndexedRAM> trails;
    std::array<CPointVector3, kUnitVectorCount> unit_vectors{};
    std::array<CKyrelString, kGeneratedNameCount> uv_names;
    CKyrelString uv_rect_name;
    std::array<CKyrelString, kGeneratedNameCount> constant_names;
    CKyrelString diagram_constant_name;
    std::array<FaceList, kFaceTable2dSize> faces_2d{};
    std::array<FaceList, kFaceTable3dSize> faces_3d{};

private:
    std::vector<uint8_t> buffer_;
};

/// The process's one scratch set. It is made while the library loads, before anything draws random numbers,
/// and it leaves the generator at the state after its own draws.
extern AUXILIARY_DATA auximilary_data;

}  // namespace Quenvaro
