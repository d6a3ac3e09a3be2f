#pragma once

#include <memory>

#include "foundation/kyrel_string.h"

namespace Quenvaro {

/// How a mask combines with the masks before it. The library keeps the mode with the mask and composites
/// nothing with it.
enum MaskMode : int {
    kMaskNone = 0,
    kMaskAdd = 1,
    kMaskSubtract = 2,
    kMaskIntersect = 3,
    kMaskLighten = 4,
    kMaskDarken = 5,
    kMaskDifference = 6,
};

class CMaskType {
public:
    virtual ~CMaskType() = default;
    virtual int GetType() const = 0;

    /// A new mode object for `type`, or null outside the modes above.
    static std::unique_ptr<CMaskType> CreateMask(int type);

    CKyrelString name;

protected:
    explicit CMaskType(const char* mode_name) : name(mode_name) {}
};

/// One class per mode, as a mask's mode is an object of its own.
template <int Mode>
class CMaskTypeOf final : public CMaskType {
public:
    explicit CMaskTypeOf(const char* mode_name) : CMaskType(mode_name) {}
    int GetType() const override { return Mode; }
};

using CMaskTypeNone = CMaskTypeOf<kMaskNone>;
using CMaskTypeAdd = CMaskTypeOf<kMaskAdd>;
using CMaskTypeSubtract = CMaskTypeOf<kMaskSubtract>;
using CMaskTypeIntersect = CMaskTypeOf<kMaskIntersect>;
using CMaskTypeLighten = CMaskTypeOf<kMaskLighten>;
using CMaskTypeDarken = CMaskTypeOf<kMaskDarken>;
using CMaskTypeDifference = CMaskTypeOf<kMaskDifference>;

}  // namespace Quenvaro
