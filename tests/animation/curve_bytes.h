#pragma once

#include <utility>

#include "support/test_bytes.h"

namespace Quenvaro::curve_bytes {

using test_bytes::ByteWriter;

/// A point-set record of the current 2D form: six floats, the form byte, the reserved word, the curved
/// coefficient and three flags.
inline ByteWriter& Point(ByteWriter& b, float x, float y, bool linear = false, float in_x = -10, float in_y = 0,
                         float out_x = 10, float out_y = 0, float coef = 1.0f, bool linked = true,
                         bool selected = false) {
    b.F32(x).F32(y).F32(in_x).F32(in_y).F32(out_x).F32(out_y);
    return b.U8(127).U32(0).F32(coef).Bool(linear).Bool(linked).Bool(selected);
}

/// A point of the oldest curves: x, y, selected.
inline ByteWriter& OldPoint(ByteWriter& b, float x, float y, bool selected = false) {
    return b.F32(x).F32(y).Bool(selected);
}

/// The same records begun on a fresh writer.
inline ByteWriter Point(ByteWriter&& b, float x, float y, bool linear = false, float in_x = -10, float in_y = 0,
                        float out_x = 10, float out_y = 0, float coef = 1.0f, bool linked = true,
                        bool selected = false) {
    return std::move(Point(b, x, y, linear, in_x, in_y, out_x, out_y, coef, linked, selected));
}

inline ByteWriter OldPoint(ByteWriter&& b, float x, float y, bool selected = false) {
    return std::move(OldPoint(b, x, y, selected));
}

}  // namespace Quenvaro::curve_bytes
