/*
 * Answers where a path between two keys is at a given frame, with equal frame steps covering equal
 * lengths of the sampled path. GetPosition first lets Create compare the keys with the stored
 * snapshot and rebuild if they differ; Build then samples the cubic and turns segment lengths into
 * running shares of the total. The frame becomes a share too, and a search from the cursor finds
 * its segment. The cursor and the cache live in the object, so even a query changes it.
 */
#include "animation/bezier_positioner.h"

#include <algorithm>
#include <cmath>

#include "animation/key.h"

namespace Quenvaro {

namespace {

double SegmentLength(const CPset& set, int index, bool is_3d) {
    const size_t i = static_cast<size_t>(index);
    const double dx = static_cast<double>(set.samples[i + 1].x) - set.samples[i].x;
    const double dy = static_cast<double>(set.samples[i + 1].y) - set.samples[i].y;
    double squared = dx * dx + dy * dy;
    if (is_3d && set.z_samples.size() > i + 1) {
        const double dz = static_cast<double>(set.z_samples[i + 1]) - set.z_samples[i];
        squared += dz * dz;
    }
    return std::sqrt(squared);
}

}  // namespace

void CBezierPositioner::SetCursor(int segment) {
    cursor_ = std::clamp(segment, 0, kLastSegment);
}

bool CBezierPositioner::MatchesSnapshot(const BEZIER_DATA* data) const {
    const CKeyPosition& a = *data->first;
    const CKeyPosition& b = *data->second;
    // The first key is kept in float members, so its doubles are narrowed before comparing;
    // otherwise a value such as 0.1 would not match its own stored copy and the path would be
    // rebuilt on every call. The second key is kept in doubles and compared directly.
    return point.x == static_cast<float>(a.value.x) && point.y == static_cast<float>(a.value.y) &&
           point_z == static_cast<float>(a.value.z) && handle_out.x == static_cast<float>(a.second_handle.x) &&
           handle_out.y == static_cast<float>(a.second_handle.y) &&
           handle_out_z == static_cast<float>(a.second_handle.z) && second_in_x_ == b.first_handle.x &&
           second_in_y_ == b.first_handle.y && second_in_z_ == b.first_handle.z && second_x_ == b.value.x &&
           second_y_ == b.value.y && second_z_ == b.value.z;
}

void CBezierPositioner::Create(const BEZIER_DATA* data) {
    if (built_ && data->is_3d == is_3d && data->curved_coef == curved_coef) {
        if (MatchesSnapshot(data)) {
            return;
        }
    } else {
        // Clear() resets curved_coef to 1, so the coefficient has to be stored after it.
        Clear();
        is_3d = data->is_3d;
        // The coefficient only marks what the samples were built for; the handles are sampled as they are.
        curved_coef = data->curved_coef;
    }
    Build(data);
}

void CBezierPositioner::Build(const BEZIER_DATA* data) {
    const CKeyPosition& a = *data->first;
    const CKeyPosition& b = *data->second;
    point = {static_cast<float>(a.value.x), static_cast<float>(a.value.y)};
    point_z = static_cast<float>(a.value.z);
    // CreateBezier reads handle_out as the first control point, so it must be set before the call
    // below.
    handle_out = {static_cast<float>(a.second_handle.x), static_cast<float>(a.second_handle.y)};
    handle_out_z = static_cast<float>(a.second_handle.z);
    second_in_x_ = b.first_handle.x;
    second_in_y_ = b.first_handle.y;
    second_in_z_ = b.first_handle.z;
    second_x_ = b.value.x;
    second_y_ = b.value.y;
    second_z_ = b.value.z;

    const double ex = b.value.x - a.value.x;
    const double ey = b.value.y - a.value.y;
    if (is_3d) {
        const double ez = b.value.z - a.value.z;
        CreateBezier(ex + b.first_handle.x, ey + b.first_handle.y, ez + b.first_handle.z, ex, ey, ez);
    } else {
        CreateBezier(ex + b.first_handle.x, ey + b.first_handle.y, ex, ey);
    }

    std::array<double, kSegmentCount> lengths{};
    double total = 0.0;
    const int segments = std::min(GetSampleCount() - 1, kSegmentCount);
    for (int i = 0; i < segments; ++i) {
        lengths[static_cast<size_t>(i)] = SegmentLength(*this, i, is_3d);
        total += lengths[static_cast<size_t>(i)];
    }
    // The negated comparison also catches a NaN total. An infinite total is refused because the
    // shares are divided by it.
    degenerate_ = segments != kSegmentCount || !(total > 0.0) || !std::isfinite(total);
    double running = 0.0;
    for (int i = 0; i < kSegmentCount; ++i) {
        running += lengths[static_cast<size_t>(i)];
        fractions_[static_cast<size_t>(i)] = degenerate_ ? 1.0f : static_cast<float>(running / total);
    }
    // Rounding could leave the last share beside 1; set exactly, a frame on the second key gets
    // weight 1 and lands on the last sample.
    fractions_[kLastSegment] = 1.0f;
    cursor_ = 0;
    built_ = true;
}

int CBezierPositioner::GetPosition(BEZIER_DATA* data) {
    Create(data);
    if (degenerate_) {
        data->x = point.x;
        data->y = point.y;
        data->z = is_3d ? point_z : 0.0;
        return 1;
    }
    const double f1 = data->first->GetFrame();
    const double f2 = data->second->GetFrame();
    // The two keys must lie at different frames, as their difference is the divisor. u is not
    // limited to 0..1.
    const auto u = static_cast<float>((data->frame - f1) * (1.0 / (f2 - f1)));

    int s = cursor_;
    // One loop walks back and the other forward until u lies above the previous share and not
    // above its own. With shares 0.1 and 0.4, u = 0.25 ends on segment 1 with weight 0.15 / 0.3 =
    // 0.5.
    while (s > 0 && fractions_[static_cast<size_t>(s) - 1] >= u) {
        --s;
    }
    while (s < kLastSegment && fractions_[static_cast<size_t>(s)] < u) {
        ++s;
    }
    cursor_ = s;

    const size_t i = static_cast<size_t>(s);
    const float start = s > 0 ? fractions_[i - 1] : 0.0f;
    const float share = fractions_[i] - start;
    // Only at the very start of the path, or outside it, can the search end on a segment of no length; the
    // weight there is 0 rather than a division by zero.
    const float w = share > 0.0f ? (u - start) / share : 0.0f;
    const CPointVector p = samples[i] + (samples[i + 1] - samples[i]) * w;
    data->x = point.x + p.x;
    data->y = point.y + p.y;
    if (is_3d) {
        const float pz = z_samples[i] + (z_samples[i + 1] - z_samples[i]) * w;
        data->z = point_z + pz;
    } else {
        data->z = 0.0;
    }
    return s + 1;
}

}  // namespace Quenvaro
