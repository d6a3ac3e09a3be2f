#pragma once

// An entry of an effect file loaded as a host loads it, and the host's side of one preparation: every array the
// layout lists, in memory the test owns, filled by the sorter.

#include <gtest/gtest.h>
#include <kyrel/kyrel.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effect/effect_file.h"
#include "effect/shared_cache.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/stream.h"
#include "particles/work_context.h"
#include "render/particle_sorter.h"

namespace Quenvaro::testing {

class SampleEmitter {
public:
    SampleEmitter(const std::string& file_name, const char* path) : file_(&cache_) {
        std::ifstream in(file_name, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        stream_.Open(reinterpret_cast<const char*>(bytes_.data()), static_cast<uint32_t>(bytes_.size()), kStreamRead);
        loaded_ = file_.OpenStream(&stream_, true) == -1 && emitter.Load(&file_, path, false) == -1;
    }
    bool Loaded() const { return loaded_; }

private:
    std::vector<uint8_t> bytes_;
    CKyrelStreamMemory stream_;
    CQfxManager cache_;
    CKyrelFile file_;
    bool loaded_ = false;

public:
    CKyrelEmitter emitter;
};

struct Prepared {
    struct Array {
        KYREL_ARRAY_INFO info{};
        std::vector<uint8_t> bytes;
    };

    /// The first array of `kind`, or null.
    const Array* Find(int kind, int index = 0) const {
        for (const Array& array : arrays) {
            if (array.info.kind == kind && array.info.index == index) {
                return &array;
            }
        }
        return nullptr;
    }
    bool Has(int kind, int index) const { return Find(kind, index) != nullptr; }
    /// The bytes of the array of `kind`, or null.
    const uint8_t* Bytes(int kind) const {
        const Array* array = Find(kind);
        return array != nullptr ? array->bytes.data() : nullptr;
    }
    int ElementSize(int kind, int index = 0) const {
        const Array* array = Find(kind, index);
        return array != nullptr ? array->info.element_size : 0;
    }
    /// Float `component` of vertex `vertex` of the array of `kind` and `index`.
    float Float(int kind, int index, int vertex, int component) const {
        const Array* array = Find(kind, index);
        if (array == nullptr) {
            ADD_FAILURE() << "no array of kind " << kind << " and index " << index;
            return 0.0f;
        }
        float value = 0.0f;
        std::memcpy(&value,
                    array->bytes.data() + static_cast<size_t>(vertex) * array->info.element_size +
                        static_cast<size_t>(component) * 4,
                    sizeof value);
        return value;
    }
    /// Float `component` of vertex `vertex` of the texture array that holds packed float `position`.
    float Packed(int position, int vertex) const {
        return Float(KYREL_ARRAY_TEXTURE, position / 4, vertex, position % 4);
    }

    KYREL_VERTEX_FORMAT format{};
    std::vector<Array> arrays;
};

/// Gathers, lays out and fills `emitter` with the context's sorter, each array's memory first set to `filler`.
inline Prepared PrepareAndFill(CKyrelEmitter& emitter, int colour_order = KYREL_COLOUR_ABGR, int maximal_arrays = 32,
                               uint8_t filler = 0) {
    Prepared out;
    CParticleSorter& sorter = GetSorter();
    sorter.CreateParticleList(&emitter, false);
    const int count = sorter.CalculateBuffers(&out.format, 0, 0, maximal_arrays, colour_order, true);
    for (int i = 0; i < count; ++i) {
        Prepared::Array& array = out.arrays.emplace_back();
        EXPECT_EQ(sorter.GetVertexArrayData(i, &array.info), KYREL_RESULT_SUCCESS);
        array.bytes.assign(static_cast<size_t>(array.info.end) * static_cast<size_t>(array.info.element_size), filler);
        EXPECT_EQ(sorter.SetVertexArrayData(i, array.bytes.data(), 0, 0), KYREL_RESULT_SUCCESS);
    }
    EXPECT_EQ(sorter.FillBuffer(), KYREL_RESULT_SUCCESS);
    return out;
}

}  // namespace Quenvaro::testing
