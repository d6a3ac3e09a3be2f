#pragma once

#include <memory>
#include <vector>

#include "particles/emitter_frame.h"
#include "particles/particle_set.h"

namespace Quenvaro {

class CCompiSystem;
class CKyrelStream;
class CKyrelEmitter;
class CParticleSystemLib;

/// The particle sets of one leaf emitter, one per particle type of its template in template order, with the
/// emitter's particle count and limit. The emitter fills `frame` before it steps the sets.
class CDimensionSystem {
public:
    /// The emitter's particle limit while it builds a tail.
    static constexpr int kTailParticleLimit = 10000000;

    CDimensionSystem() = default;
    CDimensionSystem(const CDimensionSystem&) = delete;
    CDimensionSystem& operator=(const CDimensionSystem&) = delete;
    virtual ~CDimensionSystem();

    /// Binds the sets to `first_leaf_template` (the template of the emitter's first leaf), one set per
    /// particle type with its compiled parameters, and links each child type's set to its parent's.
    /// `kind` is the emitter's kind (`kParticleEmitterKind` for particles; the item kind otherwise).
    void Create(CKyrelEmitter* emitter, CParticleSystemLib* first_leaf_template, CCompiSystem* compi,
                int kind = kParticleEmitterKind);
    /// Deletes every set and forgets emitter and template.
    void Clear();
    /// The particle limit from the template, no particles, every set restarted.
    void Restart();
    /// `Restart`, then every set stopped (emptied and shrunk).
    void Stop();
    /// Becomes a copy of `source`'s sets and particles, moved by (dx, dy) or back by it.
    void Copy(CDimensionSystem* source, bool subtract, float dx, float dy);
    /// Keeps only `set` until `RestoreDimensionAfterChooseAlone`.
    void ChooseAloneDimensionTemporary(CDimension* set);
    void RestoreDimensionAfterChooseAlone();
    void CopyParticlesToInterpolation();
    void TurnOffCreatedCopy();
    void RestoreCreatedCopy();

    // ---- snapshot ----
    /// Writes every set's particles in particle-type order, then the particle limit and the live count;
    /// `with_interpolation` also writes the interpolation rings.
    void SaveToStream(CKyrelStream& stream, bool with_interpolation);
    /// Reads what `SaveToStream` wrote into sets bound to the same template. False when the stream is cut
    /// short, foreign or inconsistent: every set is then left empty and usable.
    bool LoadFromStream(CKyrelStream& stream, bool with_interpolation);
    // ---- end of snapshot ----

    int GetCount() const { return static_cast<int>(sets.size()); }
    /// Set `index`, or null.
    CDimension* GetDimension(int index) const {
        return index >= 0 && index < GetCount() ? sets[static_cast<size_t>(index)] : nullptr;
    }
    /// The index of `set` among the sets (its particle type's index); -1 when it is none of them.
    int IndexOf(const CDimension* set) const;

    CKyrelEmitter* emitter = nullptr;
    CParticleSystemLib* particle_system = nullptr;
    CCompiSystem* compi = nullptr;
    /// Live particles over all sets.
    int live_count = 0;
    /// The most particles the emitter may hold at once.
    int particle_limit = 0;
    /// What the sets read of the emitter.
    EmitterFrame frame;
    /// The sets in template order (only the chosen one while one is chosen alone).
    std::vector<CDimension*> sets;

private:
    std::vector<std::unique_ptr<CDimension>> owned_;
    std::vector<CDimension*> saved_;
    bool chosen_alone_ = false;
};

}  // namespace Quenvaro
