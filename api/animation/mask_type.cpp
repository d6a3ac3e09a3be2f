/*
 * Maps a mode number to a newly allocated object of the class for that mode, whose GetType answers
 * the same number.
 */
#include "animation/mask_type.h"

namespace Quenvaro {

std::unique_ptr<CMaskType> CMaskType::CreateMask(int type) {
    switch (type) {
        case kMaskNone:
            return std::make_unique<CMaskTypeNone>("MaskTypeNone");
        case kMaskAdd:
            return std::make_unique<CMaskTypeAdd>("MaskTypeAdd");
        case kMaskSubtract:
            return std::make_unique<CMaskTypeSubtract>("MaskTypeSubtract");
        case kMaskIntersect:
            return std::make_unique<CMaskTypeIntersect>("MaskTypeIntersect");
        case kMaskLighten:
            return std::make_unique<CMaskTypeLighten>("MaskTypeLighten");
        case kMaskDarken:
            return std::make_unique<CMaskTypeDarken>("MaskTypeDarken");
        case kMaskDifference:
            return std::make_unique<CMaskTypeDifference>("MaskTypeDifference");
        default:
            // A number such as 7 or -1 gives null, not the kMaskNone object, so the caller has to
            // test the result.
            return nullptr;
    }
}

}  // namespace Quenvaro
