#pragma once

#include "shapes/shape_base.h"

namespace Quenvaro {

/// Births on a circle or ring (a sphere or shell in 3-D) between the size's two radii. This and the shapes
/// derived from it place particles along the birth angle, inwards, outwards or both.
class CEmiterTypeCircleLib : public CEmiterTypeLib {
public:
    explicit CEmiterTypeCircleLib(CEmiterLib* owner, uint32_t version = 0) : CEmiterTypeLib(owner, version) {}

    unsigned int GetID() const override { return kCircleShape; }
    CKyrelString GetName() const override { return "Circle"; }
    /// Keeps the version it reads.
    void Serialize(CKyrelStream& stream, bool keep) override;
    bool IsInside() const override { return inside_; }
    bool IsOutside() const override { return outside_; }
    void SetInside(bool inside) override { inside_ = inside; }
    void SetOutside(bool outside) override { outside_ = outside; }
    bool IsDirection() const override { return true; }
    bool IsChangeHeightZ() const override { return false; }
    /// The point of the circle of radius a at `angle` degrees.
    CPointVector GetXY(float angle, float a, float b) const override;
    int CreateParticles(CBirthSink& set, int count, float birth_time, unsigned int advance, float step_factor) override;
    void CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle) override;
    void CorrectCoordinates3D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle,
                              float elevation) override;
    std::unique_ptr<CEmiterTypeLib> Clone(CEmiterLib* owner) const override { return CloneAs(*this, owner); }

protected:
    bool inside_ = false;
    bool outside_ = false;
};

/// Births in or on an ellipse (an ellipsoid in 3-D) of the size's two semi-axes.
class CEmiterTypeElipseLib : public CEmiterTypeCircleLib {
public:
    explicit CEmiterTypeElipseLib(CEmiterLib* owner, uint32_t version = 0) : CEmiterTypeCircleLib(owner, version) {}

    unsigned int GetID() const override { return kElipseShape; }
    CKyrelString GetName() const override { return "Elipse"; }
    /// Keeps the version it reads.
    void Serialize(CKyrelStream& stream, bool keep) override;
    /// The point of the ellipse of semi-axes a and b at `angle` degrees.
    CPointVector GetXY(float angle, float a, float b) const override;
    int CreateParticles(CBirthSink& set, int count, float birth_time, unsigned int advance, float step_factor) override;
    void CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle) override;
    void CorrectCoordinates3D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle,
                              float elevation) override;
    std::unique_ptr<CEmiterTypeLib> Clone(CEmiterLib* owner) const override { return CloneAs(*this, owner); }

    /// Births on the outline only rather than over the area.
    bool IsPerimeter() const { return perimeter_; }
    void SetPerimeter(bool perimeter) { perimeter_ = perimeter; }

protected:
    bool perimeter_ = false;
};

/// Births on a square frame (a cube in 3-D) between the size's two half sides.
class CEmiterTypeSquareLib final : public CEmiterTypeCircleLib {
public:
    explicit CEmiterTypeSquareLib(CEmiterLib* owner) : CEmiterTypeCircleLib(owner) {}

    unsigned int GetID() const override { return kSquareShape; }
    CKyrelString GetName() const override { return "Square"; }
    /// The point of the rectangle of half extents (a, b) at `angle` degrees.
    CPointVector GetXY(float angle, float a, float b) const override;
    int CreateParticles(CBirthSink& set, int count, float birth_time, unsigned int advance, float step_factor) override;
    void CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle) override;
    void CorrectCoordinates3D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle,
                              float elevation) override;
    std::unique_ptr<CEmiterTypeLib> Clone(CEmiterLib* owner) const override { return CloneAs(*this, owner); }
};

/// Births in or on a rectangle (a box in 3-D) of the size's two half extents, or on a regular grid of cells.
class CEmiterTypeRectangleLib final : public CEmiterTypeElipseLib {
public:
    static constexpr uint32_t kCurrentVersion = 1;

    explicit CEmiterTypeRectangleLib(CEmiterLib* owner) : CEmiterTypeElipseLib(owner, kCurrentVersion) {}

    unsigned int GetID() const override { return kRectangleShape; }
    CKyrelString GetName() const override { return "Rectangle"; }
    void Serialize(CKyrelStream& stream, bool keep) override;
    /// The rectangle's height follows the 3-D flag, unlike the other area shapes'.
    bool IsChangeHeightZ() const override { return is_3d_; }
    /// The point of the rectangle of half extents (a, b) at `angle` degrees.
    CPointVector GetXY(float angle, float a, float b) const override;
    int CreateParticles(CBirthSink& set, int count, float birth_time, unsigned int advance, float step_factor) override;
    void CorrectCoordinates2D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle) override;
    void CorrectCoordinates3D(const CORRECT_PARAMS& params, KYREL_PARTICLE2& particle, float angle,
                              float elevation) override;
    std::unique_ptr<CEmiterTypeLib> Clone(CEmiterLib* owner) const override { return CloneAs(*this, owner); }

    /// The grid's cell counts, resolved for one call: columns, rows and layers (1 in 2-D), each at least 0.
    struct GridCounts {
        int64_t columns = 0;
        int64_t rows = 0;
        int64_t layers = 0;
    };
    /// Whether a call lays particles out on the grid (any count set and no perimeter), and its counts.
    bool ResolveGrid(bool in_3d, GridCounts& counts) const;

    /// The grid: cells across the width, the height and (in 3-D) the depth; all 0 for no grid.
    int columns = 0;
    int rows = 0;
    int layers = 0;
};

/// The point of the rectangle of half extents (a, b) that is seen at `angle` degrees.
CPointVector RectangleOutlinePoint(float angle, float a, float b);

}  // namespace Quenvaro
