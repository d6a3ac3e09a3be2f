// Birth shapes: the holder, the nine shapes, density maps and the model shape's triangle tree.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "support/effect_builder.h"

namespace Quenvaro::testing {

namespace {

// Versions below this store no picture size or offsets for the image shape.
constexpr uint32_t kImageOffsetsFrom = 3;
// Older image shapes store each colour as a full 32-bit word, without compression.
constexpr uint32_t kPackedColoursFrom = 2;
// Nodes at this level hold triangles and nodes above it hold children. SingleLeaf and
// WriteTriangleNode both count on it, so they must change together.
constexpr int kLeafLevel = 4;
// The point shape places a particle at (size a - 1500, size b - 1500).
constexpr float kPointCentre = 1500.0f;

std::vector<uint8_t> Packed(const std::vector<uint8_t>& bytes) {
    // The variable has two roles: it goes into compress as the room available, the worst case that
    // zlib gives for this input, and comes back as the length really used. The resize below then
    // cuts off the spare bytes.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()));
    packed.resize(size);
    return packed;
}

// The length stored is that of the bytes as given, so for compressed data it is the compressed
// size.
void WritePackedBytes(ByteWriter& out, const std::vector<uint8_t>& bytes) {
    out.U32(static_cast<uint32_t>(bytes.size())).Bytes(bytes);
}

// Writes one colour for each cell of the density map. The map sets the count: missing colours go
// out as zero and surplus ones are dropped.
void WriteColours(ByteWriter& out, const ShapeRecord& shape, int width, int height) {
    // Both sides are widened before the product, so a large map does not overflow int. The caller
    // has already checked that neither is below 1.
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (shape.version < kPackedColoursFrom) {
        for (size_t i = 0; i < cells; ++i) {
            out.U32(i < shape.colours.size() ? shape.colours[i] : 0);
        }
        return;
    }
    // The old layout has returned by now, so an override has no effect below version 2.
    if (shape.packed_colours_override) {
        WritePackedBytes(out, *shape.packed_colours_override);
        return;
    }
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < cells; ++i) {
        const uint32_t colour = i < shape.colours.size() ? shape.colours[i] : 0;
        // Stores the low byte first and drops the top byte: 0x00112233 becomes 33 22 11.
        rgb.insert(rgb.end(), {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                               static_cast<uint8_t>(colour >> 16)});
    }
    WritePackedBytes(out, Packed(rgb));
}

struct Plane {
    float u;
    float v;
};

// The number is not the index of the axis left out: 0 leaves out z, 1 leaves out y and 2 leaves
// out x. The result's u and v keep the remaining axes in their order.
Plane Project(const std::array<float, 3>& p, int dropped) {
    switch (dropped) {
        case 0:
            return {p[0], p[1]};
        case 1:
            return {p[0], p[2]};
        default:
            return {p[1], p[2]};
    }
}

float Length(Plane d) {
    // Squares and adds in double, so large or small edges lose less before the result is rounded
    // to float.
    return static_cast<float>(std::sqrt(static_cast<double>(d.u) * d.u + static_cast<double>(d.v) * d.v));
}

// The polar angle of a vector, from 0 to two pi.
double PolarAngle(Plane d) {
    // atan2 answers from minus pi to pi, so the lower half plane needs a full turn added: (0, -1)
    // gives minus half pi and becomes one and a half pi.
    double angle = std::atan2(static_cast<double>(d.v), static_cast<double>(d.u));
    return angle < 0.0 ? angle + 2.0 * std::numbers::pi : angle;
}

std::array<float, 3> Minus(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Shapes.

ShapeRecord ShapeRecord::Make(ShapeId shape_id) {
    // The version chosen for each shape decides which rows WriteShape adds. A line at version 1
    // stores its centre, for example, and an image at version 3 stores its offsets and packed
    // colours.
    ShapeRecord shape;
    shape.id = shape_id;
    switch (shape_id) {
        case kPoint:
            shape.version = 1;
            // A size of 1500 on both sides puts the particle at (0, 0), because the shape
            // subtracts 1500 from each.
            shape.Size(kPointCentre, kPointCentre);
            break;
        case kLine:
            shape.version = 1;
            shape.Size(100.0f, 0.0f);
            break;
        case kCircle:
        case kSquare:
            shape.version = 0;
            shape.Size(0.0f, 50.0f);
            break;
        case kEllipse:
            shape.version = 0;
            shape.Size(80.0f, 40.0f);
            break;
        case kRectangle:
            shape.version = 1;
            shape.Size(80.0f, 40.0f);
            break;
        case kImage:
            shape.version = 3;
            shape.Size(100.0f, 0.0f);
            break;
        case kText:
            shape.version = 2;
            shape.Size(100.0f, 0.0f);
            break;
        case kModel:
            shape.version = 1;
            // The model is the one shape that is marked as 3D here.
            shape.is_3d = true;
            shape.Size(100.0f, 0.0f);
            break;
    }
    return shape;
}

// Changes the number alone. Sizes and flags keep their values, and WriteShape then leaves out or
// adds the rows that depend on the version.
ShapeRecord& ShapeRecord::Version(uint32_t value) {
    version = value;
    return *this;
}

ShapeRecord& ShapeRecord::Size(float a, float b) {
    size = CurveRecord::Interval(a, b);
    // Has to follow the assignment above, which replaces the whole curve and its activity with it.
    size.activity = 3;
    return *this;
}

// A map has three forms: marked with a reserved word, marked without one, or unmarked. Both marked
// forms store compressed cells after their length, while the unmarked one stores plain cells
// without a length.
void WriteDensityMap(ByteWriter& out, const DensityMapRecord& map) {
    if (map.form == kPackedMapMarker) {
        out.I32(kPackedMapMarker).I32(map.reserved);
    } else if (map.form == kPackedMapWithoutReserved) {
        out.I32(kPackedMapWithoutReserved);
    }
    out.I32(map.width).I32(map.height);
    // A map without area ends after its two dimensions, with neither cells nor a length.
    if (map.width < 1 || map.height < 1) {
        return;
    }
    if (map.form != kPackedMapMarker && map.form != kPackedMapWithoutReserved) {
        out.Bytes(map.cells);
        return;
    }
    // An override takes the place of the compressed cells, and the length in front is then the
    // override's own.
    WritePackedBytes(out, map.packed_override ? *map.packed_override : Packed(map.cells));
}

// The start and the size curve are common to all shapes, and the rest depends on the id. The id
// itself is not written here, as WriteShapeHolder puts it in front.
void WriteShape(ByteWriter& out, const ShapeRecord& shape) {
    const uint32_t v = shape.version;
    if (shape.marker) {
        out.U32(kShapeMarker).U32(v).U32(shape.stored_word).Bool(shape.is_3d).F32(shape.depth).Bool(shape.spare_flag);
    } else {
        // An unmarked record keeps only its version, so the 3D flag, the depth and the other long
        // header fields are lost.
        out.U32(v);
    }
    // Works on a copy, so that the kind can be forced to an interval without touching the caller's
    // record.
    CurveRecord size = shape.size;
    size.kind = CurveKind::kInterval;
    WriteCurve(out, size);
    switch (shape.id) {
        case kLine:
            if (v != 0) {
                out.I32(shape.centre);
            }
            break;
        case kCircle:
        case kSquare:
            out.Bool(shape.inside).Bool(shape.outside);
            break;
        case kEllipse:
            out.Bool(shape.inside).Bool(shape.outside).Bool(shape.perimeter);
            break;
        case kRectangle:
            out.Bool(shape.inside).Bool(shape.outside).Bool(shape.perimeter).I32(shape.columns).I32(shape.rows);
            if (v != 0) {
                out.I32(shape.layers);
            }
            break;
        case kImage:
            out.Bool(shape.alpha_weighted).Bool(shape.use_colours);
            if (v >= kImageOffsetsFrom) {
                out.I32(shape.picture_width).I32(shape.picture_height).I32(shape.offset_x).I32(shape.offset_y);
            }
            WriteFiler(out, shape.picture);
            // Version 0 ends after the picture, so it cannot carry a density map or colours.
            if (v != 0) {
                out.Bool(shape.map.has_value());
                if (shape.map) {
                    WriteDensityMap(out, *shape.map);
                    // The size test matches the early return in WriteDensityMap, so a map without
                    // cells is not followed by a colour block.
                    if (shape.use_colours && shape.map->width >= 1 && shape.map->height >= 1) {
                        WriteColours(out, shape, shape.map->width, shape.map->height);
                    }
                }
            }
            break;
        case kText:
            out.Bool(shape.alpha_weighted).Bool(shape.use_colours);
            WriteFiler(out, shape.picture);
            out.Bool(shape.text_flag).Text(shape.text).Text(shape.font_name).I32(shape.font_size);
            out.Bool(shape.first_font_flag).Bool(shape.second_font_flag);
            if (v != 0) {
                out.Bool(shape.map.has_value());
                // Unlike the image shape, text writes no colours after its map, even when
                // use_colours is set.
                if (shape.map) {
                    WriteDensityMap(out, *shape.map);
                }
            }
            break;
        case kModel:
            if (v == 0) {
                // Version 0 has no flag to say that the file is absent, so a default record fills
                // the place when there is none.
                WriteFiler(out, shape.model_file.value_or(FilerRecord{}));
                break;
            }
            out.Bool(shape.model_file.has_value());
            if (shape.model_file) {
                WriteFiler(out, *shape.model_file);
            }
            // The file and the tree have separate flags, so a model may carry both, either one or
            // neither.
            out.Bool(shape.tree.has_value());
            if (shape.tree) {
                WriteTriangleNode(out, *shape.tree);
            }
            break;
        // A point has nothing beyond its size curve and ends here.
        default:
            break;
    }
}

void WriteShapeHolder(ByteWriter& out, const ShapeHolderRecord& holder) {
    // Without an explicit id the first shape is the current one, and an empty holder names the
    // point. An explicit id is not checked against the list.
    const uint32_t current = holder.current_id.value_or(holder.shapes.empty() ? kPoint : holder.shapes.front().id);
    out.U32(holder.reserved).U32(current).I32(static_cast<int32_t>(holder.shapes.size()));
    for (const ShapeRecord& shape : holder.shapes) {
        out.U32(shape.id);
        WriteShape(out, shape);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The model shape's tree.

double TriangleArea(const Triangle& triangle) {
    // The area is half the length of the cross product of two edges. With a at the origin, b at
    // (3, 0, 0) and c at (0, 4, 0), only z is nonzero, at 12, and the area is 6. Corners on one
    // line give 0.
    const std::array<float, 3> ab = Minus(triangle.b, triangle.a);
    const std::array<float, 3> ac = Minus(triangle.c, triangle.a);
    const double x = static_cast<double>(ab[1]) * ac[2] - static_cast<double>(ab[2]) * ac[1];
    const double y = static_cast<double>(ab[2]) * ac[0] - static_cast<double>(ab[0]) * ac[2];
    const double z = static_cast<double>(ab[0]) * ac[1] - static_cast<double>(ab[1]) * ac[0];
    return 0.5 * std::sqrt(x * x + y * y + z * z);
}

// Flattens the triangle onto an axis plane, takes its longest side there as the base and describes
// the apex by its height above the base and its offset along it. For (0,0,0), (4,0,0) and (0,3,0)
// the base runs from b to c with length 5, the apex a has height 2.4 and the offset is 3.2.
TriangleRndRecord TriangleRndRecord::From(const Triangle& triangle) {
    const std::array<float, 3>& a = triangle.a;
    const std::array<float, 3>& b = triangle.b;
    const std::array<float, 3>& c = triangle.c;
    // The greatest distance between two corners along one axis, which is the side of the bounding
    // box.
    auto extent = [&](int axis) {
        const auto i = static_cast<size_t>(axis);
        return std::max({std::fabs(b[i] - a[i]), std::fabs(c[i] - b[i]), std::fabs(a[i] - c[i])});
    };
    const float ex = extent(0);
    const float ey = extent(1);
    const float ez = extent(2);
    TriangleRndRecord rnd;
    // Leaves out the axis of least extent, which keeps the projection as broad as possible.
    // Extents of 4, 3 and 0 give 0, which drops z; 0, 3 and 4 give 2, which drops x. On a full tie
    // x is dropped.
    rnd.dropped_axis = std::min(ex, ey) > ez ? 0 : (ex <= ey ? 2 : 1);
    const auto in_plane = [&](const std::array<float, 3>& p) { return Project(p, rnd.dropped_axis); };
    const auto difference = [&](const std::array<float, 3>& p, const std::array<float, 3>& q) {
        return Plane{in_plane(p).u - in_plane(q).u, in_plane(p).v - in_plane(q).v};
    };
    // These are lengths in the chosen plane, not in space, so the base is the longest side of the
    // flattened triangle.
    const float ab = Length(difference(b, a));
    const float bc = Length(difference(c, b));
    const float ca = Length(difference(a, c));
    // The longest edge is the base, so the apex's foot lies on it.
    const std::array<float, 3>* start = &a;
    const std::array<float, 3>* end = &b;
    const std::array<float, 3>* apex = &c;
    // On a tie with bc or ca the edge ab stays the base, and between bc and ca the first wins.
    // Each choice keeps the corners in their cyclic order.
    if (bc > ab && bc >= ca) {
        start = &b;
        end = &c;
        apex = &a;
    } else if (!(ab >= ca)) {
        start = &c;
        end = &a;
        apex = &b;
    }
    double angle = 0.0;
    float du = 0.0f;
    float dv = 0.0f;
    // Computes everything that depends on the direction of the base. It reads start and end
    // through their pointers, so it can run again after a swap, and it leaves angle, du and dv for
    // the offset below.
    const auto frame = [&] {
        const Plane d = difference(*end, *start);
        rnd.base_length = Length(d);
        angle = PolarAngle(d);
        const Plane to_apex = difference(*apex, *start);
        du = to_apex.u;
        dv = to_apex.v;
        // Turns the vector to the apex back by the base's angle. What remains across the base is
        // the height, with its sign showing the side the apex is on.
        rnd.apex_height = static_cast<float>(dv * std::cos(angle) - du * std::sin(angle));
    };
    frame();
    if (rnd.apex_height < 0.0f) {
        // Reversing the base turns the frame by half a circle and so flips the sign of the height.
        // With the base from (0,0) to (4,0) and the apex at (1,-2), the height goes from -2 to 2
        // and the offset is measured from the other end, giving 3.
        std::swap(start, end);
        frame();
        if (rnd.apex_height < 0.0f) {
            // Both directions can come out below zero only through rounding on a flat triangle, so
            // the height is taken as zero.
            rnd.apex_height = 0.0f;
        }
    }
    // Has to come after the last call of frame, since a swap changes the angle, du and dv.
    rnd.apex_offset = static_cast<float>(dv * std::sin(angle) + du * std::cos(angle));
    // The negative angle is the turn that brings the base onto the first axis of the plane.
    rnd.frame_angle = static_cast<float>(-angle);
    // The origin and both edges are taken in full 3D from the same start corner as the flat
    // measures, so they must be read after any swap.
    rnd.origin = *start;
    rnd.base_edge = Minus(*end, *start);
    rnd.apex_edge = Minus(*apex, *start);
    return rnd;
}

// Builds the smallest tree of the full depth: one leaf with all the triangles under a chain of
// nodes with a single child each.
TriangleNodeRecord TriangleNodeRecord::SingleLeaf(const std::vector<Triangle>& triangles) {
    TriangleNodeRecord leaf;
    for (const Triangle& triangle : triangles) {
        // Sums the true areas in space, not those of the projections.
        leaf.area += TriangleArea(triangle);
        leaf.triangles.push_back(TriangleRndRecord::From(triangle));
    }
    TriangleNodeRecord node = leaf;
    // Runs for levels 3, 2 and 1, so the leaf ends up at level 4 below three parents. Each parent
    // repeats the leaf's area, because nothing else lies under it.
    for (int level = kLeafLevel - 1; level >= 1; --level) {
        TriangleNodeRecord parent;
        parent.area = leaf.area;
        parent.children = {node};
        node = parent;
    }
    return node;
}

// The level alone decides what is written, not the node's content: children of a node at the leaf
// level, or triangles of a node above it, stay out of the stream.
void WriteTriangleNode(ByteWriter& out, const TriangleNodeRecord& node, int level) {
    if (level >= kLeafLevel) {
        out.I32(static_cast<int32_t>(node.triangles.size())).F64(node.area);
        for (const TriangleRndRecord& rnd : node.triangles) {
            // Each triangle has a fixed size: four floats, the axis number and then three vectors
            // of three floats.
            out.F32(rnd.base_length).F32(rnd.apex_height).F32(rnd.apex_offset).F32(rnd.frame_angle);
            out.I32(rnd.dropped_axis);
            for (float value : rnd.origin) {
                out.F32(value);
            }
            for (float value : rnd.base_edge) {
                out.F32(value);
            }
            for (float value : rnd.apex_edge) {
                out.F32(value);
            }
        }
        return;
    }
    // Count and area stand in the same order as in a leaf. A node without children writes a zero
    // count and its area, and the branch ends there.
    out.I32(static_cast<int32_t>(node.children.size())).F64(node.area);
    for (const TriangleNodeRecord& child : node.children) {
        WriteTriangleNode(out, child, level + 1);
    }
}

}  // namespace Quenvaro::testing
