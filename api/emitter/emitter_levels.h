#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Quenvaro {

class CCompiSystem;
class CKyrelEmitter;
class CLODs;
class CParticleSystemLib;

/// One variant of a level of detail, as a compound shows it: either other children of the compound (a child
/// variant), or the compound's base children with curves changed by a template of the variant's own (a
/// parameter variant), compiled once per base child.
class LOD_VARIANT_API {
public:
    LOD_VARIANT_API() = default;
    LOD_VARIANT_API(const LOD_VARIANT_API&) = delete;
    LOD_VARIANT_API& operator=(const LOD_VARIANT_API&) = delete;
    virtual ~LOD_VARIANT_API();

    /// Compiles, for each of the root's first `count` children, a copy of its template whose curves are changed
    /// by the own template of variant `variant` of level `level` in that child's level table. A child whose table
    /// lacks that level, that variant or one of its particle types keeps those curves as they are.
    void CreateCompiSystem(CKyrelEmitter* root, int count, int level, int variant);
    /// Compiles the same templates again for the base children of `root`, a duplicate of the compound this
    /// variant was made for.
    void CopyCompiSystem(const LOD_VARIANT_API& source, CKyrelEmitter* root);
    void ClearCompiSystem();

    int GetSetCount() const { return static_cast<int>(sets.size()); }
    /// The compiled set of base child `index`, or null.
    CCompiSystem* GetSet(int index) const;
    /// The changed template of base child `index`, or null.
    CParticleSystemLib* GetTemplate(int index) const;
    /// Whether child `index` of the compound is one this variant shows.
    bool Shows(int index) const { return index >= first_child && index < first_child + child_count; }

    /// Seconds.
    float fade_time = 0.0f;
    int first_child = 0;
    int child_count = 0;
    /// One per base child of a parameter variant (null for a child without a template); none for a child
    /// variant.
    std::vector<std::unique_ptr<CCompiSystem>> sets;
    /// The templates the sets are compiled from, each held by one counted reference of this variant: the level
    /// table they were handed to is cleared once the compound is loaded.
    std::vector<CParticleSystemLib*> templates;
};

/// One level of detail: from which distance it shows, and its variants.
struct LOD_API {
    float distance = 0.0f;
    std::vector<std::unique_ptr<LOD_VARIANT_API>> variants;
    int GetVariantCount() const { return static_cast<int>(variants.size()); }
};

/// The levels of detail of a compound, built from the level table of its first leaf's template. Level 0, in
/// front, shows the base children with their own curves from distance 0 on.
class LODS_API {
public:
    /// Builds the levels for `root` from `table`, taken in its sorted order.
    LODS_API(CKyrelEmitter* root, CLODs* table);
    /// The same levels for `root`, a duplicate of the compound `source` was built for: the same thresholds,
    /// variants and changed templates, compiled for the duplicate's own children.
    LODS_API(const LODS_API& source, CKyrelEmitter* root);
    LODS_API(const LODS_API&) = delete;
    LODS_API& operator=(const LODS_API&) = delete;
    ~LODS_API() = default;

    void IncReference() { ++reference_count; }
    /// One reference less; the object deletes itself at 0.
    void DecReference();

    int GetLevelCount() const { return static_cast<int>(levels.size()); }
    /// The highest level whose threshold `distance` reaches, or -1.
    int SelectLevel(float distance) const;
    /// The variant to show of `level`: 0 for a level of fewer than two variants, else one drawn after the
    /// generator is seeded afresh.
    int SelectSubLevel(int level) const;
    /// The variant at (`level`, `variant`), or null.
    LOD_VARIANT_API* GetVariant(int level, int variant) const;

    /// Starts the switch to the state's next level and variant: at once, or as a fade `UpdateLevel` runs.
    static void SwitchLevel(struct LOD_DATA* state, CKyrelEmitter* root);
    /// Runs a fade under way by `dt` ms.
    static void UpdateLevel(struct LOD_DATA* state, CKyrelEmitter* root, double dt);

    uint32_t reference_count = 1;
    std::vector<LOD_API> levels;
};

/// What a compound with levels of detail shows now, and the fade under way.
struct LOD_DATA {
    static constexpr int kNone = -1;

    explicit LOD_DATA(LODS_API* made) : levels(made) {}
    LOD_DATA(const LOD_DATA&) = delete;
    LOD_DATA& operator=(const LOD_DATA&) = delete;
    ~LOD_DATA() {
        if (levels != nullptr) {
            levels->DecReference();
        }
    }

    /// No level shown, none coming.
    void Restart();
    LOD_VARIANT_API* Current() const;
    LOD_VARIANT_API* Next() const;

    LODS_API* levels = nullptr;
    int current_level = kNone;
    int current_variant = kNone;
    int next_level = kNone;
    int next_variant = kNone;
    /// Seconds of the fade still to run.
    double remaining = 0.0;
};

}  // namespace Quenvaro
