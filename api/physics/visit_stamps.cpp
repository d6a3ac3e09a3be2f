#include "physics/visit_stamps.h"

#include <algorithm>
#include <climits>

namespace Quenvaro {

int ObstacleVisitStamps::CreateArrayForObstacle(int count) {
    if (Capacity() < count) {
        stamps.assign(static_cast<size_t>(count), 0);
        collected.assign(static_cast<size_t>(count), 0);
        stamp = 0;
    } else if (stamp == INT_MAX) {
        // The stamp wraps round: marks left by old queries could equal a new stamp.
        stamp = 0;
    }
    if (stamp != 0) {
        return ++stamp;
    }
    // Stamp 0 marks fresh arrays and a wrapped stamp: only then are the marks cleared.
    std::fill(stamps.begin(), stamps.end(), 0);
    stamp = 1;
    return stamp;
}

}  // namespace Quenvaro
