#pragma once

#include <kyrel/kyrel.h>

namespace Quenvaro {

class CKyrelStream;

/// The defaults of a new tail record.
void KyrelTail_Clear(KYREL_TAIL* tail);
/// True when every field is equal; floats compare as floats, so a NaN is never equal.
bool KyrelTail_IsEqual(const KYREL_TAIL* a, const KYREL_TAIL* b);

/// A particle type's tail settings as the effect file stores them: the host's record and a version.
struct KYREL_TAIL_EX : KYREL_TAIL {
    KYREL_TAIL_EX();

    /// The version is 0 afterwards.
    void Serialize(CKyrelStream& stream);

    int version = 0;
};

}  // namespace Quenvaro
