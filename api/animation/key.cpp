/*
 * Moves animation keys between three forms: the key object, a stream record and a row of a column
 * copy. Serialize chains from the base class outwards, so a record starts with the common part and
 * the values follow it. ToKrd and FromKrd handle the row check and the frame column, then hand the
 * row to the class's WriteKrdRow or ReadKrdRow. Rotation keys hold turns and remainder in a single
 * angle, split by TurnCountOf and TurnRemainderOf when one part is asked for.
 */
#include "animation/key.h"

#include "animation/krd_copy.h"
#include "foundation/numeric.h"
#include "foundation/stream.h"

namespace Quenvaro {

namespace {

constexpr int kColourMask = 0xFFFFFF;

void WriteVector(KRD_COPY& copy, int column, int row, const KeyVector& v) {
    copy.At(column, row) = v.x;
    copy.At(column + 1, row) = v.y;
    copy.At(column + 2, row) = v.z;
}

KeyVector ReadVector(const KRD_COPY& copy, int column, int row) {
    return {copy.At(column, row), copy.At(column + 1, row), copy.At(column + 2, row)};
}

void TransferVector(CKyrelStream& stream, KeyVector& v) {
    stream.Transfer(v.x, v.y, v.z);
}

}  // namespace

int TurnCountOf(double degrees) {
    // Whole degrees first, then whole turns, both toward zero: -370 is -1 turn and -10 degrees.
    return TruncateToInt(degrees) / kDegreesPerTurn;
}

double TurnRemainderOf(double degrees) {
    // The fraction dropped by the turn count stays here: 370.5 counts one turn and leaves 10.5.
    return degrees - static_cast<double>(kDegreesPerTurn) * TurnCountOf(degrees);
}

void CKey::Serialize(CKyrelStream& stream) {
    // The order is the record layout and adds up to kBaseRecordSize: 4 + 4 + 8 + 1 = 17 bytes.
    stream.Transfer(flags, frame_, offset, selected);
}

void CKey::ToKrd(KRD_COPY* copy) const {
    if (copy->used_rows < 0 || copy->used_rows >= copy->capacity) {
        return;
    }
    // The number of rows in use is also the index of the next free row, so rows fill without gaps
    // from 0.
    const int row = copy->used_rows;
    copy->At(KRD_COPY::kFrameColumn, row) = frame_;
    WriteKrdRow(*copy, row);
    copy->used_rows = row + 1;
}

void CKey::FromKrd(const KRD_COPY* copy, int row) {
    // The bound is the capacity, not used_rows, so a row that ToKrd has not filled is still read.
    if (row < 0 || row >= copy->capacity) {
        return;
    }
    // Set directly and not through SetFrame, so the key's offset survives.
    frame_ = TruncateToInt(copy->At(KRD_COPY::kFrameColumn, row));
    ReadKrdRow(*copy, row);
}

void CKeyAnchor::Serialize(CKyrelStream& stream) {
    CKey::Serialize(stream);
    TransferVector(stream, value);
}

void CKeyAnchor::FromInitKrd(const KRD_COPY* copy) {
    value = copy->initial;
}

void CKeyAnchor::WriteKrdRow(KRD_COPY& copy, int row) const {
    WriteVector(copy, KRD_COPY::kValueColumn, row, value);
}

void CKeyAnchor::ReadKrdRow(const KRD_COPY& copy, int row) {
    value = ReadVector(copy, KRD_COPY::kValueColumn, row);
}

void CKeyPosition::Serialize(CKyrelStream& stream) {
    CKeyAnchor::Serialize(stream);
    TransferVector(stream, first_handle);
    TransferVector(stream, second_handle);
    stream.Transfer(editor_flag);
}

void CKeyPosition::WriteKrdRow(KRD_COPY& copy, int row) const {
    CKeyAnchor::WriteKrdRow(copy, row);
    WriteVector(copy, KRD_COPY::kFirstHandleColumn, row, first_handle);
    WriteVector(copy, KRD_COPY::kSecondHandleColumn, row, second_handle);
}

void CKeyPosition::ReadKrdRow(const KRD_COPY& copy, int row) {
    CKeyAnchor::ReadKrdRow(copy, row);
    first_handle = ReadVector(copy, KRD_COPY::kFirstHandleColumn, row);
    second_handle = ReadVector(copy, KRD_COPY::kSecondHandleColumn, row);
}

void CKeyRotation::Serialize(CKyrelStream& stream) {
    CKey::Serialize(stream);
    stream.Transfer(angle);
    KyrelQuaternionSerialize(&quaternion, stream);
}

void CKeyRotation::SetNumber(int turns) {
    // GetAngle still reads the old angle here: 370 with two turns becomes 720 + 10 = 730.
    angle = static_cast<double>(kDegreesPerTurn) * turns + GetAngle();
}

void CKeyRotation::SetAngle(double remainder) {
    // The remainder is not limited to one turn: 370 given 400 becomes 760, which then counts as
    // two turns.
    angle = static_cast<double>(kDegreesPerTurn) * GetNumber() + remainder;
}

void CKeyRotation::SetQuaternion(const KYREL_QUATERNION* q) {
    quaternion = *q;
    KyrelQuaternionAlmostIdentity(&quaternion);
}

void CKeyRotation::FromInitKrd(const KRD_COPY* copy) {
    angle = copy->initial.x;
    quaternion = copy->initial_quaternion;
}

void CKeyRotation::WriteKrdRow(KRD_COPY& copy, int row) const {
    copy.At(KRD_COPY::kTurnColumn, row) = GetNumber();
    copy.At(KRD_COPY::kRemainderColumn, row) = GetAngle();
    copy.At(KRD_COPY::kQuaternionColumn, row) = quaternion.x;
    copy.At(KRD_COPY::kQuaternionColumn + 1, row) = quaternion.y;
    copy.At(KRD_COPY::kQuaternionColumn + 2, row) = quaternion.z;
    copy.At(KRD_COPY::kQuaternionColumn + 3, row) = quaternion.w;
}

void CKeyRotation::ReadKrdRow(const KRD_COPY& copy, int row) {
    // Turns are cut to a whole number while the remainder is added as it stands: 1 and 10 give
    // 370.
    angle = static_cast<double>(kDegreesPerTurn) * TruncateToInt(copy.At(KRD_COPY::kTurnColumn, row)) +
            copy.At(KRD_COPY::kRemainderColumn, row);
    quaternion.x = static_cast<float>(copy.At(KRD_COPY::kQuaternionColumn, row));
    quaternion.y = static_cast<float>(copy.At(KRD_COPY::kQuaternionColumn + 1, row));
    quaternion.z = static_cast<float>(copy.At(KRD_COPY::kQuaternionColumn + 2, row));
    quaternion.w = static_cast<float>(copy.At(KRD_COPY::kQuaternionColumn + 3, row));
}

void CKeyOpacity::Serialize(CKyrelStream& stream) {
    CKey::Serialize(stream);
    stream.Transfer(opacity, colour);
}

void CKeyOpacity::Init(double new_opacity, double new_colour) {
    opacity = new_opacity;
    colour = TruncateToInt(new_colour);
}

void CKeyOpacity::FromInitKrd(const KRD_COPY* copy) {
    // The initial vector carries opacity in x and colour in y; the mask keeps the low 24 bits, so
    // -1 becomes white.
    opacity = copy->initial.x;
    colour = TruncateToInt(copy->initial.y) & kColourMask;
}

void CKeyOpacity::WriteKrdRow(KRD_COPY& copy, int row) const {
    copy.At(KRD_COPY::kOpacityColumn, row) = opacity;
    copy.At(KRD_COPY::kColourColumn, row) = colour;
}

void CKeyOpacity::ReadKrdRow(const KRD_COPY& copy, int row) {
    opacity = copy.At(KRD_COPY::kOpacityColumn, row);
    colour = TruncateToInt(copy.At(KRD_COPY::kColourColumn, row)) & kColourMask;
}

}  // namespace Quenvaro
