#pragma once

#include <vector>

namespace Quenvaro {

/// Marks of the items a grid query has already collected. Each query takes a fresh stamp, so the marks are
/// cleared only when the arrays grow or the stamp wraps round, never before an ordinary query.
class ObstacleVisitStamps {
public:
    /// A fresh stamp for items numbered below `count`: an entry of `stamps` equal to it was visited in the
    /// current query.
    int CreateArrayForObstacle(int count);

    int Capacity() const { return static_cast<int>(stamps.size()); }

    int stamp = 0;
    /// One mark per item.
    std::vector<int> stamps;
    /// Room for the items a query collects, as many as there are marks.
    std::vector<int> collected;
};

}  // namespace Quenvaro
