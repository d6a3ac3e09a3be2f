#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shapes/birth_loop.h"

namespace Quenvaro::testing {

/// A particle set as the birth loops see it: it hands out slots, keeps what the loops store, refuses what a
/// test asks it to, and writes down every request in order.
class FakeBirthSink final : public CBirthSink {
public:
    /// One newborn: what the loop stored and what became of it.
    struct Newborn {
        int index = 0;
        BIRTH_RECORD record;
        bool refused = false;
        bool listed = false;
        bool copied = false;
        unsigned int advance = 0;
        float step_factor = 0.0f;
        float px = 0.0f;
        float py = 0.0f;
        float pz = 0.0f;
    };

    BIRTH_PARAMETERS params;
    BIRTH_COUNTERS counters;
    std::vector<BIRTH_PARENT> parents;
    int64_t emitter_count = 0;
    /// Answers whether the alignment refuses the newborn of this birth (0, 1, ...).
    std::function<bool(int birth)> refuse = [](int) { return false; };

    std::vector<Newborn> newborns;
    std::vector<std::string> calls;
    /// Slots handed back by refusals, handed out again first.
    std::vector<int> free_slots;
    int next_slot = 0;

    FakeBirthSink() {
        params.size_a = 10.0f;
        params.size_b = 20.0f;
        params.direction_min = 0.0f;
        params.direction_max = 360.0f;
        params.directed = true;
        params.particle_limit = 1000000;
    }

    /// A parent set of `count` live particles at (1000 i, 0, 0), with slots 100 + i.
    void SetParents(int count) {
        params.has_parent_set = true;
        params.parent_count = count;
        parents.clear();
        for (int i = 0; i < count; ++i) {
            parents.push_back({static_cast<uint32_t>(100 + i), false, 1000.0f * static_cast<float>(i), 0.0f, 0.0f});
        }
    }

    void GetBirthParameters(BIRTH_PARAMETERS& parameters) override { parameters = params; }
    BIRTH_COUNTERS& GetBirthCounters() override { return counters; }
    BIRTH_PARENT GetBirthParent(int position) override { return parents.at(static_cast<size_t>(position)); }
    void PrepareParentDirection(uint32_t parent) override { calls.push_back("direction " + std::to_string(parent)); }
    int64_t GetEmitterParticleCount() override { return emitter_count; }

    int AddNewParticle() override {
        int slot = next_slot;
        if (!free_slots.empty()) {
            slot = free_slots.back();
            free_slots.pop_back();
        } else {
            ++next_slot;
        }
        ++emitter_count;
        newborns.push_back({});
        newborns.back().index = slot;
        calls.push_back("add " + std::to_string(slot));
        return slot;
    }
    void SetBirthRecord(int index, const BIRTH_RECORD& record) override {
        Current(index).record = record;
        calls.push_back("record " + std::to_string(index));
    }
    bool AlignNewParticle(int index, float px, float py, float pz) override {
        Newborn& newborn = Current(index);
        newborn.px = px;
        newborn.py = py;
        newborn.pz = pz;
        calls.push_back("align " + std::to_string(index));
        return !refuse(static_cast<int>(newborns.size()) - 1);
    }
    void RefuseNewParticle(int index) override {
        Current(index).refused = true;
        --emitter_count;
        free_slots.push_back(index);
        calls.push_back("refuse " + std::to_string(index));
    }
    void UpdateNewParticle(int index, unsigned int advance, float step_factor) override {
        Current(index).advance = advance;
        Current(index).step_factor = step_factor;
        calls.push_back("update " + std::to_string(index));
    }
    void AddParticleToAliveList(unsigned int index) override {
        Current(static_cast<int>(index)).listed = true;
        calls.push_back("alive " + std::to_string(index));
    }
    void AddParticleToCreatedCopyList(int index) override {
        Current(index).copied = true;
        calls.push_back("copy " + std::to_string(index));
    }

    /// The newborns the alignment accepted.
    std::vector<Newborn> Accepted() const {
        std::vector<Newborn> accepted;
        for (const Newborn& newborn : newborns) {
            if (!newborn.refused) {
                accepted.push_back(newborn);
            }
        }
        return accepted;
    }

private:
    /// Requests name the newborn being made; anything else is a fault of the loop.
    Newborn& Current(int index) {
        if (newborns.empty() || newborns.back().index != index) {
            calls.push_back("unexpected " + std::to_string(index));
            static Newborn stray;
            return stray;
        }
        return newborns.back();
    }
};

}  // namespace Quenvaro::testing
