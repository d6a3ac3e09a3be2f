#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Quenvaro {

// Compiling a model makes rows unique (corner keys, blended colours) and numbers them in the order they first
// appear, an order the host sees in its indices. A hash table keeps that linear in the model's size.

/// Hashes and compares rows of ints exactly.
struct IntRowTraits {
    static uint64_t Hash(int value) { return static_cast<uint32_t>(value); }
    static bool Equal(int a, int b) { return a == b; }
};

/// Hashes and compares rows of floats by value: 0 and -0 are equal, a NaN equals nothing.
struct FloatRowTraits {
    static uint64_t Hash(float value) { return std::bit_cast<uint32_t>(value == 0.0f ? 0.0f : value); }
    static bool Equal(float a, float b) { return a == b; }
};

/// Numbers rows of `width` elements by first appearance: a row equal to an earlier one takes its number.
template <class T, class Traits>
class FirstAppearanceNumbering {
public:
    FirstAppearanceNumbering(int width, int expected_rows) : width_(width) {
        rows_.reserve(static_cast<size_t>(expected_rows) * static_cast<size_t>(width));
        Rehash(TableSizeFor(expected_rows));
    }

    /// The number of `row` (its first appearance's).
    int Insert(const T* row) {
        if ((count_ + 1) * 2 > static_cast<int>(slots_.size())) {
            Rehash(slots_.size() * 2);
        }
        const uint64_t hash = HashRow(row);
        for (size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
            const int number = slots_[slot];
            if (number == kEmpty) {
                slots_[slot] = count_;
                rows_.insert(rows_.end(), row, row + width_);
                return count_++;
            }
            if (RowEquals(number, row)) {
                return number;
            }
        }
    }

    int GetCount() const { return count_; }
    /// Row `number`, as first inserted.
    const T* GetRow(int number) const { return rows_.data() + static_cast<size_t>(number) * width_; }

private:
    static constexpr int kEmpty = -1;

    static size_t TableSizeFor(int rows) {
        size_t size = 16;
        while (size < static_cast<size_t>(rows) * 2) {
            size *= 2;
        }
        return size;
    }

    uint64_t HashRow(const T* row) const {
        uint64_t hash = 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < width_; ++i) {
            hash = (hash ^ Traits::Hash(row[i])) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 29;
        }
        return hash;
    }

    bool RowEquals(int number, const T* row) const {
        const T* stored = GetRow(number);
        for (int i = 0; i < width_; ++i) {
            if (!Traits::Equal(stored[i], row[i])) {
                return false;
            }
        }
        return true;
    }

    void Rehash(size_t size) {
        slots_.assign(size, kEmpty);
        mask_ = size - 1;
        for (int number = 0; number < count_; ++number) {
            size_t slot = HashRow(GetRow(number)) & mask_;
            while (slots_[slot] != kEmpty) {
                slot = (slot + 1) & mask_;
            }
            slots_[slot] = number;
        }
    }

    int width_;
    int count_ = 0;
    size_t mask_ = 0;
    std::vector<int> slots_;
    std::vector<T> rows_;
};

}  // namespace Quenvaro
