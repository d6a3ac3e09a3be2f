#pragma once

#include "items/common_block.h"

namespace Quenvaro {

/// An obstacle of an effect's tree: where particles bounce. Its tracks are obstacle tracks, whose evaluated
/// scale x, y and z are the obstacle's width, height and depth as they stand.
class CObstacle : public CItem2 {
public:
    /// The obstacle's shape, as a new item has it.
    static constexpr int kDefaultKind = 3;
    static constexpr int kDefaultLastInt = 7;

    CObstacle();

    /// The item header, the two common blocks, then the obstacle's own fields; the version is 0 afterwards.
    void Serialize(CKyrelStream& stream, bool skip_bodies) override;
    bool IsFolder() const override { return false; }
    bool IsObstacle() const override { return true; }
    int GetIcon() const override { return kIconObstacle; }
    int GetIconOpened() const override { return GetIcon(); }

    int obstacle_version = 0;
    /// The obstacle's shape.
    int kind = kDefaultKind;
    bool is_3d = false;
    int last_int = kDefaultLastInt;
};

/// A wind of an effect's tree. Its tracks are wind tracks, whose evaluated scale x is the wind's strength.
class CWind : public CItem2 {
public:
    CWind();

    /// The item header, the two common blocks, then the wind's own fields; the version is 0 afterwards.
    void Serialize(CKyrelStream& stream, bool skip_bodies) override;
    bool IsFolder() const override { return false; }
    bool IsWind() const override { return true; }
    int GetIcon() const override { return kIconWind; }
    int GetIconOpened() const override { return GetIcon(); }

    int wind_version = 0;
    bool is_3d = false;
};

}  // namespace Quenvaro
