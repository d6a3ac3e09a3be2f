#pragma once

#include "particles/emitter_frame.h"

namespace Quenvaro {

class CKyrelEmitter;
class CParticleSystemLib;

/// The registries as the particle sets see them: emitters found by handle, particle types by ID.
class CBridgeEmitterWorld final : public EmitterWorld {
public:
    CDimensionSystem* FindParticleSets(int handle) override;
    void FindParticleTypeById(CDimensionSystem* searcher, unsigned type_id, bool magnet, int& emitter_handle,
                              int& type_index) override;

    // ---- physics objects ----
    CKyrelObstacle* FindObstacle(int handle) override;
    CKyrelWind* FindWind(int handle) override;
    int FindObstacleById(unsigned id) override;
    int FindWindById(unsigned id) override;
    int CreatePhysicFromEvent(bool obstacle, int operand_index, bool top_3d) override;
    void IncPhysicReference(bool obstacle, int handle, CDimensionSystem* sets) override;
    void DecPhysicReference(bool obstacle, int handle, CDimensionSystem* sets) override;
    void DeletePhysicControl(bool obstacle, int handle, CDimensionSystem* sets) override;
    CDimensionSystem* FindMagnetSource(int emitter_handle) override;
    void ChangeMagnetLinks(int emitter_handle, int delta) override;
    // ---- end of physics objects ----
};

/// Looks for a particle type with `type_id` among the emitters of `emitter` (itself for a leaf, else its
/// children): at the first that has one the search ends, with its handle and the type's index when the type
/// may serve (`magnet`: as a magnet's source; otherwise as a target of `own` template's actions). Both results
/// stay -1 otherwise.
void GetParticlesID_Local(CKyrelEmitter& emitter, unsigned type_id, bool magnet, const CParticleSystemLib* own,
                          int& emitter_handle, int& type_index);

}  // namespace Quenvaro
