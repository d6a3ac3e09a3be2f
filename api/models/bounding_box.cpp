#include "models/bounding_box.h"

#include <algorithm>

namespace Quenvaro {

void MESH_BBOX::DeriveFromExtremes(float padding) {
    const CPointVector3 minimum = Minimum();
    const CPointVector3 extent = Maximum() - minimum;
    box.corners[kCentre] =
        CPointVector3(minimum.x + extent.x / 2.0f, minimum.y + extent.y / 2.0f, minimum.z + extent.z / 2.0f);
    size = CPointVector3(extent.x + padding, extent.y + padding, extent.z + padding);
    largest_size = std::max(std::max(size.x, size.y), size.z);
    // A box that is a single point has no proportions; it gets none rather than 0 / 0.
    if (largest_size != 0.0f) {
        relative_size = CPointVector3(size.x / largest_size, size.y / largest_size, size.z / largest_size);
    } else {
        relative_size = CPointVector3();
    }
}

}  // namespace Quenvaro
