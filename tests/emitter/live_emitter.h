#pragma once

// A live emitter loaded the way a host loads one: an effect written by the builder, opened from memory, and
// its entry built into a `CKyrelEmitter`. The test keeps the bytes, the cache and the file alive for as long
// as the emitter.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/effect_file.h"
#include "effect/shared_cache.h"
#include "emitter/kyrel_emitter.h"
#include "foundation/stream.h"
#include "particles/particle_system.h"
#include "support/effect_builder.h"

namespace Quenvaro::testing {

class LiveEmitter {
public:
    explicit LiveEmitter(const EffectBuilder& builder, const std::string& path = "fountain")
        : bytes_(builder.Build()), file_(&cache_) {
        stream_.Open(reinterpret_cast<const char*>(bytes_.data()), static_cast<uint32_t>(bytes_.size()), kStreamRead);
        opened_ = file_.OpenStream(&stream_, true) == -1;
        if (opened_) {
            loaded_ = emitter.Load(&file_, path.c_str(), false) == -1;
        }
    }
    LiveEmitter(const LiveEmitter&) = delete;
    LiveEmitter& operator=(const LiveEmitter&) = delete;

    bool Loaded() const { return opened_ && loaded_; }

    /// Host frames of `step_ms` until `total_ms` have passed; answers the last answer of the update.
    bool Run(double total_ms, double step_ms) {
        bool alive = true;
        for (double done = 0.0; done < total_ms; done += step_ms) {
            alive = emitter.UpdateInterpolation(step_ms);
        }
        return alive;
    }

    CDimension* Set(int type = 0) {
        return emitter.GetDimensionSystem() != nullptr ? emitter.GetDimensionSystem()->GetDimension(type) : nullptr;
    }

    /// The live particles of a type, by the list the renderers walk.
    int LiveCount(int type = 0) {
        CDimension* set = Set(type);
        return set != nullptr ? set->alive.count : 0;
    }

    /// The slots of the live particles of a type.
    std::vector<uint32_t> LiveSlots(int type = 0) {
        CDimension* set = Set(type);
        if (set == nullptr) {
            return {};
        }
        return std::vector<uint32_t>(set->alive.entries.begin(), set->alive.entries.begin() + set->alive.count);
    }

private:
    std::vector<uint8_t> bytes_;
    CKyrelStreamMemory stream_;
    CQfxManager cache_;
    CKyrelFile file_;
    bool opened_ = false;
    bool loaded_ = false;

public:
    /// Goes before the file it was loaded from.
    CKyrelEmitter emitter;
};

}  // namespace Quenvaro::testing
