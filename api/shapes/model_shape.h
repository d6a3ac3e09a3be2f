#pragma once

#include <memory>
#include <span>

#include "models/triangle.h"
#include "resources/file_record.h"
#include "shapes/model_sampler.h"
#include "shapes/shape_base.h"

namespace Quenvaro {

/// Births on the surface of a 3-D model, evenly per unit of area. The size's first value scales the model (per
/// cent), the second turns it about the vertical (degrees). The record holds the finished area tree; a host can
/// hand the shape new triangles at run time.
class CEmiterTypeModelLib final : public CEmiterTypeLib {
public:
    static constexpr uint32_t kCurrentVersion = 1;

    /// Starts in 3-D, without a tree.
    explicit CEmiterTypeModelLib(CEmiterLib* owner);
    CEmiterTypeModelLib(const CEmiterTypeModelLib& other);

    unsigned int GetID() const override { return kModelShape; }
    CKyrelString GetName() const override { return "Model"; }
    /// Reading leaves the shape with a tree, empty when the record has none, and without the model's file
    /// record, which only the authoring tool needs.
    void Serialize(CKyrelStream& stream, bool keep) override;
    bool IsUseDiscretization() const override { return false; }
    int CreateParticles(CBirthSink& set, int count, float birth_time, unsigned int advance, float step_factor) override;
    /// The map (the tree) chooses every position: there is nothing to place.
    void CorrectCoordinates2D(const CORRECT_PARAMS& /*params*/, KYREL_PARTICLE2& /*particle*/,
                              float /*angle*/) override {}
    bool IsChange3d() const override { return false; }
    bool IsChangeHeightZ() const override { return false; }
    std::unique_ptr<CEmiterTypeLib> Clone(CEmiterLib* owner) const override { return CloneAs(*this, owner); }

    /// Sorts `triangles` into the shape's tree, making the tree first when there is none.
    void ChangeModel(std::span<const MTriangle> triangles);
    /// Null until a record or `ChangeModel` gives the shape a tree.
    EmiterModelSupportLib* GetSampler() const { return sampler_.get(); }

    /// The model file the tree was made from; empty once a record has been read.
    Filer model;

private:
    std::unique_ptr<EmiterModelSupportLib> sampler_;
};

}  // namespace Quenvaro
