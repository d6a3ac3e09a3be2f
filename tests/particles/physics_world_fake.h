#pragma once

#include <map>
#include <memory>

#include "particles/emitter_frame.h"
#include "particles/particle_system.h"
#include "particles/render_position.h"
#include "physics/obstacle.h"
#include "physics/obstacle_shape.h"
#include "physics/wind.h"

namespace Quenvaro::testing {

/// A world of a few obstacles and winds and one emitter, whose particle sets are also the source of every
/// magnet. It is installed while it lives.
class PhysicsWorldFake final : public EmitterWorld {
public:
    explicit PhysicsWorldFake(CDimensionSystem* emitter_sets = nullptr) : sets(emitter_sets) {
        previous_ = GetEmitterWorld();
        SetEmitterWorld(this);
    }
    PhysicsWorldFake(const PhysicsWorldFake&) = delete;
    PhysicsWorldFake& operator=(const PhysicsWorldFake&) = delete;
    ~PhysicsWorldFake() override { SetEmitterWorld(previous_); }

    CDimensionSystem* FindParticleSets(int handle) override { return handle == kEmitterHandle ? sets : nullptr; }
    void FindParticleTypeById(CDimensionSystem*, unsigned, bool, int& emitter_handle, int& type_index) override {
        emitter_handle = -1;
        type_index = -1;
    }
    CKyrelObstacle* FindObstacle(int handle) override {
        const auto found = obstacles.find(handle);
        return found != obstacles.end() ? found->second.get() : nullptr;
    }
    CKyrelWind* FindWind(int handle) override {
        const auto found = winds.find(handle);
        return found != winds.end() ? found->second.get() : nullptr;
    }
    CDimensionSystem* FindMagnetSource(int handle) override { return handle == kEmitterHandle ? sets : nullptr; }

    /// Registers a wind under `handle`.
    CKyrelWind& AddWind(int handle, KYREL_POSITION direction, float strength, bool is_3d) {
        auto wind = std::make_unique<CKyrelWind>(&direction, strength);
        wind->is_3d = is_3d;
        CKyrelWind& made = *wind;
        winds[handle] = std::move(wind);
        return made;
    }
    /// Registers an obstacle on `shape` (taken over) at `position` under `handle`.
    CKyrelObstacle& AddObstacle(int handle, CObstacleObject* shape, KYREL_POSITION position = {0.0f, 0.0f, 0.0f}) {
        shape->Recalc();
        auto obstacle = std::make_unique<CKyrelObstacle>(&position, shape);
        obstacle->is_3d = true;
        CKyrelObstacle& made = *obstacle;
        obstacles[handle] = std::move(obstacle);
        return made;
    }

    static constexpr int kEmitterHandle = 7;
    CDimensionSystem* sets = nullptr;
    std::map<int, std::unique_ptr<CKyrelObstacle>> obstacles;
    std::map<int, std::unique_ptr<CKyrelWind>> winds;

private:
    EmitterWorld* previous_ = nullptr;
};

/// A render position that places particles where they are: no offset, scale `scale`.
inline RENDER_POSITION PlainPlacement(float scale = 1.0f, float absolute_scale = 1.0f) {
    RENDER_PLACEMENT placement;
    placement.scale = scale;
    placement.absolute_scale = absolute_scale;
    RENDER_POSITION position{};
    position.Calculate(placement, 0);
    return position;
}

}  // namespace Quenvaro::testing
