#pragma once

#include <kyrel/kyrel.h>

#include <array>
#include <vector>

#include "animation/key.h"
#include "foundation/matrix.h"

namespace Quenvaro {

class CKyrelStream;

/// The keys of one channel laid out column by column, one row per key, for tools that edit many keys as a
/// table. Columns 0 to 10 hold values (which ones depends on the key class), column 11 the frames.
struct KRD_COPY {
    static constexpr int kColumnCount = 12;
    static constexpr int kFrameColumn = 11;
    /// The frame of a row no key has written.
    static constexpr double kNoFrame = -1000000.0;
    /// Columns of the values of each key class.
    static constexpr int kValueColumn = 0;
    static constexpr int kFirstHandleColumn = 3;
    static constexpr int kSecondHandleColumn = 6;
    static constexpr int kTurnColumn = 0;
    static constexpr int kRemainderColumn = 1;
    static constexpr int kQuaternionColumn = 3;
    static constexpr int kOpacityColumn = 0;
    static constexpr int kColourColumn = 1;
    /// Bytes of one stored row.
    static constexpr int kRowSize = kColumnCount * 8;

    /// Empty columns for `rows` keys of `key_kind`, every frame unset. A negative capacity counts as 0.
    void Create(int key_kind, int rows);
    void Clear();
    /// The initial values; the quaternion only when one is given.
    void SetInit(double x, double y, double z, const KYREL_QUATERNION* q);
    /// Reads or writes the header and every row. A stored capacity the stream cannot hold marks it damaged.
    void Serialize(CKyrelStream& stream);

    double& At(int column, int row) { return columns[column][row]; }
    double At(int column, int row) const { return columns[column][row]; }

    int kind = -1;
    int capacity = 0;
    int used_rows = 0;
    bool initial_set = false;
    KeyVector initial;
    KYREL_QUATERNION initial_quaternion = kIdentityQuaternion;
    std::array<std::vector<double>, kColumnCount> columns;
};

}  // namespace Quenvaro
